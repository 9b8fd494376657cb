/*
 * Checks the arithmetic between the zoom box and the drawn page: reading the zoom, choosing a
 * drawing method, sizing the page, scroll ranges and device pixels. Most checks are tables, where
 * Qt Test runs the slot ending in _data first and then the slot of the same name once per row.
 * Many rows go through zoomFromBox(), so a fault in reading the zoom shows up in the drawing and
 * size tests too. Sizes are mixed on purpose: some are logical pixels, others device pixels, with
 * the ratio linking them.
 */
#include "view/RenderMath.h"

#include <QTest>

using namespace strivela;

class tst_RenderMath : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void smoothDrawingSize_data();
    void smoothDrawingSize();
    void drawnAtDevicePixels_data();
    void drawnAtDevicePixels();
    void zoomFactor_data();
    void zoomFactor();
    void drawMethod_data();
    void drawMethod();
    void scrollRanges_data();
    void scrollRanges();
    void sizes();
};

void tst_RenderMath::zoomFactor_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("mode");
    QTest::addColumn<qint64>("factor4");
    // Both fitting modes carry the same factor4 of -10000, so the mode has to tell them apart.
    QTest::newRow("fit width") << 0 << "По ширине" << int(ZoomMode::FitWidth) << qint64(-10000);
    QTest::newRow("whole page") << 1 << "Целиком" << int(ZoomMode::WholePage) << qint64(-10000);
    // factor4 is the percentage times 100, that is the factor times 10000: 200 % is 2.0, stored as
    // 20000.
    QTest::newRow("200") << 2 << "200 %" << int(ZoomMode::Factor) << qint64(20000);
    QTest::newRow("75") << 5 << "75 %" << int(ZoomMode::Factor) << qint64(7500);
    QTest::newRow("typed") << -1 << "130 %" << int(ZoomMode::Factor) << qint64(13000);
    // Index 2 is the 200 % entry above, yet the text 13 gives 13 * 100 = 1300: from there on the
    // index is no source for the number.
    QTest::newRow("text wins over index") << 2 << "13" << int(ZoomMode::Factor) << qint64(1300);
}

void tst_RenderMath::zoomFactor()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(int, mode);
    QFETCH(qint64, factor4);
    const Zoom z = zoomFromBox(index, text);
    QCOMPARE(int(z.mode), mode);
    QCOMPARE(z.factor4, factor4);
}

void tst_RenderMath::drawMethod_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fast");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<int>("method");
    QTest::newRow("fit, final, int") << 0 << "" << false << true << int(DrawMethod::Smooth);
    // The quick pass gives up smoothing even though it is switched on.
    QTest::newRow("fit, quick pass") << 0 << "" << true << true << int(DrawMethod::PlainStretch);
    QTest::newRow("fit, int released") << 1 << "" << false << false << int(DrawMethod::PlainStretch);
    // Enlarging is stretched plainly even in the final pass; among the percentages here, smoothing
    // is for those below 100.
    QTest::newRow("200, final, int") << 2 << "200 %" << false << true << int(DrawMethod::PlainStretch);
    QTest::newRow("100 never scaled") << 4 << "100 %" << false << true << int(DrawMethod::Unscaled);
    // At 100 % neither the quick pass nor the smooth switch matters, since nothing is scaled.
    QTest::newRow("100 quick pass") << 4 << "100 %" << true << false << int(DrawMethod::Unscaled);
    QTest::newRow("50, final, int") << 6 << "50 %" << false << true << int(DrawMethod::Smooth);
}

void tst_RenderMath::drawMethod()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, fast);
    QFETCH(bool, smooth);
    QFETCH(int, method);
    QCOMPARE(int(chooseDrawMethod(zoomFromBox(index, text), fast, smooth)), method);
}

void tst_RenderMath::scrollRanges_data()
{
    QTest::addColumn<double>("page");
    QTest::addColumn<double>("inner");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("largeChange");
    // max is the overhang, 1500 - 500 = 1000. largeChange matches max divided by the whole number
    // of views in the page: 1500 / 500 = 3, and 1000 / 3 gives 333.
    QTest::newRow("1000 over 500") << 1500.0 << 500.0 << true << 1000 << 333;
    QTest::newRow("fits") << 400.0 << 500.0 << false << 0 << 0;
    // A page exactly as large as the view needs no bar; it has to be larger.
    QTest::newRow("equal") << 500.0 << 500.0 << false << 0 << 0;
    // 600 / 500 holds one whole view, so largeChange is the full 100.
    QTest::newRow("a little over") << 600.0 << 500.0 << true << 100 << 100;
    // A 12000-pixel-wide scan at 100 % in a 1760-pixel view: 14.7 % in view, a thumb of 14.3 %.
    QTest::newRow("huge scan across") << 12000.0 << 1760.0 << true << 10240 << 1706;
    // The page is larger than the view here, but a view of zero or less gets no bar and an empty
    // range, which also keeps it out of any division.
    QTest::newRow("no viewport height") << 500.0 << 0.0 << false << 0 << 0;
    QTest::newRow("view smaller than nothing") << 30.0 << -17.0 << false << 0 << 0;
}

void tst_RenderMath::scrollRanges()
{
    QFETCH(double, page);
    QFETCH(double, inner);
    QFETCH(bool, visible);
    QFETCH(int, max);
    QFETCH(int, largeChange);
    const ScrollRange r = scrollRange(page, inner);
    QCOMPARE(r.visible, visible);
    QCOMPARE(r.max, max);
    QCOMPARE(r.largeChange, largeChange);
}

void tst_RenderMath::sizes()
{
    // Fit width leaves room for the vertical bar and a 2-pixel margin.
    const QSizeF fit = fitWidthCandidate(800, 17, 1000, 3000);
    // 800 - 17 for the bar - 2 for the margin = 781, and the height follows the page: 781 * 3000 /
    // 1000 = 2343.
    QCOMPARE(fit.width(), 781.0);
    QCOMPARE(fit.height(), 2343.0);
    QVERIFY(!fitsWithoutScrolling(fit, 800, 600));
    // The wide page comes to 781 x 390.5, which stays within 600 in height.
    QVERIFY(fitsWithoutScrolling(fitWidthCandidate(800, 17, 2000, 1000), 800, 600));
    // Whole page keeps the proportions inside the viewport.
    QCOMPARE(wholePageSize(800, 600, 1000, 3000), QSizeF(200, 600));
    // Here the width is the tighter limit: 800 / 2000 = 0.4, so the height is 400.
    QCOMPARE(wholePageSize(800, 600, 2000, 1000), QSizeF(800, 400));
    // A viewport without width gives an empty size, not a sliver with the full height.
    QCOMPARE(wholePageSize(0, 600, 2000, 1000), QSizeF(0, 0));
    QCOMPARE(factorSize(800, 1200, zoomFromBox(-1, "130 %")), QSizeF(1040, 1560));
    QCOMPARE(centredOffset(600, 400), 100);
    // Centring would give (600 - 700) / 2 = -50; a picture larger than the view starts at 0
    // instead.
    QCOMPARE(centredOffset(600, 700), 0);
}

void tst_RenderMath::smoothDrawingSize_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<QSize>("expected");   // empty: no smooth drawing
    QTest::addColumn<double>("ratio");
    // A 600 x 400 viewport, scroll bars 16 wide and hidden now.
    QTest::newRow("fit width, tall page") << 0 << "По ширине" << true << QSize(800, 1200) << QSize(582, 873) << 1.0;
    // With room for the bar the page would be 582 x 194, which fits in 400, so no bar is needed
    // and the page takes the full 600.
    QTest::newRow("fit width, page that fits") << 0 << "По ширине" << true << QSize(1200, 400) << QSize(600, 200) << 1.0;
    QTest::newRow("whole page") << 1 << "Целиком" << true << QSize(800, 1200) << QSize(267, 400) << 1.0;
    QTest::newRow("50 %") << 6 << "50 %" << true << QSize(800, 1200) << QSize(400, 600) << 1.0;
    // 801 * 0.3 = 240.3, rounded to 240.
    QTest::newRow("typed 30 %") << -1 << "30 %" << true << QSize(801, 1200) << QSize(240, 360) << 1.0;
    QTest::newRow("100 %") << 4 << "100 %" << true << QSize(800, 1200) << QSize() << 1.0;
    QTest::newRow("200 %") << 2 << "200 %" << true << QSize(800, 1200) << QSize() << 1.0;
    QTest::newRow("smooth scaling off") << 0 << "По ширине" << false << QSize(800, 1200) << QSize() << 1.0;
    // On a 2x screen the same logical viewport has twice the pixels, and the drawing is made
    // for all of them; a percentage still takes that share of the page's own pixels.
    QTest::newRow("2x, fit width") << 0 << "По ширине" << true << QSize(800, 1200) << QSize(1164, 1746) << 2.0;
    // The logical size is rounded before the ratio is applied: 266.67 becomes 267, then 534.
    // Scaling first would give 533.33 and so 533.
    QTest::newRow("2x, whole page") << 1 << "Целиком" << true << QSize(800, 1200) << QSize(534, 800) << 2.0;
    // Same drawing as at 1x, because the percentage counts page pixels; only its logical size
    // halves.
    QTest::newRow("2x, 50 %") << 6 << "50 %" << true << QSize(800, 1200) << QSize(400, 600) << 2.0;
    QTest::newRow("2x, 100 %") << 4 << "100 %" << true << QSize(800, 1200) << QSize() << 2.0;
    // 582 x 873 logical times 1.5 is 873 x 1309.5, and the half rounds up to 1310.
    QTest::newRow("1.5x, fit width") << 0 << "По ширине" << true << QSize(800, 1200) << QSize(873, 1310) << 1.5;
}

void tst_RenderMath::smoothDrawingSize()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, smooth);
    QFETCH(QSize, page);
    QFETCH(QSize, expected);
    QFETCH(double, ratio);
    ViewGeometry view;
    view.zoom = zoomFromBox(index, text);
    // Equal full and inner sizes mean that no bar takes room now; the fit-width rows still have to
    // reserve scrollBarWidth when the page will need one.
    view.fullWidth = view.innerWidth = 600;
    view.fullHeight = view.innerHeight = 400;
    view.scrollBarWidth = 16;
    view.smoothScaling = smooth;
    view.devicePixelRatio = ratio;
    // The qualification is needed: inside the class the plain name finds the test slot, which
    // hides the free function.
    const std::optional<QSize> size = strivela::smoothDrawingSize(view, page.width(), page.height());
    // Presence is compared first, so a missing drawing fails here and the optional is read below
    // only when it holds a size.
    QCOMPARE(size.has_value(), !expected.isEmpty());
    if (size)
        QCOMPARE(*size, expected);
}

void tst_RenderMath::drawnAtDevicePixels_data()
{
    QTest::addColumn<QString>("zoom");
    QTest::addColumn<QSize>("page");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("logical");   // the widget's size, whole logical pixels
    QTest::addColumn<QSize>("device");    // the drawing's size
    QTest::newRow("100 %, 1x") << "100 %" << QSize(800, 1200) << 1.0 << QSize(800, 1200) << QSize(800, 1200);
    // One page pixel to one screen pixel: half the logical size, all of the page's pixels.
    QTest::newRow("100 %, 2x") << "100 %" << QSize(800, 1200) << 2.0 << QSize(400, 600) << QSize(800, 1200);
    // 800 * 2 / 2 = 800 logical pixels, which cover 1600 on the screen.
    QTest::newRow("200 %, 2x") << "200 %" << QSize(800, 1200) << 2.0 << QSize(800, 1200) << QSize(1600, 2400);
    QTest::newRow("50 %, 2x") << "50 %" << QSize(800, 1200) << 2.0 << QSize(200, 300) << QSize(400, 600);
    QTest::newRow("100 %, 1.5x") << "100 %" << QSize(900, 1200) << 1.5 << QSize(600, 800) << QSize(900, 1200);
    // An odd width loses half a logical pixel to the layout, as any rounding to whole pixels does.
    QTest::newRow("100 %, 2x, odd width") << "100 %" << QSize(801, 1200) << 2.0 << QSize(400, 600) << QSize(800, 1200);
    // A ratio of 0 is treated as 1, so nothing is divided by zero or shrunk to nothing.
    QTest::newRow("no ratio reported") << "100 %" << QSize(800, 1200) << 0.0 << QSize(800, 1200) << QSize(800, 1200);
}

void tst_RenderMath::drawnAtDevicePixels()
{
    QFETCH(QString, zoom);
    QFETCH(QSize, page);
    QFETCH(double, ratio);
    QFETCH(QSize, logical);
    QFETCH(QSize, device);
    const QSizeF onScreen = factorSizeOnScreen(page.width(), page.height(), zoomFromBox(-1, zoom), ratio);
    // The odd-width row depends on roundPixels() taking 400.5 to 400; rounding it up would give
    // 401 and a drawing 802 wide.
    const QSize laidOut(roundPixels(onScreen.width()), roundPixels(onScreen.height()));
    QCOMPARE(laidOut, logical);
    // Taken from the rounded layout size, so that the drawing covers the widget exactly: 400 * 2 =
    // 800, where the unrounded 400.5 would give 801.
    QCOMPARE(devicePixels(QSizeF(laidOut), ratio), device);
}

QTEST_GUILESS_MAIN(tst_RenderMath)
#include "tst_RenderMath.moc"
