/*
 * Checks the arithmetic that places a page so that one region of it fills the screen. Exact rows
 * pin size and offset, including rounding, caps and degenerate input, while a second test
 * recomputes where the region lands and asks only for the properties a reader would notice. The
 * margin rule and the path between two regions are checked on their own. Everything is pure
 * geometry, with no widget or picture involved.
 */
#include "view/PageFraming.h"

#include <QTest>

using namespace strivela;

class tst_PageFraming : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void framing_data();
    void framing();
    void regionFillsTheViewportCentred_data();
    void regionFillsTheViewportCentred();
    void margins_data();
    void margins();
    void way_data();
    void way();
};

void tst_PageFraming::framing_data()
{
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("margin");
    QTest::addColumn<double>("maxScale");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("offset");

    // An empty region stands for the whole page. Margins of 10 leave 780 x 580, and the scale is
    // the smaller of 780 / 1000 and 580 / 1500, about 0.387. The width 387 is centred: (800 - 387)
    // / 2 = 206.5, rounded to 207.
    QTest::newRow("the whole page, fitted by its height") << QSizeF(1000, 1500) << QRectF() << QSize(800, 600) << 10
                                                          << 3.0 << QSize(387, 580) << QPoint(207, 10);
    // 580 / 300 = 1.933 is less than 780 / 400 = 1.95, so height decides. The size is the whole
    // page at that scale, and the offset brings the panel's centre 300,350 to 400,300: 400 - 580 =
    // -180 and 300 - 676.7 gives -377.
    QTest::newRow("a panel, its height the tighter") << QSizeF(1000, 1500) << QRectF(100, 200, 400, 300)
                                                     << QSize(800, 600) << 10 << 3.0 << QSize(1933, 2900)
                                                     << QPoint(-180, -377);
    // Here 780 / 1000 = 0.78 decides. The panel's centre lies 97.5 below the page's top, so the
    // offset down is 300 - 97.5 = 202.5, rounded to 203.
    QTest::newRow("a wide panel, its width the tighter") << QSizeF(1000, 1500) << QRectF(0, 0, 1000, 250)
                                                         << QSize(800, 600) << 10 << 3.0 << QSize(780, 1170)
                                                         << QPoint(10, 203);
    // Filling the room would take a scale of 11.6. The cap of 3 holds instead, and the panel is
    // still centred: 400 - 25 * 3 = 325.
    QTest::newRow("a tiny panel is not blown up past the cap") << QSizeF(1000, 1500) << QRectF(0, 0, 50, 50)
                                                               << QSize(800, 600) << 10 << 3.0 << QSize(3000, 4500)
                                                               << QPoint(325, 225);
    // Only 100 x 100 of the region lies on the page, so the scale is 580 / 100 = 5.8. A maximum of
    // 0 means no cap, otherwise this scale would not be reached.
    QTest::newRow("a region past the page's corner is cut to it")
        << QSizeF(1000, 1500) << QRectF(900, 1400, 400, 400) << QSize(800, 600) << 10 << 0.0 << QSize(5800, 8700)
        << QPoint(-5110, -8110);
    QTest::newRow("a region wholly off the page is the page") << QSizeF(1000, 1500) << QRectF(2000, 2000, 10, 10)
                                                              << QSize(800, 600) << 10 << 3.0 << QSize(387, 580)
                                                              << QPoint(207, 10);
    // The margins take more than the viewport has, yet the size stays at one pixel instead of
    // falling to zero or below.
    QTest::newRow("a viewport smaller than its margins") << QSizeF(1000, 1000) << QRectF() << QSize(10, 10) << 8
                                                         << 3.0 << QSize(1, 1) << QPoint(5, 5);
}

void tst_PageFraming::framing()
{
    QFETCH(QSizeF, page);
    QFETCH(QRectF, region);
    QFETCH(QSize, viewport);
    QFETCH(int, margin);
    QFETCH(double, maxScale);
    QFETCH(QSize, size);
    QFETCH(QPoint, offset);
    const PageFraming framing = frameRegion(page, region, viewport, margin, maxScale);
    QCOMPARE(framing.size, size);
    QCOMPARE(framing.offset, offset);
}

void tst_PageFraming::regionFillsTheViewportCentred_data()
{
    QTest::addColumn<QSizeF>("page");
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<QSize>("viewport");

    QTest::newRow("top-left panel") << QSizeF(1988, 2700) << QRectF(60, 80, 900, 700) << QSize(1600, 1000);
    QTest::newRow("bottom-right panel") << QSizeF(1988, 2700) << QRectF(1000, 1900, 930, 740) << QSize(1600, 1000);
    QTest::newRow("tall panel on a wide screen") << QSizeF(1988, 2700) << QRectF(60, 80, 600, 2500)
                                                 << QSize(1920, 1080);
    QTest::newRow("wide row on a portrait screen") << QSizeF(1988, 2700) << QRectF(40, 900, 1900, 600)
                                                   << QSize(768, 1280);
    QTest::newRow("whole page") << QSizeF(1988, 2700) << QRectF(0, 0, 1988, 2700) << QSize(1600, 1000);
}

// Wherever the panel lies on the page, it comes to the middle of the screen, as large as the
// margins let it be along one side.
void tst_PageFraming::regionFillsTheViewportCentred()
{
    QFETCH(QSizeF, page);
    QFETCH(QRectF, region);
    QFETCH(QSize, viewport);
    // The margin comes from the same viewport, so this test also covers how the two functions work
    // together.
    const int margin = framingMargin(viewport);
    const PageFraming framing = frameRegion(page, region, viewport, margin, 3.0);
    // The size is rounded to whole pixels on each side separately, so the two scales may differ
    // slightly and are worked out apart.
    const double sx = framing.size.width() / page.width();
    const double sy = framing.size.height() / page.height();
    const QRectF onScreen(framing.offset.x() + region.x() * sx, framing.offset.y() + region.y() * sy,
                          region.width() * sx, region.height() * sy);
    // The viewport less its margins, widened by 1.5 pixels on each side to absorb the rounding of
    // size and offset.
    const QRectF room = QRectF(QPointF(0, 0), QSizeF(viewport)).adjusted(margin - 1.5, margin - 1.5, 1.5 - margin, 1.5 - margin);
    QVERIFY2(room.contains(onScreen), qPrintable(QString("%1,%2 %3x%4").arg(onScreen.x()).arg(onScreen.y())
                                                     .arg(onScreen.width()).arg(onScreen.height())));
    QVERIFY(qAbs(onScreen.center().x() - viewport.width() / 2.0) <= 1.5);
    QVERIFY(qAbs(onScreen.center().y() - viewport.height() / 2.0) <= 1.5);
    // One side has to use up the room. For the top-left panel the scale is 960 / 700 = 1.371, so
    // its height fills 1000 - 2 * 20 while its width does not. The rows all stay below the cap of
    // 3, which would otherwise leave both sides short.
    const bool fillsAcross = qAbs(onScreen.width() - (viewport.width() - 2 * margin)) <= 2;
    const bool fillsDown = qAbs(onScreen.height() - (viewport.height() - 2 * margin)) <= 2;
    QVERIFY(fillsAcross || fillsDown);
}

void tst_PageFraming::margins_data()
{
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("margin");
    // The rows agree with two per cent of the shorter side, rounded down: 1000 gives 20 and 1080
    // gives 21. For 200 that would be 4, and the lower limit of 8 applies.
    QTest::newRow("a window") << QSize(1600, 1000) << 20;
    QTest::newRow("a portrait screen") << QSize(1080, 1920) << 21;
    QTest::newRow("a small window keeps a few pixels") << QSize(300, 200) << 8;
}

void tst_PageFraming::margins()
{
    QFETCH(QSize, viewport);
    QFETCH(int, margin);
    QCOMPARE(framingMargin(viewport), margin);
}

void tst_PageFraming::way_data()
{
    QTest::addColumn<double>("t");
    QTest::addColumn<QRectF>("region");
    // From 0,0 100x100 to 200,100 300x50.
    QTest::newRow("start") << 0.0 << QRectF(0, 0, 100, 100);
    // Position and size move evenly and independently: the width goes from 100 to 300 and is 200
    // halfway, the height from 100 to 50 and is 75.
    QTest::newRow("halfway") << 0.5 << QRectF(100, 50, 200, 75);
    QTest::newRow("end") << 1.0 << QRectF(200, 100, 300, 50);
    // Values outside 0 to 1 stop at the nearer end. Carried on in a straight line, -0.5 would put
    // the region at -100,-50.
    QTest::newRow("before the start") << -0.5 << QRectF(0, 0, 100, 100);
    QTest::newRow("past the end") << 1.5 << QRectF(200, 100, 300, 50);
}

void tst_PageFraming::way()
{
    QFETCH(double, t);
    QFETCH(QRectF, region);
    QCOMPARE(regionBetween(QRectF(0, 0, 100, 100), QRectF(200, 100, 300, 50), t), region);
}

// No window system is needed for plain geometry, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(tst_PageFraming)
#include "tst_PageFraming.moc"
