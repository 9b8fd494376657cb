/*
 * Drives PictureLoader with pages far larger than a screen, with files whose headers claim more
 * than they hold, and with parts cut from ordinary pages. initTestCase writes the shared pictures
 * once; the tables name them or build damaged content, and the tests load by size, by part, whole
 * or as a thumbnail. Flat colours tell where a part of a large page came from, while noise lets a
 * part be compared byte for byte with a larger decode. Failures arrive as an Error whose number
 * tells a refused size from missing data or a bad request. The last test goes through ImageEngine,
 * which keeps its picture between calls.
 */
#include "support/ClaimingJpeg.h"
#include "support/PeakMemory.h"
#include "support/PngHeader.h"
#include "engine/ImageEngine.h"
#include "engine/PictureLoader.h"
#include "engine/VipsCalls.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>
#include <optional>

using strivela::Error;
using strivela::ImageEngine;
using strivela::PictureLoader;
using vips::VImage;

namespace {

// The strip's five bands of 10000 rows and the huge page's four quarters, each one colour, so
// that where a part comes from shows in its pixels.
const QList<QColor> StripBands = { QColor(200, 30, 30), QColor(30, 200, 30), QColor(30, 30, 200),
                                   QColor(200, 200, 30), QColor(30, 200, 200) };
// In the order arrayjoin lays them two across: top left, top right, bottom left, bottom right. The
// tables rely on these indices.
const QList<QColor> Quarters = { QColor(220, 40, 40), QColor(40, 220, 40), QColor(40, 40, 220), QColor(220, 220, 40) };

// The pixels are computed on demand while a file is being saved, so a 6000 x 8000 block costs no
// 144 MB buffer here.
VImage block(int width, int height, const QColor& colour)
{
    return VImage::black(width, height, VImage::option()->set("bands", 3))
        .new_from_image({ double(colour.red()), double(colour.green()), double(colour.blue()) })
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// Neighbouring pixels are unrelated, so a part taken one pixel off cannot pass for the right one.
// The fixed seeds, one for each band, keep the bands different from each other and the picture the
// same in each run. The cast clips values that fall outside 0 to 255.
VImage noise(int width, int height)
{
    return VImage::gaussnoise(width, height, VImage::option()->set("sigma", 60.0)->set("mean", 128.0)->set("seed", 7))
        .bandjoin({ VImage::gaussnoise(width, height, VImage::option()->set("sigma", 60.0)->set("mean", 128.0)->set("seed", 8)),
                    VImage::gaussnoise(width, height, VImage::option()->set("sigma", 60.0)->set("mean", 128.0)->set("seed", 9)) })
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// write_to_memory hands over a buffer that the caller must release with g_free. QByteArray copies
// the bytes first, so the result does not point into freed memory.
QByteArray pixelsOf(const VImage& image)
{
    size_t size = 0;
    void* data = image.write_to_memory(&size);
    const QByteArray bytes(static_cast<const char*>(data), qsizetype(size));
    g_free(data);
    return bytes;
}

// Reads three bands without looking at the count, so a grey image must not be passed in.
QColor colourAt(const VImage& image, int x, int y)
{
    const std::vector<double> p = image.getpoint(x, y);
    return QColor(int(p[0]), int(p[1]), int(p[2]));
}

// Six levels leave room for JPEG loss and resampling, yet cannot confuse two colours of one list:
// any two bands or quarters differ by at least 170 in some channel.
bool near(const QColor& a, const QColor& b, int tolerance = 6)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance;
}

using fixtures::pngHeaderOnly;

// GIF stores the width and then the height as 16-bit little-endian numbers right after the
// signature, so 20000 (0x4E20) is written as 20 4E. No picture follows, so only a reader that
// stops at the header can tell the size.
QByteArray gifHeaderOnly(quint16 width, quint16 height)
{
    QByteArray sizes(4, 0);
    qToLittleEndian(width, sizes.data());
    qToLittleEndian(height, sizes.data() + 2);
    // The length is given because the literal contains zero bytes, at the first of which a plain C
    // string would end.
    return "GIF89a" + sizes + QByteArray("\xF7\0\0", 3) + QByteArray(64, 0);
}

using Load = std::function<PictureLoader::Loaded(const QString&)>;

} // namespace

// Table columns are stored through Qt's metatype system, which must know the function type. The
// macro specialises a Qt template, so it stands outside the unnamed namespace.
Q_DECLARE_METATYPE(Load)

class tst_PictureLoader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
    // This path and the next are set in initTestCase, and the large files behind them are shared
    // by several tests, which must leave them unchanged.
    QString m_strip;
    QString m_huge;

private Q_SLOTS:
    void initTestCase();
    void readsTheSizeFromTheHeader_data();
    void readsTheSizeFromTheHeader();
    void largePagesLoadAtTheSizeAsked_data();
    void largePagesLoadAtTheSizeAsked();
    void largePagesStayWithinTheMemoryBound();
    void partMatchesTheSamePartOfAWholeDecode_data();
    void partMatchesTheSamePartOfAWholeDecode();
    void refusesWhatIsTooLargeBeforeDecoding_data();
    void refusesWhatIsTooLargeBeforeDecoding();
    void jpegWhoseHeaderDisagreesWithItsDataFailsCalmly_data();
    void jpegWhoseHeaderDisagreesWithItsDataFailsCalmly();
    void refusesPartsOutsideThePage_data();
    void refusesPartsOutsideThePage();
    void engineKeepsTheFileSizeBesideThePart();
};

void tst_PictureLoader::initTestCase()
{
    strivela::initImageEngine("tst_PictureLoader");
    QVERIFY(m_dir.isValid());
    m_strip = file("strip.png");
    m_huge = file("huge.jpg");

    std::vector<VImage> bands;
    for (const QColor& colour : StripBands)
        bands.push_back(block(800, 10000, colour));
    // One across stacks the five bands downwards into 800 x 50000; band n covers rows n * 10000 to
    // n * 10000 + 9999.
    VImage::arrayjoin(bands, VImage::option()->set("across", 1)).pngsave(m_strip.toUtf8().constData());
    std::vector<VImage> quarters;
    for (const QColor& colour : Quarters)
        quarters.push_back(block(6000, 8000, colour));
    // Two across gives 12000 x 16000, with the quarters meeting at (6000, 8000).
    VImage::arrayjoin(quarters, VImage::option()->set("across", 2))
        .jpegsave(m_huge.toUtf8().constData(), VImage::option()->set("Q", 90));

    // One picture in each format. JPEG and GIF lose detail on saving, which does no harm: a part
    // is compared with a decode of the same file, not with this picture.
    const VImage picture = noise(300, 200);
    picture.pngsave(file("noise.png").toUtf8().constData());
    picture.pngsave(file("noise_interlaced.png").toUtf8().constData(), VImage::option()->set("interlace", true));
    picture.tiffsave(file("noise.tif").toUtf8().constData());
    picture.gifsave(file("noise.gif").toUtf8().constData());
    picture.jpegsave(file("noise.jpg").toUtf8().constData(), VImage::option()->set("Q", 95));
    picture.webpsave(file("noise.webp").toUtf8().constData(), VImage::option()->set("lossless", true));
    // Converted by Qt from the PNG saved above, so it has to come after it.
    QVERIFY(QImage(file("noise.png")).save(file("noise.bmp")));
    // Stored 300 x 200, shown turned a quarter: 200 x 300.
    VImage turned = picture.copy();
    // Set on a copy, because the other files are to be read without a turn.
    turned.set(VIPS_META_ORIENTATION, 6);
    turned.jpegsave(file("turned.jpg").toUtf8().constData(), VImage::option()->set("Q", 95));
}

void tst_PictureLoader::readsTheSizeFromTheHeader_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::newRow("tall strip png") << "strip.png" << QSize(800, 50000);
    QTest::newRow("huge jpeg") << "huge.jpg" << QSize(12000, 16000);
    // The sides are swapped against the stored 300 x 200: the size told is the one shown, after
    // the orientation is applied.
    QTest::newRow("jpeg turned by its orientation") << "turned.jpg" << QSize(200, 300);
    QTest::newRow("bmp") << "noise.bmp" << QSize(300, 200);
    QTest::newRow("gif") << "noise.gif" << QSize(300, 200);
    QTest::newRow("webp") << "noise.webp" << QSize(300, 200);
}

void tst_PictureLoader::readsTheSizeFromTheHeader()
{
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QCOMPARE(PictureLoader::readSize(file(name)), size);
    QCOMPARE(ImageEngine::ReadSize(file(name)), size);
}

void tst_PictureLoader::largePagesLoadAtTheSizeAsked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("pageSize");
    // In pixels of the page already scaled to pageSize, not of the file.
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QColor>("top");      // a quarter across the part's first row
    QTest::addColumn<QColor>("bottom");   // a quarter across its last row
    // 800 to 1920 is 2.4 times, so 50000 rows become 120000 and each colour band takes 24000 of
    // them.
    const QSize stripFitted(1920, 120000);
    QTest::newRow("strip fit width, first screen")
        << "strip.png" << stripFitted << QRect(0, 0, 1920, 1080) << StripBands[0] << StripBands[0];
    QTest::newRow("strip fit width, last screen")
        << "strip.png" << stripFitted << QRect(0, 120000 - 1080, 1920, 1080) << StripBands[4] << StripBands[4];
    // Bands 1 and 2 meet at row 2 * 24000 = 48000. The part runs from row 47500 to 48579, so its
    // first row is of one colour and its last of the other.
    QTest::newRow("strip fit width, across a band's edge")
        << "strip.png" << stripFitted << QRect(0, 48000 - 500, 1920, 1080) << StripBands[1] << StripBands[2];
    QTest::newRow("strip 100 %, middle") << "strip.png" << QSize(800, 50000) << QRect(0, 25000, 800, 1080)
                                         << StripBands[2] << StripBands[2];
    // 1080 / 50000 of 800 is 17.28, rounded to 17. The whole strip is in view, hence the first
    // colour on top and the last at the bottom.
    QTest::newRow("strip whole, 1080 high") << "strip.png" << QSize(17, 1080) << QRect(0, 0, 17, 1080)
                                            << StripBands[0] << StripBands[4];
    // The probe stands at x 1920 / 4 = 480, in the left half, so it meets the top left quarter
    // first and the bottom left one last.
    QTest::newRow("huge page fit width") << "huge.jpg" << QSize(1920, 2560) << QRect(0, 0, 1920, 2560)
                                         << Quarters[0] << Quarters[2];
    QTest::newRow("huge page 100 %, bottom right")
        << "huge.jpg" << QSize(12000, 16000) << QRect(12000 - 1920, 16000 - 1080, 1920, 1080) << Quarters[3]
        << Quarters[3];
    // At half size the quarters meet at (3000, 4000). Starting at x 3100 keeps the part in the
    // right column, and rows 3000 to 4079 lead from the top quarter into the bottom one.
    QTest::newRow("huge page 50 %, right of the middle")
        << "huge.jpg" << QSize(6000, 8000) << QRect(3100, 3000, 1920, 1080) << Quarters[1] << Quarters[3];
}

void tst_PictureLoader::largePagesLoadAtTheSizeAsked()
{
    QFETCH(QString, name);
    QFETCH(QSize, pageSize);
    QFETCH(QRect, area);
    QFETCH(QColor, top);
    QFETCH(QColor, bottom);
    // An area equal to the page goes through loadScaled, any other through loadRegion, so one
    // table covers both ways in.
    const bool whole = area == QRect(QPoint(0, 0), pageSize);
    const PictureLoader::Loaded loaded = whole ? PictureLoader::loadScaled(file(name), pageSize)
                                               : PictureLoader::loadRegion(file(name), pageSize, area);
    QCOMPARE(QSize(loaded.image.width(), loaded.image.height()), area.size());
    QCOMPARE(QSize(loaded.sourceWidth, loaded.sourceHeight), PictureLoader::readSize(file(name)));
    // A quarter across, not the middle, where the seam between left and right quarters would fall
    // in a picture of the whole huge page.
    const int x = area.width() / 4;
    QVERIFY2(near(colourAt(loaded.image, x, 0), top), qPrintable(colourAt(loaded.image, x, 0).name()));
    const QColor last = colourAt(loaded.image, x, area.height() - 1);
    QVERIFY2(near(last, bottom), qPrintable(last.name()));
}

// A full decode of either page alone takes far more than the bound: 120 MB for the strip at
// its own size, 690 MB fitted to the width, 576 MB for the huge page.
void tst_PictureLoader::largePagesStayWithinTheMemoryBound()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's shadow memory and red zones make the peak no measure of the program's");
#endif
    // Writing the fixtures has already raised the process's peak. Without the reset that earlier
    // peak would be measured in place of the loads below.
    if (!fixtures::PeakMemory::reset())
        QSKIP("this kernel does not let the peak memory be reset");
    // The resident size now is the base for the growth, so it must be read after the reset and
    // before the first load.
    const qint64 before = fixtures::PeakMemory::kib("VmRSS:");
    PictureLoader::loadRegion(m_strip, QSize(1920, 120000), QRect(0, 120000 - 1080, 1920, 1080));
    PictureLoader::loadRegion(m_strip, QSize(800, 50000), QRect(0, 48000, 800, 1080));
    PictureLoader::loadScaled(m_huge, QSize(1920, 2560));
    // The middle of this part is (5040 + 960, 7460 + 540) = (6000, 8000), where the four quarters
    // meet. It lies deep in the file, so the rows above it must not be kept while they are passed
    // over.
    PictureLoader::loadRegion(m_huge, QSize(12000, 16000), QRect(5040, 7460, 1920, 1080));
    const qint64 grown = fixtures::PeakMemory::kib("VmHWM:") - before;
    QVERIFY2(grown < 100 * 1024, qPrintable(QStringLiteral("the peak grew by %1 MiB").arg(grown / 1024)));
    // The first limit holds what the loads add, this one the peak of the whole process, so a high
    // starting point cannot hide behind small growth.
    QVERIFY(fixtures::PeakMemory::kib("VmHWM:") < 150 * 1024);
}

void tst_PictureLoader::partMatchesTheSamePartOfAWholeDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("againstScaled");   // the decoder's own reduction: against loadScaled
    QTest::newRow("png at 100 %") << "noise.png" << QSize(300, 200) << QRect(37, 51, 100, 80) << false;
    QTest::newRow("png reduced") << "noise.png" << QSize(111, 74) << QRect(20, 30, 60, 40) << false;
    // The area ends at (900, 700) on a page of 750 x 500, so only 150 x 100 of it is left. The
    // test expects the clipped part, not an error.
    QTest::newRow("png enlarged, clipped at the corner") << "noise.png" << QSize(750, 500)
                                                         << QRect(600, 400, 300, 300) << false;
    QTest::newRow("png bottom rows") << "noise.png" << QSize(300, 200) << QRect(0, 190, 300, 10) << false;
    QTest::newRow("interlaced png reduced") << "noise_interlaced.png" << QSize(111, 74) << QRect(20, 30, 60, 40)
                                            << false;
    QTest::newRow("tiff reduced") << "noise.tif" << QSize(111, 74) << QRect(20, 30, 60, 40) << false;
    QTest::newRow("gif enlarged") << "noise.gif" << QSize(450, 300) << QRect(100, 200, 90, 90) << false;
    QTest::newRow("bmp reduced") << "noise.bmp" << QSize(111, 74) << QRect(20, 30, 60, 40) << false;
    QTest::newRow("jpeg at 100 %") << "noise.jpg" << QSize(300, 200) << QRect(37, 51, 100, 80) << false;
    // libjpeg can shrink a picture while decoding it, which gives other pixels than a full decode
    // resampled afterwards. The reference must therefore take the same road.
    QTest::newRow("jpeg at a third") << "noise.jpg" << QSize(100, 67) << QRect(10, 20, 60, 40) << true;
    // Three quarters of the shown 200 x 300. This is too little reduction for the decoder to halve
    // the picture first, so a full decode can serve as the reference.
    QTest::newRow("jpeg turned, reduced") << "turned.jpg" << QSize(150, 225) << QRect(10, 100, 60, 50) << false;
    QTest::newRow("jpeg turned, at a third") << "turned.jpg" << QSize(67, 100) << QRect(10, 40, 50, 50) << true;
}

void tst_PictureLoader::partMatchesTheSamePartOfAWholeDecode()
{
    QFETCH(QString, name);
    QFETCH(QSize, pageSize);
    QFETCH(QRect, area);
    QFETCH(bool, againstScaled);
    const QString path = file(name);
    VImage reference;
    if (againstScaled) {
        reference = PictureLoader::loadScaled(path, pageSize).image;
    } else {
        const VImage whole = PictureLoader::load(path, std::nullopt).image;
        // A page already at the size asked is taken as it is. Otherwise the whole page is
        // resampled first and cut afterwards, so pixels at the part's border are blended with
        // neighbours outside it. A loader that cut first would differ there.
        reference = QSize(whole.width(), whole.height()) == pageSize
            ? whole
            : strivela::resampled(whole, pageSize.width(), pageSize.height(), VIPS_KERNEL_LANCZOS3);
    }
    // Clips the area to the page, since extract_area fails on a rectangle that reaches outside the
    // image.
    const QRect part = area & QRect(QPoint(0, 0), pageSize);
    reference = reference.extract_area(part.x(), part.y(), part.width(), part.height());

    const VImage region = PictureLoader::loadRegion(path, pageSize, area).image;
    QCOMPARE(QSize(region.width(), region.height()), part.size());
    QCOMPARE(region.bands(), reference.bands());
    // Equal to the byte, with no tolerance: parts loaded one by one have to join without a seam.
    QVERIFY(pixelsOf(region) == pixelsOf(reference));
}

void tst_PictureLoader::refusesWhatIsTooLargeBeforeDecoding_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<Load>("load");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");   // the reason told, when it is a refusal for the size

    // Wraps the header reading in a Loaded so that it fits the Load signature. The picture is
    // empty and the test does not look at it; what counts is that readSize throws.
    const auto sized = [](const QString& path) { return PictureLoader::Loaded{ VImage(), PictureLoader::readSize(path).width(), 0 }; };
    const auto scaled = [](const QString& path) { return PictureLoader::loadScaled(path, QSize(1000, 1000)); };
    // The page asked for is 1.6 billion pixels, below 2^31, so the request itself is acceptable
    // and a refusal must come from the file.
    const auto part = [](const QString& path) {
        return PictureLoader::loadRegion(path, QSize(40'000, 40'000), QRect(0, 0, 1920, 1080));
    };
    const auto whole = [](const QString& path) { return PictureLoader::load(path, std::nullopt); };
    const auto thumbnail = [](const QString& path) { return PictureLoader::load(path, QSize(76, 120)); };
    const QList<std::pair<const char*, Load>> loads = {
        { "header", sized }, { "scaled", scaled }, { "part", part }, { "whole", whole }, { "thumbnail", thumbnail }
    };

    const int tooLarge = ImageEngine::ErrorTooLarge;
    // Two refusals with different reasons: this one for pages too large to be shown in any way,
    // the next for pages too large only when they must be decoded whole.
    const auto forViewing = [](const char* size) {
        return QStringLiteral("Изображение %1 точек слишком велико для просмотра").arg(QLatin1String(size));
    };
    const auto forWhole = [](const char* size) {
        return QStringLiteral("Изображение %1 точек слишком велико, чтобы открыть его целиком").arg(QLatin1String(size));
    };
    QFile jpeg(file("noise.jpg"));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    // libjpeg reads no side beyond 65500.
    const QByteArray jpegMax = fixtures::jpegClaiming(jpeg.readAll(), 65500, 65500);
    // Each way in meets each oversized file, the header reading included, so such a page is turned
    // down before a caller can plan a layout from its size.
    for (const auto& [how, load] : loads) {
        QTest::addRow("png 1000000 x 1000000, %s", how)
            << pngHeaderOnly(1'000'000, 1'000'000) << load << tooLarge << forViewing("1000000 x 1000000");
        // Only ten million pixels in all, so the limit on the pixel count cannot be what refuses
        // it; the limit on one side has to.
        QTest::addRow("png wider than libvips addresses, %s", how)
            << pngHeaderOnly(10'000'001, 1) << load << tooLarge << forViewing("10000001 x 1");
        // 65536 * 32768 is exactly 2^31, and the extra row goes over it. The last row of this
        // table has the exact product and gets past the size check.
        QTest::addRow("png one pixel past 2^31, %s", how)
            << pngHeaderOnly(65536, 32769) << load << tooLarge << forViewing("65536 x 32769");
        QTest::addRow("jpeg 65500 x 65500, %s", how) << jpegMax << load << tooLarge << forViewing("65500 x 65500");
        // Their decoders give only the whole picture.
        QTest::addRow("gif 20000 x 20000, %s", how)
            << gifHeaderOnly(20000, 20000) << load << tooLarge << forWhole("20000 x 20000");
        QTest::addRow("interlaced png 20000 x 20000, %s", how)
            << pngHeaderOnly(20000, 20000, true) << load << tooLarge << forWhole("20000 x 20000");
    }
    // Shown through parts, refused whole; its missing pixels are found missing only when read.
    QTest::newRow("png 20000 x 20000, whole") << pngHeaderOnly(20000, 20000) << Load(whole) << tooLarge
                                              << forWhole("20000 x 20000");
    // 400 million pixels pass when the page is to be scaled, so the load goes on to the data and
    // fails there. The empty text tells the test to compare the number alone.
    QTest::newRow("png 20000 x 20000, scaled")
        << pngHeaderOnly(20000, 20000) << Load(scaled) << int(ImageEngine::ErrorDecode) << QString();
    QTest::newRow("png of exactly 2^31 pixels, part")
        << pngHeaderOnly(65536, 32768) << Load(part) << int(ImageEngine::ErrorDecode) << QString();
}

void tst_PictureLoader::refusesWhatIsTooLargeBeforeDecoding()
{
    QFETCH(QByteArray, content);
    QFETCH(Load, load);
    QFETCH(int, number);
    QFETCH(QString, text);
    // Each row of the table rewrites this one file. Its ending names no picture format, so the
    // format has to be found from the content.
    const QString path = file("claims.img");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(content), content.size());
    // Flushes the content to disk; the loader opens the file by its path and would otherwise find
    // it short or empty.
    out.close();
    try {
        load(path);
        QFAIL("the picture was accepted");
    } catch (const Error& error) {
        QCOMPARE(error.number, number);
        if (!text.isEmpty())
            QCOMPARE(error.description, text);
        QVERIFY(!error.description.isEmpty());
    }
}

void tst_PictureLoader::jpegWhoseHeaderDisagreesWithItsDataFailsCalmly_data()
{
    QTest::addColumn<QSize>("claimed");
    QTest::addColumn<bool>("mayLoad");   // the data holds enough for the size claimed
    QTest::newRow("claims 12000 x 16000") << QSize(12000, 16000) << false;
    // The data covers 200 of the 400 rows claimed, so it runs out halfway down.
    QTest::newRow("claims twice as high") << QSize(300, 400) << false;
    QTest::newRow("claims half the size") << QSize(150, 100) << true;
}

// Every way in either fails with a decoding error or, when the data covers the size claimed,
// gives a picture of exactly that size; nothing else.
void tst_PictureLoader::jpegWhoseHeaderDisagreesWithItsDataFailsCalmly()
{
    QFETCH(QSize, claimed);
    QFETCH(bool, mayLoad);
    QFile jpeg(file("noise.jpg"));
    QVERIFY(jpeg.open(QIODevice::ReadOnly));
    const QString path = file("disagrees.jpg");
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Only the claimed size changes, the compressed data stays that of 300 x 200. The casts lose
    // nothing, as the largest side here is 16000.
    out.write(fixtures::jpegClaiming(jpeg.readAll(), quint16(claimed.width()), quint16(claimed.height())));
    out.close();

    // The header is taken at its word here: the disagreement can come to light only once pixels
    // are decoded.
    QCOMPARE(PictureLoader::readSize(path), claimed);
    // 12000 x 16000 and 300 x 400 both become 810 x 1080, and 150 x 100 becomes 1620 x 1080, so
    // the scaled load is tried for reduction and for enlargement.
    const QSize fitted = claimed.scaled(1920, 1080, Qt::KeepAspectRatio);
    // Pairs each way in with the size it must give. The thumbnail's is left as an invalid QSize,
    // which the loop takes as no size to compare.
    const QList<std::pair<Load, QSize>> loads = {
        { [](const QString& p) { return PictureLoader::load(p, std::nullopt); }, claimed },
        { [](const QString& p) { return PictureLoader::load(p, QSize(76, 120)); }, QSize() },
        { [&](const QString& p) { return PictureLoader::loadScaled(p, fitted); }, fitted },
        // The part where the data has run out.
        { [&](const QString& p) { return PictureLoader::loadRegion(p, claimed, QRect(0, claimed.height() - 50, 100, 50)); },
          QSize(100, 50) },
    };
    int loadedCount = 0;
    for (const auto& [load, size] : loads) {
        // Caught inside the loop, so that one way in failing does not keep the others from being
        // tried.
        try {
            const VImage image = load(path).image;
            ++loadedCount;
            if (size.isValid())
                QCOMPARE(QSize(image.width(), image.height()), size);
        } catch (const Error& error) {
            // The data ends before the picture the header claims.
            QCOMPARE(error.number, int(ImageEngine::ErrorCutShort));
            QVERIFY(!error.description.isEmpty());
        }
    }
    // With too little data not one way in may succeed. With enough, either outcome is accepted, so
    // the count is not checked.
    if (!mayLoad)
        QCOMPARE(loadedCount, 0);
}

void tst_PictureLoader::refusesPartsOutsideThePage_data()
{
    QTest::addColumn<QSize>("pageSize");
    QTest::addColumn<QRect>("area");
    // Rows are counted from 0, so the page's last one is 199 and an area starting at 200 misses it
    // by a single row.
    QTest::newRow("area below the page") << QSize(300, 200) << QRect(0, 200, 300, 10);
    // Covers columns -50 to -1 and ends just before the page. An area partly outside is clipped,
    // but here nothing would be left.
    QTest::newRow("area left of the page") << QSize(300, 200) << QRect(-50, 0, 50, 10);
    QTest::newRow("empty area") << QSize(300, 200) << QRect(10, 10, 0, 5);
    QTest::newRow("page of no width") << QSize(0, 200) << QRect(0, 0, 10, 10);
    QTest::newRow("page wider than libvips addresses") << QSize(10'000'001, 200) << QRect(0, 0, 10, 10);
    // Each side stays under ten million, so only the product, 81 million million, can be the
    // reason to refuse.
    QTest::newRow("page of more than 2^31 pixels") << QSize(9'000'000, 9'000'000) << QRect(0, 0, 10, 10);
    // The page passes with its 1.6 billion pixels. The part is 400 million, about 1.2 GB at three
    // bytes each, and is refused for that.
    QTest::newRow("part too large to hold") << QSize(40'000, 40'000) << QRect(0, 0, 20000, 20000);
}

void tst_PictureLoader::refusesPartsOutsideThePage()
{
    QFETCH(QSize, pageSize);
    QFETCH(QRect, area);
    try {
        PictureLoader::loadRegion(file("noise.png"), pageSize, area);
        QFAIL("the part was drawn");
    } catch (const Error& error) {
        // A fault of the request, not of the file: noise.png is sound, so a decoding number here
        // would blame the wrong side.
        QCOMPARE(error.number, int(ImageEngine::ErrorArgument));
    }
}

void tst_PictureLoader::engineKeepsTheFileSizeBesideThePart()
{
    ImageEngine engine;
    // The area reaches to (12920, 16580), beyond the page's corner, so 12000 - 11000 = 1000
    // columns and 16000 - 15500 = 500 rows are left.
    engine.LoadRegion(m_huge, QSize(12000, 16000), QRect(11000, 15500, 1920, 1080));
    QCOMPARE(QSize(engine.Width(), engine.Height()), QSize(1000, 500));
    QCOMPARE(QSize(engine.SourceWidth(), engine.SourceHeight()), QSize(12000, 16000));
    engine.NormalizeColorDepth();
    const QImage shown = engine.toQImage();
    QCOMPARE(shown.size(), QSize(1000, 500));
    // The middle of the part lies well inside the bottom right quarter, so a part taken from
    // another quarter would show.
    QVERIFY(near(shown.pixelColor(500, 250), Quarters[3]));

    // The same engine is used again, so both the picture and the source size must be replaced. 40
    // x 2500 is a twentieth of the strip.
    engine.LoadScaled(m_strip, 40, 2500);
    QCOMPARE(QSize(engine.Width(), engine.Height()), QSize(40, 2500));
    QCOMPARE(QSize(engine.SourceWidth(), engine.SourceHeight()), QSize(800, 50000));

    // A failure leaves the picture as it was.
    QVERIFY_THROWS_EXCEPTION(Error, engine.LoadScaled(file("missing.png"), 10, 10));
    QCOMPARE(QSize(engine.Width(), engine.Height()), QSize(40, 2500));
}

QTEST_GUILESS_MAIN(tst_PictureLoader)
#include "tst_PictureLoader.moc"
