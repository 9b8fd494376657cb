#include "view/TouchSteps.h"

#include <QTest>

using namespace strivela;

Q_DECLARE_METATYPE(strivela::ScrollTurn)

// The pinch's zoom, the point kept under the fingers, and which swipes turn which way.
class tst_TouchSteps : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pinchedPercent();
    void anchoredScroll();
    void swipeTurn_data();
    void swipeTurn();
};

void tst_TouchSteps::pinchedPercent()
{
    QCOMPARE(TouchSteps::pinchedPercent(100, 1.5), 150);
    QCOMPARE(TouchSteps::pinchedPercent(80, 0.5), 40);
    // Within the zoom box's bounds, and a scale that means nothing changes nothing.
    QCOMPARE(TouchSteps::pinchedPercent(250, 2), 300);
    QCOMPARE(TouchSteps::pinchedPercent(10, 0.1), 5);
    QCOMPARE(TouchSteps::pinchedPercent(120, 0), 120);
}

void tst_TouchSteps::anchoredScroll()
{
    // The point at 40 % of a 2000-pixel picture under x = 300 of the view.
    QCOMPARE(TouchSteps::anchoredScroll(0.4, 2000, 300), 500);
    QCOMPARE(TouchSteps::anchoredScroll(0.1, 2000, 300), 0);
}

void tst_TouchSteps::swipeTurn_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::addColumn<bool>("manga");
    QTest::addColumn<ScrollTurn>("turn");
    QTest::newRow("to the left: next") << -200.0 << 10.0 << false << ScrollTurn::Next;
    QTest::newRow("to the right: back") << 200.0 << 0.0 << false << ScrollTurn::Previous;
    QTest::newRow("manga: to the right reads on") << 200.0 << 0.0 << true << ScrollTurn::Next;
    QTest::newRow("manga: to the left goes back") << -200.0 << 0.0 << true << ScrollTurn::Previous;
    QTest::newRow("too short") << -50.0 << 0.0 << false << ScrollTurn::None;
    QTest::newRow("mostly down is no turn") << -200.0 << 150.0 << false << ScrollTurn::None;
}

void tst_TouchSteps::swipeTurn()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    QFETCH(bool, manga);
    QFETCH(ScrollTurn, turn);
    QCOMPARE(TouchSteps::swipeTurn(dx, dy, 100, manga), turn);
}

QTEST_GUILESS_MAIN(tst_TouchSteps)
#include "tst_TouchSteps.moc"
