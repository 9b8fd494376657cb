#include "app/ComicController.h"

#include "app/PageCaption.h"
#include "app/ViewMenu.h"
#include "app/RecentFiles.h"
#include "common/PathHelpers.h"
#include "decoder/PageFile.h"
#include "engine/PictureHeader.h"
#include "loading/ComicSiblings.h"
#include "fullscreen/NavigationPanel.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/ContinuousView.h"
#include "view/PagePicture.h"
#include "view/PageView.h"

#include <QComboBox>

#include <algorithm>
#include <numeric>

namespace strivela {

namespace {

// Enough pages to tell a strip comic by, few enough to be read at once.
constexpr int kStripSample = 16;
static_assert(kStripSample <= PageSizeReader::BatchSize, "the sample is read and told in one batch");
// The pages before and after the place to show whose headers are read at once when it is
// laid out; a few dozen microseconds each.
constexpr int kKindsReadAtOnce = 3;

void checkQuietly(QAction* item, bool checked)
{
    const QSignalBlocker block(item);
    item->setChecked(checked);
}

} // namespace

ComicController::ComicController(Reader& reader, Controls controls, Window window, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_c(controls)
    , m_window(std::move(window))
    , m_middlePage(new WholePage(*controls.decoder, this))
{
    // A copy, save, print, turn or flip that fails is told as the command's failure.
    const auto workFailed = [this](const Error& e) { m_window.error(e.number, QStringLiteral(":"), e.description); };
    connect(m_c.view, &PageView::workFailed, this, workFailed);
    connect(m_middlePage, &WholePage::failed, this, workFailed);
    connect(&m_reader, &Reader::listed, this, &ComicController::onListed);
    connect(&m_kindReader, &PageSizeReader::sizesRead, this, &ComicController::onKindsRead);
    connect(&m_stripReader, &PageSizeReader::sizesRead, this, &ComicController::onStripSampleRead);
    connect(&m_reader, &Reader::positionChanged, this, &ComicController::onPositionChanged);
    connect(&m_reader, &Reader::pageReady, this, &ComicController::onPageReady);
    connect(&m_reader, &Reader::unpackingFinished, this, &ComicController::onUnpackingFinished);
    connect(&m_reader, &Reader::failed, this, [this](const Error& e, const QString& where) {
        m_window.error(e.number, where, e.description);
    });
    connect(m_c.pageBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &ComicController::onPageBoxSelected);
    connect(m_c.strip, &ThumbnailPanel::pageChosen, &m_reader, &Reader::goToPage);
    connect(m_c.view, &PageView::pageDrawn, this, &ComicController::onPageDrawn);
    connect(m_c.view, &PageView::drawingFailed, this, &ComicController::onDrawingFailed);
    connect(m_c.continuous, &ContinuousView::middlePageChanged, this, &ComicController::onMiddlePageChanged);
    connect(m_c.continuous, &ContinuousView::pageWanted, &m_reader, &Reader::goToPage);
    connect(m_c.continuous, &ContinuousView::pageFailed, this, &ComicController::onContinuousPageFailed);
    connect(m_c.continuous, &ContinuousView::pageDrawn, &m_reader, &Reader::resumeUnpacking);
    // The caption's size of the page comes with its header.
    connect(m_c.continuous, &ContinuousView::sizesRead, this, [this] {
        if (m_reading.continuous && m_reader.currentPage() >= 0)
            updatePageCaption();
    });
    ViewMenu* menu = m_c.viewMenu;
    for (QAction* item : {menu->mnuSpread, menu->mnuMangaOrder, menu->mnuResume, menu->mnuContinuous, menu->mnuPrivate,
                          menu->mnuSplitSpreads})
        connect(item, &QAction::toggled, this, &ComicController::readReadingMenu);
    // The view reads the crop item as it draws: the page shown is drawn again.
    connect(menu->mnuCropMargins, &QAction::toggled, this, &ComicController::showAgain);
    connect(menu->mnuSpreadShift, &QAction::triggered, this, [this] {
        Reading reading = m_reading;
        reading.shifted = !reading.shifted;
        noteChange(reading);
        setReading(reading);
    });
    connect(menu->mnuResetSettings, &QAction::triggered, this, &ComicController::resetComicSettings);
}

void ComicController::readReadingMenu()
{
    Reading reading = m_reading;
    reading.spreads = m_c.viewMenu->mnuSpread->isChecked();
    reading.mangaOrder = m_c.viewMenu->mnuMangaOrder->isChecked();
    reading.resume = m_c.viewMenu->mnuResume->isChecked();
    reading.privately = m_c.viewMenu->mnuPrivate->isChecked();
    reading.continuous = m_c.viewMenu->mnuContinuous->isChecked();
    reading.splitSpreads = m_c.viewMenu->mnuSplitSpreads->isChecked();
    noteChange(reading);
    if (!m_memory.isOpen()) {
        // With no comic open the controls show the options file's settings.
        ReadingSettings global = m_memory.global();
        global.zoom = m_zoom = zoomInBox();
        m_memory.setGlobal(global);
    }
    setReading(reading);
    // Pages one under the other make no pairs.
    m_c.viewMenu->mnuSpread->setEnabled(!reading.continuous);
    m_c.viewMenu->mnuSpreadShift->setEnabled(!reading.continuous);
    m_c.viewMenu->mnuSplitSpreads->setEnabled(!reading.continuous);
    if (m_reader.pageCount() > 0)
        m_window.placeChanged();
}

void ComicController::LoadArc(const QString& fname, bool folder)
{
    // The command line's archive is listed from before the window was built: that listing is
    // this open's, and nothing else is open to close.
    const bool listedAhead = !folder && m_opening.isEmpty() && m_reader.listingPath() == fname;
    if (!listedAhead)
        CloseComix();
    // Known before the pages are listed, so that the first page shown is the one left off.
    const QString key = ReadingPlaces::comicKey(fname);
    m_placeKey = m_reading.resume ? key : QString();
    m_memory.open(key, SettingsPerComic::folderKey(fname), m_reading.privately);
    // A private reading still opens where the comic was left, but marks nothing.
    m_bookmarks.open(m_reading.privately ? QString() : key);
    if (!listedAhead)
        m_reader.open(fname, folder);
    // An archive is listed on a worker: the open ends when its pages are known, unless a
    // close comes first.
    if (m_reader.isListing()) {
        m_opening = fname;
        return;
    }
    finishOpening(fname, folder);
}

void ComicController::finishOpening(const QString& fname, bool folder)
{
    if (m_reader.pageCount() > 0) {
        const QString name = folder ? AddBackslash(fname) : fname;
        m_reader.confirmOpen(name);
        m_nextComic = folder ? QString() : ComicSiblings::neighbour(fname, ComicSiblings::Direction::Next);
        m_window.opened(name, m_info.caption());
        m_window.placeChanged();
        return;
    }
    showNoPagesMessage(folder, fname);
    CloseComix();
}

void ComicController::openRecent(const QString& path)
{
    if (!RecentFiles::isPresent(path)) {
        m_window.message(QMessageBox::Critical, QStringLiteral("Файл ") + path + QStringLiteral(" не найден!"));
        return;
    }
    LoadArc(path, RecentFiles::isFolderEntry(path));
}

void ComicController::showNoPagesMessage(bool folder, const QString& path)
{
    // A file that no reader could take says what is wrong with it; the sentence about pages
    // and passwords is for an archive that was read and gave none.
    const ComicFileCheck& check = m_reader.fileCheck();
    if (!folder && !check.isReadable()) {
        m_window.message(QMessageBox::Warning, check.message(path));
        return;
    }
    if (folder)
        m_window.message(QMessageBox::Warning,
                         QStringLiteral("Папка не содержит графических файлов, поддерживаемых Halvik Strivela."));
    else
        m_window.message(QMessageBox::Warning, QStringLiteral("Файл не содержит страниц для просмотра\r\nили введен "
                                                              "неверный пароль для зашифрованного файла."));
}

void ComicController::LoadComix(const QString& folder)
{
    m_reader.listFolder(folder);
}

void ComicController::LoadComix(const PageList& pages)
{
    m_reader.setPages(pages);
}

void ComicController::onListed()
{
    m_info = m_reader.info();
    clearPageBox();
    m_c.view->forgetLastFile();
    m_c.view->setPageSource(m_reader.pageSource());
    m_c.strip->prepareForComic();
    m_c.strip->setBookmarks(m_bookmarks.pages());
    QStringList entries;
    entries.reserve(m_reader.pageCount());
    for (int n = 1; n <= m_reader.pageCount(); ++n)
        entries << pageLabel(n);
    {
        const QSignalBlocker block(m_c.pageBox);
        m_c.pageBox->addItems(entries);
        m_c.pageBox->setCurrentIndex(-1);
    }
    m_c.viewMenu->fillPagesMenu(entries);
    m_arrangement.reset(m_reader.pageCount());
    m_kindsAsked.fill(false, m_reader.pageCount());
    // The comic opens as it was read last, or its folder's comics were, before its first page shows.
    const ReadingSettings settings = m_memory.resolved(m_info.mangaRightToLeft, false);
    const bool switching = settings.continuous != m_reading.continuous;
    showSettings(settings);
    if (switching)
        showViewForReading();
    if (m_reading.continuous)
        fillContinuous();
    const int first = m_placeKey.isEmpty() ? 0 : m_places.pageToOpen(m_placeKey, m_reader.pageCount());
    layOut(first);
    if (m_reader.pageCount() > 0)
        m_reader.goToPage(first);
    probeStrip();
    if (!m_opening.isEmpty() && !m_reader.isListing()) {
        const QString fname = m_opening;
        m_opening.clear();
        finishOpening(fname, false);
    }
}

PageArrangement::Way ComicController::arrangementWay() const
{
    PageArrangement::Way way;
    way.spreads = m_reading.spreads;
    way.shifted = m_reading.shifted;
    way.splitSpreads = m_reading.splitSpreads;
    way.continuous = m_reading.continuous;
    way.frontCovers = m_info.frontCovers;
    way.doublePages = m_info.doublePages;
    return way;
}

void ComicController::layOut(int around)
{
    const PageArrangement::Way way = arrangementWay();
    if (PageArrangement::needsKinds(way))
        readKinds(around < 0 ? std::max(0, m_reader.currentPage()) : around);
    m_reader.setLayout(m_arrangement.layout(way));
}

void ComicController::readKinds(int around)
{
    // Header sizes only: pairs are known as the pages are listed or unpacked, not once they
    // are decoded, so they do not move while reading. The pages about the place to show are
    // read at once, so that it is laid out right when it first shows; the others on a worker.
    for (const int page : m_arrangement.unknownBetween(around - kKindsReadAtOnce, around + kKindsReadAtOnce)) {
        if (m_reader.isPageReady(page))
            m_arrangement.setSize(page, PictureHeader::sizeOf(m_reader.pageFile(page)));
    }
    QVector<int> pages;
    QStringList files;
    for (const int page : m_arrangement.unknownBetween(0, m_arrangement.pageCount() - 1)) {
        if (m_reader.isPageReady(page) && !m_kindsAsked.value(page)) {
            m_kindsAsked[page] = true;
            pages.push_back(page);
            files << m_reader.pageFile(page);
        }
    }
    if (!pages.isEmpty())
        m_kindReader.read(pages, files, around);
}

void ComicController::onKindsRead(const QVector<PageSize>& sizes)
{
    bool changed = false;
    for (const PageSize& size : sizes)
        changed = m_arrangement.setSize(size.page, size.size) || changed;
    if (changed && PageArrangement::needsKinds(arrangementWay()))
        m_reader.setLayout(m_arrangement.layout(arrangementWay()));
}

void ComicController::setReading(const Reading& reading)
{
    const bool relayout = reading.spreads != m_reading.spreads || reading.shifted != m_reading.shifted
                          || reading.splitSpreads != m_reading.splitSpreads;
    const bool redraw = reading.mangaOrder != m_reading.mangaOrder;
    const bool switching = reading.continuous != m_reading.continuous;
    if (!reading.resume)
        m_placeKey.clear();
    m_reading = reading;
    if (switching) {
        switchViews();
        return;
    }
    if (relayout && m_reader.pageCount() > 0)
        layOut();
    else if (redraw && (m_reader.currentPosition().pageCount > 1 || m_reader.currentPosition().half > 0))
        showAgain();
}

// The same page stays current across the switch; the view left behind lets its pictures go.
void ComicController::switchViews()
{
    const int page = m_reader.currentPage();
    showViewForReading();
    if (m_reader.pageCount() == 0)
        return;
    layOut();
    m_reader.goToPage(std::max(0, page));
}

void ComicController::showViewForReading()
{
    // Asked of the window, which keeps its focus widget while a menu has the keyboard.
    const QWidget* focus = m_c.view->window()->focusWidget();
    const bool pageHadFocus = focus == m_c.view->picture() || focus == m_c.continuous;
    if (m_reading.continuous) {
        m_c.view->clearPage();
        m_c.continuous->show();
        // Whoever gives the page the focus gives it to the strip of pages.
        m_c.view->picture()->setFocusProxy(m_c.continuous);
        fillContinuous();
        if (pageHadFocus)
            m_c.view->picture()->setFocus();
    } else {
        m_c.view->picture()->setFocusProxy(nullptr);
        // Before the strip is hidden: a hidden focus widget passes the focus on down the tab
        // chain, into the page box, whose text it selects.
        if (pageHadFocus)
            m_c.view->picture()->setFocus();
        m_c.continuous->clear();
        m_c.continuous->hide();
    }
}

ZoomChoice ComicController::zoomInBox() const
{
    const int index = m_c.zoomBox->currentIndex();
    return ZoomChoice{index, index < 0 ? m_c.zoomBox->currentText() : QString()};
}

ReadingSettings ComicController::readingSettings() const
{
    return ReadingSettings{m_reading.spreads, m_reading.shifted, m_reading.mangaOrder, m_reading.continuous, m_zoom};
}

void ComicController::noteChange(const Reading& after)
{
    ReadingSettings now = readingSettings();
    now.spreads = after.spreads;
    now.shifted = after.shifted;
    now.mangaOrder = after.mangaOrder;
    now.continuous = after.continuous;
    m_memory.changed(readingSettings(), now);
}

void ComicController::zoomChosen()
{
    const ZoomChoice chosen = zoomInBox();
    ReadingSettings now = readingSettings();
    now.zoom = chosen;
    m_memory.changed(readingSettings(), now);
    m_zoom = chosen;
}

void ComicController::showSettings(const ReadingSettings& settings)
{
    ViewMenu* menu = m_c.viewMenu;
    checkQuietly(menu->mnuSpread, settings.spreads);
    checkQuietly(menu->mnuMangaOrder, settings.mangaOrder);
    checkQuietly(menu->mnuContinuous, settings.continuous);
    menu->mnuSpread->setEnabled(!settings.continuous);
    menu->mnuSpreadShift->setEnabled(!settings.continuous);
    menu->mnuSplitSpreads->setEnabled(!settings.continuous);
    if (settings.zoom != zoomInBox()) {
        const QSignalBlocker block(m_c.zoomBox);
        m_c.zoomBox->setCurrentIndex(settings.zoom.index >= 0 ? settings.zoom.index : -1);
        if (settings.zoom.index < 0)
            m_c.zoomBox->setEditText(settings.zoom.text);
    }
    m_zoom = settings.zoom;
    m_reading.spreads = settings.spreads;
    m_reading.shifted = settings.shifted;
    m_reading.mangaOrder = settings.mangaOrder;
    m_reading.continuous = settings.continuous;
}

void ComicController::applySettings(const ReadingSettings& settings)
{
    const Reading before = m_reading;
    const ZoomChoice zoomBefore = m_zoom;
    showSettings(settings);
    Reading reading = m_reading;
    m_reading = before;
    setReading(reading);
    if (m_zoom != zoomBefore && reading.continuous == before.continuous)
        ApplyZoom();
}

void ComicController::resetComicSettings()
{
    if (!m_memory.isOpen())
        return;
    m_memory.reset();
    applySettings(m_memory.resolved(m_info.mangaRightToLeft, m_strip));
}

void ComicController::probeStrip()
{
    if (m_stripAsked || !m_memory.isOpen() || m_reader.pageSource() || m_memory.own().continuous)
        return;
    const int sample = std::min(m_reader.pageCount(), kStripSample);
    QStringList files;
    for (int page = 0; page < sample; ++page) {
        if (!m_reader.isPageReady(page))
            return;
        files << m_reader.pageFile(page);
    }
    if (files.isEmpty())
        return;
    m_stripAsked = true;
    // Headers only, but of many files: off the window's thread, by the reader of page sizes,
    // in one batch. A file the close took away has no size and counts for nothing.
    QVector<int> pages(files.size());
    std::iota(pages.begin(), pages.end(), 0);
    m_stripReader.read(pages, files, 0);
}

void ComicController::onStripSampleRead(const QVector<PageSize>& sizes)
{
    QVector<QSize> headers;
    headers.reserve(sizes.size());
    for (const PageSize& size : sizes)
        headers << size.size;
    if (SettingsResolution::isStrip(headers))
        onStripFound();
}

void ComicController::onStripFound()
{
    m_strip = true;
    const ReadingSettings settings = m_memory.resolved(m_info.mangaRightToLeft, true);
    if (!(settings == readingSettings()))
        applySettings(settings);
}

void ComicController::fillContinuous()
{
    QStringList files;
    files.reserve(m_reader.pageCount());
    for (int page = 0; page < m_reader.pageCount(); ++page)
        files << (m_reader.isPageReady(page) ? m_reader.pageFile(page) : QString());
    m_c.continuous->setPages(files);
    ApplyZoom();
}

void ComicController::onMiddlePageChanged(int page)
{
    m_followingScroll = true;
    m_reader.goToPage(page);
    m_followingScroll = false;
}

void ComicController::onContinuousPageFailed(int page, const Error& e)
{
    m_c.strip->markBroken(page);
    if (page == m_reader.currentPage())
        m_c.caption->showFailure(m_c.continuous->pageFile(page), e.description);
}

// In continuous reading the controls follow the place without a page being loaded.
void ComicController::followPlace()
{
    updatePageCaption();
    m_c.fullScreenPanel->setPageText(m_c.pageBox->currentText());
    m_c.viewMenu->CheckMenuPage(m_c.pageBox->currentIndex());
}

QString ComicController::shownPageFile() const
{
    if (!m_reading.continuous)
        return m_c.view->currentPageFile();
    return m_c.continuous->pageFile(m_reader.currentPage());
}

void ComicController::workOnShownPicture(WholePage::Work work)
{
    if (!m_reading.continuous) {
        m_c.view->workOnPage(std::move(work));
        return;
    }
    // The page at the middle, read as the single view reads its page whole: as its file has it,
    // a huge one held reduced.
    const QString file = shownPageFile();
    if (file.isEmpty())
        return;
    if (file != m_middleFile) {
        m_middleFile = file;
        m_middlePage->setSource([file, document = m_reader.pageSource()] {
            return loadWholePage(PageFile::read(file, false, document), std::nullopt, false, false);
        });
    }
    m_middlePage->run(std::move(work));
}

void ComicController::rememberPlace()
{
    if (m_placeKey.isEmpty() || m_reading.privately)
        return;
    const ReadingPosition position = m_reader.currentPosition();
    if (!position.isValid() || m_reader.pageCount() == 0)
        return;
    // The later page of a spread: a comic left on its final spread counts as finished.
    m_places.remember(m_placeKey, position.lastPage(), m_reader.pageCount());
}

bool ComicController::toggleBookmark()
{
    if (m_reader.pageCount() == 0 || m_reading.privately || !m_bookmarks.toggle(m_reader.currentPage()))
        return false;
    m_c.strip->setBookmarks(m_bookmarks.pages());
    return true;
}

void ComicController::clearPageBox()
{
    {
        const QSignalBlocker block(m_c.pageBox);
        m_c.pageBox->clear();
    }
    m_c.viewMenu->ClearPagesMenu();
}

void ComicController::CloseComix()
{
    m_middleFile.clear();
    m_middlePage->setSource({});
    rememberPlace();
    // An archive still being listed is forgotten: nothing of it shows after the close.
    m_opening.clear();
    m_placeKey.clear();
    m_bookmarks.close();
    m_nextComic.clear();
    m_endNoticeShown = false;
    m_info = ComicInfo();
    m_arrangement.reset(0);
    m_kindsAsked.clear();
    m_kindReader.cancel();
    m_reader.close();
    m_waitingPage = -1;
    m_window.closed();
    clearPageBox();
    m_c.view->clearPage();
    m_c.continuous->clear();
    m_c.strip->clear();
    m_c.caption->clear();
    // With no comic open the controls show the options file's settings again, as they are kept.
    m_memory.close();
    m_strip = false;
    m_stripAsked = false;
    m_stripReader.cancel();
    applySettings(m_memory.global());
}

void ComicController::onPageBoxSelected(int index)
{
    if (index >= 0 && index < m_reader.pageCount())
        m_reader.goToPage(index);
}

void ComicController::onPositionChanged(const ReadingPosition& position)
{
    m_endNoticeShown = false;
    {
        const QSignalBlocker block(m_c.pageBox);
        m_c.pageBox->setCurrentIndex(position.page);
        if (position.pageCount > 1 || position.half > 0)
            m_c.pageBox->setEditText(positionLabel(position));
    }
    m_c.strip->GotoThumb(position.page);
    m_c.strip->markAlsoSelected(position.pageCount > 1 ? position.lastPage() : -1);
    m_window.placeChanged();
    if (m_reading.continuous) {
        if (!m_followingScroll)
            m_c.continuous->showPage(position.page);
        followPlace();
        return;
    }
    showPosition(position);
}

void ComicController::showPosition(const ReadingPosition& position)
{
    if (position.pageCount > 1) {
        showSpread(position);
        return;
    }
    const QString file = m_reader.pageFile(position.page);
    // Back on the page still on screen after one that could not be shown: nothing is loaded
    // again, so its caption is put back here. A failure to draw this very page stays.
    if (file == m_c.view->currentPageFile() && m_c.view->currentSecondFile().isEmpty()
        && position.half == m_c.view->shownHalf()) {
        if (m_c.caption->hasFailure() && !m_c.caption->isFailureOf(file)) {
            m_c.caption->forgetFailure();
            updatePageCaption();
        }
        return;
    }
    showPage(position.page, position.half);
}

void ComicController::showSpread(const ReadingPosition& position)
{
    const int first = position.page;
    const int second = position.lastPage();
    if (!m_reader.isPageReady(first) || !m_reader.isPageReady(second)) {
        m_waitingPage = m_reader.isPageReady(first) ? second : first;
        return;
    }
    // In manga order the later page stands on the left; turning still goes forward.
    const ReadingDirection direction = isMangaOrder() ? ReadingDirection::RightToLeft : ReadingDirection::LeftToRight;
    const QString left = m_reader.pageFile(SpreadLayout::leftPage(position, direction));
    const QString right = m_reader.pageFile(SpreadLayout::rightPage(position, direction));
    if (left == m_c.view->currentPageFile() && right == m_c.view->currentSecondFile())
        return;
    m_c.strip->holdThumbnails();
    m_shownPage = SpreadLayout::leftPage(position, direction);
    try {
        m_c.view->ShowSpread(left, right);
    } catch (const std::exception& caught) {
        m_c.strip->releaseThumbnails();
        m_c.caption->showFailure(left, toError(caught).description);
        return;
    }
    m_c.caption->forgetFailure();
    ApplyZoom();
}

void ComicController::openNextComic()
{
    openSibling(+1);
}

void ComicController::openPreviousComic()
{
    openSibling(-1);
}

void ComicController::openSibling(int direction)
{
    const QString source = m_reader.comic().sourcePath;
    if (source.isEmpty() || source.endsWith(QLatin1Char('/')))
        return;
    const QString sibling = ComicSiblings::neighbour(
        source, direction > 0 ? ComicSiblings::Direction::Next : ComicSiblings::Direction::Previous);
    if (!sibling.isEmpty())
        LoadArc(sibling, false);
}

bool ComicController::turnPastTheEnd(Press press)
{
    const QString next = m_nextComic;
    if (next.isEmpty()) {
        showLastOfAll();
        return false;
    }
    if (m_endNoticeShown) {
        // Holding the key reads to the end of this comic and stops there: opening the next
        // one takes a press of its own once the reader has seen the notice.
        if (press == Press::Repeated)
            return true;
        m_endNoticeShown = false;
        LoadArc(next, false);
        return true;
    }
    m_endNoticeShown = true;
    m_c.caption->showText(QStringLiteral("Это последняя страница. Нажмите ещё раз, чтобы открыть ") + GetName(next));
    return true;
}

void ComicController::showLastOfAll()
{
    // A folder of pictures has no comics beside it to read on into: its caption stays.
    const QString source = m_reader.comic().sourcePath;
    if (m_reader.pageCount() == 0 || m_reader.hasNext() || source.isEmpty() || source.endsWith(QLatin1Char('/')))
        return;
    m_c.caption->showText(QStringLiteral("Это последняя страница последнего комикса в папке"));
}

void ComicController::showAgain()
{
    // The continuous view draws pages as their files have them: nothing to draw again.
    if (m_reading.continuous)
        return;
    // The view forgets what it shows, so the place is drawn afresh with the options now set.
    m_c.view->forgetLastFile();
    if (m_reader.currentIndex() >= 0)
        showPosition(m_reader.currentPosition());
}

void ComicController::showPage(int index, int half)
{
    // The page asked for goes first; the strip's thumbnails follow once it is drawn.
    m_c.strip->holdThumbnails();
    if (index >= 0 && !m_reader.isPageReady(index)) {
        // Shown as soon as it is unpacked, which happens next.
        m_waitingPage = index;
        return;
    }
    const QString path = m_reader.pageFile(index);
    m_shownPage = index;
    try {
        if (half > 0)
            m_c.view->ShowHalf(path, half, isMangaOrder() ? ReadingDirection::RightToLeft : ReadingDirection::LeftToRight);
        else
            m_c.view->ShowPic(path);
    } catch (const std::exception& caught) {
        // The page's broken mark stands in its place, and the next key reads on.
        const Error error = toError(caught);
        m_c.strip->releaseThumbnails();
        m_c.strip->markBroken(index);
        m_c.view->showBroken(path, error.description);
        m_c.caption->showFailure(path, error.description);
        ApplyZoom();
        prefetchAhead();
        return;
    }
    m_c.caption->forgetFailure();
    ApplyZoom();
    prefetchAhead();
}

void ComicController::prefetchAhead()
{
    // Readers mostly go forward: have the next page decoded by the time they ask for it.
    for (const int page : m_reader.readAhead()) {
        if (page > m_reader.currentPage() && m_reader.isPageReady(page)) {
            m_c.view->prefetch(m_reader.pageFile(page));
            return;
        }
    }
}

void ComicController::onPageReady(int page)
{
    m_c.strip->pageReady(page);
    if (page < kStripSample)
        probeStrip();
    if (m_reading.continuous) {
        m_c.continuous->setPageFile(page, m_reader.pageFile(page));
        return;
    }
    // A page now unpacked may turn out wide: it stands alone, and the pairs after it follow.
    if (PageArrangement::needsKinds(arrangementWay()) && !m_arrangement.isKnown(page))
        layOut();
    if (page == m_waitingPage && m_reader.currentPosition().contains(page)) {
        m_waitingPage = -1;
        showPosition(m_reader.currentPosition());
    } else if (page == m_reader.currentPage() + 1 && m_c.view->hasPage()) {
        prefetchAhead();
    }
}

void ComicController::onUnpackingFinished(bool anyPage)
{
    if (anyPage)
        return;
    showNoPagesMessage(false);
    CloseComix();
}

void ComicController::onPageDrawn()
{
    m_c.strip->releaseThumbnails();
    if (m_c.caption->forgetFailureOf(m_c.view->currentPageFile()))
        updatePageCaption();
    m_reader.resumeUnpacking();
}

void ComicController::onDrawingFailed(const Error& e)
{
    // The page's broken mark is on screen and reading goes on with the next key: the caption
    // says why this page is not shown, and its thumbnail is marked, with no box to dismiss.
    m_c.strip->releaseThumbnails();
    m_c.strip->markBroken(m_shownPage);
    m_c.caption->showFailure(m_c.view->currentPageFile(), e.description);
}

void ComicController::ApplyZoom()
{
    if (!m_window.zoomAcceptable())
        return;
    if (m_reading.continuous) {
        m_c.continuous->setZoom(m_window.zoom());
        if (m_reader.currentPage() >= 0)
            followPlace();
        return;
    }
    m_c.view->forgetLastSize();
    m_c.view->resizeHandler();
    if (!m_c.view->hasPage())
        return;
    updatePageCaption();
    m_c.fullScreenPanel->setPageText(m_c.pageBox->currentText());
    m_c.viewMenu->CheckMenuPage(m_c.pageBox->currentIndex());
}

void ComicController::updatePageCaption()
{
    const ReadingPosition position = m_reader.currentPosition();
    if (m_reading.continuous) {
        const int page = position.page;
        m_c.caption->forgetFailure();
        if (m_c.continuous->isPageBroken(page)) {
            m_c.caption->showFailure(m_c.continuous->pageFile(page), m_c.continuous->failureOf(page));
            return;
        }
        m_c.caption->showPage(m_c.continuous->pageFile(page), m_c.continuous->pageSourceSize(page));
        return;
    }
    if (position.pageCount > 1 || position.half > 0)
        m_c.caption->showText(positionLabel(position) + QStringLiteral(" (")
                              + QString::number(m_c.view->sourceSize().width()) + QLatin1Char('x')
                              + QString::number(m_c.view->sourceSize().height()) + QLatin1Char(')'));
    else
        m_c.caption->showPage(m_c.view->currentPageFile(), m_c.view->sourceSize());
}

} // namespace strivela
