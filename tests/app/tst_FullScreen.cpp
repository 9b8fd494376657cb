/*
 * Drives a live main window with synthetic keys, clicks and menu triggers to check the trip into
 * full screen and back. A folder of four small pictures is written once, and each test then gets
 * its own window with that folder loaded. Most tests go in through one shared helper that presses
 * Ctrl+F on the page picture. They then look at what has moved: the viewport is reparented into a
 * separate window rather than copied, so page, slideshow and strip position have to survive the
 * move both ways.
 */
#include "app/CommandBar.h"
#include "app/MainWindow.h"
#include "app/Options.h"
#include "app/ViewMenu.h"
#include "chrome/AboutBox.h"
#include "engine/ImageEngine.h"
#include "fullscreen/FullScreen.h"
#include "fullscreen/Slideshow.h"
#include "view/ContinuousView.h"
#include "view/PagePicture.h"
#include "view/PageView.h"

#include "support/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTimer>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace strivela;

// The slots ending in _data fill the rows for the slot of the same name; init() and cleanup() run
// around each row, so no row starts in the mode the last one ended in.
class tst_FullScreen : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void enterAndLeaveMoveTheViewport();
    void leavingKeys_data();
    void leavingKeys();
    void keysInFullScreen();
    void noFullScreenWithoutComic();
    void panelFollowsPagesAndCheck();
    void panelDraggedStaysPut();
    void slideshowGoesOnAcrossModes();
    void continuousReadingInFullScreen();
    void aboutBoxInBothModes_data();
    void aboutBoxInBothModes();

private:
    // A QVERIFY that fails in here returns from enter() only: the failure is recorded, but the
    // calling test goes on to its next line.
    void enter();
    // Holds both the settings and the pages, and removes them when the test object is destroyed.
    QTemporaryDir m_root;
    QString m_folder;
    fixtures::WindowFixture m_fixture;
    // Obtained from the fixture in init() and closed through it, so it is not deleted here. It is
    // null between tests.
    MainWindow* m_window = nullptr;
};

void tst_FullScreen::initTestCase()
{
    fixtures::WindowFixture::setUpProcess("tst_FullScreen", m_root.filePath("config"), m_root.path());
    m_folder = m_root.filePath("pages");
    QDir().mkpath(m_folder);
    QImage img(QSize(60, 90), QImage::Format_RGB32);
    // Hues 50, 100, 150 and 200 give four different pictures. With single-digit names, order by
    // name and order by number agree, so index 0 is 1.png.
    for (int i = 1; i <= 4; ++i) {
        img.fill(QColor::fromHsv(i * 50, 180, 220));
        img.save(m_folder + QStringLiteral("/%1.png").arg(i));
    }
}

void tst_FullScreen::init()
{
    // Comes before the window is opened, so that a check or panel position left by an earlier test
    // cannot reach the new window as it starts.
    fixtures::WindowFixture::clearSettings();
    m_window = m_fixture.openWindow(QSize(800, 600));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    m_window->LoadArc(m_folder, true);
    // A check that fails in init() makes QTest skip the test function, so the tests can take an
    // open comic for granted.
    QVERIFY(m_window->comic().isOpen());
}

// The strip of pages goes to full screen with the viewport, covers the whole screen and keeps
// its place; Space and Backspace turn by pages there as well, and the panel stays above it.
void tst_FullScreen::continuousReadingInFullScreen()
{
    m_window->viewMenu()->mnuContinuous->setChecked(true);
    ContinuousView* strip = m_window->continuousView();
    // Starting from the second page makes a lost place visible: a strip that fell back to the top
    // would be at index 0.
    m_window->pageBox()->setCurrentIndex(1);
    enter();
    QWidget* screen = m_window->fullScreen()->window();
    QVERIFY(screen);
    // window() gives the top-level ancestor, so this holds only once the strip has been
    // reparented.
    QCOMPARE(strip->window(), screen);
    QTRY_COMPARE(strip->size(), screen->size());
    QVERIFY(strip->isVisible());
    // The expected offset is worked out from the viewport height, so it can be compared only after
    // the strip has taken the size of the screen.
    QCOMPARE(strip->scrollTop(), strip->layout().scrollToPage(1, strip->viewportHeight()));
    QTest::keyClick(strip, Qt::Key_Space);
    QCOMPARE(m_window->pageBox()->currentIndex(), 2);
    QCOMPARE(strip->scrollTop(), strip->layout().scrollToPage(2, strip->viewportHeight()));
    QTest::keyClick(strip, Qt::Key_Backspace);
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
    NavigationPanel* panel = m_window->fullScreen()->panel();
    m_window->viewMenu()->fsmPanel->setChecked(true);
    QVERIFY(panel->isVisible());
    // Siblings stack in the order of their parent's children, the later above.
    const QObjectList stack = panel->parentWidget()->children();
    QVERIFY(stack.indexOf(panel) > stack.indexOf(strip));
    QTest::keyClick(strip, Qt::Key_Escape);
    QVERIFY(!m_window->isFullScreenMode());
    QCOMPARE(strip->window(), m_window);
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
}

void tst_FullScreen::cleanup()
{
    // The window goes first and the pointer after it, so that nothing can reach a closed window
    // through m_window.
    m_fixture.closeWindow();
    m_window = nullptr;
}

void tst_FullScreen::enter()
{
    m_window->activateWindow();
    m_window->pageView()->picture()->setFocus();
    // The key is sent to the picture, where a reader's focus would be. The mode is checked with no
    // wait, so the switch has to be complete when keyClick returns.
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key_F, Qt::ControlModifier);
    QVERIFY(m_window->isFullScreenMode());
}

void tst_FullScreen::enterAndLeaveMoveTheViewport()
{
    PageView* view = m_window->pageView();
    // Geometry, parent and colour are recorded before entering, because full screen changes all
    // three and leaving must restore exactly these.
    const QRect home = view->geometry();
    QWidget* homeParent = view->parentWidget();
    const QColor homeColour = view->palette().color(QPalette::Window);
    enter();
    QWidget* screen = m_window->fullScreen()->window();
    QVERIFY(screen);
    QCOMPARE(view->parentWidget(), screen);
    QCOMPARE(view->geometry(), screen->rect());
    // Compared with the full geometry of the screen, not the available one, so taskbars and docks
    // are covered too.
    QCOMPARE(screen->geometry(), m_window->screen()->geometry());
    QVERIFY(screen->windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(view->palette().color(QPalette::Window), QColor(Qt::black));
    // The same viewport, so the same page.
    QCOMPARE(m_window->currentPageFile(), m_folder + "/1.png");

    QTest::keyClick(view->picture(), Qt::Key_Escape);
    QVERIFY(!m_window->isFullScreenMode());
    // The full-screen window exists only while the mode is on. The panel is still reachable below,
    // so it must outlive that window and merely be hidden.
    QVERIFY(!m_window->fullScreen()->window());
    QCOMPARE(view->parentWidget(), homeParent);
    QCOMPARE(view->geometry(), home);
    QCOMPARE(view->palette().color(QPalette::Window), homeColour);
    QVERIFY(!m_window->fullScreen()->panel()->isVisible());
    // Keys go to the window again: PageDown turns, Space does not.
    QTest::keyClick(view->picture(), Qt::Key_PageDown);
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
    QTest::keyClick(view->picture(), Qt::Key_Space);
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
}

void tst_FullScreen::leavingKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
    // Esc leaves with modifiers held as well, unlike the letter shortcuts, which want their exact
    // combination.
    QTest::newRow("Ctrl+Shift+Esc") << int(Qt::Key_Escape) << int(Qt::ControlModifier | Qt::ShiftModifier);
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << int(Qt::AltModifier);
    // The keypad key has its own code, Key_Enter, and brings KeypadModifier with it, so both
    // differ from the row above.
    QTest::newRow("Alt+keypad Enter") << int(Qt::Key_Enter) << int(Qt::AltModifier | Qt::KeypadModifier);
}

void tst_FullScreen::leavingKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    // Alt+Enter enters as well as leaves.
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key_Return, Qt::AltModifier);
    QVERIFY(m_window->isFullScreenMode());
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!m_window->isFullScreenMode());
}

void tst_FullScreen::keysInFullScreen()
{
    enter();
    QWidget* picture = m_window->pageView()->picture();
    // The index goes 0, 1, 2, 1: Space turns forward, PageDown does so even with Shift held, and
    // Backspace goes one back.
    QTest::keyClick(picture, Qt::Key_Space);
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
    QTest::keyClick(picture, Qt::Key_PageDown, Qt::ShiftModifier);
    QCOMPARE(m_window->pageBox()->currentIndex(), 2);
    QTest::keyClick(picture, Qt::Key_Backspace);
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
    // Entering again and opening do nothing here.
    QTest::keyClick(picture, Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(picture, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(m_window->isFullScreenMode());
    QVERIFY(m_fixture.messages.isEmpty());
    // The view menu offers the way back instead of the way in.
    m_window->viewMenu()->prepare(true, *m_window->zoomBox(), *m_window->intervalBox(), *m_window->mainBar());
    QVERIFY(m_window->viewMenu()->fsmNoFullScreen->isVisible());
    QVERIFY(!m_window->viewMenu()->fsmFullScreen->isVisible());
    m_window->viewMenu()->fsmNoFullScreen->trigger();
    QVERIFY(!m_window->isFullScreenMode());
}

void tst_FullScreen::noFullScreenWithoutComic()
{
    m_window->CloseComix();
    m_window->activateWindow();
    m_window->pageView()->picture()->setFocus();
    // Tried by key and then by direct dispatch, so the refusal must hold for the command as well
    // as for the shortcut.
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key_F, Qt::ControlModifier);
    m_window->dispatch(Command::FullScreen);
    QVERIFY(!m_window->isFullScreenMode());
    QVERIFY(!m_window->fullScreen()->window());
}

void tst_FullScreen::panelFollowsPagesAndCheck()
{
    NavigationPanel* panel = m_window->fullScreen()->panel();
    // Set before entering, so the panel has to honour the check on the way in; trigger() below
    // then flips it to on while the mode is running.
    m_window->viewMenu()->fsmPanel->setChecked(false);
    enter();
    QVERIFY(!panel->isVisible());
    m_window->viewMenu()->fsmPanel->trigger();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->pageText(), QString("Стр. 1"));
    // The caption counts from one and the page box from zero: index 1 reads as page 2. It has to
    // follow turns made by the panel's buttons and by keys alike.
    panel->button(Command::Next)->click();
    QCOMPARE(m_window->pageBox()->currentIndex(), 1);
    QCOMPARE(panel->pageText(), QString("Стр. 2"));
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key_PageDown);
    QCOMPARE(panel->pageText(), QString("Стр. 3"));
    panel->button(Command::Prev)->click();
    QCOMPARE(panel->pageText(), QString("Стр. 2"));
    panel->button(Command::LeaveFullScreen)->click();
    QVERIFY(!m_window->isFullScreenMode());
}

void tst_FullScreen::panelDraggedStaysPut()
{
    enter();
    NavigationPanel* panel = m_window->fullScreen()->panel();
    QVERIFY(panel->isVisible());
    const QPoint start = panel->pos();
    QWidget* grip = panel->grip();
    QTest::mousePress(grip, Qt::LeftButton, {}, QPoint(2, 5));
    // Built by hand to carry the left button as held while no button changes. From the press at
    // (2, 5) to (302, 205) is a shift of 300 by 200, and the global point is taken before the grip
    // moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(302, 205), grip->mapToGlobal(QPointF(302, 205)), Qt::NoButton,
                     Qt::LeftButton, {});
    QApplication::sendEvent(grip, &move);
    QTest::mouseRelease(grip, Qt::LeftButton, {}, QPoint(302, 205));
    QCOMPARE(panel->pos(), start + QPoint(300, 200));
    // Switching it off and on, and leaving and entering again, keep it there.
    m_window->viewMenu()->fsmPanel->trigger();
    m_window->viewMenu()->fsmPanel->trigger();
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key_Escape);
    enter();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->pos(), start + QPoint(300, 200));
}

void tst_FullScreen::slideshowGoesOnAcrossModes()
{
    m_window->intervalBox()->setCurrentIndex(0);
    m_window->dispatch(Command::SlideRun);
    enter();
    QVERIFY(m_window->slideshow()->isRunning());
    // Ticks are called directly instead of waiting for the timer. Three of them at the first
    // interval must turn exactly one page, from 1 to 2.
    for (int i = 0; i < 3; ++i)
        m_window->slideshow()->tick();
    QCOMPARE(m_window->fullScreen()->panel()->pageText(), QString("Стр. 2"));
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key_Escape);
    QVERIFY(m_window->slideshow()->isRunning());
    QVERIFY(m_window->mainBar()->isEnabled(Command::SlideStop));
}

void tst_FullScreen::aboutBoxInBothModes_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("window") << false;
    QTest::newRow("full screen") << true;
}

void tst_FullScreen::aboutBoxInBothModes()
{
    QFETCH(bool, fullScreen);
    if (fullScreen)
        enter();
    QString caption;
    QString credits;
    // Queued before F1 is pressed, because the modal box runs its own event loop and keyClick does
    // not return until it closes. The timer fires inside that loop, while the captured locals are
    // still alive.
    QTimer::singleShot(0, this, [&] {
        auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
        // Without a box the strings stay empty, and the caption comparison below fails.
        if (!box)
            return;
        caption = box->windowTitle();
        if (auto* text = box->findChild<QPlainTextEdit*>("Text1"))
            credits = text->toPlainText();
        QTest::keyClick(box, Qt::Key_Escape);
    });
    QTest::keyClick(m_window->pageView()->picture(), Qt::Key_F1);
    QCOMPARE(caption, QString("О программе \"Halvik Strivela\""));
    // The libraries as the running program finds them, Qt's own version among them.
    for (const char* name : {"- Qt ", "- libvips 8.", "- libarchive 3.", "- DjVuLibre 3.", "- unarr 1."})
        QVERIFY2(credits.contains(name), name);
    QVERIFY(credits.contains(QString::fromLatin1(qVersion())));
    QVERIFY(!QApplication::activeModalWidget());
    // Esc closed the box only.
    QCOMPARE(m_window->isFullScreenMode(), fullScreen);
}

// Widgets need a QApplication, which this macro creates. The .moc file is included because the
// Q_OBJECT class is declared in a source file.
QTEST_MAIN(tst_FullScreen)
#include "tst_FullScreen.moc"
