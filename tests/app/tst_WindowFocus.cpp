// The keys right after each way of opening that goes through a menu, a dialog or a drop, on a
// real X server with a window manager (tests/run-on-x-display.sh starts both). The pointer and
// the keys are the X server's own (xdotool), so a popup's keyboard grab, the window manager's
// activation and the focus a closing menu hands back act on them as on a reader's.

#include "support/ArchiveFixtures.h"
#include "support/WindowFixture.h"

#include "app/CommandBar.h"
#include "app/MainWindow.h"
#include "app/ViewMenu.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/cScrollBars.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include <functional>

using namespace strivela;

namespace {

bool xdotool(const QStringList& arguments)
{
    return QProcess::execute(QStringLiteral("xdotool"), arguments) == 0;
}

bool pointerTo(const QPoint& global)
{
    // Without --sync, which waits for a motion that never comes when the pointer is there
    // already; the server takes the motion before any click that follows it.
    return xdotool({"mousemove", QString::number(global.x()), QString::number(global.y())});
}

bool clickAt(const QPoint& global)
{
    return pointerTo(global) && xdotool({"click", "1"});
}

bool press(const QString& keys)
{
    return xdotool({"key", keys});
}

QPoint centreOf(const QWidget* widget)
{
    return widget->mapToGlobal(widget->rect().center());
}

QPoint centreOf(const QMenu* menu, const QAction* item)
{
    return menu->mapToGlobal(menu->actionGeometry(const_cast<QAction*>(item)).center());
}

QFileDialog* openDialog()
{
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return dialog && dialog->isVisible() ? dialog : nullptr;
}

// What a reader does, a step at a time, each once what it needs is on screen. The steps run
// from a timer, so they go on inside the event loop of a menu or a modal dialog, where the
// test's own waiting is held up. A step that waits too long closes every popup and dialog,
// so that the test ends and says where it stopped.
class ReaderScript {
public:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<bool()> act;
    };

    // describe tells what the window shows, for the failure's message.
    ReaderScript(QVector<Step> steps, std::function<QString()> describe)
        : m_steps(std::move(steps))
        , m_describe(std::move(describe))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
    }

    void start()
    {
        m_deadline.setRemainingTime(stepTimeMs);
        m_timer.start(20);
    }
    bool finished() const { return m_next >= m_steps.size(); }
    QString failure() const { return m_failure; }

    // Generous: a loaded machine may take seconds to open a window or a dialog.
    static constexpr int stepTimeMs = 30000;

private:
    void tick()
    {
        if (finished())
            return;
        const Step& step = m_steps.at(m_next);
        if (!step.ready()) {
            if (m_deadline.hasExpired())
                giveUp(QStringLiteral("still waiting to ") + step.what);
            return;
        }
        // The step may open a menu or a dialog: it is counted as done before it runs.
        ++m_next;
        m_deadline.setRemainingTime(stepTimeMs);
        if (!step.act())
            giveUp(QStringLiteral("could not ") + step.what);
        if (finished())
            m_timer.stop();
    }

    void giveUp(const QString& why)
    {
        m_failure = why + QStringLiteral("; ") + m_describe();
        m_next = m_steps.size();
        m_timer.stop();
        for (int i = 0; i < 10 && QApplication::activePopupWidget(); ++i)
            QApplication::activePopupWidget()->close();
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (window->isModal() && window->isVisible())
                window->close();
        }
    }

    QVector<Step> m_steps;
    std::function<QString()> m_describe;
    int m_next = 0;
    QTimer m_timer;
    QDeadlineTimer m_deadline;
    QString m_failure;
};

} // namespace

class tst_WindowFocus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void keysTurnRightAfterOpening_data();
    void keysTurnRightAfterOpening();
    void keysTurnRightAfterADropFromAnotherWindow();
    void spaceScrollsThenTurnsWithReaderScrolling();

private:
    MainWindow* showWindow();
    QString makeFolder(const QString& name);
    QString makeComicFile(const QString& name);
    // The reader's steps from the window on screen to the comic open, for one way of opening.
    QVector<ReaderScript::Step> openingSteps(const QString& way, const QString& target);
    // Then, with the first page on screen: the pointer off the page, PageDown, and page 2.
    QVector<ReaderScript::Step> turningSteps();
    bool isComicOpenAtPageOne() const;
    // What the window shows, for a failure's message.
    QString state() const;

    QTemporaryDir m_config;
    QTemporaryDir m_temp;
    QTemporaryDir m_data;
    fixtures::WindowFixture m_fixture;
    MainWindow* m_window = nullptr;
};

void tst_WindowFocus::initTestCase()
{
    QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
             "runs on an X display: start it through tests/run-on-x-display.sh");
    fixtures::WindowFixture::setUpProcess("tst_WindowFocus", m_config.path(), m_temp.path());
    // Every comic opens at page 1: no reading place is kept.
    qputenv("XDG_STATE_HOME", "/dev/null/state");
}

void tst_WindowFocus::init()
{
    fixtures::WindowFixture::clearSettings();
}

void tst_WindowFocus::cleanup()
{
    m_fixture.closeWindow();
    m_window = nullptr;
}

MainWindow* tst_WindowFocus::showWindow()
{
    m_window = m_fixture.openWindow(QSize(1000, 700));
    return m_window;
}

QString tst_WindowFocus::makeFolder(const QString& name)
{
    return fixtures::writePageFolder(m_data.path(), name, 3, QSize(400, 600));
}

QString tst_WindowFocus::makeComicFile(const QString& name)
{
    QList<fixtures::ZipMember> members;
    QImage page(400, 600, QImage::Format_RGB32);
    for (int i = 1; i <= 3; ++i) {
        page.fill(QColor::fromHsv(i * 90, 160, 220));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        page.save(&buffer, "JPG");
        members << fixtures::file(QByteArray("p") + QByteArray::number(i) + ".jpg", jpeg);
    }
    const QString path = m_data.filePath(name);
    const QString failed = fixtures::writeZip(path, members);
    return failed.isEmpty() ? path : QString();
}

bool tst_WindowFocus::isComicOpenAtPageOne() const
{
    return m_window->comic().pages.count() == 3 && m_window->pageBox()->currentIndex() == 0
        && m_window->pageView()->hasPage() && !m_window->openMenu()->isVisible()
        && !m_window->recentMenu()->isVisible() && !openDialog();
}

QString tst_WindowFocus::state() const
{
    const QWidget* popup = QApplication::activePopupWidget();
    return QStringLiteral("pages %1, page box at %2, page shown %3, active %4, popup %5, dialog %6, focus %7")
        .arg(m_window->comic().pages.count())
        .arg(m_window->pageBox()->currentIndex())
        .arg(m_window->pageView()->hasPage())
        .arg(m_window->isActiveWindow())
        .arg(popup ? QString::fromLatin1(popup->metaObject()->className()) + "(" + popup->objectName() + ")" : "none")
        .arg(openDialog() != nullptr)
        .arg(QApplication::focusWidget() ? QString::fromLatin1(QApplication::focusWidget()->metaObject()->className()) : "none");
}

QVector<ReaderScript::Step> tst_WindowFocus::openingSteps(const QString& way, const QString& target)
{
    MainWindow* w = m_window;
    QToolButton* open = w->mainBar()->toolButton(Command::Open);
    QMenu* menu = w->openMenu();
    const auto isActive = [w] { return w->isActiveWindow(); };
    const auto menuShown = [menu] { return menu->isVisible(); };
    // The arrow is the button's right end.
    const auto clickArrow = [open] { return clickAt(open->mapToGlobal(QPoint(open->width() - 4, open->height() / 2))); };
    const auto clickItem = [menu](int item) {
        return [menu, item] { return clickAt(centreOf(menu, menu->actions().at(item))); };
    };
    const bool folder = QFileInfo(target).isDir();
    const ReaderScript::Step answerDialog{
        QStringLiteral("choose in the open dialog"), [] { return openDialog() != nullptr; }, [target, folder] {
            QFileDialog* dialog = openDialog();
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!name)
                return false;
            // Typed, as the dialog takes no selection into a name box that has the focus.
            if (folder)
                dialog->setDirectory(target);
            else
                name->setText(target);
            // As its confirm button does.
            static_cast<QDialog*>(dialog)->accept();
            return true;
        }};
    if (way == "recent") {
        QMenu* recent = w->recentMenu();
        return {{"open the open button's arrow", isActive, clickArrow},
                {"point at the recent list", menuShown, [menu, recent] { return pointerTo(centreOf(menu, recent->menuAction())); }},
                {"pick the first recent entry", [recent] { return recent->isVisible() && !recent->actions().isEmpty(); },
                 [recent] { return clickAt(centreOf(recent, recent->actions().first())); }}};
    }
    if (way == "open item")
        return {{"open the open button's arrow", isActive, clickArrow}, {"pick the open item", menuShown, clickItem(0)},
                answerDialog};
    if (way == "folder item")
        return {{"open the open button's arrow", isActive, clickArrow}, {"pick the folder item", menuShown, clickItem(1)},
                answerDialog};
    if (way == "open button")
        return {{"click the open button", isActive, [open] { return clickAt(open->mapToGlobal(QPoint(8, open->height() / 2))); }},
                answerDialog};
    return {{"press " + way, isActive, [way] { return press(way); }}, answerDialog};
}

QVector<ReaderScript::Step> tst_WindowFocus::turningSteps()
{
    MainWindow* w = m_window;
    // The keys go where the window manager sends them: to the window in front.
    return {{"press PageDown with the pointer off the page", [this, w] { return isComicOpenAtPageOne() && w->isActiveWindow(); },
             [w] { return pointerTo(centreOf(w->thumbFrame())) && press("Next"); }},
            {"see page 2", [w] { return w->pageBox()->currentIndex() == 1; }, [] { return true; }}};
}

void tst_WindowFocus::keysTurnRightAfterOpening_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<bool>("comicFile");
    QTest::newRow("recent list from the open button's arrow") << "recent" << false;
    QTest::newRow("open item from the open button's arrow") << "open item" << true;
    QTest::newRow("folder item from the open button's arrow") << "folder item" << false;
    QTest::newRow("open button") << "open button" << true;
    QTest::newRow("Ctrl+O") << "ctrl+o" << true;
    QTest::newRow("Ctrl+B") << "ctrl+b" << false;
}

// The comic opens at page 1 and the next PageDown turns to page 2, with no click on the page
// first, whatever had the keyboard while the comic was being chosen.
void tst_WindowFocus::keysTurnRightAfterOpening()
{
    QFETCH(QString, way);
    QFETCH(bool, comicFile);
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    const QString target = comicFile ? makeComicFile(tag + ".cbz") : makeFolder(tag);
    QVERIFY(!target.isEmpty());
    if (way == "recent") {
        // Read once and closed: the next start finds it first in the recent list.
        showWindow()->LoadArc(target, true);
        QCOMPARE(m_window->comic().pages.count(), 3);
        m_fixture.closeWindow();
    }
    MainWindow* w = showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    ReaderScript script(openingSteps(way, target) + turningSteps(), [this] { return state(); });
    script.start();
    QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 10 * ReaderScript::stepTimeMs);
    QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
    QVERIFY2(m_fixture.messages.isEmpty(), qPrintable(m_fixture.messages.join(" | ")));
}

// A drop comes while another window is the active one, as a file manager is: the window comes to
// the front and takes the keys.
void tst_WindowFocus::keysTurnRightAfterADropFromAnotherWindow()
{
    const QString folder = makeFolder("Dropped");
    MainWindow* w = showWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget other;
    other.setWindowTitle("Files");
    other.resize(300, 200);
    other.show();
    other.activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(other.isActiveWindow(), ReaderScript::stepTimeMs);

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(folder)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->pageView(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w->pageView(), &drop);
    QCOMPARE(w->comic().pages.count(), 3);

    ReaderScript script(turningSteps(), [this] { return state(); });
    script.start();
    QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 3 * ReaderScript::stepTimeMs);
    QVERIFY2(script.failure().isEmpty(), qPrintable(script.failure()));
    QVERIFY(w->isActiveWindow());
}

// With "Прокрутка как в читалках" on, Space from the X server's keyboard scrolls the page a
// screen at a time and, once its bottom is on screen, turns to the next page at its top.
void tst_WindowFocus::spaceScrollsThenTurnsWithReaderScrolling()
{
    {
        QSettings settings = openSettings();
        Options options = readOptions(settings);
        options.keyScroll = true;
        writeOptions(settings, options);
    }
    const QString folder = fixtures::writePageFolder(m_data.path(), QStringLiteral("tall"), 3, QSize(500, 1400));
    MainWindow* w = showWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->LoadArc(folder, true);
    PageView* view = w->pageView();
    cScrollBars* bars = view->scrollBars();
    QTRY_VERIFY_WITH_TIMEOUT(view->hasPage() && bars->Visible(cScrollBars::Vertical), ReaderScript::stepTimeMs);
    w->activateWindow();
    QTRY_VERIFY_WITH_TIMEOUT(w->isActiveWindow() && view->picture()->hasFocus(), ReaderScript::stepTimeMs);
    // The page's final drawing puts it back at its top: the reader starts once it is up.
    QTRY_VERIFY_WITH_TIMEOUT(!view->resizeTimer()->isActive() && !view->isSmoothDrawPending(), ReaderScript::stepTimeMs);
    QVERIFY(pointerTo(w->mapToGlobal(QPoint(-20, -20))));
    QVERIFY(press(QStringLiteral("space")));
    QTRY_VERIFY2_WITH_TIMEOUT(bars->Value(cScrollBars::Vertical) == view->innerHeight(),
                              qPrintable(QStringLiteral("value %1 of %2, page %3, %4, keys on %5")
                                             .arg(bars->Value(cScrollBars::Vertical))
                                             .arg(bars->Max(cScrollBars::Vertical))
                                             .arg(w->reader().currentPage())
                                             .arg(state())
                                             .arg(w->viewMenu()->mnuKeyScroll->isChecked())),
                              ReaderScript::stepTimeMs);
    QCOMPARE(w->reader().currentPage(), 0);
    const int max = bars->Max(cScrollBars::Vertical);
    for (int presses = 0; bars->Value(cScrollBars::Vertical) < max && presses < 20; ++presses) {
        const int before = bars->Value(cScrollBars::Vertical);
        QVERIFY(press(QStringLiteral("space")));
        QTRY_VERIFY_WITH_TIMEOUT(bars->Value(cScrollBars::Vertical) > before, ReaderScript::stepTimeMs);
    }
    QCOMPARE(w->reader().currentPage(), 0);
    QVERIFY(press(QStringLiteral("space")));
    QTRY_COMPARE_WITH_TIMEOUT(w->reader().currentPage(), 1, ReaderScript::stepTimeMs);
    QTRY_COMPARE_WITH_TIMEOUT(bars->Value(cScrollBars::Vertical), 0, ReaderScript::stepTimeMs);
}

QTEST_MAIN(tst_WindowFocus)
#include "tst_WindowFocus.moc"
