/*
 * Checks LightReader against the libvips path on small files written at the start: plain JPEG and
 * PNG pages must be taken, the rest declined, and the pictures must come close to the library's.
 * initTestCase writes the files into a temporary directory, and the tests after it find them there
 * by name. A declined file shows as an empty optional, a cut one as an Error with its own number,
 * and the tests keep the two apart. Pictures are compared by size first and then by mean
 * difference, since the two sides filter differently.
 */
#include "engine/ImageEngine.h"
#include "engine/LightReader.h"
#include "engine/VipsModule.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>

#include <vips/vips8>

using strivela::Error;
using strivela::ImageEngine;
using strivela::LightReader;
using strivela::LoadedPicture;
using strivela::PictureLoading;
using vips::VImage;

namespace {

// Soft gradients with a hard-edged block: resampling shows, noise does not hide it.
VImage gradient(int width, int height)
{
    // Each pixel of xyz holds its own coordinates, x in band 0 and y in band 1, so scaling them
    // gives the ramps. At 240 wide the red ramp ends at 239 * 255 / 240 = 253.9, which the cast
    // makes 253.
    const VImage xy = VImage::xyz(width, height);
    const auto band = [](const VImage& v) { return v.cast(VIPS_FORMAT_UCHAR); };
    VImage rgb = VImage::bandjoin({ band(xy[0] * 255.0 / width), band(xy[1] * 255.0 / height),
                                    band((xy[0] + xy[1]) * 127.0 / (width + height) + 60) });
    // draw_rect paints into the image itself, so the lazily computed bands must first become
    // pixels in memory of their own.
    rgb = rgb.copy_memory();
    // For 240 x 160 the block starts at (60, 40) and is 48 x 26, integer division dropping the
    // rest of 160 / 6.
    rgb.draw_rect({ 250, 250, 250 }, width / 4, height / 4, width / 5, height / 6, VImage::option()->set("fill", true));
    return rgb.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// The mean difference of two pictures of one size, over every channel.
double meanDifference(const QImage& a, const QImage& b)
{
    // QRgb pointers fit only 32-bit rows, whatever format the pictures came in. A picture without
    // alpha gets 255 there.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    // The loops take their limits from the first picture and index the second with them, so the
    // sizes must already be equal.
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col)
            sum += std::abs(qRed(p[col]) - qRed(q[col])) + std::abs(qGreen(p[col]) - qGreen(q[col]))
                + std::abs(qBlue(p[col]) - qBlue(q[col])) + std::abs(qAlpha(p[col]) - qAlpha(q[col]));
    }
    // Alpha counts in the divisor even when both pictures are opaque: a difference of 4 in each
    // colour channel gives 12 / 4 = 3.0, not 4.0.
    return sum / (4.0 * x.width() * x.height());
}

QImage drawn(const LoadedPicture& loaded)
{
    return loaded.picture->toQImage();
}

} // namespace

class LightReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void takesOnlyPlainPages_data();
    void takesOnlyPlainPages();
    void drawsAsTheLibraryDoes_data();
    void drawsAsTheLibraryDoes();
    void thumbnailsAreSizedAsTheLibrarySizesThem_data();
    void thumbnailsAreSizedAsTheLibrarySizesThem();
    void cutShortPageIsRefusedEveryWay_data();
    void cutShortPageIsRefusedEveryWay();

private:
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // Removed with its contents when the test object is destroyed, so no fixture outlives the run.
    QTemporaryDir m_dir;
    strivela::VipsModule m_library;
};

void LightReaderTest::initTestCase()
{
    strivela::initImageEngine("tst_LightReader");
    QVERIFY(m_dir.isValid());
    const VImage page = gradient(240, 160);
    // Returns the bytes by value: the pointer from constData() holds only until the end of the
    // full expression, which is why each save call asks for its path in place.
    const auto path = [this](const char* name) { return file(name).toUtf8(); };
    page.jpegsave(path("colour.jpg").constData(), VImage::option()->set("Q", 95));
    page.colourspace(VIPS_INTERPRETATION_B_W).jpegsave(path("grey.jpg").constData(), VImage::option()->set("Q", 95));
    page.jpegsave(path("progressive.jpg").constData(), VImage::option()->set("Q", 95)->set("interlace", true));
    page.pngsave(path("colour.png").constData());
    page.colourspace(VIPS_INTERPRETATION_B_W).pngsave(path("grey.png").constData());
    // Adds a constant fourth band, so each pixel is about half transparent and mishandled alpha
    // would show.
    page.bandjoin_const({ 128 }).pngsave(path("alpha.png").constData());
    page.pngsave(path("palette.png").constData(), VImage::option()->set("palette", true));
    page.pngsave(path("interlaced.png").constData(), VImage::option()->set("interlace", true));
    // What the light reader leaves to the library.
    VImage turned = page.copy();
    // Orientation 6 asks for a quarter turn when shown: the file stores 240 x 160 but is read as
    // 160 x 240. It is set on a copy, so the files saved from page later stay unturned.
    turned.set(VIPS_META_ORIENTATION, 6);
    turned.jpegsave(path("turned.jpg").constData(), VImage::option()->set("Q", 95));
    page.icc_transform("cmyk").jpegsave(path("cmyk.jpg").constData(), VImage::option()->set("Q", 95));
    // 257 stretches 8 bits over the full 16-bit range, 255 * 257 = 65535. linear gives floating
    // point, hence the second cast.
    page.cast(VIPS_FORMAT_USHORT).linear(257.0, 0.0).cast(VIPS_FORMAT_USHORT)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
        .pngsave(path("deep.png").constData());
    page.webpsave(path("page.webp").constData(), VImage::option()->set("lossless", true));
    // Half of the bytes leaves the start of the file as it was, while the pixel data stops early.
    // Each cut file is closed at the end of its turn of the loop, so it is fully written before a
    // test reads it.
    for (const char* name : { "colour.jpg", "colour.png" }) {
        QFile whole(file(name));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        const QByteArray bytes = whole.readAll();
        QFile cut(file(QStringLiteral("cut_") + name));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(bytes.left(bytes.size() / 2));
    }
}

void LightReaderTest::takesOnlyPlainPages_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("light");
    QTest::addColumn<QSize>("size");
    QTest::newRow("colour JPEG") << "colour.jpg" << true << QSize(240, 160);
    QTest::newRow("grey JPEG") << "grey.jpg" << true << QSize(240, 160);
    QTest::newRow("progressive JPEG") << "progressive.jpg" << true << QSize(240, 160);
    QTest::newRow("colour PNG") << "colour.png" << true << QSize(240, 160);
    QTest::newRow("grey PNG") << "grey.png" << true << QSize(240, 160);
    QTest::newRow("PNG with alpha") << "alpha.png" << true << QSize(240, 160);
    QTest::newRow("palette PNG") << "palette.png" << true << QSize(240, 160);
    QTest::newRow("interlaced PNG") << "interlaced.png" << true << QSize(240, 160);
    QTest::newRow("turned JPEG") << "turned.jpg" << false << QSize(160, 240);
    QTest::newRow("CMYK JPEG") << "cmyk.jpg" << false << QSize(240, 160);
    QTest::newRow("16-bit PNG") << "deep.png" << false << QSize(240, 160);
    QTest::newRow("WebP") << "page.webp" << false << QSize(240, 160);
}

void LightReaderTest::takesOnlyPlainPages()
{
    QFETCH(QString, name);
    QFETCH(bool, light);
    QFETCH(QSize, size);
    // The three ways in must agree on the same file; if one took a page that another declined, the
    // reader used would depend on the call.
    QCOMPARE(LightReader::readSize(file(name)).has_value(), light);
    QCOMPARE(LightReader::loadScaled(file(name), QSize(120, 80)).has_value(), light);
    QCOMPARE(LightReader::loadFile(file(name), PictureLoading::Streamed).has_value(), light);
    // Whichever reads it, the engine gives the size the library gives.
    QCOMPARE(ImageEngine::ReadSize(file(name)), size);
    QCOMPARE(m_library.readSize(file(name)), size);
}

void LightReaderTest::drawsAsTheLibraryDoes_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    for (const char* name : { "colour.jpg", "grey.jpg", "progressive.jpg", "colour.png", "grey.png", "alpha.png",
                              "palette.png" }) {
        QTest::addRow("%s at its own size", name) << name << QSize(240, 160);
        QTest::addRow("%s enlarged", name) << name << QSize(312, 208);
        QTest::addRow("%s a little smaller", name) << name << QSize(228, 152);
        QTest::addRow("%s at half", name) << name << QSize(120, 80);
        // 240 to 70 is a factor of about 3.43, and 160 / 3.43 = 46.7 is rounded to 47, so the
        // proportions are off by less than a pixel.
        QTest::addRow("%s much smaller", name) << name << QSize(70, 47);
    }
}

void LightReaderTest::drawsAsTheLibraryDoes()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    const std::optional<LoadedPicture> light = LightReader::loadScaled(file(name), size);
    // Returns from the test when the file was declined, before the optional is dereferenced below.
    QVERIFY(light);
    // The area covers the whole scaled page, so this is the library's counterpart of loadScaled.
    const LoadedPicture library = m_library.loadRegion(file(name), size, QRect(QPoint(0, 0), size));
    QCOMPARE(light->sourceWidth, library.sourceWidth);
    QCOMPARE(light->sourceHeight, library.sourceHeight);
    QCOMPARE(light->picture->width(), size.width());
    QCOMPARE(light->picture->height(), size.height());
    // Other filters, not other pictures: a few levels apart on average.
    const QImage ours = drawn(*light);
    const QImage theirs = drawn(library);
    // Checked apart from the pixels: once both are ARGB32, an opaque picture with an alpha channel
    // looks the same as one without.
    QCOMPARE(ours.hasAlphaChannel(), theirs.hasAlphaChannel());
    QVERIFY2(meanDifference(ours, theirs) < 3.0, qPrintable(QString::number(meanDifference(ours, theirs))));

    // Read whole and drawn smoothly, the same way.
    const std::optional<LoadedPicture> whole = LightReader::loadFile(file(name), PictureLoading::StreamedStrictly);
    QVERIFY(whole);
    const QImage streamed = whole->picture->toQImageScaled(size.width(), size.height(), true, {});
    QCOMPARE(streamed.size(), size);
    QVERIFY(meanDifference(streamed, theirs) < 3.0);
}

void LightReaderTest::thumbnailsAreSizedAsTheLibrarySizesThem_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("box");
    // The page is 3:2, so the wide box is tight in height and the tall one in width, while 500 x
    // 500 exceeds the page both ways. No expected size is written down: the library's answer is
    // the measure.
    for (const char* name : { "colour.jpg", "colour.png" }) {
        QTest::addRow("%s, wide box", name) << name << QSize(200, 40);
        QTest::addRow("%s, tall box", name) << name << QSize(50, 300);
        QTest::addRow("%s, odd box", name) << name << QSize(77, 77);
        QTest::addRow("%s, larger box", name) << name << QSize(500, 500);
    }
}

void LightReaderTest::thumbnailsAreSizedAsTheLibrarySizesThem()
{
    QFETCH(QString, name);
    QFETCH(QSize, box);
    const std::optional<LoadedPicture> light = LightReader::loadThumbnail(file(name), box);
    QVERIFY(light);
    const LoadedPicture library = m_library.loadThumbnail(file(name), box);
    QCOMPARE(QSize(light->picture->width(), light->picture->height()),
             QSize(library.picture->width(), library.picture->height()));
    QVERIFY(meanDifference(drawn(*light), drawn(library)) < 4.0);
}

void LightReaderTest::cutShortPageIsRefusedEveryWay_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("JPEG") << "cut_colour.jpg";
    QTest::newRow("PNG") << "cut_colour.png";
}

void LightReaderTest::cutShortPageIsRefusedEveryWay()
{
    QFETCH(QString, name);
    // True only for an Error with the cut-short number. A normal return counts as not refused, and
    // that includes an empty optional, so declining the file would fail the test too.
    const auto refused = [](const std::function<void()>& read) {
        try {
            read();
        } catch (const Error& e) {
            return e.number == ImageEngine::ErrorCutShort;
        }
        return false;
    };
    QVERIFY(refused([&] { LightReader::loadScaled(file(name), QSize(120, 80)); }));
    QVERIFY(refused([&] { LightReader::loadThumbnail(file(name), QSize(60, 60)); }));
    QVERIFY(refused([&] { LightReader::loadFile(file(name), PictureLoading::Streamed); }));
    QVERIFY(refused([&] { LightReader::loadFile(file(name), PictureLoading::InMemory); }));
    // The same through the engine, so the error must also reach a caller who does not choose the
    // reader.
    QVERIFY(refused([&] {
        ImageEngine page;
        page.LoadScaled(file(name), 120, 80);
    }));
}

QTEST_GUILESS_MAIN(LightReaderTest)
#include "tst_LightReader.moc"
