/*
 * Drives a real main window through the slideshow and the recent list: which controls a running
 * show locks, how ticks turn pages, what the interval box accepts and how the menu prunes its
 * entries. Before each case init clears the settings and opens a window, and cleanup closes it;
 * recentAcrossRuns calls cleanup and startWindow itself to play several runs on the same settings.
 * Ticks are called by hand, so that turning pages takes no real seconds. The page folders share
 * one temporary root and therefore need different names.
 */
#include "app/CommandBar.h"
#include "app/MainWindow.h"
#include "app/Options.h"
#include "app/ViewMenu.h"
#include "engine/ImageEngine.h"
#include "fullscreen/Slideshow.h"
#include "view/ContinuousView.h"

#include "support/WindowFixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// The pages are small portrait pictures; the continuous case checks for itself that the view shows
// them taller than its viewport.
QString makeFolder(const QString& root, const QString& name, int pages)
{
    return fixtures::writePageFolder(root, name, pages, QSize(30, 40));
}

} // namespace

// The slideshow and the recent list as the window runs them.
class tst_WindowSlideshow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startAndStopSwitchControls();
    void fewerThanTwoPages();
    void ticksTurnAndWrap();
    void continuousShowGoesAScreenAtATime();
    void closingStopsTheShow();
    void typedInterval_data();
    void typedInterval();
    void recentAcrossRuns();
    void recentMenuPrunedOnDropDown();
    void goneRecentEntryChosen();

private:
    void startWindow();
    QTemporaryDir m_root;
    QString m_three;
    fixtures::WindowFixture m_fixture;
    // Borrowed from m_fixture, which opens and closes the window; cleanup resets it so that no
    // case holds on to a closed one.
    MainWindow* m_window = nullptr;
};

void tst_WindowSlideshow::initTestCase()
{
    fixtures::WindowFixture::setUpProcess("tst_WindowSlideshow", m_root.filePath("config"), m_root.path());
    // Shared by several cases, none of which changes it. Cases that delete a folder make their
    // own.
    m_three = makeFolder(m_root.path(), "three", 3);
}

void tst_WindowSlideshow::init()
{
    // Clearing comes before the window opens, or it would start with the last case's settings.
    // startWindow does not clear, which recentAcrossRuns relies on.
    fixtures::WindowFixture::clearSettings();
    startWindow();
}

void tst_WindowSlideshow::startWindow()
{
    m_window = m_fixture.openWindow(QSize(800, 600));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
}

void tst_WindowSlideshow::cleanup()
{
    m_fixture.closeWindow();
    m_window = nullptr;
}

void tst_WindowSlideshow::startAndStopSwitchControls()
{
    MainWindow* w = m_window;
    w->LoadArc(m_three, true);
    QVERIFY(w->mainBar()->isEnabled(Command::SlideRun));
    QVERIFY(!w->mainBar()->isEnabled(Command::SlideStop));
    w->viewMenu()->fsmSlideRun->trigger();
    QVERIFY(w->slideshow()->isRunning());
    QVERIFY(w->slideshow()->isTimerActive());
    // With cleared settings the interval is 10 seconds.
    QCOMPARE(w->slideshow()->seconds(), 10);
    QVERIFY(!w->mainBar()->isEnabled(Command::SlideRun));
    QVERIFY(w->mainBar()->isEnabled(Command::SlideStop));
    QVERIFY(!w->intervalBox()->isEnabled());
    QVERIFY(!w->viewMenu()->fsmSlidesInterval->isEnabled());
    QVERIFY(!w->viewMenu()->fsmSlideRun->isEnabled());
    QVERIFY(w->viewMenu()->fsmSlideStop->isEnabled());
    QVERIFY(!w->zoomBox()->isEnabled());
    QVERIFY(!w->mainBar()->isEnabled(Command::SavePic));
    QVERIFY(!w->pageBar()->isEnabled(Command::RotateLeft));
    // No page changes at the start.
    QCOMPARE(w->pageBox()->currentIndex(), 0);

    w->viewMenu()->fsmSlideStop->trigger();
    QVERIFY(!w->slideshow()->isRunning());
    QVERIFY(!w->slideshow()->isTimerActive());
    QVERIFY(w->mainBar()->isEnabled(Command::SlideRun));
    QVERIFY(!w->mainBar()->isEnabled(Command::SlideStop));
    QVERIFY(w->intervalBox()->isEnabled());
    QVERIFY(w->viewMenu()->fsmSlidesInterval->isEnabled());
    QVERIFY(!w->viewMenu()->fsmSlideStop->isEnabled());
    QVERIFY(w->zoomBox()->isEnabled());
    QVERIFY(w->pageBar()->isEnabled(Command::RotateLeft));
    QVERIFY(m_fixture.messages.isEmpty());
}

void tst_WindowSlideshow::fewerThanTwoPages()
{
    m_window->LoadArc(makeFolder(m_root.path(), "one", 1), true);
    m_window->dispatch(Command::SlideRun);
    // The command can be given for a single page; the refusal comes when it is dispatched, and the
    // controls stay as they were.
    QCOMPARE(m_fixture.messages, QStringList({"Для показа слайдшоу необходимо не менее 2-х страниц."}));
    QVERIFY(!m_window->slideshow()->isRunning());
    QVERIFY(m_window->mainBar()->isEnabled(Command::SlideRun));
    QVERIFY(!m_window->mainBar()->isEnabled(Command::SlideStop));
    QVERIFY(m_window->zoomBox()->isEnabled());
}

void tst_WindowSlideshow::ticksTurnAndWrap()
{
    MainWindow* w = m_window;
    w->LoadArc(m_three, true);
    w->intervalBox()->setCurrentIndex(0);   // "3 сек."
    w->dispatch(Command::SlideRun);
    QVector<int> shown;
    // At 3 seconds a page every third tick turns: tick 3 shows index 1, tick 6 index 2, and tick 9
    // wraps round to index 0.
    for (int second = 0; second < 9; ++second) {
        w->slideshow()->tick();
        shown << w->pageBox()->currentIndex();
    }
    QCOMPARE(shown, QVector<int>({0, 0, 1, 1, 1, 2, 2, 2, 0}));
    QCOMPARE(w->currentPageFile(), m_three + "/0001.png");
}

// Each page taller than the screen: the show goes down a screen at a time, stops at every
// page's top, and after the strip's last screen starts again at the first page.
void tst_WindowSlideshow::continuousShowGoesAScreenAtATime()
{
    MainWindow* w = m_window;
    // Switched on before loading, so that the comic opens straight into the strip.
    w->viewMenu()->mnuContinuous->setChecked(true);
    w->LoadArc(m_three, true);
    ContinuousView* strip = w->continuousView();
    // Page sizes may still be coming in after LoadArc returns, and the page tops compared below
    // depend on them.
    QTRY_VERIFY(!strip->isReadingSizes());
    const StripLayout& layout = strip->layout();
    const int height = strip->viewportHeight();
    QVERIFY(layout.pageSize(0).height() > height);
    w->intervalBox()->setCurrentIndex(0);   // "3 сек."
    w->dispatch(Command::SlideRun);
    QSet<qint64> stops;
    qint64 previous = strip->scrollTop();
    bool wrapped = false;
    // One turn is three ticks at the 3-second interval. The limit of 20 turns ends the loop if the
    // show never wraps; the check after it then fails.
    for (int turn = 0; turn < 20 && !wrapped; ++turn) {
        for (int second = 0; second < 3; ++second)
            w->slideshow()->tick();
        const qint64 now = strip->scrollTop();
        wrapped = now < previous;
        // A step down may be shorter than a screen, since it stops at a page's top or the strip's
        // end, but it must neither skip anything nor stand still.
        QVERIFY(wrapped || now - previous <= height);
        if (!wrapped)
            QVERIFY(now > previous);
        stops << now;
        previous = now;
    }
    QVERIFY(wrapped);
    // After the loop this holds the position reached by the wrapping turn.
    QCOMPARE(previous, qint64(0));
    QCOMPARE(w->pageBox()->currentIndex(), 0);
    QVERIFY(stops.contains(layout.pageTop(1)));
    QVERIFY(stops.contains(layout.pageTop(2)));
    QVERIFY(stops.contains(layout.maxScroll(height)));
}

void tst_WindowSlideshow::closingStopsTheShow()
{
    MainWindow* w = m_window;
    w->LoadArc(m_three, true);
    w->dispatch(Command::SlideRun);
    w->CloseComix();
    QVERIFY(!w->slideshow()->isTimerActive());
    // Plays a tick that arrives after the comic was closed: it must not switch saving back on.
    w->slideshow()->tick();
    QVERIFY(!w->mainBar()->isEnabled(Command::SavePic));
    // The show ended by closing, not by the stop command, so opening a comic has to find the
    // controls unlocked.
    w->LoadArc(m_three, true);
    QVERIFY(w->mainBar()->isEnabled(Command::SlideRun));
    QVERIFY(w->intervalBox()->isEnabled());
    QVERIFY(w->zoomBox()->isEnabled());
}

void tst_WindowSlideshow::typedInterval_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warned");
    // A value in range gets its unit added on Return; one out of range, or none, stays as typed
    // and brings a warning.
    QTest::newRow("45") << "45" << "45 сек." << false;
    QTest::newRow("0") << "0" << "0" << true;
    QTest::newRow("999") << "999" << "999" << true;
    QTest::newRow("nothing") << "" << "" << true;
}

void tst_WindowSlideshow::typedInterval()
{
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(bool, warned);
    MainWindow* w = m_window;
    w->LoadArc(m_three, true);
    QLineEdit* edit = w->intervalBox()->lineEdit();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    // Letters and Backspace never reach the text.
    QTest::keyClicks(edit, "x" + typed + "y");
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(w->intervalBox()->currentText(), typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(w->intervalBox()->currentText(), text);
    // Typed text selects none of the box's list entries, so code reading the interval cannot go by
    // the index.
    QCOMPARE(w->intervalBox()->currentIndex(), -1);
    QCOMPARE(m_fixture.messages.size(), warned ? 1 : 0);
    if (warned)
        QCOMPARE(m_fixture.messages.first(),
                 QString("Недопустимое значение временного интервала. Введите значение от 3 до 180 сек."));
    // A show takes the box's value as it stands, in range or not.
    w->dispatch(Command::SlideRun);
    // An empty box counts as 0 seconds, and the unit after the number is ignored: "45 сек." gives
    // 45.
    QCOMPARE(w->slideshow()->seconds(), typed.isEmpty() ? 0 : typed.toInt());
}

void tst_WindowSlideshow::recentAcrossRuns()
{
    const QString first = makeFolder(m_root.path(), "first", 2);
    const QString second = makeFolder(m_root.path(), "second", 2);
    const QString gone = makeFolder(m_root.path(), "gone", 2);
    m_window->LoadArc(gone, true);
    m_window->LoadArc(first, true);
    // Ends the first run. The settings stay, since only init clears them, and startWindow begins
    // the next run on them.
    cleanup();
    startWindow();
    m_window->LoadArc(second, true);
    cleanup();
    QVERIFY(QDir(gone).removeRecursively());
    startWindow();
    // The saved order was second, first, gone; the deleted folder drops out and the rest keep
    // their places. Folders are stored with a trailing slash.
    QCOMPARE(m_window->recentFiles().entries(), QStringList({second + "/", first + "/"}));
}

void tst_WindowSlideshow::recentMenuPrunedOnDropDown()
{
    QMenu* recent = m_window->recentMenu();
    // The entries are rebuilt when the Open menu drops down, not when the recent submenu does, so
    // the signal is sent from the former.
    Q_EMIT m_window->openMenu()->aboutToShow();
    // An empty list still shows one item, a disabled placeholder.
    QCOMPARE(recent->actions().size(), 1);
    QCOMPARE(recent->actions().at(0)->text(), QString("Пусто"));
    QVERIFY(!recent->actions().at(0)->isEnabled());

    const QString a = makeFolder(m_root.path(), "a", 2);
    const QString b = makeFolder(m_root.path(), "b", 2);
    const QString c = makeFolder(m_root.path(), "c", 2);
    for (const QString& f : {a, b, c})
        m_window->LoadArc(f, true);
    QVERIFY(QDir(b).removeRecursively());
    Q_EMIT m_window->openMenu()->aboutToShow();
    QStringList captions;
    for (QAction* item : recent->actions()) {
        QVERIFY(item->isEnabled());
        captions << item->text();
    }
    QCOMPARE(captions, QStringList({c + "/", a + "/"}));
    // Choosing an entry opens it and moves it to the top.
    recent->actions().at(1)->trigger();
    QCOMPARE(m_window->comic().sourcePath, a + "/");
    QCOMPARE(m_window->recentFiles().entries().first(), a + "/");
}

void tst_WindowSlideshow::goneRecentEntryChosen()
{
    const QString d = makeFolder(m_root.path(), "d", 2);
    m_window->LoadArc(d, true);
    m_window->CloseComix();
    Q_EMIT m_window->openMenu()->aboutToShow();
    QAction* item = m_window->recentMenu()->actions().at(0);
    // Deleted only after the menu was built, so the item is still there to be chosen; the path has
    // to be checked again at that moment.
    QVERIFY(QDir(d).removeRecursively());
    item->trigger();
    QCOMPARE(m_fixture.messages, QStringList({"Файл " + d + "/ не найден!"}));
    QVERIFY(!m_window->comic().isOpen());
}

QTEST_MAIN(tst_WindowSlideshow)
#include "tst_WindowSlideshow.moc"
