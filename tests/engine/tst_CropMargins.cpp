/*
 * Checks how CropMargins finds the plain border around a page, carries margins over to another
 * picture size, and settles on one crop for the two pages of a spread. The pages are drawn in
 * memory with a picture at a known place, so the expected margins follow from the rectangle passed
 * to page(). Some are then dirtied with specks, noise or JPEG loss to see how much the search
 * tolerates. Each slot ending in _data fills a table, and Qt Test runs the slot of the same name
 * without the ending once per row.
 */
#include "engine/CropMargins.h"

#include <QBuffer>
#include <QPainter>
#include <QTest>

#include <functional>

using strivela::CropMargins;

namespace {

using Draw = std::function<void(QImage&)>;

// The picture's pixels run from 30 to 89 in red and from 60 to 119 in green with blue fixed at
// 140, well away from both white and black.
const QColor Ink(30, 60, 140);

// A 200 x 300 page of paper colour with a picture of ink over rect, the picture's own pixels
// varied so that it is never mistaken for border.
QImage page(const QColor& paper, const QRect& picture, const QSize& size = QSize(200, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(paper);
    // bottom() and right() of a QRect are the last row and column inside it, hence the <=.
    // QRect(20, 20, 160, 260) paints x 20 to 179 and y 20 to 279, which leaves 20 pixels on each
    // side of a 200 x 300 page. For an empty QRect() bottom() is -1, so the loop does not run and
    // the page stays blank.
    for (int y = picture.top(); y <= picture.bottom(); ++y) {
        for (int x = picture.left(); x <= picture.right(); ++x)
            image.setPixel(x, y, qRgb(Ink.red() + (x * 7) % 60, Ink.green() + (y * 5) % 60, Ink.blue()));
    }
    return image;
}

// Noise of +-amount on every channel of every pixel, the same on every run.
QImage withNoise(QImage image, int amount)
{
    quint32 seed = 99;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            const auto jitter = [&](int v) {
                // The unsigned product wraps at 2^32, which is well defined and part of how the
                // generator works.
                seed = seed * 1103515245u + 12345u;
                // The upper bits are used because the low bits of such a generator repeat quickly.
                // With amount 12 the remainder is 0 to 24, so the shift is -12 to 12. The clamp
                // means that white can only get darker and black only lighter.
                return std::clamp(v + int((seed >> 16) % quint32(2 * amount + 1)) - amount, 0, 255);
            };
            image.setPixel(x, y, qRgb(jitter(qRed(p)), jitter(qGreen(p)), jitter(qBlue(p))));
        }
    }
    return image;
}

// Encodes and decodes in memory to add real compression artefacts around the picture. If either
// step fails the result is a null image, whose margins of 0 then fall outside the slack of the
// JPEG rows.
QImage throughJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", quality);
    return QImage::fromData(bytes, "JPG");
}

} // namespace

// Lets QMargins be the type of a test data column. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QMargins)

class tst_CropMargins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsTheBorder_data();
    void findsTheBorder();
    void scalesToThePage_data();
    void scalesToThePage();
    void spreadPagesGetTheSameCrop_data();
    void spreadPagesGetTheSameCrop();
};

void tst_CropMargins::findsTheBorder_data()
{
    QTest::addColumn<QImage>("picture");
    QTest::addColumn<QMargins>("margins");   // left, top, right, bottom
    QTest::addColumn<int>("slack");          // each side may come out this much smaller, never larger

    const QColor white(255, 255, 255), black(0, 0, 0);
    // Default margins are 0 on all four sides, meaning that nothing is trimmed.
    const QMargins none;
    QTest::newRow("white border") << page(white, QRect(20, 20, 160, 260)) << QMargins(20, 20, 20, 20) << 0;
    QTest::newRow("black border") << page(black, QRect(10, 10, 180, 280)) << QMargins(10, 10, 10, 10) << 0;
    // The picture ends before x 185 and y 260, so the right margin is 200 - 185 = 15 and the
    // bottom one 300 - 260 = 40.
    QTest::newRow("uneven border") << page(white, QRect(5, 30, 180, 230)) << QMargins(5, 30, 15, 40) << 0;
    QTest::newRow("one-pixel border") << page(white, QRect(1, 1, 198, 298)) << QMargins(1, 1, 1, 1) << 0;
    QTest::newRow("tinted paper") << page(QColor(240, 232, 222), QRect(25, 25, 150, 250)) << QMargins(25, 25, 25, 25) << 0;
    QTest::newRow("grey surround is no border") << page(QColor(128, 128, 128), QRect(20, 20, 160, 260)) << none << 0;
    // There are 20 clear pixels at the top, right and bottom, yet one side without a border
    // cancels the whole crop.
    QTest::newRow("picture running to the left edge") << page(white, QRect(0, 20, 180, 260)) << none << 0;
    QTest::newRow("picture running to the bottom edge") << page(white, QRect(20, 20, 160, 280)) << none << 0;
    QTest::newRow("full bleed") << page(white, QRect(0, 0, 200, 300)) << none << 0;
    // A page with nothing on it is left whole and not trimmed away to nothing.
    QTest::newRow("blank page") << page(white, QRect()) << none << 0;
    QTest::newRow("black page") << page(black, QRect()) << none << 0;
    // Trimmed to less than half on an axis, that axis stays whole.
    QTest::newRow("small mark in the middle") << page(white, QRect(90, 140, 20, 20)) << none << 0;
    // The kept width would be 80 of 200, under half, so left and right fall back to 0. The height
    // keeps 260 of 300 and is still trimmed.
    QTest::newRow("narrow column") << page(white, QRect(60, 20, 80, 260)) << QMargins(0, 20, 0, 20) << 0;
    QTest::newRow("short band") << page(white, QRect(20, 100, 160, 100)) << QMargins(20, 0, 20, 0) << 0;
    // 100 of 200 and 150 of 300 are kept, so the limit of one half is itself allowed.
    QTest::newRow("exactly half kept") << page(white, QRect(50, 75, 100, 150)) << QMargins(50, 75, 50, 75) << 0;
    // Stray pixels up to one in 200 along a line do not end the border; more do.
    QImage speck = page(white, QRect(20, 20, 160, 260));
    speck.setPixel(100, 5, qRgb(0, 0, 0));
    QTest::newRow("a speck of dust") << speck << QMargins(20, 20, 20, 20) << 0;
    QImage specks = speck;
    // Row 5 now has two stray pixels out of 200, over the limit. The border ends there and the top
    // margin covers rows 0 to 4 only.
    specks.setPixel(150, 5, qRgb(0, 0, 0));
    QTest::newRow("two specks on one row") << specks << QMargins(20, 5, 20, 20) << 0;
    QImage frame = page(white, QRect(20, 20, 160, 260));
    // The unnamed painter is destroyed at the end of the statement, so painting is finished before
    // frame is copied into the row.
    QPainter(&frame).fillRect(0, 0, 200, 2, Qt::black);
    QTest::newRow("a rule along the top edge") << frame << none << 0;
    // JPEG ringing next to the picture may keep a pixel or two of border; no picture is cut.
    QTest::newRow("jpeg of a white border") << throughJpeg(withNoise(page(white, QRect(20, 30, 160, 240)), 12), 60)
                                            << QMargins(20, 30, 20, 30) << 2;
    QTest::newRow("jpeg of a black border") << throughJpeg(withNoise(page(black, QRect(12, 12, 176, 276)), 12), 60)
                                            << QMargins(12, 12, 12, 12) << 2;
    // A small grey copy of a page finds the same border.
    QTest::newRow("grey thumbnail") << page(white, QRect(8, 12, 60, 90), QSize(76, 114)).convertToFormat(QImage::Format_Grayscale8)
                                    << QMargins(8, 12, 8, 12) << 0;
    // An image without pixels must be accepted and give no crop.
    QTest::newRow("null picture") << QImage() << none << 0;
}

void tst_CropMargins::findsTheBorder()
{
    QFETCH(QImage, picture);
    QFETCH(QMargins, margins);
    QFETCH(int, slack);
    const QMargins found = CropMargins::find(picture);
    // Exact rows go through QCOMPARE and stop here; the tolerance below is for the lossy pictures.
    if (slack == 0) {
        QCOMPARE(found, margins);
        return;
    }
    // One-sided on purpose: a larger margin would cut into the picture. With 20 expected and a
    // slack of 2, 18 to 20 pass and 21 fails.
    const auto within = [slack](int side, int expected) { return side <= expected && side >= expected - slack; };
    QVERIFY2(within(found.left(), margins.left()) && within(found.top(), margins.top())
                 && within(found.right(), margins.right()) && within(found.bottom(), margins.bottom()),
             qPrintable(QStringLiteral("%1 %2 %3 %4").arg(found.left()).arg(found.top()).arg(found.right()).arg(found.bottom())));
}

void tst_CropMargins::scalesToThePage_data()
{
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QSize>("to");
    QTest::addColumn<QMargins>("scaled");
    QTest::newRow("ten times") << QMargins(10, 20, 30, 40) << QSize(100, 200) << QSize(1000, 2000) << QMargins(100, 200, 300, 400);
    // 10 * 1000 / 300 is 33.3 and 20 * 2000 / 600 is 66.7; both are rounded down, to 33 and 66, so
    // that scaling never trims into the picture.
    QTest::newRow("rounded to trim less") << QMargins(10, 20, 30, 40) << QSize(300, 600) << QSize(1000, 2000)
                                          << QMargins(33, 66, 100, 133);
    // Widths double and heights grow tenfold, so 5 becomes 10 at the sides and 50 at the top and
    // bottom.
    QTest::newRow("each side its own scale") << QMargins(5, 5, 5, 5) << QSize(50, 100) << QSize(100, 1000)
                                             << QMargins(10, 50, 10, 50);
    // A default QSize is -1 x -1, which gives no scale to work with; the answer is no crop.
    QTest::newRow("no size") << QMargins(5, 5, 5, 5) << QSize() << QSize(100, 100) << QMargins();
}

void tst_CropMargins::scalesToThePage()
{
    QFETCH(QMargins, margins);
    QFETCH(QSize, from);
    QFETCH(QSize, to);
    QFETCH(QMargins, scaled);
    QCOMPARE(CropMargins::scaled(margins, from, to), scaled);
}

void tst_CropMargins::spreadPagesGetTheSameCrop_data()
{
    QTest::addColumn<QMargins>("left");
    QTest::addColumn<QSize>("leftSize");
    QTest::addColumn<QMargins>("right");
    QTest::addColumn<QSize>("rightSize");
    QTest::addColumn<QMargins>("leftCrop");
    QTest::addColumn<QMargins>("rightCrop");
    const QSize a4(200, 300);
    QTest::newRow("same pages") << QMargins(20, 20, 20, 20) << a4 << QMargins(20, 20, 20, 20) << a4
                                << QMargins(20, 20, 20, 20) << QMargins(20, 20, 20, 20);
    // Each side is settled by itself: the smaller of 20 and 15, of 30 and 45, of 10 and 25, and of
    // 40 and 20 gives 15, 30, 10, 20 for both pages.
    QTest::newRow("the smaller crop on each side") << QMargins(20, 30, 10, 40) << a4 << QMargins(15, 45, 25, 20) << a4
                                                   << QMargins(15, 30, 10, 20) << QMargins(15, 30, 10, 20);
    QTest::newRow("one page keeps its border") << QMargins(20, 20, 20, 20) << a4 << QMargins() << a4 << QMargins()
                                               << QMargins();
    // Margins are compared as parts of the page and not in pixels: 20 of 200 and 40 of 400 are
    // both a tenth, so each page keeps its own numbers.
    QTest::newRow("pages of different sizes share a part") << QMargins(20, 30, 20, 30) << a4 << QMargins(40, 60, 40, 60)
                                                           << QSize(400, 600) << QMargins(20, 30, 20, 30)
                                                           << QMargins(40, 60, 40, 60);
    // The smaller-side rule gives 0 at the left and right, while the top and bottom still take 20
    // from the pair 30 and 20.
    QTest::newRow("one page trimmed on one axis only") << QMargins(0, 30, 0, 30) << a4 << QMargins(20, 20, 20, 20) << a4
                                                       << QMargins(0, 20, 0, 20) << QMargins(0, 20, 0, 20);
}

void tst_CropMargins::spreadPagesGetTheSameCrop()
{
    QFETCH(QMargins, left);
    QFETCH(QSize, leftSize);
    QFETCH(QMargins, right);
    QFETCH(QSize, rightSize);
    QFETCH(QMargins, leftCrop);
    QFETCH(QMargins, rightCrop);
    // The crops come back in the order of the arguments, each in the pixels of its own page.
    const auto [leftFound, rightFound] = CropMargins::forSpread(left, leftSize, right, rightSize);
    QCOMPARE(leftFound, leftCrop);
    QCOMPARE(rightFound, rightCrop);
}

QTEST_GUILESS_MAIN(tst_CropMargins)
#include "tst_CropMargins.moc"
