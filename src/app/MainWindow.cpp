#include "app/MainWindow.h"

#include "app/CommandBar.h"
#include "app/CommandLine.h"
#include "app/DigitEntry.h"
#include "app/KeyBindings.h"
#include "app/OpenDialogs.h"
#include "app/Enablement.h"
#include "view/PagePicture.h"
#include "chrome/PasswordDialog.h"
#include "view/PageView.h"
#include "loading/PathHelpers.h"
#include "view/RenderMath.h"
#include "thumbs/ThumbnailPanel.h"
#include "app/ViewMenu.h"
#include "app/WindowLayout.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <cerrno>
#include <cstring>

namespace strivela {

namespace {

const QString appTitle = QStringLiteral("Halvik Strivela");

QSettings openSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, settingsOrganization(), settingsApplication());
}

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

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(appTitle + QLatin1Char(' ') + VersionText());
    setAcceptDrops(false);

    buildToolbars();
    buildMenus();
    buildClientArea();

    m_zoomBox->addItems(zoomEntries());
    m_zoomBox->setCurrentIndex(0);
    m_intervalBox->addItems(intervalEntries());
    m_intervalBox->setCurrentIndex(3);

    AllEnabled(false);
    m_captionButton->setText(QString());
    setPageCaptionShown(false);
    // The slideshow group follows its toggle, released at start.
    dispatchMain(QStringLiteral("slides"));

    QSettings settings = openSettings();
    applyOptions(readOptions(settings));

    m_baseCaption = windowTitle();
    setMinimumSize(512, 384);
    resize(679, 473);
    m_view->picture()->setFocus();
}

MainWindow::~MainWindow()
{
    qApp->removeEventFilter(this);
    shutdown();
}

QString MainWindow::VersionText()
{
    // Major, minor and revision, a blank, then the comment (empty in this release).
    return QStringLiteral("1.1.74 ");
}

bool MainWindow::IsOwnExeName()
{
    const QString base = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return base.toUpper() == QLatin1String("STRIVELA");
}

void MainWindow::buildToolbars()
{
    buildMainToolbar();
    addToolBarBreak();
    buildPageToolbar();
}

void MainWindow::buildMainToolbar()
{
    using S = CommandBar::Style;
    m_mainBar = new CommandBar(QStringLiteral("Toolbar1"), m_icons, this);
    CommandBar* b = m_mainBar;
    b->addButton(QStringLiteral("open"), S::DropDown, QStringLiteral("Открыть комикс / диафильм (Ctrl+O)"),
                 QStringLiteral("op"), QStringLiteral("en"));
    b->addButton(QStringLiteral("savepic"), S::Plain, QStringLiteral("Сохранить текущую страницу (Ctrl+I)"),
                 QStringLiteral("sp"));
    b->addButton(QStringLiteral("saveas"), S::Plain, QStringLiteral("Сохранить как комикс (Ctrl+S)"),
                 QStringLiteral("sa"));
    b->addKeyedSeparator();
    b->addButton(QStringLiteral("print"), S::Plain, QStringLiteral("Печать (Ctrl+P)"), QStringLiteral("pr"));
    b->addKeyedSeparator();
    b->addButton(QStringLiteral("thumbs"), S::Check, QStringLiteral("Панель эскизов"), QStringLiteral("th"),
                 QStringLiteral("en"), true);
    b->addKeyedSeparator();
    b->addButton(QStringLiteral("int"), S::Check, QStringLiteral("Сглаженное масштабтрование"), QStringLiteral("in"),
                 {}, true);
    b->addButton(QStringLiteral("corr"), S::Check, QStringLiteral("Автоматическая цветовая коррекция"),
                 QStringLiteral("au"));
    b->addButton(QStringLiteral("focus"), S::Check, QStringLiteral("Автоматическое повышение четкости"),
                 QStringLiteral("sh"));
    b->addKeyedSeparator();
    b->addButton(QStringLiteral("full"), S::Plain, QStringLiteral("На полный экран (Alt+Enter; Ctrl+F)"),
                 QStringLiteral("fs"));
    b->addButton(QStringLiteral("slides"), S::Check, QStringLiteral("Слайдшоу"), QStringLiteral("sld"),
                 QStringLiteral("en"));
    b->addKeyedSeparator();
    b->addButton(QStringLiteral("sliderun"), S::Plain, QStringLiteral("Запустить слайдшоу"), QStringLiteral("run"));
    b->addButton(QStringLiteral("slidestop"), S::Plain, QStringLiteral("Остановить слайдшоу"), QStringLiteral("st"));
    m_intervalBox = new QComboBox;
    m_intervalBox->setObjectName(QStringLiteral("Combo3"));
    m_intervalBox->setEditable(true);
    m_intervalBox->setInsertPolicy(QComboBox::NoInsert);
    m_intervalBox->setCompleter(nullptr);
    m_intervalBox->setToolTip(QStringLiteral("Интервал слайдшоу"));
    m_intervalBox->setFixedWidth(88);
    b->addSpacerWidget(m_intervalBox);
    b->addKeyedSeparator(QStringLiteral("slidesep"));
    b->addButton(QStringLiteral("copy"), S::Plain, QStringLiteral("Копировать в буфер обмена (Ctrl+C; Ctrl+Insert)"),
                 QStringLiteral("co"));
    b->addKeyedSeparator();
    b->addButton(QStringLiteral("about"), S::Plain, QStringLiteral("О программе (F1)"), QStringLiteral("ab"),
                 QStringLiteral("en"));
    addToolBar(Qt::TopToolBarArea, b);
    connect(b, &CommandBar::buttonClicked, this, &MainWindow::dispatchMain);

    // The link button sits at the right end of the first row.
    auto* stretch = new QWidget;
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->addWidget(stretch);
    m_linkBar = new QToolBar(QStringLiteral("Toolbar4"), b);
    m_linkBar->setIconSize(QSize(16, 16));
    QAction* link = m_linkBar->addAction(m_icons.icon(QStringLiteral("lt")), QString());
    link->setToolTip(QString());
    connect(link, &QAction::triggered, this, [] {
        QSettings settings = openSettings();
        const QString address =
            settings.value(settingsGroup() + QStringLiteral("/linksurl"), QStringLiteral("https://comicbookplus.com/"))
                .toString();
        QDesktopServices::openUrl(QUrl(address));
    });
    b->addWidget(m_linkBar);
}

void MainWindow::buildPageToolbar()
{
    using S = CommandBar::Style;
    m_pageBar = new CommandBar(QStringLiteral("Toolbar2"), m_icons, this);
    CommandBar* b = m_pageBar;
    b->addButton(QStringLiteral("prev"), S::Plain, QStringLiteral("Предыдущая страница"), QStringLiteral("bk"));
    m_pageBox = new QComboBox;
    m_pageBox->setObjectName(QStringLiteral("Combo1"));
    m_pageBox->setEditable(true);
    m_pageBox->setInsertPolicy(QComboBox::NoInsert);
    m_pageBox->setCompleter(nullptr);
    m_pageBox->setToolTip(QStringLiteral("Текущая страница"));
    m_pageBox->setFixedWidth(96);
    b->addSpacerWidget(m_pageBox);
    b->addButton(QStringLiteral("next"), S::Plain, QStringLiteral("Следующая страница"), QStringLiteral("nx"));
    b->addKeyedSeparator(QStringLiteral("sep"));
    m_zoomBox = new QComboBox;
    m_zoomBox->setObjectName(QStringLiteral("Combo2"));
    m_zoomBox->setEditable(true);
    m_zoomBox->setInsertPolicy(QComboBox::NoInsert);
    m_zoomBox->setCompleter(nullptr);
    m_zoomBox->setToolTip(QStringLiteral("Масштаб"));
    m_zoomBox->setFixedWidth(96);
    b->addSpacerWidget(m_zoomBox);
    b->addKeyedSeparator(QStringLiteral("sep2"));
    b->addButton(QStringLiteral("rotl"), S::Plain, QStringLiteral("Повернуть на 90° влево"), QStringLiteral("rl"));
    b->addButton(QStringLiteral("rotr"), S::Plain, QStringLiteral("Повернуть на 90° вправо"), QStringLiteral("rr"));
    b->addButton(QStringLiteral("rot180"), S::Plain, QStringLiteral("Повернуть на 180°"), QStringLiteral("r180"));
    b->addButton(QStringLiteral("fliph"), S::Plain, QStringLiteral("Отразить горизонтально"), QStringLiteral("fh"));
    b->addButton(QStringLiteral("flipv"), S::Plain, QStringLiteral("Отразить вертикально"), QStringLiteral("fv"));
    addToolBar(Qt::TopToolBarArea, b);
    connect(b, &CommandBar::buttonClicked, this, &MainWindow::dispatchPage);

    auto* stretch = new QWidget;
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    b->addWidget(stretch);
    m_captionBar = new QToolBar(QStringLiteral("Toolbar5"), b);
    m_captionButton = new QToolButton(m_captionBar);
    m_captionButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_captionButton->setAutoRaise(true);
    m_captionBar->addWidget(m_captionButton);
    m_captionAction = b->addWidget(m_captionBar);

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
    m_openMenu = new QMenu(this);
    m_openMenu->addAction(m_icons.icon(QStringLiteral("op")), QStringLiteral("Открыть комикс или диафильм\tCtrl+O"),
                          this, &MainWindow::OpenFile);
    m_openMenu->addAction(m_icons.icon(QStringLiteral("opf")),
                          QStringLiteral("Открыть папку с изображениями\tCtrl+B"), this, &MainWindow::OpenFolder);
    m_openMenu->addSeparator();
    QMenu* recent = m_openMenu->addMenu(QStringLiteral("Последние открытые"));
    recent->addAction(QStringLiteral("<Пусто>"))->setEnabled(false);
    connect(m_mainBar, &CommandBar::dropDownRequested, this, [this](const QString& key) {
        if (key != QLatin1String("open"))
            return;
        QToolButton* button = m_mainBar->toolButton(key);
        m_openMenu->popup(button->mapToGlobal(QPoint(-1, button->height())));
    });

    m_viewMenu = new ViewMenu(m_icons, this);
    ViewMenu* v = m_viewMenu;
    connect(v->fsmBackward, &QAction::triggered, this, [this] { dispatchPage(QStringLiteral("prev")); });
    connect(v->fsmForward, &QAction::triggered, this, [this] { dispatchPage(QStringLiteral("next")); });
    connect(v->fsmPrint, &QAction::triggered, this, [this] { dispatchMain(QStringLiteral("print")); });
    connect(v->fsmCopy, &QAction::triggered, this, [this] { dispatchMain(QStringLiteral("copy")); });
    connect(v->fsmSavePage, &QAction::triggered, this, [this] { dispatchMain(QStringLiteral("savepic")); });
    connect(v->fsmFullScreen, &QAction::triggered, this, [this] { dispatchMain(QStringLiteral("full")); });
    connect(v->fsmSlideRun, &QAction::triggered, this, [this] { dispatchMain(QStringLiteral("sliderun")); });
    connect(v->fsmSlideStop, &QAction::triggered, this, [this] { dispatchMain(QStringLiteral("slidestop")); });
    connect(v->fsmAbout, &QAction::triggered, this, [this] { dispatchMain(QStringLiteral("about")); });
    // The correction items flip their button first, then dispatch it.
    const std::pair<QAction*, QString> options[] = {{v->fsmInterpolation, QStringLiteral("int")},
                                                    {v->mnuColorCorr, QStringLiteral("corr")},
                                                    {v->fsmSharpen, QStringLiteral("focus")}};
    for (const auto& [item, key] : options) {
        connect(item, &QAction::triggered, this, [this, key = key] {
            m_mainBar->setPressed(key, !m_mainBar->isPressed(key));
            dispatchMain(key);
        });
    }
    for (int i = 0; i < v->mnuImageEffects.size(); ++i)
        connect(v->mnuImageEffects.at(i), &QAction::triggered, this, [this, i] { applyTransform(i); });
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
    m_viewFrame = new QFrame(m_client);
    m_viewFrame->setObjectName(QStringLiteral("Text2"));
    m_viewFrame->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    m_view = new PageView(m_pageImage, m_client);
    m_view->setObjectName(QStringLiteral("Picture1"));
    m_view->setInputs({[this] { return m_zoomBox->currentIndex(); }, [this] { return m_zoomBox->currentText(); },
                       [this] { return m_mainBar->isPressed(QStringLiteral("int")); },
                       [this] { return m_mainBar->isPressed(QStringLiteral("corr")); },
                       [this] { return m_mainBar->isPressed(QStringLiteral("focus")); }});
    connect(m_view, &PageView::failure, this,
            [this](const QString& text) { showMessage(QMessageBox::Critical, text); });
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
    auto* zoomTyping = new DigitEntry(m_zoomBox);
    connect(zoomTyping, &DigitEntry::enterPressed, this, &MainWindow::onZoomBoxEnter);
    connect(m_zoomBox->lineEdit(), &QLineEdit::textEdited, this, &MainWindow::onZoomBoxEdited);
    // The window sees every keystroke meant for its controls before they do.
    qApp->installEventFilter(this);
}

void MainWindow::applyOptions(const Options& o)
{
    m_mainBar->setPressed(QStringLiteral("thumbs"), o.thumbs);
    dispatchMain(QStringLiteral("thumbs"));
    m_mainBar->setPressed(QStringLiteral("int"), o.smoothScaling);
    m_mainBar->setPressed(QStringLiteral("corr"), o.colourCorrection);
    if (o.zoomIndex >= 0) {
        m_zoomBox->setCurrentIndex(o.zoomIndex);
    } else {
        m_zoomBox->setCurrentIndex(-1);
        m_zoomBox->setEditText(o.zoomText);
    }
    if (o.intervalIndex >= 0) {
        m_intervalBox->setCurrentIndex(o.intervalIndex);
    } else {
        m_intervalBox->setCurrentIndex(-1);
        m_intervalBox->setEditText(o.intervalText);
    }
    m_viewMenu->fsmPanel->setChecked(o.navPanel);
}

Options MainWindow::currentOptions() const
{
    Options o;
    o.thumbs = m_mainBar->isPressed(QStringLiteral("thumbs"));
    o.smoothScaling = m_mainBar->isPressed(QStringLiteral("int"));
    o.colourCorrection = m_mainBar->isPressed(QStringLiteral("corr"));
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
    const bool keyPress = event->type() == QEvent::KeyPress;
    const bool shortcutOverride = event->type() == QEvent::ShortcutOverride;
    if ((keyPress || shortcutOverride) && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // Only keys meant for this window's own controls, never those of a modal dialog, and
        // each event once: an ignored key travels on to the parents as the same event.
        const KeySeen seen{event, event->type(), key->timestamp()};
        if (widget->window() == this && !(seen == m_lastKeySeen)) {
            m_lastKeySeen = seen;
            if (shortcutOverride) {
                // Claim the window's own keys so that no control's shortcut takes them
                // (a line edit would copy its text on Ctrl+C).
                if (!m_isFullScreen && !windowKey(key->key(), key->modifiers()).command.isEmpty()) {
                    event->accept();
                    return true;
                }
            } else if (handleWindowKey(key->key(), key->modifiers())) {
                return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

bool MainWindow::handleWindowKey(int key, Qt::KeyboardModifiers modifiers)
{
    if (m_isFullScreen)
        return false;
    const KeyCommand command = windowKey(key, modifiers);
    if (command.command.isEmpty())
        return false;
    runKeyCommand(command.command);
    return true;
}

void MainWindow::runKeyCommand(const QString& command)
{
    if (command == QLatin1String("next") || command == QLatin1String("prev"))
        dispatchPage(command);
    else if (command == KeyCommand::openFolder)
        OpenFolder();
    else if (command != KeyCommand::leaveFullScreen)
        dispatchMain(command);
}

void MainWindow::ShowFsMenu(const QPoint& globalPosition)
{
    if (!m_view->hasPage())
        return;
    ViewMenu* v = m_viewMenu;
    v->fsmNoFullScreen->setVisible(m_isFullScreen);
    v->fsmFullScreen->setVisible(!m_isFullScreen);
    v->fsmPanel->setVisible(m_isFullScreen);
    if (v->fsmSlidesInterval->isEnabled()) {
        v->ClearZoomMenu();
        QStringList zoom;
        for (int i = 0; i < m_zoomBox->count(); ++i)
            zoom << m_zoomBox->itemText(i);
        v->MakeZoomMenu(zoom, m_zoomBox->currentIndex(), m_zoomBox->currentText());
        v->ClearIntervalMenu();
        QStringList intervals;
        for (int i = 0; i < m_intervalBox->count(); ++i)
            intervals << m_intervalBox->itemText(i);
        v->MakeIntervalMenu(intervals, m_intervalBox->currentIndex(), m_intervalBox->currentText());
    }
    v->mnuColorCorr->setChecked(m_mainBar->isPressed(QStringLiteral("corr")));
    v->fsmSharpen->setChecked(m_mainBar->isPressed(QStringLiteral("focus")));
    v->fsmInterpolation->setChecked(m_mainBar->isPressed(QStringLiteral("int")));
    v->popup(globalPosition);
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

void MainWindow::dispatchMain(const QString& key)
{
    if (!m_mainBar->isEnabled(key))
        return;
    try {
        if (key == QLatin1String("open")) {
            OpenFile();
        } else if (key == QLatin1String("thumbs")) {
            m_thumbFrame->setVisible(m_mainBar->isPressed(key));
            layoutClientArea();
        } else if (key == QLatin1String("copy")) {
            if (m_view->hasPage()) {
                m_view->ensurePageImage();
                m_pageImage.CopyToClipboard();
            }
        } else if (key == QLatin1String("int")) {
            m_viewMenu->fsmInterpolation->setChecked(m_mainBar->isPressed(key));
            if (m_view->hasPage())
                m_view->RefreshPic(true, false);
        } else if (key == QLatin1String("corr") || key == QLatin1String("focus")) {
            m_viewMenu->mnuColorCorr->setChecked(m_mainBar->isPressed(QStringLiteral("corr")));
            m_viewMenu->fsmSharpen->setChecked(m_mainBar->isPressed(QStringLiteral("focus")));
            if (m_view->hasPage())
                ShowPic(m_view->currentPageFile());
        } else if (key == QLatin1String("slides")) {
            const bool shown = m_mainBar->isPressed(key);
            m_mainBar->setRangeVisible(QStringLiteral("sliderun"), QStringLiteral("slidesep"), shown);
        }
    } catch (const std::exception& caught) {
        const Error e = toError(caught);
        showError(e.number, QStringLiteral(":"), e.description);
    }
}

void MainWindow::dispatchPage(const QString& key)
{
    static const QStringList transforms = {QStringLiteral("rotl"), QStringLiteral("rotr"), QStringLiteral("rot180"),
                                           QString(), QStringLiteral("fliph"), QStringLiteral("flipv")};
    const int count = m_pageBox->count();
    const int i = m_pageBox->currentIndex();
    int target = i;
    if (key == QLatin1String("prev")) {
        target = i - 1;
    } else if (key == QLatin1String("next")) {
        target = i + 1;
    } else if (!key.isEmpty() && transforms.contains(key)) {
        applyTransform(int(transforms.indexOf(key)));
    } else {
        return;
    }
    if (count == 0)
        return;
    m_pageBox->setCurrentIndex(turnedPage(target, count, 0));
}

void MainWindow::applyTransform(int index)
{
    if (!m_view->hasPage())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        ImageEngine& page = m_view->pageForChange();
        switch (index) {
        case 0:
            page.Rotate(90, 0xFFFFFF);
            break;
        case 1:
            page.Rotate(270, 0xFFFFFF);
            break;
        case 2:
            page.Rotate(180, 0xFFFFFF);
            break;
        case 4:
            page.FlipHorizontal();
            break;
        case 5:
            page.FlipVertical();
            break;
        default:
            break;
        }
        ApplyZoom();
    } catch (const std::exception& caught) {
        const Error e = toError(caught);
        showError(e.number, QStringLiteral(":"), e.description);
    }
    QApplication::restoreOverrideCursor();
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
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Недопустимое значение масштаба. Введите значение от 5% до 300%"));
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

void MainWindow::onZoomBoxEdited(const QString& text)
{
    // Typing makes the zoom a value of the user's own: no list entry is selected any more.
    if (m_zoomBox->currentIndex() == -1)
        return;
    QLineEdit* edit = m_zoomBox->lineEdit();
    const int cursor = edit->cursorPosition();
    const QSignalBlocker block(m_zoomBox);
    m_zoomBox->setCurrentIndex(-1);
    edit->setText(text);
    edit->setCursorPosition(cursor);
}

void MainWindow::onPageBoxSelected(int index)
{
    if (index < 0 || index >= m_comic.pages.count())
        return;
    m_thumbPanel->GotoThumb(index);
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

void MainWindow::pageCommand(const QString& key)
{
    dispatchPage(key);
}

void MainWindow::CheckNextPrev()
{
    const PageTurning turning = strivela::CheckNextPrev(m_pageBox->currentIndex(), m_pageBox->count());
    m_pageBar->setButtonEnabled(QStringLiteral("next"), turning.next);
    m_pageBar->setButtonEnabled(QStringLiteral("prev"), turning.prev);
    m_viewMenu->fsmForward->setEnabled(turning.next);
    m_viewMenu->fsmBackward->setEnabled(turning.prev);
}

void MainWindow::AllEnabled(bool en)
{
    const auto apply = [](CommandBar* bar, const QVector<bool>& states) {
        for (int i = 0; i < bar->buttons().size(); ++i)
            bar->setButtonEnabledAt(i, states.at(i));
    };
    const auto rules = [](CommandBar* bar) {
        QVector<ButtonRule> r;
        for (const CommandBar::Button& b : bar->buttons())
            r.push_back({b.key, b.tag});
        return r;
    };
    apply(m_mainBar, mainToolbarEnabled(rules(m_mainBar), en));
    apply(m_pageBar, pageToolbarEnabled(rules(m_pageBar), en));
    // The combo boxes sit where blank buttons were; they follow en themselves.
    m_pageBox->setEnabled(en);
    m_zoomBox->setEnabled(en);
    m_intervalBox->setEnabled(en);
    m_thumbPanel->setEnabled(en);
    for (QAction* item : m_viewMenu->mnuImageEffects) {
        if (!item->isSeparator())
            item->setEnabled(en);
    }
    m_mainBar->setButtonEnabled(QStringLiteral("slidestop"), false);
    if (en) {
        CheckNextPrev();
    } else {
        m_viewMenu->fsmForward->setEnabled(false);
        m_viewMenu->fsmBackward->setEnabled(false);
    }
}

void MainWindow::FSMenuEn(bool en)
{
    ViewMenu* v = m_viewMenu;
    for (QAction* item : {v->fsmZoomAction, v->fsmSavePage, v->fsmPrint, v->fsmCopy, v->mnuEffectsAction})
        item->setEnabled(en);
    for (const QString& key : slideshowSwitchedCommands()) {
        m_mainBar->setButtonEnabled(key, en);
        m_pageBar->setButtonEnabled(key, en);
    }
    m_zoomBox->setEnabled(en);
}

void MainWindow::OpenFile()
{
    QFileDialog dialog(this);
    configureOpenDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadArc(dialog.selectedFiles().first(), false);
}

void MainWindow::OpenFolder()
{
    QString start = QStringLiteral("/");
    if (m_comic.sourcePath.endsWith(QLatin1Char('/')))
        start = m_comic.sourcePath;
    else if (m_comic.isOpen())
        start = AddBackslash(parentOf(m_comic.sourcePath));
    QFileDialog dialog(this);
    configureFolderDialog(dialog, start);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    LoadArc(dialog.selectedFiles().first(), true);
}

void MainWindow::LoadArc(const QString& fname, bool folder)
{
    m_comic.openingPath = fname;
    CloseComix();
    QString name = fname;
    if (folder) {
        m_comic.isExtendedFormat = false;
        name = AddBackslash(fname);
        LoadComix(name);
    } else {
        const QString ext = GetExt(fname);
        try {
            m_comic.workFolder = WorkFolder::create(NewWorkFolderName());
        } catch (const Error& e) {
            showError(e.number, QStringLiteral(" в LoadArc:"), e.description);
        }
        m_comic.isExtendedFormat = ext == QLatin1String("mvok");
        if (m_comic.workFolder) {
            const PageList pages = openArchive(fname, ext);
            if (m_comic.session)
                LoadComix(pages);
            else
                LoadComix(m_comic.workFolderPath());
        }
    }
    if (!m_comic.pages.isEmpty()) {
        m_comic.sourcePath = name;
        setWindowTitle(GetName(name) + QStringLiteral(" - ") + m_baseCaption);
        AllEnabled(true);
        CheckNextPrev();
        return;
    }
    showNoPagesMessage(folder);
    CloseComix();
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

PageList MainWindow::openArchive(const QString& fname, const QString& ext)
{
    // A missing file leaves the readers nothing to unpack; the no-pages message follows.
    if (archiveFamilyOf(ext) == ArchiveFamily::None || !QFileInfo(fname).isFile())
        return {};
    m_comic.session = std::make_unique<ComicSession>(m_unrar, *this);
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

void MainWindow::onPageUnpacked(int index)
{
    m_thumbPanel->pageReady(index);
    if (index == m_waitingPage && index == m_pageBox->currentIndex()) {
        m_waitingPage = -1;
        try {
            ShowPic(m_comic.pageFile(index));
        } catch (const Error&) {
            // As when the page is chosen: the previous picture stays.
        }
    } else if (index == m_pageBox->currentIndex() + 1 && m_view->hasPage()) {
        m_view->prefetch(m_comic.pageFile(index));
    }
}

void MainWindow::onComicUnpacked()
{
    // Pages were listed from the archive's names; when not one of them could be unpacked
    // (wrong password, every member damaged) there is nothing to show after all.
    for (int i = 0; i < m_comic.pages.count(); ++i) {
        if (m_comic.isPageReady(i))
            return;
    }
    showNoPagesMessage(false);
    CloseComix();
}

bool MainWindow::isUnpacking() const
{
    return m_comic.session && !m_comic.session->isFinished();
}

QString MainWindow::askPassword(const QString& openingPath)
{
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const QString password =
        m_passwordAsker ? m_passwordAsker(openingPath) : PasswordDialog::askOpen(this, openingPath);
    QApplication::restoreOverrideCursor();
    return password;
}

void MainWindow::showPlainMessage(const QString& text)
{
    showMessage(QMessageBox::NoIcon, text);
}

void MainWindow::showWarning(const QString& text)
{
    showMessage(QMessageBox::Warning, text);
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
        entries << QStringLiteral("Стр. ") + QString::number(n);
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
    if (!m_comic.stagingFolder.isEmpty())
        DeleteFolderTree(m_comic.stagingFolder);
    m_captionButton->setText(QString());
    setPageCaptionShown(false);
    m_comic.sourcePath.clear();
    setWindowTitle(m_baseCaption.isEmpty() ? windowTitle() : m_baseCaption);
    m_mainBar->setButtonEnabled(QStringLiteral("open"), true);
}

void MainWindow::ShowPic(const QString& path)
{
    const int index = pageIndexOf(path);
    if (index >= 0 && !m_comic.isPageReady(index)) {
        // Shown as soon as it is unpacked, which happens next.
        m_waitingPage = index;
        m_comic.session->want(index);
        return;
    }
    m_view->ShowPic(path);
    ApplyZoom();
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
        showMessage(QMessageBox::Warning,
                    QStringLiteral("Недопустимое значение масштаба. Введите значение от 5% до 300%"));
        return;
    }
    m_view->forgetLastSize();
    m_view->resizeHandler();
    if (!m_view->hasPage())
        return;
    updatePageCaption();
    m_viewMenu->CheckMenuPage(m_pageBox->currentIndex());
}

void MainWindow::updatePageCaption()
{
    m_captionButton->setText(GetName(m_view->currentPageFile()) + QStringLiteral(" (") +
                             QString::number(m_view->sourceSize().width()) + QLatin1Char('x') +
                             QString::number(m_view->sourceSize().height()) + QLatin1Char(')'));
    setPageCaptionShown(true);
}

bool MainWindow::isPageCaptionShown() const
{
    return m_captionAction->isVisible();
}

void MainWindow::setPageCaptionShown(bool shown)
{
    // A widget on a toolbar is shown and hidden through its action.
    m_captionAction->setVisible(shown);
}

void MainWindow::showMessage(QMessageBox::Icon icon, const QString& text)
{
    if (m_messages) {
        m_messages(icon, text);
        return;
    }
    QMessageBox box(icon, appTitle, text, QMessageBox::Ok, this);
    box.exec();
}

void MainWindow::showError(int number, const QString& where, const QString& description)
{
    showMessage(QMessageBox::Critical, QStringLiteral("Ошибка ") + QString::number(number) + where +
                                           QLatin1Char('\n') + description);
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
    runStep([this] { CloseComix(); });
    runStep([this] {
        m_pageImage.clear();
        m_thumbImage.clear();
    });
    runStep([this] {
        QSettings settings = openSettings();
        writeOptions(settings, currentOptions());
    });
    runStep([] { PurgeWorkFolders(); });
}

} // namespace strivela
