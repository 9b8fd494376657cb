/*
 * Carries a comic from its path to its pages on the screen and back to an empty window. LoadArc()
 * closes the old comic, sets the keys for place, settings and bookmarks and starts the reader;
 * onListed() applies the remembered settings, lays the pages out and goes to the first one;
 * finishOpening() confirms the open or tells why there are no pages. While a comic is read,
 * changed settings pass through setReading(), which compares them with m_reading to choose between
 * a surface switch, a new layout and a redraw. CloseComix() brings the global settings back.
 */
#include "app/ComicController.h"

#include "app/ComicArrangement.h"
#include "app/ContinuousSurface.h"
#include "app/PageCaption.h"
#include "app/PlaceControls.h"
#include "app/QuietCheck.h"
#include "app/RecentFiles.h"
#include "app/SinglePageSurface.h"
#include "app/StripProbe.h"
#include "app/ViewMenu.h"
#include "common/PathHelpers.h"
#include "loading/ComicSiblings.h"
#include "view/PagePicture.h"
#include "view/PageView.h"


namespace strivela {

ComicController::ComicController(Reader& reader, Controls controls, Window window, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_c(controls)
    , m_window(std::move(window))
    , m_place(new PlaceControls(reader, *controls.pageBox, *controls.viewMenu, *controls.strip,
                                *controls.fullScreenPanel, this))
    , m_arrangement(new ComicArrangement(reader, [this] { return arrangementWay(); }, this))
    , m_stripProbe(new StripProbe(reader, this))
{
    // A copy, save, print, turn or flip that fails is told as the command's failure.
    const auto workFailed = [this](const Error& e) { m_window.error(e.number, QStringLiteral(":"), e.description); };
    // Both surfaces are made once and given this object as parent; a switch of reading mode only
    // moves m_surface from one to the other.
    m_single = new SinglePageSurface(reader, *m_c.view, *m_c.strip, *m_c.caption,
                                     {[this] { ApplyZoom(); }, [this] { return isMangaOrder(); }, workFailed}, this);
    m_continuous = new ContinuousSurface(reader, *m_c.continuous, *m_c.view->picture(), *m_c.decoder, *m_c.strip,
                                         *m_c.caption, {[this] { ApplyZoom(); }, [this] { followPlace(); }, workFailed},
                                         this);
    m_surface = m_single;
    connect(&m_reader, &Reader::listed, this, &ComicController::onListed);
    connect(m_stripProbe, &StripProbe::found, this, &ComicController::onStripFound);
    connect(&m_reader, &Reader::positionChanged, this, &ComicController::onPositionChanged);
    connect(&m_reader, &Reader::pageReady, this, &ComicController::onPageReady);
    connect(&m_reader, &Reader::unpackingFinished, this, &ComicController::onUnpackingFinished);
    connect(&m_reader, &Reader::failed, this, [this](const Error& e, const QString& where) {
        m_window.error(e.number, where, e.description);
    });
    ViewMenu* menu = m_c.viewMenu;
    // toggled is emitted when code checks an item as well as on a click, and each time all six
    // items are read together.
    for (QAction* item : {menu->mnuSpread, menu->mnuMangaOrder, menu->mnuResume, menu->mnuContinuous, menu->mnuPrivate,
                          menu->mnuSplitSpreads})
        connect(item, &QAction::toggled, this, &ComicController::readReadingMenu);
    // The shift is flipped from m_reading and not read from its item, so it does not pass through
    // readReadingMenu().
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
    // Starts from the present reading so that the shift, which is not read below, is kept.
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
        // The zoom on show is kept with the global settings, and m_zoom follows it so that later
        // comparisons start from the same value.
        global.zoom = m_zoom = m_window.zoomChoice();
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
    // An empty place key makes onListed() open page 0 and rememberPlace() keep nothing. The
    // settings go by key itself, so they are remembered even when resuming is off.
    m_placeKey = m_reading.resume ? key : QString();
    m_memory.open(key, SettingsPerComic::folderKey(fname), m_reading.privately);
    // A private reading still opens where the comic was left, but marks nothing.
    m_bookmarks.open(m_reading.privately ? QString() : key);
    if (!listedAhead)
        m_reader.open(fname, folder);
    // An archive is listed on a worker: the open ends when its pages are known, unless a
    // close comes first.
    if (m_reader.isListing()) {
        // onListed() picks this name up and finishes the open. CloseComix() clears it, so a
        // listing given up midway finishes nothing.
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
        // Looked up once here, so that turnPastTheEnd() has the name at hand on the last page. A
        // folder gets an empty path and so no next comic.
        m_next.setPath(folder ? QString() : ComicSiblings::neighbour(fname, ComicSiblings::Direction::Next));
        m_window.opened(name, m_info.caption());
        m_window.placeChanged();
        return;
    }
    // The message draws on the reader's fileCheck(), so it comes before CloseComix() closes the
    // reader.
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
    // Taken before anything else: the settings and arrangementWay() below read the manga order,
    // front covers and double pages from it.
    m_info = m_reader.info();
    for (PageSurface* surface : std::initializer_list<PageSurface*>{m_single, m_continuous})
        surface->comicListed();
    m_place->list(m_reader.pageCount(), m_bookmarks.pages());
    m_arrangement->reset(m_reader.pageCount());
    // The comic opens as it was read last, or its folder's comics were, before its first page shows.
    const ReadingSettings settings = m_memory.resolved(m_info.mangaRightToLeft, false);
    // Asked before showSettings(), which writes the new settings into m_reading and would leave no
    // difference to find.
    const bool switching = settings.continuous != m_reading.continuous;
    showSettings(settings);
    if (switching)
        switchSurfaces();
    m_surface->setOutPages();
    const int first = m_placeKey.isEmpty() ? 0 : m_places.pageToOpen(m_placeKey, m_reader.pageCount());
    // Laid out about the page to open before going there. For page 40, unknown sizes of ready
    // pages from 37 to 43 are read at once if the layout needs them, so its spread is right from
    // the start.
    m_arrangement->layOut(first);
    if (m_reader.pageCount() > 0)
        m_reader.goToPage(first);
    probeStrip();
    // m_opening has a name only when LoadArc() returned with the listing still under way;
    // otherwise LoadArc() calls finishOpening() itself. It is cleared first, so that another
    // listing does not finish the same open twice.
    if (!m_opening.isEmpty() && !m_reader.isListing()) {
        const QString fname = m_opening;
        m_opening.clear();
        finishOpening(fname, false);
    }
}

// Built afresh on each call from m_reading and m_info, so both must be up to date before
// m_arrangement is asked to lay out.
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

// Acts on the widest change only. A switch of surface also lays out and goes to the page again, so
// it covers the other two, and a new layout goes before a plain redraw.
void ComicController::setReading(const Reading& reading)
{
    const bool relayout = reading.spreads != m_reading.spreads || reading.shifted != m_reading.shifted
                          || reading.splitSpreads != m_reading.splitSpreads;
    const bool redraw = reading.mangaOrder != m_reading.mangaOrder;
    const bool switching = reading.continuous != m_reading.continuous;
    // With the key gone, closing this comic keeps no place. Turning resume on again does not bring
    // the key back before the next LoadArc().
    if (!reading.resume)
        m_placeKey.clear();
    m_reading = reading;
    if (switching) {
        // Taken before the surfaces change, so that reading goes on at the same page; a negative
        // answer becomes page 0 below.
        const int page = m_reader.currentPage();
        switchSurfaces();
        if (m_reader.pageCount() == 0)
            return;
        m_arrangement->layOut();
        m_reader.goToPage(std::max(0, page));
        return;
    }
    // Manga order alone moves no page to another spread. It is drawn again only when several pages
    // show or half is above 0; a single whole page looks the same either way.
    if (relayout && m_reader.pageCount() > 0)
        m_arrangement->layOut();
    else if (redraw && (m_reader.currentPosition().pageCount > 1 || m_reader.currentPosition().half > 0))
        showAgain();
}

void ComicController::switchSurfaces()
{
    PageSurface* next = m_reading.continuous ? static_cast<PageSurface*>(m_continuous) : m_single;
    if (next == m_surface)
        return;
    // Asked of both surfaces before either changes, since leave() and enter() both need to know
    // where the focus was.
    const bool pageHadFocus = m_single->holdsFocus() || m_continuous->holdsFocus();
    // The surface left behind lets its pictures go.
    m_surface->leave(pageHadFocus);
    m_surface = next;
    m_surface->enter(pageHadFocus);
}

// Resume, private reading and split spreads are left out: they are not among a comic's remembered
// settings, and showSettings() does not touch them.
ReadingSettings ComicController::readingSettings() const
{
    return ReadingSettings{m_reading.spreads, m_reading.shifted, m_reading.mangaOrder, m_reading.continuous, m_zoom};
}

// Gives m_memory the settings before and after, so that it can tell which one changed. The earlier
// ones come from m_reading, so this has to run before setReading() replaces it.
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
    const ZoomChoice chosen = m_window.zoomChoice();
    ReadingSettings now = readingSettings();
    now.zoom = chosen;
    m_memory.changed(readingSettings(), now);
    // Set last, because readingSettings() above must still give the old zoom.
    m_zoom = chosen;
}

// Puts the settings into the controls, m_reading and m_zoom, but lays out and draws nothing. That
// is left to the caller, who must note the old values first if it needs to know what changed.
void ComicController::showSettings(const ReadingSettings& settings)
{
    ViewMenu* menu = m_c.viewMenu;
    checkQuietly(menu->mnuSpread, settings.spreads);
    checkQuietly(menu->mnuMangaOrder, settings.mangaOrder);
    checkQuietly(menu->mnuContinuous, settings.continuous);
    menu->mnuSpread->setEnabled(!settings.continuous);
    menu->mnuSpreadShift->setEnabled(!settings.continuous);
    menu->mnuSplitSpreads->setEnabled(!settings.continuous);
    if (settings.zoom != m_window.zoomChoice())
        m_window.showZoom(settings.zoom);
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
    // showSettings() has already put the new values into m_reading, and setReading() would find
    // nothing to do. With the old ones back, spreads going from off to on count as a change and
    // the pages are laid out again.
    m_reading = before;
    setReading(reading);
    // setReading() knows nothing of the zoom, so a changed one is applied here, unless the surface
    // was switched as well.
    if (m_zoom != zoomBefore && reading.continuous == before.continuous)
        ApplyZoom();
}

void ComicController::resetComicSettings()
{
    if (!m_memory.isOpen())
        return;
    m_memory.reset();
    // Resolved after the reset and with the probe's answer, which onListed() does not have yet and
    // passes as false.
    applySettings(m_memory.resolved(m_info.mangaRightToLeft, isStripComic()));
}

void ComicController::probeStrip()
{
    // A comic read one under the other by its own choice is no question for the probe.
    if (m_memory.isOpen() && !m_memory.own().continuous)
        m_stripProbe->probe();
}

bool ComicController::isStripComic() const
{
    return m_stripProbe->isStrip();
}

void ComicController::onStripFound()
{
    const ReadingSettings settings = m_memory.resolved(m_info.mangaRightToLeft, true);
    // Settings that already match are left alone, so finding a strip that is shown as one draws
    // nothing again.
    if (!(settings == readingSettings()))
        applySettings(settings);
}

void ComicController::followPlace()
{
    updatePageCaption();
    m_place->followText();
}

QString ComicController::shownPageFile() const
{
    return m_surface->shownPageFile();
}

void ComicController::workOnShownPicture(WholePage::Work work)
{
    m_surface->workOnShown(std::move(work));
}

void ComicController::rememberPlace()
{
    if (m_placeKey.isEmpty() || m_reading.privately)
        return;
    const ReadingPosition position = m_reader.currentPosition();
    // Without a valid position there is no page to keep, and the place remembered earlier stays.
    if (!position.isValid() || m_reader.pageCount() == 0)
        return;
    // The later page of a spread: a comic left on its final spread counts as finished.
    m_places.remember(m_placeKey, position.lastPage(), m_reader.pageCount());
}

bool ComicController::toggleBookmark()
{
    // The toggle is the last condition, so with no pages or in private reading no bookmark is
    // touched. False tells the caller that nothing changed.
    if (m_reader.pageCount() == 0 || m_reading.privately || !m_bookmarks.toggle(m_reader.currentPage()))
        return false;
    m_place->setBookmarks(m_bookmarks.pages());
    return true;
}

void ComicController::CloseComix()
{
    // Comes first, while the place key and the reader's position are still those of the comic
    // being closed.
    rememberPlace();
    // An archive still being listed is forgotten: nothing of it shows after the close.
    m_opening.clear();
    m_placeKey.clear();
    m_bookmarks.close();
    m_next.setPath(QString());
    m_info = ComicInfo();
    // Zero pages also cancels header reads still under way, before the reader lets the comic go.
    m_arrangement->reset(0);
    m_reader.close();
    m_window.closed();
    // Both are cleared, not only the one on show, as onListed() told both of the comic.
    for (PageSurface* surface : std::initializer_list<PageSurface*>{m_single, m_continuous})
        surface->clear();
    m_place->clear();
    m_c.caption->clear();
    // With no comic open the controls show the options file's settings again, as they are kept.
    m_memory.close();
    m_stripProbe->reset();
    // The reader is closed by now, so this may switch the surface or apply the zoom, but it lays
    // out no pages.
    applySettings(m_memory.global());
}

void ComicController::onPositionChanged(const ReadingPosition& position)
{
    m_next.placeChanged();
    m_place->follow(position);
    m_window.placeChanged();
    m_surface->show(position);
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
    // A source ending in a slash is a folder of pictures, and only an archive has neighbours to
    // step to.
    if (source.isEmpty() || source.endsWith(QLatin1Char('/')))
        return;
    const QString sibling = ComicSiblings::neighbour(
        source, direction > 0 ? ComicSiblings::Direction::Next : ComicSiblings::Direction::Previous);
    // At either end of the folder there is no neighbour, and the open comic stays.
    if (!sibling.isEmpty())
        LoadArc(sibling, false);
}

// True means the press was used here, to announce the next comic, to wait or to open it. False
// means there is nothing to read on into.
bool ComicController::turnPastTheEnd(Press press)
{
    // Copied at the start, because CloseComix() inside LoadArc() empties the path in m_next while
    // the name is still in use.
    const QString next = m_next.path();
    switch (m_next.turnPastTheEnd(press)) {
    case NextComic::Step::None:
        showLastOfAll();
        return false;
    case NextComic::Step::Announce:
        m_c.caption->showText(QStringLiteral("Это последняя страница. Нажмите ещё раз, чтобы открыть ") + GetName(next));
        return true;
    case NextComic::Step::Stay:
        return true;
    case NextComic::Step::Open:
        LoadArc(next, false);
        return true;
    }
    return false;
}

void ComicController::showLastOfAll()
{
    // A folder of pictures has no comics beside it to read on into: its caption stays.
    const QString source = m_reader.comic().sourcePath;
    // With a page still ahead, or no comic open, the caption is left as it is.
    if (m_reader.pageCount() == 0 || m_reader.hasNext() || source.isEmpty() || source.endsWith(QLatin1Char('/')))
        return;
    m_c.caption->showText(QStringLiteral("Это последняя страница последнего комикса в папке"));
}

void ComicController::showAgain()
{
    m_surface->showAgain();
}

void ComicController::onPageReady(int page)
{
    m_place->pageReady(page);
    // Only pages numbered below StripProbe::Sample start the probe again as they are unpacked.
    if (page < StripProbe::Sample)
        probeStrip();
    // The layout goes before the surface: a page that turns out wide moves the spreads, and the
    // surface should hear of it in its new place.
    m_arrangement->pageReady(page);
    m_surface->pageReady(page);
}

void ComicController::onUnpackingFinished(bool anyPage)
{
    // An archive may list pages and then unpack none, so this late failure ends as an empty
    // listing does in finishOpening(), with the message and a close.
    if (anyPage)
        return;
    showNoPagesMessage(false);
    CloseComix();
}

void ComicController::ApplyZoom()
{
    // A zoom the window does not accept leaves the page as it is.
    if (!m_window.zoomAcceptable())
        return;
    // The caption and the place controls follow only when the surface answers true.
    if (m_surface->applyZoom(m_window.zoom()))
        followPlace();
}

void ComicController::updatePageCaption()
{
    m_surface->describe();
}

} // namespace strivela
