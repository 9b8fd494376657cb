#include "app/MainWindow.h"

#include "app/CommandBar.h"
#include "app/CommandLine.h"
#include "app/DigitEntry.h"
#include "app/KeyBindings.h"
#include "app/KeyRouter.h"
#include "app/MenuBuilder.h"
#include "app/ToolbarBuilder.h"
#include "chrome/WindowSkin.h"
#include "app/ViewMenu.h"
#include "app/ReadingModes.h"
#include "app/RuntimeVersions.h"
#include "app/WindowLayout.h"
#include "chrome/DjvuImportWindow.h"
#include "fullscreen/FullScreen.h"
#include "fullscreen/Slideshow.h"
#include "common/NumberParsing.h"
#include "common/PathHelpers.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/RenderMath.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QToolButton>

#include <cerrno>
#include <cstring>

namespace strivela {

namespace {

const QString zoomWarning = QStringLiteral("Недопустимое значение масштаба. Введите значение от 5% до 300%");

template <typename Step>
void runStep(Step step)
{
    try {
        step();
    } catch (...) {
        // Shutdown and start-up steps are independent: a failing one is skipped.
    }
}

// A list entry, or with index -1 a value the user typed.
void selectOrType(QComboBox* box, int index, const QString& text)
{
    box->setCurrentIndex(index >= 0 ? index : -1);
    if (index < 0)
        box->setEditText(text);
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Halvik Strivela ") + VersionText());
    setAcceptDrops(false);

    buildToolbars();
    buildMenus();
    buildClientArea();
    m_modes = std::make_unique<ReadingModes>(*this, m_handlers, [this](Command command) { dispatch(command); },
                                             m_icons, m_view);
    applySkin();
    m_enablement.setControls({m_mainBar, m_pageBar, m_pageBox, m_zoomBox, m_intervalBox, m_thumbPanel, m_viewMenu});

    m_zoomBox->addItems(zoomEntries());
    m_zoomBox->setCurrentIndex(0);
    m_intervalBox->addItems(intervalEntries());
    m_intervalBox->setCurrentIndex(3);

    AllEnabled(false);
    m_caption.clear();
    // The slideshow group follows its toggle, released at start.
    dispatch(Command::Slides);

    QSettings settings = openSettings();
    applyOptions(readOptions(settings));
    m_recent.LoadResent(settings);

    m_baseCaption = windowTitle();
    setMinimumSize(512, 384);
    resize(679, 473);
    m_view->picture()->setFocus();
}

MainWindow::~MainWindow()
{
    delete m_keys;
    m_keys = nullptr;
    shutdown();
}

QString MainWindow::VersionText()
{
    return programVersion();
}

void MainWindow::applySkin()
{
    auto* skin = new WindowSkin(*this);
    skin->skinMenu(m_openMenu);
    skin->skinMenu(m_viewMenu);
    skin->skinToolBars();
    skin->paintStripBehind(m_pageBar);
    skin->skinPanel(m_modes->fullScreen()->panel());
    m_thumbPanel->setBackground(skin->gradient());
}

void MainWindow::buildToolbars()
{
    const Toolbars t = ToolbarBuilder::build(*this, m_icons);
    m_mainBar = t.main;
    m_pageBar = t.page;
    m_pageBox = t.pageBox;
    m_zoomBox = t.zoomBox;
    m_intervalBox = t.intervalBox;
    m_caption.attach(t.caption, t.captionAction, t.page);
    connect(m_mainBar, &CommandBar::buttonClicked, this, &MainWindow::dispatch);
    connect(m_pageBar, &CommandBar::buttonClicked, this, &MainWindow::dispatch);
    connect(t.link, &QAction::triggered, this, [this] { m_handlers.openLinks(); });
    // A selection redraws, whether the user or the program made it. The box goes to -1 only
    // while a value is typed, and Enter applies that value itself.
    connect(m_zoomBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index >= 0)
            ApplyZoom();
    });
    connect(m_pageBox, qOverload<int>(&QComboBox::currentIndexChanged), this, &MainWindow::onPageBoxSelected);
}

void MainWindow::buildMenus()
{
    const Menus menus = MenuBuilder::build(this, m_icons, [this](Command command) { dispatchFromMenu(command); });
    m_openMenu = menus.open;
    m_viewMenu = menus.view;
    m_recentMenu = menus.recent;
    // Entries whose comic has gone are pruned each time the menu drops down.
    connect(m_openMenu, &QMenu::aboutToShow, this, [this] {
        m_recent.CheckResent();
        MenuBuilder::fillRecentMenu(m_recentMenu, m_recent.entries(), [this](const QString& path) { openRecent(path); });
    });
    connect(m_mainBar, &CommandBar::dropDownRequested, this, [this](Command command) {
        if (command != Command::Open)
            return;
        QToolButton* button = m_mainBar->toolButton(command);
        m_openMenu->popup(button->mapToGlobal(QPoint(-1, button->height())));
    });
    ViewMenu* v = m_viewMenu;
    connect(v, &ViewMenu::pageChosen, this, [this](int index) { m_pageBox->setCurrentIndex(index); });
    connect(v, &ViewMenu::zoomChosen, this, [this](int index) { m_zoomBox->setCurrentIndex(index); });
    connect(v, &ViewMenu::intervalChosen, this, [this](int index) { m_intervalBox->setCurrentIndex(index); });
}

void MainWindow::buildClientArea()
{
    m_client = new QWidget(this);
    setCentralWidget(m_client);
    m_thumbFrame = new QFrame(m_client);
    m_thumbFrame->setObjectName(QStringLiteral("Text1"));
    m_thumbFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_thumbFrame->setEnabled(false);
    m_thumbPanel = new ThumbnailPanel(m_thumbImage, *this, m_client);
    m_thumbPanel->ThumbInit();
    m_thumbPanel->setMakeInBackground(true);
    connect(m_thumbPanel, &ThumbnailPanel::focusAwayWanted, this, [this] { m_view->picture()->setFocus(); });
    connect(m_thumbPanel, &ThumbnailPanel::commandWanted, this, &MainWindow::dispatch);
    m_viewFrame = new QFrame(m_client);
    m_viewFrame->setObjectName(QStringLiteral("Text2"));
    m_viewFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_view = new PageView(m_pageImage, m_client);
    m_view->setObjectName(QStringLiteral("Picture1"));
    m_view->setInputs({[this] { return m_zoomBox->currentIndex(); }, [this] { return m_zoomBox->currentText(); },
                       [this] { return m_mainBar->isPressed(Command::SmoothScaling); },
                       [this] { return m_mainBar->isPressed(Command::ColourCorrection); },
                       [this] { return m_mainBar->isPressed(Command::Sharpening); }});
    connect(m_view, &PageView::drawingFailed, this, [this](const Error& e) {
        m_thumbPanel->releaseThumbnails();
        m_caption.showFailure(m_view->currentPageFile(), e.description);
        showError(e.number, QStringLiteral(" в процедуре 'RefreshPic':"), e.description);
    });
    connect(m_view, &PageView::fileDropped, this, [this](const QString& path) { LoadArc(path, FolderExists(path)); });
    connect(m_view, &PageView::contextMenuWanted, this, &MainWindow::ShowFsMenu);
    connect(m_view, &PageView::firstPainted, this, [this] {
        m_viewPainted = true;
        if (m_commandLineWaits)
            QTimer::singleShot(0, this, &MainWindow::takeCommandLine);
    });
    connect(m_view, &PageView::pageDrawn, this, [this] {
        m_thumbPanel->releaseThumbnails();
        if (m_caption.forgetFailureOf(m_view->currentPageFile()))
            updatePageCaption();
        if (m_comic.session)
            m_comic.session->resumeUnpacking();
    });
    m_client->installEventFilter(this);

    auto* pageTyping = new DigitEntry(m_pageBox);
    connect(pageTyping, &DigitEntry::enterPressed, this, &MainWindow::onPageBoxEnter);
    auto* zoomTyping = new DigitEntry(m_zoomBox, DigitEntry::Typed::OwnValue);
    connect(zoomTyping, &DigitEntry::enterPressed, this, &MainWindow::onZoomBoxEnter);
    // The window sees every keystroke meant for its controls before they do.
    m_keys = new KeyRouter(
        this, [this](int key, Qt::KeyboardModifiers modifiers) { return keyCommand(key, modifiers); },
        [this](Command command) { dispatch(command); });
}

Slideshow* MainWindow::slideshow() const
{
    return m_modes->slideshow();
}

FullScreen* MainWindow::fullScreen() const
{
    return m_modes->fullScreen();
}

void MainWindow::SetFullScreen(bool en)
{
    if (en == m_isFullScreen)
        return;
    m_isFullScreen = en;
    if (en) {
        fullScreen()->panel()->setPageText(m_pageBox->currentText());
        fullScreen()->enter(m_viewMenu->fsmPanel->isChecked());
        m_keys->alsoFor(fullScreen()->window());
        m_view->picture()->setFocus();
        return;
    }
    fullScreen()->leave();
    activateWindow();
    m_view->picture()->setFocus();
    layoutClientArea();
}

void MainWindow::applyOptions(const Options& o)
{
    m_mainBar->setPressed(Command::Thumbs, o.thumbs);
    dispatch(Command::Thumbs);
    m_mainBar->setPressed(Command::SmoothScaling, o.smoothScaling);
    m_mainBar->setPressed(Command::ColourCorrection, o.colourCorrection);
    selectOrType(m_zoomBox, o.zoomIndex, o.zoomText);
    selectOrType(m_intervalBox, o.intervalIndex, o.intervalText);
    m_viewMenu->fsmPanel->setChecked(o.navPanel);
}

Options MainWindow::currentOptions() const
{
    Options o;
    o.thumbs = m_mainBar->isPressed(Command::Thumbs);
    o.smoothScaling = m_mainBar->isPressed(Command::SmoothScaling);
    o.colourCorrection = m_mainBar->isPressed(Command::ColourCorrection);
    o.zoomIndex = m_zoomBox->currentIndex();
    o.zoomText = m_zoomBox->currentText();
    o.intervalIndex = m_intervalBox->currentIndex();
    o.intervalText = m_intervalBox->currentText();
    o.navPanel = m_viewMenu->fsmPanel->isChecked();
    return o;
}

void MainWindow::setCommandLine(const QStringList& arguments)
{
    m_commandLine = arguments;
}

void MainWindow::takeCommandLine()
{
    if (!m_commandLinePending)
        return;
    const LaunchRequest request = parseCommandLine(m_commandLine);
    if (request.path.isEmpty())
        return;
    m_commandLinePending = false;
    runStep([&] { LoadArc(request.path, request.folder); });
}

void MainWindow::takeCommandLineWhenShown()
{
    // The window is on the screen before any comic work starts, so the user sees it at once.
    if (m_viewPainted)
        QTimer::singleShot(0, this, &MainWindow::takeCommandLine);
    else
        m_commandLineWaits = true;
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        takeCommandLineWhenShown();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize)
        layoutClientArea();
    return QMainWindow::eventFilter(watched, event);
}

// Full screen has keys of its own; the window's keys wait until it is left, and the other way round.
std::optional<Command> MainWindow::keyCommand(int key, Qt::KeyboardModifiers modifiers) const
{
    return m_isFullScreen ? fullScreenKey(key, modifiers) : windowKey(key, modifiers);
}

bool MainWindow::handleWindowKey(int key, Qt::KeyboardModifiers modifiers)
{
    const std::optional<Command> command = keyCommand(key, modifiers);
    if (command)
        dispatch(*command);
    return command.has_value();
}

void MainWindow::ShowFsMenu(const QPoint& globalPosition)
{
    if (!m_view->hasPage())
        return;
    m_viewMenu->prepare(m_isFullScreen, *m_zoomBox, *m_intervalBox, *m_mainBar);
    m_viewMenu->popup(globalPosition);
}

void MainWindow::layoutClientArea()
{
    const WindowLayout l = computeWindowLayout(m_client->size(), m_thumbFrame->isVisibleTo(m_client));
    m_thumbFrame->setGeometry(l.thumbFrame);
    m_thumbPanel->setGeometry(l.thumbPanel);
    m_thumbPanel->setVisible(m_thumbFrame->isVisibleTo(m_client));
    m_viewFrame->setGeometry(l.viewportFrame);
    m_view->setGeometry(l.viewport);
}

// A command is available exactly when its button is enabled; this is its only check.
void MainWindow::dispatch(Command command)
{
    if (!m_enablement.isAvailable(command))
        return;
    runCaught([&] { m_handlers.run(command); },
              [this](const Error& e) { showError(e.number, QStringLiteral(":"), e.description); });
}

// A check item flips its button first, so that the button stays the only copy of the state.
void MainWindow::dispatchFromMenu(Command command)
{
    CommandBar* bar = m_enablement.barOf(command);
    if (bar && CommandTable::of(command).style == ButtonStyle::Check)
        bar->setPressed(command, !bar->isPressed(command));
    dispatch(command);
}

void MainWindow::onPageBoxEnter()
{
    const qint64 n = roundHalfEven(leadingNumber(m_pageBox->currentText()));
    if (n < 1 || n > m_pageBox->count())
        return;
    const int index = int(n - 1);
    selectPageBoxIndex(index);
    m_pageBox->setEditText(m_pageBox->itemText(index));
}

void MainWindow::onZoomBoxEnter()
{
    const QString text = m_zoomBox->currentText();
    if (!typedZoomAcceptable(text)) {
        showMessage(QMessageBox::Warning, zoomWarning);
        return;
    }
    const QString typed = QString::number(roundHalfEven(leadingNumber(text))) + QStringLiteral(" %");
    {
        const QSignalBlocker block(m_zoomBox);
        m_zoomBox->setCurrentIndex(-1);
        m_zoomBox->setEditText(typed);
    }
    ApplyZoom();
}

void MainWindow::onPageBoxSelected(int index)
{
    if (index < 0 || index >= m_comic.pages.count())
        return;
    m_thumbPanel->GotoThumb(index);
    // Back on the page still on screen after one that could not be shown: nothing is loaded
    // again, so its caption is put back here.
    if (m_caption.hasFailure() && m_comic.pageFile(index) == m_view->currentPageFile()) {
        m_caption.forgetFailure();
        updatePageCaption();
    }
    CheckNextPrev();
}

void MainWindow::selectPageBoxIndex(int index)
{
    // Setting the index it already has raises no selection event; the navigation runs anyway.
    if (index == m_pageBox->currentIndex())
        onPageBoxSelected(index);
    else
        m_pageBox->setCurrentIndex(index);
}

QString MainWindow::currentPageFile() const
{
    return m_view->currentPageFile();
}

bool MainWindow::hasPage() const
{
    return m_view->hasPage();
}

ImageEngine& MainWindow::shownPicture()
{
    m_view->ensurePageImage();
    return m_pageImage;
}

ImageEngine& MainWindow::pictureForChange()
{
    return m_view->pageForChange();
}

void MainWindow::redrawScaled()
{
    m_view->RefreshPic(true, false);
}

int MainWindow::currentPage() const
{
    return m_pageBox->currentIndex();
}

void MainWindow::LoadArc(const QString& fname, bool folder)
{
    CloseComix();
    QString name = fname;
    if (folder) {
        m_comic.isExtendedFormat = false;
        name = AddBackslash(fname);
        LoadComix(name);
    } else {
        const ComicKind kind = comicKindOf(fname);
        try {
            m_comic.workFolder = WorkFolder::create(NewWorkFolderName());
        } catch (const Error& e) {
            showError(e.number, QStringLiteral(" в LoadArc:"), e.description);
        }
        m_comic.isExtendedFormat = kind == ComicKind::Extended;
        if (m_comic.workFolder) {
            const PageList pages = openArchive(fname, kind);
            if (m_comic.session)
                LoadComix(pages);
            else
                LoadComix(m_comic.workFolderPath());
        }
    }
    if (!m_comic.pages.isEmpty()) {
        m_comic.sourcePath = name;
        m_recent.AddResent(name);
        setWindowTitle(GetName(name) + QStringLiteral(" - ") + m_baseCaption);
        AllEnabled(true);
        CheckNextPrev();
        return;
    }
    showNoPagesMessage(folder);
    CloseComix();
}

void MainWindow::openRecent(const QString& path)
{
    if (!RecentFiles::isPresent(path)) {
        showMessage(QMessageBox::Critical, QStringLiteral("Файл ") + path + QStringLiteral(" не найден!"));
        return;
    }
    LoadArc(path, RecentFiles::isFolderEntry(path));
}

void MainWindow::showNoPagesMessage(bool folder)
{
    if (folder)
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Папка не содержит графических файлов, поддерживаемых Halvik Strivela."));
    else
        showMessage(QMessageBox::Warning, QStringLiteral("Файл не содержит страниц для просмотра\r\nили введен "
                                                         "неверный пароль для зашифрованного файла."));
}

PageList MainWindow::openArchive(const QString& fname, ComicKind kind)
{
    if (kind == ComicKind::Djvu) {
        // The book becomes page files in the work folder, which then list as a folder's do.
        LoadDjvu(fname, m_comic.workFolderPath());
        return {};
    }
    // A missing file leaves the readers nothing to unpack; the no-pages message follows.
    if (archiveFamilyOf(kind) == ArchiveFamily::None || !QFileInfo(fname).isFile())
        return {};
    m_comic.session = std::make_unique<ComicSession>(m_unrar, *this);
    m_comic.session->setPauseAfterFirstPage(true);
    connect(m_comic.session.get(), &ComicSession::pageReady, this, &MainWindow::onPageUnpacked);
    connect(m_comic.session.get(), &ComicSession::finished, this, &MainWindow::onComicUnpacked);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    PageList pages;
    try {
        pages = m_comic.session->open(fname, m_comic.workFolderPath(),
                                      m_comic.isExtendedFormat ? extendedFormatPatterns() : pagePatterns());
    } catch (const Error& e) {
        showError(e.number, QStringLiteral(" в LoadArc:"), e.description);
    } catch (const std::exception& caught) {
        const Error e = toError(caught);
        showError(e.number, QStringLiteral(" в LoadArc:"), e.description);
    }
    QApplication::restoreOverrideCursor();
    return pages;
}

void MainWindow::LoadDjvu(const QString& fname, const QString& Papka)
{
    // The first page is shown behind the import window as soon as it is written; the full page
    // list follows once the import has ended.
    const auto showFirstPage = [this, Papka] { LoadComix(Papka); };
    if (const std::optional<Error> failure = DjvuImportWindow::importBook(fname, Papka, this, showFirstPage))
        showError(failure->number, QStringLiteral(" в LoadDjvu:"), failure->description);
}

void MainWindow::onPageUnpacked(int index)
{
    runCaught([&] {
        m_thumbPanel->pageReady(index);
        if (index == m_waitingPage && index == m_pageBox->currentIndex()) {
            m_waitingPage = -1;
            try {
                ShowPic(m_comic.pageFile(index));
            } catch (const Error&) {
                // As when the page is chosen: the previous picture stays.
            }
        } else if (index == m_pageBox->currentIndex() + 1 && m_view->hasPage()) {
            prefetchAfter(m_pageBox->currentIndex());
        }
    }, [this](const Error& e) { showError(e.number, QStringLiteral(" в LoadArc:"), e.description); });
}

void MainWindow::onComicUnpacked()
{
    // Pages were listed from the archive's names; when not one of them could be unpacked
    // (wrong password, every member damaged) there is nothing to show after all.
    runCaught([this] {
        for (int i = 0; i < m_comic.pages.count(); ++i) {
            if (m_comic.isPageReady(i))
                return;
        }
        showNoPagesMessage(false);
        CloseComix();
    }, [this](const Error& e) { showError(e.number, QStringLiteral(" в LoadArc:"), e.description); });
}

bool MainWindow::isUnpacking() const
{
    return m_comic.session && !m_comic.session->isFinished();
}

void MainWindow::LoadComix(const QString& folder)
{
    clearPageBox();
    const QFileInfo info(folder);
    if (!info.isDir()) {
        const int err = info.exists() ? ENOTDIR : ENOENT;
        showError(err, QStringLiteral(" в LoadComix:"), QString::fromLocal8Bit(std::strerror(err)));
        return;
    }
    const QStringList patterns = m_comic.isExtendedFormat ? extendedFormatPatterns() : pagePatterns();
    LoadComix(findPageList(folder, patterns));
}

void MainWindow::clearPageBox()
{
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->clear();
    }
    m_viewMenu->ClearPagesMenu();
}

void MainWindow::LoadComix(const PageList& pages)
{
    clearPageBox();
    m_comic.pages = pages;
    m_view->forgetLastFile();
    m_thumbPanel->prepareForComic();
    QStringList entries;
    entries.reserve(m_comic.pages.count());
    for (int n = 1; n <= m_comic.pages.count(); ++n)
        entries << pageLabel(n);
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->addItems(entries);
        m_pageBox->setCurrentIndex(-1);
    }
    m_viewMenu->fillPagesMenu(entries);
    if (!m_comic.pages.isEmpty())
        m_thumbPanel->selectFirstPage();
}

void MainWindow::CloseComix()
{
    // Unpacking stops before the work folder goes, so nothing is written into it afterwards.
    m_comic.session.reset();
    m_waitingPage = -1;
    // A show ends with its comic; the next one starts its own.
    if (slideshow()->isRunning())
        m_handlers.stopSlideshow();
    AllEnabled(false);
    {
        const QSignalBlocker block(m_pageBox);
        m_pageBox->clear();
    }
    m_viewMenu->ClearPagesMenu();
    m_view->clearPage();
    m_comic.pages = PageList();
    m_thumbPanel->clear();
    if (m_comic.workFolder) {
        m_comic.workFolder->remove();
        m_comic.workFolder.reset();
    }
    m_caption.clear();
    m_comic.sourcePath.clear();
    setWindowTitle(m_baseCaption.isEmpty() ? windowTitle() : m_baseCaption);
    m_mainBar->setButtonEnabled(Command::Open, true);
}

void MainWindow::ShowPic(const QString& path)
{
    // The page asked for goes first; the strip's thumbnails follow once it is drawn.
    m_thumbPanel->holdThumbnails();
    const int index = pageIndexOf(path);
    if (index >= 0 && !m_comic.isPageReady(index)) {
        // Shown as soon as it is unpacked, which happens next.
        m_waitingPage = index;
        m_comic.session->want(index);
        return;
    }
    try {
        m_view->ShowPic(path);
    } catch (const std::exception& caught) {
        // The page before stays on screen; the caption says that the one chosen is not it.
        m_thumbPanel->releaseThumbnails();
        m_caption.showFailure(path, toError(caught).description);
        throw;
    }
    m_caption.forgetFailure();
    ApplyZoom();
    prefetchAfter(index);
}

void MainWindow::prefetchAfter(int index)
{
    // Readers mostly go forward: have the next page decoded by the time they ask for it.
    const int next = index + 1;
    if (next > 0 && next < m_comic.pages.count() && m_comic.isPageReady(next))
        m_view->prefetch(m_comic.pageFile(next));
}

int MainWindow::pageIndexOf(const QString& path) const
{
    const int current = m_pageBox->currentIndex();
    if (current >= 0 && current < m_comic.pages.count() && m_comic.pageFile(current) == path)
        return current;
    for (int i = 0; i < m_comic.pages.count(); ++i) {
        if (m_comic.pageFile(i) == path)
            return i;
    }
    return -1;
}

void MainWindow::ApplyZoom()
{
    const QString text = m_zoomBox->currentText();
    if (m_zoomBox->currentIndex() == -1 && !typedZoomAcceptable(text)) {
        showMessage(QMessageBox::Warning, zoomWarning);
        return;
    }
    m_view->forgetLastSize();
    m_view->resizeHandler();
    if (!m_view->hasPage())
        return;
    updatePageCaption();
    fullScreen()->panel()->setPageText(m_pageBox->currentText());
    m_viewMenu->CheckMenuPage(m_pageBox->currentIndex());
}

void MainWindow::updatePageCaption()
{
    m_caption.showPage(m_view->currentPageFile(), m_view->sourceSize());
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    shutdown();
    event->accept();
}

void MainWindow::shutdown()
{
    if (m_shutDown)
        return;
    m_shutDown = true;
    // The viewport goes home before anything is closed.
    runStep([this] { SetFullScreen(false); });
    runStep([this] { CloseComix(); });
    runStep([this] {
        m_pageImage.clear();
        m_thumbImage.clear();
    });
    runStep([this] {
        QSettings settings = openSettings();
        writeOptions(settings, currentOptions());
        m_recent.SaveResent(settings);
    });
    runStep([] { PurgeWorkFolders(); });
}

} // namespace strivela
