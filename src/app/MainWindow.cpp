#include "app/MainWindow.h"

#include "app/ClickZones.h"
#include "app/CommandBar.h"
#include "app/KeyEditor.h"
#include "app/KeyRouter.h"
#include "app/MenuBuilder.h"
#include "app/ToolbarBuilder.h"
#include "app/TypedEntries.h"
#include "chrome/WindowSkin.h"
#include "app/ViewMenu.h"
#include "chrome/DjvuImportWindow.h"
#include "fullscreen/FullScreen.h"
#include "fullscreen/Slideshow.h"
#include "library/Library.h"
#include "common/PathHelpers.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/ContinuousView.h"
#include "view/PagePicture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QSettings>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

namespace strivela {

namespace {

// Catches everything because shutdown() also runs from the destructor, where an escaping exception
// would end the program.
template <typename Step>
void runStep(Step step)
{
    try {
        step();
    } catch (...) {
        // Shutdown and start-up steps are independent: a failing one is skipped.
    }
}

} // namespace

MainWindow::MainWindow(QWidget* parent, const QString& archiveToList, bool privateRun)
    : QMainWindow(parent)
    , m_privateRun(privateRun)
{
    {
        QSettings settings = openSettings();
        m_leaveLibrary = privateRun || readOptions(settings).privateReading;
    }
    // Until the window is drawn on the screen it has no place a box could be centred on.
    m_messages.holdUntilShown();
    // Its listing and first page come from a worker while the window is built.
    if (!archiveToList.isEmpty())
        m_reader.open(archiveToList, false);
    setWindowTitle(QStringLiteral("Halvik Strivela ") + VersionText());
    setAcceptDrops(false);

    buildToolbars();
    buildMenus();
    buildClientArea();
    m_viewOptions = new ViewOptionControls(*m_mainBar, *m_viewMenu, *m_zoomBox, *m_view, this);
    m_modes = std::make_unique<ReadingModes>(*this, m_handlers, [this](Command command) { dispatch(command); },
                                             m_icons, m_view, *m_intervalBox, *m_viewMenu);
    buildComicLife();
    applySkin();
    m_enablement.setControls({m_mainBar, m_pageBar, m_pageBox, m_zoomBox, m_intervalBox, m_thumbPanel, m_viewMenu});
    m_optionControls = std::make_unique<OptionControls>(OptionControls::Controls{m_mainBar, m_zoomBox, m_intervalBox, m_viewMenu});

    AllEnabled(false);
    m_caption.clear();
    // The slideshow group follows its toggle, released at start.
    dispatch(Command::Slides);

    QSettings settings = openSettings();
    m_options = readOptions(settings);
    m_keyMap.read(settings);
    m_optionControls->show(m_options);
    m_viewOptions->takeFromControls();
    if (m_privateRun)
        m_viewMenu->mnuPrivate->setChecked(true);
    m_readerScroll->setOn(m_options.keyScroll);
    m_continuous->setGap(m_options.continuousGap);
    // One loupe for both views: the look set over one is the other's too.
    m_view->setLoupeLook(LoupeLook::bounded(m_options.loupePower, m_options.loupeSize));
    m_continuous->setLoupeLook(m_view->loupeLook());
    connect(m_view, &PageView::loupeLookChanged, m_continuous, &ContinuousView::setLoupeLook);
    connect(m_continuous, &ContinuousView::loupeLookChanged, m_view, &PageView::setLoupeLook);
    dispatch(Command::Thumbs);
    m_comicLife->readReadingMenu();
    if (m_viewMenu->mnuPanels->isChecked())
        setPanels(true);
    m_recent.LoadResent(settings);

    m_baseCaption = windowTitle();
    setMinimumSize(512, 384);
    OptionControls::placeWindow(*this, m_options.window);
    m_view->picture()->setFocus();
}

MainWindow::~MainWindow()
{
    // The router is a child of the window and would otherwise outlive the window's members, while
    // its filter still calls into them. Leaving full screen in shutdown() does not need it.
    delete m_keys;
    m_keys = nullptr;
    shutdown();
}

void MainWindow::buildComicLife()
{
    m_reader.setDjvuImportShown([this](DjvuImport& import) { DjvuImportWindow::showProgress(import, this); });
    ComicController::Window window;
    window.opened = [this](const QString& path, const QString& title) { comicOpened(path, title); };
    window.closed = [this] { comicClosed(); };
    // Turning goes by place (a spread is one), and past the last one into the next comic.
    window.placeChanged = [this] {
        m_enablement.setTurning(m_reader.hasNext() || !m_comicLife->nextComic().isEmpty(), m_reader.hasPrevious());
        updatePageChanges();
    };
    window.message = [this](QMessageBox::Icon icon, const QString& text) { showMessage(icon, text); };
    window.error = [this](int number, const QString& where, const QString& text) { showError(number, where, text); };
    window.zoomAcceptable = [this] { return m_typed->zoomAcceptable(); };
    window.zoom = [this] { return viewOptions().zoom(); };
    window.zoomChoice = [this] { return m_viewOptions->zoom(); };
    window.showZoom = [this](const ZoomChoice& zoom) { m_viewOptions->setZoom(zoom); };
    m_panels = new PanelReading(m_reader, *m_view, m_decoder, [this] { return m_comicLife && m_comicLife->isMangaOrder(); },
                                this);
    m_comicLife = new ComicController(
        m_reader, {m_pageBox, m_thumbPanel, m_view, m_continuous, m_viewMenu, &m_caption, fullScreen()->panel(), &m_decoder},
        std::move(window), this);
    // The page shown is drawn again for the crop.
    connect(m_viewOptions, &ViewOptionControls::cropChanged, m_comicLife, &ComicController::showAgain);
    // Every comic's place is kept in the library's store when there is one.
    if (m_views->library())
        m_comicLife->setPlaceBook(m_views->library());
    // Reading by panels and the modes that show more than one page's part exclude each other.
    for (QAction* item : {m_viewMenu->mnuSpread, m_viewMenu->mnuSplitSpreads, m_viewMenu->mnuContinuous}) {
        connect(item, &QAction::toggled, this, [this](bool checked) {
            if (checked && panelsOn())
                setPanels(false);
        });
    }
    connect(m_viewMenu->mnuMangaOrder, &QAction::toggled, m_panels, &PanelReading::orderChanged);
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
    const auto clicked = [this](Command command) { dispatch(command); };
    connect(m_mainBar, &CommandBar::buttonClicked, this, clicked);
    connect(m_pageBar, &CommandBar::buttonClicked, this, clicked);
    connect(t.link, &QAction::triggered, this, [this] { m_handlers.openLinks(); });
    // A selection redraws, whether the user or the program made it. The box goes to -1 only
    // while a value is typed, and Enter applies that value itself.
    connect(m_zoomBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (index < 0)
            return;
        m_viewOptions->takeZoomFromBox();
        if (m_comicLife)
            m_comicLife->zoomChosen();
        ApplyZoom();
    });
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
    connect(v->mnuBookmarks, &QMenu::aboutToShow, this, [this] {
        const QVector<int> pages = m_comicLife->bookmarks().pages();
        m_bookmarkPictures->want(pages, devicePixelRatioF());
        m_viewMenu->fillBookmarksMenu(pages, [this](int page) { return m_bookmarkPictures->pictureOf(page); });
    });
    connect(v->mnuBookmarks, &QMenu::aboutToHide, this, [this] { m_bookmarkPictures->want({}, devicePixelRatioF()); });
    connect(m_bookmarkPictures, &BookmarkPictures::pictureMade, m_viewMenu, &ViewMenu::setBookmarkPicture);
    connect(v, &ViewMenu::zoomChosen, this, [this](int index) { m_zoomBox->setCurrentIndex(index); });
    connect(v, &ViewMenu::intervalChosen, this, [this](int index) { m_intervalBox->setCurrentIndex(index); });
}

void MainWindow::buildClientArea()
{
    m_area = new ClientArea(m_decoder, *this, this);
    ShelfSwitch::Hooks hooks;
    hooks.open = [this](const QString& path, bool folder) { LoadArc(path, folder); };
    hooks.comicOpen = [this] { return isComicOpen(); };
    hooks.pageShown = [this] { m_view->picture()->setFocus(); };
    hooks.pageLeft = [this] { m_comicLife->keepPlace(); };
    hooks.warn = [this](const QString& text) { showMessage(QMessageBox::Warning, text); };
    hooks.leaveLibraryAlone = m_leaveLibrary;
    m_views = new ShelfSwitch(*this, m_area, m_decoder, std::move(hooks));
    m_thumbPanel = m_area->thumbPanel();
    m_view = m_area->view();
    m_continuous = m_area->continuous();
    connect(m_thumbPanel, &ThumbnailPanel::focusAwayWanted, this, [this] { m_view->picture()->setFocus(); });
    connect(m_thumbPanel, &ThumbnailPanel::commandWanted, this, &MainWindow::dispatchKey);
    connect(m_view, &PageView::fileDropped, this, [this](const QString& path) {
        comeToFront();
        LoadArc(path, FolderExists(path));
    });
    connect(m_view, &PageView::contextMenuWanted, this, &MainWindow::ShowFsMenu);
    connect(m_continuous, &ContinuousView::contextMenuWanted, this, &MainWindow::ShowFsMenu);
    connect(m_viewMenu->mnuKeys, &QAction::triggered, this, &MainWindow::editKeys);
    m_readerScroll = new ReaderScrolling(*m_view, [this](ScrollTurn turn, Press press) { turnFromScroll(turn, press); }, this);
    connect(m_viewMenu->mnuKeyScroll, &QAction::toggled, m_readerScroll, &ReaderScrolling::setOn);
    m_touch = new TouchReading(*m_view,
                               {[this](int percent, QPointF onPage, QPoint inView) { zoomAround(percent, onPage, inView); },
                                [this](ScrollTurn turn) {
                                    dispatchKey(turn == ScrollTurn::Next ? Command::Next : Command::Prev, Press::Fresh);
                                },
                                [this] { return m_viewMenu->mnuMangaOrder->isChecked(); }},
                               this);
    connect(m_view->picture(), &PagePicture::clicked, this, &MainWindow::turnByClick);
    connect(m_view->picture(), &PagePicture::doubleClicked, this, [this] {
        if (m_viewMenu->mnuClickTurn->isChecked())
            dispatch(m_isFullScreen ? Command::LeaveFullScreen : Command::FullScreen);
    });
    connect(m_view, &PageView::firstPainted, &m_launch, &CommandLineLaunch::viewPainted);
    connect(m_continuous, &ContinuousView::firstPainted, &m_launch, &CommandLineLaunch::viewPainted);
    // The boxes asked for meanwhile come up after the paint, not inside it.
    const auto shown = [this] { QTimer::singleShot(0, this, [this] { m_messages.windowShown(); }); };
    connect(m_view, &PageView::firstPainted, this, shown);
    connect(m_continuous, &ContinuousView::firstPainted, this, shown);
    m_typed = new TypedEntries(m_pageBox, m_zoomBox, m_reader, m_messages,
                               [this] {
                                   m_viewOptions->takeZoomFromBox();
                                   m_comicLife->zoomChosen();
                                   ApplyZoom();
                               },
                               this);
    // The window sees every keystroke meant for its controls before they do.
    m_keys = new KeyRouter(
        this, [this](int key, Qt::KeyboardModifiers modifiers) { return keyCommand(key, modifiers); },
        [this](Command command, Press press) { dispatchKey(command, press); });
}

void MainWindow::SetFullScreen(bool en)
{
    // Makes a repeated call harmless; shutdown() asks for false whether or not full screen is on.
    if (en == m_isFullScreen)
        return;
    // Set before the switch, so that code run by enter() or leave() already sees the new state.
    m_isFullScreen = en;
    if (en) {
        fullScreen()->panel()->setPageText(m_pageBox->currentText());
        fullScreen()->enter(m_viewMenu->fsmPanel->isChecked());
        // The viewport now sits in another top-level window, whose keys the router would otherwise
        // ignore.
        m_keys->alsoFor(fullScreen()->window());
        m_view->picture()->setFocus();
        return;
    }
    fullScreen()->leave();
    activateWindow();
    m_view->picture()->setFocus();
    layoutClientArea();
}

// A drop comes from another program, which keeps the keyboard: the window that holds the page
// (the full-screen one in full screen) asks to be the active one, as far as the window manager
// lets a program take the front, and the page then has the keys.
void MainWindow::comeToFront()
{
    QWidget* front = m_view->window();
    front->raise();
    front->activateWindow();
    if (QWindow* handle = front->windowHandle())
        handle->requestActivate();
}

// Turns and flips are of the single view, and a running show holds them off: they come back
// whenever neither stands in their way, as when continuous reading is left.
void MainWindow::updatePageChanges()
{
    m_enablement.setPageChanges(isComicOpen() && !isContinuous() && !slideshow()->isRunning());
}

bool MainWindow::isPressed(Command command) const
{
    const CommandBar* bar = m_enablement.barOf(command);
    return bar && bar->isPressed(command);
}

const ViewOptions& MainWindow::viewOptions() const
{
    return m_viewOptions->options();
}

void MainWindow::setViewOptions(const ViewOptions& options)
{
    m_viewOptions->set(options);
}

void MainWindow::setThumbsShown(bool shown)
{
    m_area->thumbFrame()->setVisible(shown);
    layoutClientArea();
}

void MainWindow::setSlideshowGroupShown(bool shown)
{
    // From "sliderun" through the separator in front of "copy".
    m_mainBar->setRangeVisible(Command::SlideRun, Command::Copy, shown);
}

void MainWindow::setSlideshowRunning(bool running)
{
    m_mainBar->setButtonEnabled(Command::SlideRun, !running);
    m_mainBar->setButtonEnabled(Command::SlideStop, running);
    m_intervalBox->setEnabled(!running);
    m_viewMenu->fsmSlidesInterval->setEnabled(!running);
    m_viewMenu->fsmSlideRun->setEnabled(!running);
    m_viewMenu->fsmSlideStop->setEnabled(running);
    // What a running show switches off, or on again when it stops.
    FSMenuEn(!running);
}

QString MainWindow::slideInterval() const
{
    return m_intervalBox->currentText();
}

void MainWindow::showTypedInterval(const QString& text)
{
    const QSignalBlocker block(m_intervalBox);
    m_intervalBox->setCurrentIndex(-1);
    m_intervalBox->setEditText(text);
}

void MainWindow::FSMenuEn(bool en)
{
    m_enablement.FSMenuEn(en);
    // Back on after a show, turns and flips still wait for the single view.
    if (en)
        updatePageChanges();
}

Options MainWindow::currentOptions() const
{
    Options o = m_optionControls->read(m_options);
    o.window.normal = normalGeometry();
    o.window.maximized = isMaximized();
    // A private run is private for itself; the option stays as the reader set it.
    if (m_privateRun)
        o.privateReading = m_options.privateReading;
    // The reading menu and the zoom box show the open comic's own settings.
    const ReadingSettings& global = m_comicLife->globalSettings();
    o.pageSpread = global.spreads;
    o.mangaOrder = global.mangaOrder;
    o.continuous = global.continuous;
    o.zoomIndex = global.zoom.index;
    o.zoomText = global.zoom.index >= 0 ? m_zoomBox->itemText(global.zoom.index) : global.zoom.text;
    o.loupePower = m_view->loupeLook().power;
    o.loupeSize = m_view->loupeLook().size;
    return o;
}

SaveCommands::Ui MainWindow::saveUi(QSettings& settings)
{
    // When set, this replaces the standard dialogs altogether.
    if (m_testSaveUi)
        return *m_testSaveUi;
    return SaveCommands::standardUi(this, settings, settingsGroup() + QLatin1Char('/'),
                                    [this](QMessageBox::Icon icon, const QString& text) { m_messages.show(icon, text); });
}

void MainWindow::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // The event also comes when the window loses activation, hence the second test. Repeated
    // activations do no harm, as take() opens a comic only once.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_launch.takeWhenShown();
}

void MainWindow::ShowFsMenu(const QPoint& globalPosition)
{
    if (!hasPage())
        return;
    m_viewMenu->mnuEffectsAction->setEnabled(!isContinuous());
    // Given the controls just before the menu opens, so that it can show their present state.
    m_viewMenu->prepare(m_isFullScreen, *m_zoomBox, *m_intervalBox, *m_mainBar);
    m_viewMenu->popup(globalPosition);
}

void MainWindow::turnByClick(QPoint position)
{
    if (!m_viewMenu->mnuClickTurn->isChecked())
        return;
    const QPoint inView = m_view->picture()->mapTo(m_view, position);
    if (const std::optional<Command> turn
        = clickTurn(inView.x(), m_view->width(), m_viewMenu->mnuMangaOrder->isChecked()))
        dispatch(*turn);
}

void MainWindow::editKeys()
{
    KeyEditor editor(m_keyMap, this);
    if (editor.exec() != QDialog::Accepted)
        return;
    m_keyMap = editor.keys();
    QSettings settings = openSettings();
    m_keyMap.write(settings);
}

std::optional<Command> MainWindow::shelfKey(int key, Qt::KeyboardModifiers modifiers) const
{
    const std::optional<Command> command = m_keyMap.forKey(key, modifiers, false);
    if (!command || !CommandTable::of(*command).availableWithoutComic)
        return std::nullopt;
    // Esc on the shelf is the search field's and the grid's.
    if (*command == Command::Library && key == Qt::Key_Escape)
        return std::nullopt;
    return command;
}

// A command is available exactly when its button is enabled; this is its only check.
void MainWindow::dispatch(Command command, Press press)
{
    // Reading by panels, the next and previous commands step by panel, on and back across pages.
    if (m_panels && m_panels->take(command))
        return;
    if (!m_enablement.isAvailable(command))
        return;
    runCaught([&] { m_handlers.run(command, press); },
              [this](const Error& e) { showError(e.number, QStringLiteral(":"), e.description); });
}

// PageDown on the last page of the last comic finds "next" off, as its button shows; the
// caption still says why nothing turns, which a reader holding the key would not see.
void MainWindow::dispatchKey(Command command, Press press)
{
    if (m_panels && m_panels->take(command))
        return;
    if (command == Command::Next && !m_enablement.isAvailable(command) && isComicOpen() && !m_reader.hasNext()) {
        m_comicLife->turnPastTheEnd(press);
        return;
    }
    dispatch(command, press);
}

// A check item flips its button first, so that the button stays the only copy of the state.
void MainWindow::dispatchFromMenu(Command command)
{
    // A command without a toolbar has no button to flip and goes straight to dispatch().
    CommandBar* bar = m_enablement.barOf(command);
    if (bar && CommandTable::of(command).style == ButtonStyle::Check)
        bar->setPressed(command, !bar->isPressed(command));
    dispatch(command);
}

void MainWindow::comicOpened(const QString& sourcePath, const QString& title)
{
    if (!m_comicLife->reading().privately)
        m_recent.AddResent(sourcePath);
    setWindowTitle((title.isEmpty() ? GetName(sourcePath) : title) + QStringLiteral(" - ") + m_baseCaption);
    AllEnabled(true);
    // Whatever way the comic came (menu, dialog, drop, command line), the keys reach it now.
    m_view->picture()->setFocus();
}

void MainWindow::comicClosed()
{
    // A show ends with its comic; the next one starts its own.
    if (slideshow()->isRunning())
        m_handlers.stopSlideshow();
    m_panels->clear();
    AllEnabled(false);
    setWindowTitle(m_baseCaption.isEmpty() ? windowTitle() : m_baseCaption);
    m_mainBar->setButtonEnabled(Command::Open, true);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // Runs while the window still exists with its geometry, which the saved options need.
    shutdown();
    event->accept();
}

void MainWindow::shutdown()
{
    if (m_shutDown)
        return;
    // Set before the steps, so that the destructor after a close event, or a call made during a
    // step, returns at once.
    m_shutDown = true;
    // The viewport goes home before anything is closed.
    runStep([this] { SetFullScreen(false); });
    // Each step has its own runStep(), so the options are still saved when closing the comic
    // fails.
    runStep([this] { CloseComix(); });
    runStep([this] {
        QSettings settings = openSettings();
        writeOptions(settings, currentOptions());
        m_recent.SaveResent(settings);
    });
    // Comes last, once the comic has been closed and no longer needs its files.
    runStep([] { PurgeWorkFolders(); });
}

bool MainWindow::isReaderScroll(Command command)
{
    switch (command) {
    case Command::ScrollDown:
    case Command::ScrollUp:
    case Command::ScreenDown:
    case Command::ScreenUp:
    case Command::FirstPage:
    case Command::LastPage:
        return true;
    default:
        return false;
    }
}

bool MainWindow::readerScrollWanted() const
{
    // The continuous view scrolls with these keys itself.
    if (!m_readerScroll || !m_readerScroll->isOn() || isContinuous())
        return false;
    const QWidget* focus = focusWidget();
    return !focus || focus == m_view->picture();
}

void MainWindow::scrollLikeReaders(Command command, Press press)
{
    if (!isComicOpen() || isContinuous())
        return;
    switch (command) {
    case Command::ScrollDown: m_readerScroll->line(+1); break;
    case Command::ScrollUp: m_readerScroll->line(-1); break;
    case Command::ScreenDown: m_readerScroll->screen(+1, press); break;
    case Command::ScreenUp: m_readerScroll->screen(-1, press); break;
    case Command::FirstPage: m_reader.goToFirst(); break;
    case Command::LastPage: m_reader.goToLast(); break;
    default: break;
    }
}

void MainWindow::turnFromScroll(ScrollTurn turn, Press press)
{
    if (turn == ScrollTurn::Next) {
        dispatchKey(Command::Next, press);
        return;
    }
    if (!m_reader.hasPrevious())
        return;
    // Going back, the reader meets the page before from its bottom.
    const int before = m_reader.currentIndex();
    m_view->openNextAtBottom();
    dispatchKey(Command::Prev, press);
    if (m_reader.currentIndex() == before)
        m_view->openNextAtBottom(false);
}

void MainWindow::zoomAround(int percent, QPointF onPage, QPoint inView)
{
    if (!m_zoomBox->isEnabled())
        return;
    m_view->holdPointAt(onPage, inView);
    // A typed value, as the box shows it.
    m_viewOptions->setZoom(ZoomChoice{-1, QString::number(percent) + QStringLiteral(" %")});
    m_comicLife->zoomChosen();
    ApplyZoom();
}

void MainWindow::toggleLoupe()
{
    const bool shown = !m_view->isLoupeShown();
    m_view->setLoupeShown(shown);
    m_continuous->setLoupeShown(shown);
    m_viewMenu->mnuLoupe->setChecked(shown);
}

void MainWindow::setPanels(bool on)
{
    {
        const QSignalBlocker quiet(m_viewMenu->mnuPanels);
        m_viewMenu->mnuPanels->setChecked(on);
    }
    if (on) {
        // Each lays the comic out again as a page at a time, before the panels are shown.
        for (QAction* item : {m_viewMenu->mnuSpread, m_viewMenu->mnuSplitSpreads, m_viewMenu->mnuContinuous})
            item->setChecked(false);
    }
    m_panels->setOn(on);
}

bool MainWindow::panelKeysOn() const
{
    return panelsOn() && !qobject_cast<const QLineEdit*>(QApplication::focusWidget());
}

} // namespace strivela
