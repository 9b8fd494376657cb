/*
 * Checks how an interval text becomes seconds, when a ticker turns the page and when the
 * slideshow's timer runs. The ticker is fed one tick per second with the current page, counted
 * from zero, and the page count; it answers Stay, Next or First and leaves the turning to its
 * caller. The slideshow gets both numbers from a callback and passes the turns on as a signal.
 * Ticks are called by hand, so no test waits for real time.
 */
#include "fullscreen/IntervalText.h"
#include "fullscreen/Slideshow.h"
#include "fullscreen/SlideshowTicker.h"

#include <QSignalSpy>
#include <QTest>

using namespace strivela;

// Registers SlideTurn with Qt's meta-type system, so that the spied signal's argument can be read
// back out of a QVariant.
Q_DECLARE_METATYPE(strivela::SlideTurn)

class tst_Slideshow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void seconds_data();
    void seconds();
    void acceptedRange_data();
    void acceptedRange();
    void turnsEveryIntervalAndWraps();
    void handTurnsKeepTheCount();
    void startingOnLastPageGoesToFirst();
    void shortIntervalsTurnEveryTick_data();
    void shortIntervalsTurnEveryTick();
    void stoppedOrEmptyTurnsNothing();
    void timerRunsOnlyWhileShowRuns();
};

void tst_Slideshow::seconds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected");
    QTest::newRow("3 сек.") << "3 сек." << 3;
    QTest::newRow("30 сек.") << "30 сек." << 30;
    QTest::newRow("1 мин.") << "1 мин." << 60;
    // Minutes are multiplied by 60 after the fraction is read: 1,5 x 60 = 90. A comma and a point
    // both work as the separator, and a number without a unit counts as seconds.
    QTest::newRow("1,5 мин.") << "1,5 мин." << 90;
    QTest::newRow("2 мин.") << "2 мин." << 120;
    QTest::newRow("3 мин.") << "3 мин." << 180;
    QTest::newRow("minutes without point") << "2 мин" << 120;
    QTest::newRow("point separator") << "1.5 мин." << 90;
    QTest::newRow("capital unit") << "2 МИН." << 120;
    QTest::newRow("typed digits") << "45" << 45;
    QTest::newRow("spaces first") << "  7 сек." << 7;
    // A half is rounded to the even neighbour, so 2,5 gives 2 and 3,5 gives 4. Plain rounding up
    // would give 3 for the first.
    QTest::newRow("half to even down") << "2,5" << 2;
    QTest::newRow("half to even up") << "3,5" << 4;
    QTest::newRow("no number") << "сек." << 0;
    QTest::newRow("empty") << "" << 0;
    // A number too large for an int is held at the largest int instead of wrapping round, so it
    // stays outside the accepted range.
    QTest::newRow("very long digits") << "99999999999999" << std::numeric_limits<int>::max();
}

void tst_Slideshow::seconds()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    QCOMPARE(Combo3toSeconds(text), expected);
}

void tst_Slideshow::acceptedRange_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    // The accepted range is 3 to 180 seconds, both ends included. An empty text becomes 0 seconds
    // and is refused for that reason.
    QTest::newRow("0") << "0" << false;
    QTest::newRow("2") << "2" << false;
    QTest::newRow("3") << "3" << true;
    QTest::newRow("180") << "180" << true;
    QTest::newRow("181") << "181" << false;
    QTest::newRow("999") << "999" << false;
    QTest::newRow("nothing") << "" << false;
}

void tst_Slideshow::acceptedRange()
{
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(intervalAcceptable(Combo3toSeconds(typed)), accepted);
    // An accepted number is written back with its unit, "3" becoming "3 сек.". For refused numbers
    // no text is expected.
    if (accepted)
        QCOMPARE(typedIntervalText(Combo3toSeconds(typed)), typed + QStringLiteral(" сек."));
}

void tst_Slideshow::turnsEveryIntervalAndWraps()
{
    SlideshowTicker t;
    t.start(3);
    int page = 0;
    QVector<int> shown;
    for (int second = 0; second < 12; ++second) {
        // With an interval of 3 and three pages, the third and sixth ticks give Next, the ninth
        // gives First because page 2 is the last, and the twelfth gives Next again.
        const SlideTurn turn = t.tick(page, 3);
        if (turn == SlideTurn::Next)
            ++page;
        else if (turn == SlideTurn::First)
            page = 0;
        shown << page;
    }
    QCOMPARE(shown, QVector<int>({0, 0, 1, 1, 1, 2, 2, 2, 0, 0, 0, 1}));
}

void tst_Slideshow::handTurnsKeepTheCount()
{
    SlideshowTicker t;
    t.start(3);
    QCOMPARE(t.tick(0, 5), SlideTurn::Stay);
    // The user turns to page 3 by hand; the third second still turns.
    QCOMPARE(t.tick(2, 5), SlideTurn::Stay);
    // The count goes on from the start of the show, so the new page is left after one second and
    // not after a full interval.
    QCOMPARE(t.tick(2, 5), SlideTurn::Next);
}

void tst_Slideshow::startingOnLastPageGoesToFirst()
{
    SlideshowTicker t;
    t.start(2);
    // Page 1 of 2 is the last. The show still waits its whole interval there before going back to
    // the first page.
    QCOMPARE(t.tick(1, 2), SlideTurn::Stay);
    QCOMPARE(t.tick(1, 2), SlideTurn::First);
}

void tst_Slideshow::shortIntervalsTurnEveryTick_data()
{
    QTest::addColumn<int>("seconds");
    QTest::newRow("0") << 0;
    QTest::newRow("1") << 1;
    // Zero and negative intervals behave like 1: each tick turns, and from page 2 of 3 it wraps.
    QTest::newRow("negative") << -5;
}

void tst_Slideshow::shortIntervalsTurnEveryTick()
{
    QFETCH(int, seconds);
    SlideshowTicker t;
    t.start(seconds);
    QCOMPARE(t.tick(0, 3), SlideTurn::Next);
    QCOMPARE(t.tick(1, 3), SlideTurn::Next);
    QCOMPARE(t.tick(2, 3), SlideTurn::First);
}

void tst_Slideshow::stoppedOrEmptyTurnsNothing()
{
    SlideshowTicker t;
    // A ticker that was not started stays put.
    QCOMPARE(t.tick(0, 3), SlideTurn::Stay);
    t.start(1);
    // The one-second interval is over at this tick, but with no pages there is nothing to turn to.
    QCOMPARE(t.tick(-1, 0), SlideTurn::Stay);
    t.stop();
    QCOMPARE(t.tick(0, 3), SlideTurn::Stay);
}

void tst_Slideshow::timerRunsOnlyWhileShowRuns()
{
    int current = 2;
    // Supplies the current page and the page count through its two references. Page 2 of 3 is the
    // last, so the turn expected below is First.
    Slideshow show([&current](int& c, int& n) {
        c = current;
        n = 3;
    });
    QSignalSpy turns(&show, &Slideshow::turnWanted);
    QVERIFY(!show.isTimerActive());
    show.start(2);
    QVERIFY(show.isTimerActive());
    QCOMPARE(show.seconds(), 2);
    // No event loop runs here, so the timer cannot add ticks of its own and the count is exact:
    // the first of two seconds gives no signal.
    show.tick();
    QCOMPARE(turns.count(), 0);
    show.tick();
    QCOMPARE(turns.count(), 1);
    QCOMPARE(turns.at(0).at(0).value<SlideTurn>(), SlideTurn::First);
    show.stop();
    QVERIFY(!show.isTimerActive());
    // Two ticks would complete the interval if the show still counted, so the unchanged signal
    // count shows that stop() ended it.
    show.tick();
    show.tick();
    QCOMPARE(turns.count(), 1);
}

QTEST_GUILESS_MAIN(tst_Slideshow)
#include "tst_Slideshow.moc"
