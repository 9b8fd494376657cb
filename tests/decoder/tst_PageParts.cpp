#include "decoder/PageParts.h"

#include <QTest>

using namespace strivela;

// QMargins is used as a column type below, and addColumn() needs its types known to Qt's meta-type
// system.
Q_DECLARE_METATYPE(QMargins)

class tst_PageParts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void drawing_data();
    void drawing();
    void standIn_data();
    void standIn();
    void partAroundVisible_data();
    void partAroundVisible();
    void newPartWhenNearTheEdge_data();
    void newPartWhenNearTheEdge();
    void croppedDrawing_data();
    void croppedDrawing();
};

// Two sizes are held against a budget of four screens, 4 * 1920 * 1080 = 8,294,400 pixels here. If
// the drawing is over it, the page is drawn in parts; if just the source is over, it is scaled; if
// neither is, it is drawn whole. The enum travels as an int, so it needs no meta-type of its own.
void tst_PageParts::drawing_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<int>("expected");
    const QSize screen(1920, 1080);
    QTest::newRow("comic page, fit width") << QSize(1800, 2700) << QSize(1898, 2847) << screen << int(PageDrawing::Whole);
    QTest::newRow("comic page, 100 %") << QSize(1800, 2700) << QSize(1800, 2700) << screen << int(PageDrawing::Whole);
    QTest::newRow("comic page, 200 %") << QSize(1800, 2700) << QSize(3600, 5400) << screen << int(PageDrawing::Parts);
    // The source has 192 million pixels but the drawing about 4.8 million, so one scaled picture
    // is enough.
    QTest::newRow("huge page, fit width") << QSize(12000, 16000) << QSize(1898, 2530) << screen << int(PageDrawing::Scaled);
    QTest::newRow("huge page, whole") << QSize(12000, 16000) << QSize(810, 1080) << screen << int(PageDrawing::Scaled);
    QTest::newRow("huge page, 100 %") << QSize(12000, 16000) << QSize(12000, 16000) << screen << int(PageDrawing::Parts);
    QTest::newRow("strip, fit width") << QSize(800, 50000) << QSize(1898, 118625) << screen << int(PageDrawing::Parts);
    QTest::newRow("strip, whole") << QSize(800, 50000) << QSize(17, 1080) << screen << int(PageDrawing::Scaled);
    // A small window still lets an ordinary page be drawn whole.
    QTest::newRow("small window, 200 %") << QSize(800, 1200) << QSize(1600, 2400) << QSize(600, 400)
                                         << int(PageDrawing::Whole);
    // A large screen gives four screens' worth before a page is drawn in parts.
    QTest::newRow("4k screen, 100 %") << QSize(6000, 5000) << QSize(6000, 5000) << QSize(3840, 2160)
                                      << int(PageDrawing::Whole);
    // Four 1920x1080 screens are 1920x4320.
    QTest::newRow("budget edge") << QSize(1920, 4320) << QSize(1920, 4320) << screen << int(PageDrawing::Whole);
    // One row more makes 8,296,320 pixels. Here the source is over the budget and the drawing is
    // not; the next row swaps the two.
    QTest::newRow("past budget edge") << QSize(1920, 4321) << QSize(960, 2160) << screen << int(PageDrawing::Scaled);
    QTest::newRow("drawn past budget edge") << QSize(960, 2160) << QSize(1920, 4321) << screen
                                            << int(PageDrawing::Parts);
}

void tst_PageParts::drawing()
{
    QFETCH(QSize, source);
    QFETCH(QSize, drawn);
    QFETCH(QSize, viewport);
    QFETCH(int, expected);
    QCOMPARE(int(choosePageDrawing(source, drawn, viewport)), expected);
}

void tst_PageParts::standIn_data()
{
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QSize>("viewport");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("strip at fit width") << QSize(1898, 118625) << QSize(1920, 1080) << QSize(182, 11384);
    QTest::newRow("huge page at 100 %") << QSize(12000, 16000) << QSize(1920, 1080) << QSize(1247, 1662);
    QTest::newRow("smaller than the screen") << QSize(800, 600) << QSize(1920, 1080) << QSize(800, 600);
    // Scaling by 0.1 would leave a width of 0.1. The width is held at 1, and the height then has
    // to drop to 10000 to stay within 100 * 100 pixels.
    QTest::newRow("a line") << QSize(1, 1000000) << QSize(100, 100) << QSize(1, 10000);
    QTest::newRow("nothing") << QSize() << QSize(100, 100) << QSize();
}

void tst_PageParts::standIn()
{
    QFETCH(QSize, drawn);
    QFETCH(QSize, viewport);
    QFETCH(QSize, expected);
    const QSize size = standInSize(drawn, viewport);
    QCOMPARE(size, expected);
    // An empty size has no proportions to compare, and the table has already fixed its result.
    if (drawn.isEmpty())
        return;
    // The product is formed in 64 bits because width times height can pass the range of int for
    // large sizes.
    QVERIFY(qint64(size.width()) * size.height() <= qint64(viewport.width()) * viewport.height());
    QVERIFY(size.width() <= drawn.width() && size.height() <= drawn.height());
    // The proportions stay within a pixel's rounding where a side has room for them.
    if (size.width() > 10 && size.height() > 10)
        QVERIFY(qAbs(double(size.width()) / size.height() - double(drawn.width()) / drawn.height())
                <= 1.0 / size.height() + 1.0 / size.width());
}

// The part adds half the view's height above and below and a quarter of its width on either side,
// cut to the drawing. For the huge page that is 530 rows and 475 columns: 4000 - 475 = 3525 and
// 6000 - 530 = 5470, with a size of 2850x2120.
void tst_PageParts::partAroundVisible_data()
{
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QRect>("expected");
    // There is nothing above row 0, so the height is 1080 + 540 = 1620. The margin lost at the top
    // is not added at the bottom.
    QTest::newRow("top of a strip") << QRect(0, 0, 1898, 1080) << QSize(1898, 118625) << QRect(0, 0, 1898, 1620);
    QTest::newRow("middle of a strip") << QRect(0, 50000, 1898, 1080) << QSize(1898, 118625)
                                       << QRect(0, 49460, 1898, 2160);
    QTest::newRow("bottom of a strip") << QRect(0, 117545, 1898, 1080) << QSize(1898, 118625)
                                       << QRect(0, 117005, 1898, 1620);
    QTest::newRow("middle of a huge page") << QRect(4000, 6000, 1900, 1060) << QSize(12000, 16000)
                                           << QRect(3525, 5470, 2850, 2120);
}

void tst_PageParts::partAroundVisible()
{
    QFETCH(QRect, visible);
    QFETCH(QSize, drawn);
    QFETCH(QRect, expected);
    const QRect part = partAround(visible, drawn);
    QCOMPARE(part, expected);
    QVERIFY(part.contains(visible));
    // A part just made must satisfy the test for a new one, or the same view would ask for parts
    // without end.
    QVERIFY(!needsNewPart(visible, part, drawn));
}

// A new part is wanted once less than a quarter of the view's height, 270 rows of 1080, is left
// above or below. This is half the margin a part starts with, so the next one can be asked for
// before the view reaches the edge.
void tst_PageParts::newPartWhenNearTheEdge_data()
{
    QTest::addColumn<QRect>("visible");
    QTest::addColumn<QRect>("part");
    QTest::addColumn<bool>("expected");
    const QRect part(0, 49460, 1898, 2160);   // around rows 50000 to 51080
    QTest::newRow("nothing yet") << QRect(0, 0, 1898, 1080) << QRect() << true;
    QTest::newRow("where it was asked") << QRect(0, 50000, 1898, 1080) << part << false;
    // The view ends at row 51350 and the part at 51620, which leaves exactly 270 rows. One row
    // further leaves 269 and asks for a new part.
    QTest::newRow("a quarter screen down") << QRect(0, 50270, 1898, 1080) << part << false;
    QTest::newRow("past a quarter screen down") << QRect(0, 50271, 1898, 1080) << part << true;
    // The same limit upwards: 49730 - 49460 = 270 rows are left above the view.
    QTest::newRow("a quarter screen up") << QRect(0, 49730, 1898, 1080) << part << false;
    QTest::newRow("past a quarter screen up") << QRect(0, 49729, 1898, 1080) << part << true;
    QTest::newRow("elsewhere") << QRect(0, 90000, 1898, 1080) << part << true;
    // At the top of the drawing there is nothing above to want.
    QTest::newRow("top edge") << QRect(0, 0, 1898, 1080) << QRect(0, 0, 1898, 1620) << false;
}

void tst_PageParts::newPartWhenNearTheEdge()
{
    QFETCH(QRect, visible);
    QFETCH(QRect, part);
    QFETCH(bool, expected);
    QCOMPARE(needsNewPart(visible, part, QSize(1898, 118625)), expected);
}

// The scale is the drawn size over what the crop leaves of the source. The full page is drawn at
// that scale, and a part moves by the left and top crop at that scale while its own size stays the
// same.
void tst_PageParts::croppedDrawing_data()
{
    QTest::addColumn<QSize>("source");
    QTest::addColumn<QMargins>("crop");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QRect>("part");
    QTest::addColumn<QSize>("full");
    QTest::addColumn<QRect>("onFull");
    QTest::newRow("no crop") << QSize(1000, 2000) << QMargins() << QSize(500, 1000) << QRect(0, 100, 500, 200)
                             << QSize(500, 1000) << QRect(0, 100, 500, 200);
    // 800x1600 is left of 1000x2000, drawn at half: the full page is drawn 500x1000.
    QTest::newRow("crop at half") << QSize(1000, 2000) << QMargins(100, 200, 100, 200) << QSize(400, 800)
                                  << QRect(0, 0, 400, 800) << QSize(500, 1000) << QRect(50, 100, 400, 800);
    // 1600 over the remaining 800 is a scale of 2, so the crop moves the part by 200 and 400: 10 +
    // 200 = 210 and 20 + 400 = 420.
    QTest::newRow("crop, a part at twice") << QSize(1000, 2000) << QMargins(100, 200, 100, 200) << QSize(1600, 3200)
                                           << QRect(10, 20, 100, 100) << QSize(2000, 4000)
                                           << QRect(210, 420, 100, 100);
    // QMargins takes left, top, right, bottom, so the 500 comes off the right side. With nothing
    // cut at the left or top, the part stays where it was.
    QTest::newRow("uneven crop") << QSize(1000, 1000) << QMargins(0, 0, 500, 0) << QSize(250, 500)
                                 << QRect(0, 0, 250, 500) << QSize(500, 500) << QRect(0, 0, 250, 500);
}

void tst_PageParts::croppedDrawing()
{
    QFETCH(QSize, source);
    QFETCH(QMargins, crop);
    QFETCH(QSize, drawn);
    QFETCH(QRect, part);
    QFETCH(QSize, full);
    QFETCH(QRect, onFull);
    QCOMPARE(croppedSize(source, crop), QSize(source.width() - crop.left() - crop.right(),
                                              source.height() - crop.top() - crop.bottom()));
    QCOMPARE(uncroppedDrawing(drawn, source, crop), full);
    // The part is given relative to the cropped drawing and comes back relative to the full one.
    QCOMPARE(onUncroppedDrawing(part, drawn, source, crop), onFull);
}

QTEST_GUILESS_MAIN(tst_PageParts)
#include "tst_PageParts.moc"
