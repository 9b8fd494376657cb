// Pages fitted to a size near their own are resampled by the program's own bilinear filter:
// which sizes it takes, that edges stay where they were and colours blend between them, and
// that a page decoded on the fly gives the same picture as one in memory.
#include "engine/ImageEngine.h"
#include "engine/NearSizeResampler.h"

#include <QTemporaryDir>
#include <QTest>

using namespace strivela;
using vips::VImage;

namespace {

// Left half red, right half blue; the bottom quarter black.
VImage splitPicture(int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const QColor colour = y >= height * 3 / 4 ? Qt::black : x < width / 2 ? Qt::red : Qt::blue;
            picture.setPixelColor(x, y, colour);
        }
    }
    // Qt pads rows to 4 bytes; the widths here need none.
    Q_ASSERT(picture.bytesPerLine() == width * 3);
    return VImage::new_from_memory(const_cast<uchar*>(picture.constBits()), size_t(picture.sizeInBytes()), width,
                                   height, 3, VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .copy_memory();
}

} // namespace

class tst_NearSizeResampler : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { initImageEngine("tst_NearSizeResampler"); }
    void takesSizesNearThePicturesOwn_data();
    void takesSizesNearThePicturesOwn();
    void edgesStayAndColoursBlend();
    void pageDecodedOnTheFlyGivesTheSamePicture();
    void drawingNoLongerWantedStops();
};

void tst_NearSizeResampler::takesSizesNearThePicturesOwn_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<bool>("handled");
    QTest::newRow("enlarged") << 300 << 450 << true;
    QTest::newRow("enlarged one way only") << 200 << 330 << true;
    QTest::newRow("reduced to 95 %") << 190 << 285 << true;
    QTest::newRow("reduced to 90 %") << 180 << 270 << true;
    QTest::newRow("reduced below 90 %") << 178 << 267 << false;
    QTest::newRow("reduced one way too far") << 200 << 260 << false;
    QTest::newRow("its own size") << 200 << 300 << false;
}

void tst_NearSizeResampler::takesSizesNearThePicturesOwn()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(bool, handled);
    const VImage picture = splitPicture(200, 300);
    QCOMPARE(NearSizeResampler::handles(picture, width, height), handled);
    // Only 8-bit RGB is taken; anything else goes through the image library.
    QVERIFY(!NearSizeResampler::handles(picture.bandjoin_const({255}), width, height));
    QVERIFY(!NearSizeResampler::handles(picture.cast(VIPS_FORMAT_USHORT), width, height));
    // A row or a column alone has no neighbour to blend with.
    const VImage line = VImage::black(1, 300, VImage::option()->set("bands", 3))
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    QVERIFY(!NearSizeResampler::handles(line, 2, 330));
    QVERIFY(!NearSizeResampler::handles(line.rot90(), 330, 2));
}

void tst_NearSizeResampler::edgesStayAndColoursBlend()
{
    const QImage out = NearSizeResampler::resample(splitPicture(200, 300), 300, 450);
    QCOMPARE(out.size(), QSize(300, 450));
    QCOMPARE(out.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(out.pixelColor(299, 0), QColor(Qt::blue));
    QCOMPARE(out.pixelColor(0, 449), QColor(Qt::black));
    // Across the red-blue edge, at x 150 in the picture made 1.5 times wider: red fades into
    // blue over a pixel or two, never through anything but their mixture.
    for (int x = 146; x <= 153; ++x) {
        const QColor c = out.pixelColor(x, 100);
        QCOMPARE(c.green(), 0);
        QCOMPARE(c.red() + c.blue(), 255);
        if (x > 146)
            QVERIFY(c.red() <= out.pixelColor(x - 1, 100).red());
    }
    QCOMPARE(out.pixelColor(146, 100), QColor(Qt::red));
    QCOMPARE(out.pixelColor(153, 100), QColor(Qt::blue));
    // The black quarter starts where it did, scaled: row 225 of 300 becomes row 337 of 450.
    QCOMPARE(out.pixelColor(10, 335), QColor(Qt::red));
    QCOMPARE(out.pixelColor(10, 339), QColor(Qt::black));
}

void tst_NearSizeResampler::pageDecodedOnTheFlyGivesTheSamePicture()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("page.png");
    splitPicture(200, 300).pngsave(path.toUtf8().constData());
    const VImage inMemory = VImage::new_from_file(path.toUtf8().constData()).copy_memory();
    const VImage streamed = VImage::new_from_file(path.toUtf8().constData(),
                                                  VImage::option()->set("access", VIPS_ACCESS_SEQUENTIAL));
    const QImage expected = NearSizeResampler::resample(inMemory, 190, 430);
    QCOMPARE(NearSizeResampler::resample(streamed, 190, 430), expected);

    // The engine draws a smooth picture of a page near its size the same way.
    ImageEngine page;
    page.LoadFile(path);
    QCOMPARE(page.toQImageScaled(190, 430, true).convertToFormat(QImage::Format_RGB888), expected);
}

// Asked between bands of rows, a drawing not wanted any more gives up with nothing; asked and
// wanted all along, it is the whole picture.
void tst_NearSizeResampler::drawingNoLongerWantedStops()
{
    const VImage picture = splitPicture(200, 300);
    int asked = 0;
    const QImage abandoned = NearSizeResampler::resample(picture, 300, 450, [&asked] { return ++asked > 2; });
    QVERIFY(abandoned.isNull());
    QCOMPARE(asked, 3);
    asked = 0;
    const QImage whole = NearSizeResampler::resample(picture, 300, 450, [&asked] {
        ++asked;
        return false;
    });
    QCOMPARE(whole.size(), QSize(300, 450));
    QVERIFY(asked >= 450 / 64);
}

QTEST_MAIN(tst_NearSizeResampler)
#include "tst_NearSizeResampler.moc"
