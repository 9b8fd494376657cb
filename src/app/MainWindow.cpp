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
#include "app/ComicController.h"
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
#include <QGuiApplication>
#include <QScreen>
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
    buildComicLife();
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
    m_options = readOptions(settings);
    applyOptions(m_options);
    m_recent.LoadResent(settings);

    m_baseCaption = windowTitle();
    setMinimumSize(512, 384);
    placeWindow(m_options.window);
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

void MainWindow::buildComicLife()
{
    m_reader.setDjvuImportShown([this](DjvuImport& import) { DjvuImportWindow::showProgress(import, this); });
    ComicController::Window window;
    window.opened = [this](const QString& path, const QString& title) { comicOpened(path, title); };
    window.closed = [this] { comicClosed(); };
    window.placeChanged = [this] { checkTurning(); };
    window.message = [this](QMessageBox::Icon icon, const QString& text) { showMessage(icon, text); };
    window.error = [this](int number, const QString& where, const QString& text) { showError(number, where, text); };
    window.zoomAcceptable = [this] { return zoomAcceptable(); };
    m_comicLife = new ComicController(
        m_reader, {m_pageBox, m_thumbPanel, m_view, m_viewMenu, &m_caption, fullScreen()->panel()}, std::move(window),
        this);
    ViewMenu* v = m_viewMenu;
    for (QAction* item : {v->mnuSpread, v->mnuMangaOrder, v->mnuResume})
        connect(item, &QAction::toggled, this, &MainWindow::readingChosen);
    connect(v->mnuSpreadShift, &QAction::triggered, this, [this] {
        ComicController::Reading reading = m_comicLife->reading();
        reading.shifted = !reading.shifted;
        m_comicLife->setReading(reading);
    });
}

void MainWindow::readingChosen()
{
    m_options.pageSpread = m_viewMenu->mnuSpread->isChecked();
    m_options.mangaOrder = m_viewMenu->mnuMangaOrder->isChecked();
    m_options.resumeReading = m_viewMenu->mnuResume->isChecked();
    ComicController::Reading reading = m_comicLife->reading();
    reading.spreads = m_options.pageSpread;
    reading.mangaOrder = m_options.mangaOrder;
    reading.resume = m_options.resumeReading;
    m_comicLife->setReading(reading);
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
    connect(m_view, &PageView::fileDropped, this, [this](const QString& path) { LoadArc(path, FolderExists(path)); });
    connect(m_view, &PageView::contextMenuWanted, this, &MainWindow::ShowFsMenu);
    connect(m_view, &PageView::firstPainted, this, [this] {
        m_viewPainted = true;
        if (m_commandLineWaits)
            QTimer::singleShot(0, this, &MainWindow::takeCommandLine);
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
    const QSignalBlocker spread(m_viewMenu->mnuSpread);
    const QSignalBlocker manga(m_viewMenu->mnuMangaOrder);
    const QSignalBlocker resume(m_viewMenu->mnuResume);
    m_viewMenu->mnuSpread->setChecked(o.pageSpread);
    m_viewMenu->mnuMangaOrder->setChecked(o.mangaOrder);
    m_viewMenu->mnuResume->setChecked(o.resumeReading);
    readingChosen();
}

void MainWindow::placeWindow(const WindowPlacement& placement)
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    if (const std::optional<QRect> frame = usableWindowFrame(placement.normal, screens, minimumSize()))
        setGeometry(*frame);
    else
        resize(679, 473);
    if (placement.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

Options MainWindow::currentOptions() const
{
    Options o = m_options;
    o.window.normal = normalGeometry();
    o.window.maximized = isMaximized();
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

SaveCommands::Ui MainWindow::saveUi(QSettings& settings)
{
    if (m_testSaveUi)
        return *m_testSaveUi;
    return SaveCommands::standardUi(this, settings, settingsGroup() + QLatin1Char('/'),
                                    [this](QMessageBox::Icon icon, const QString& text) { m_messages.show(icon, text); });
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
    m_reader.goToPage(index);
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

QString MainWindow::currentPageFile() const
{
    return m_view->currentPageFile();
}

void MainWindow::LoadArc(const QString& fname, bool folder)
{
    m_comicLife->LoadArc(fname, folder);
    // Whatever way the comic came (menu, dialog, drop, command line), the keys reach it now.
    m_view->picture()->setFocus();
}

void MainWindow::openRecent(const QString& path)
{
    m_comicLife->openRecent(path);
    m_view->picture()->setFocus();
}

void MainWindow::LoadComix(const QString& folder)
{
    m_comicLife->LoadComix(folder);
}

void MainWindow::LoadComix(const PageList& pages)
{
    m_comicLife->LoadComix(pages);
}

void MainWindow::CloseComix()
{
    m_comicLife->CloseComix();
}

void MainWindow::ShowPic(const QString& path)
{
    m_comicLife->ShowPic(path);
}

void MainWindow::ApplyZoom()
{
    m_comicLife->ApplyZoom();
}

void MainWindow::comicOpened(const QString& sourcePath, const QString& title)
{
    m_recent.AddResent(sourcePath);
    setWindowTitle((title.isEmpty() ? GetName(sourcePath) : title) + QStringLiteral(" - ") + m_baseCaption);
    AllEnabled(true);
    checkTurning();
}

void MainWindow::checkTurning()
{
    // Turning goes by place (a spread is one), and past the last one into the next comic.
    CheckNextPrev();
    const bool next = m_reader.hasNext() || !m_comicLife->nextComic().isEmpty();
    const bool previous = m_reader.hasPrevious();
    m_pageBar->setButtonEnabled(Command::Next, next);
    m_pageBar->setButtonEnabled(Command::Prev, previous);
    m_viewMenu->fsmForward->setEnabled(next);
    m_viewMenu->fsmBackward->setEnabled(previous);
}

void MainWindow::comicClosed()
{
    // A show ends with its comic; the next one starts its own.
    if (slideshow()->isRunning())
        m_handlers.stopSlideshow();
    AllEnabled(false);
    setWindowTitle(m_baseCaption.isEmpty() ? windowTitle() : m_baseCaption);
    m_mainBar->setButtonEnabled(Command::Open, true);
}

bool MainWindow::zoomAcceptable()
{
    if (m_zoomBox->currentIndex() == -1 && !typedZoomAcceptable(m_zoomBox->currentText())) {
        showMessage(QMessageBox::Warning, zoomWarning);
        return false;
    }
    return true;
}

bool MainWindow::turnPastTheEnd()
{
    return m_comicLife->turnPastTheEnd();
}

void MainWindow::openSiblingComic(int direction)
{
    if (direction > 0)
        m_comicLife->openNextComic();
    else
        m_comicLife->openPreviousComic();
    m_view->picture()->setFocus();
}

void MainWindow::showAgain()
{
    m_comicLife->showAgain();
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
