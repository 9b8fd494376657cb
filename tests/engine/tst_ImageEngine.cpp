/*
 * Checks the image engine from loading to saving against pictures whose colours, sizes and faults
 * are known in advance. The first step starts the engine and writes samples in many formats,
 * together with copies cut in half; later tests load these, and rows beginning with "real/" use
 * real sample files instead. Pictures built in memory go straight into an engine, so that turning,
 * scaling and colour work are judged without a decoder's influence. Failures are expected as a
 * thrown Error with a set number, and after a failed load or call the engine must still hold the
 * picture it had before. libvips keeps its blocked operations, loaded modules and error log for
 * the whole process, so what one test changes there can reach the next.
 */
#include "engine/ImageEngine.h"
#include "engine/LoaderModules.h"
#include "engine/PipelinePull.h"
#include "engine/VipsPictures.h"

#include "support/RealFixtures.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <functional>

using strivela::Error;
using strivela::EncodeOptions;
using strivela::ImageEngine;
using strivela::PipelinePull;
using strivela::VipsPictures;
using vips::VImage;

using EngineCall = std::function<void(ImageEngine&)>;
Q_DECLARE_METATYPE(EngineCall)
Q_DECLARE_METATYPE(strivela::EncodeOptions)

namespace {

const QColor Red(255, 0, 0);
// The three channels all differ, so a picture with red and blue swapped would show up as (200, 90,
// 40).
const QColor Blue(40, 90, 200);
const QString RealFixtures = fixtures::realFixturesFolder();

// Blue with a red block over the top-left 12 x 6 pixels, so that every turn and mirror moves
// the block to a different corner. With alpha, the right half is fully transparent.
QImage samplePicture(int width, int height, bool alpha = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Blue);
    QPainter painter(&image);
    painter.fillRect(0, 0, 12, 6, Red);
    if (alpha) {
        // In the default mode, painting with a transparent colour changes nothing. Source mode
        // replaces the pixels, alpha included.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(width / 2, 0, width - width / 2, height, Qt::transparent);
    }
    return image;
}

// Pixels that do not compress to nothing, so that a file cut in half really lacks data.
QImage noisyPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same pixels, and so comparable files, on every run.
    quint32 seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The product wraps at 32 bits, which is well defined for an unsigned type. The shift
            // drops the lowest eight bits, which repeat after short cycles in a generator of this
            // kind.
            seed = seed * 1103515245u + 12345u;
            image.setPixel(x, y, seed >> 8);
        }
    return image;
}

// Copies a Qt picture into a libvips one of three bands, or of four when alpha is asked for. The
// picture is converted first, because libvips takes the bytes in the order red, green, blue,
// alpha.
VImage toVips(const QImage& picture, bool alpha = false)
{
    const QImage rgba = picture.convertToFormat(QImage::Format_RGBA8888);
    // At four bytes a pixel Qt's rows carry no padding, so the buffer is the unbroken block
    // libvips expects. The copy lets the result outlive the Qt picture.
    VipsImage* raw = vips_image_new_from_memory_copy(rgba.constBits(), size_t(rgba.sizeInBytes()), rgba.width(),
                                                     rgba.height(), 4, VIPS_FORMAT_UCHAR);
    VImage image(raw);
    // Raw memory says nothing about what its bands mean. Marking them as sRGB makes the savers and
    // colour steps treat them as colour.
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    return alpha ? image : image.extract_band(0, VImage::option()->set("n", 3));
}

// The tolerance holds for each channel by itself, alpha included, and a difference equal to it
// still passes.
bool close(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // A failed check ends only this helper. The test is marked as failed, but the calling function
    // goes on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

void cutInHalf(const QString& from, const QString& to)
{
    const QByteArray bytes = readAll(from);
    // Guards the samples themselves: a tiny file cut in half might lose its header rather than its
    // pixels, and would then test something else.
    QVERIFY(bytes.size() > 1000);
    writeAll(to, bytes.left(bytes.size() / 2));
}

// The first value of the first quantisation table: the DC step the encoder chose for its quality.
int jpegDcStep(const QByteArray& file)
{
    // Behind the two marker bytes come two of length and one that holds the table's precision and
    // number, which puts the first 8-bit value at offset 5. -1 means no table was found, and no
    // expected step is negative.
    const int dqt = file.indexOf("\xFF\xDB");
    return dqt < 0 ? -1 : quint8(file.at(dqt + 5));
}

// The compression level class zlib records in the stream header (0 fastest .. 3 smallest).
int pngZlibLevel(const QByteArray& file)
{
    // The four letters are followed by the two bytes of the zlib header, and the top two bits of
    // the second hold the class. A byte of 0x9C, for example, gives 2.
    const int idat = file.indexOf("IDAT");
    return idat < 0 ? -1 : quint8(file.at(idat + 5)) >> 6;
}

// Walks the first directory of a TIFF file and returns the value of its compression tag. Only
// little-endian files are read; a big-endian one, or one without the tag, gives -1.
int tiffCompressionTag(const QByteArray& file)
{
    if (!file.startsWith("II*"))
        return -1;
    const char* data = file.constData();
    const quint32 ifd = qFromLittleEndian<quint32>(data + 4);
    const int entries = qFromLittleEndian<quint16>(data + ifd);
    for (int i = 0; i < entries; ++i) {
        // The directory opens with a two-byte count, and each entry takes 12 bytes: the one with
        // index 3 begins 2 + 36 = 38 bytes in. Tag numbers sit at the start of an entry, and a
        // short value at its byte 8.
        const char* entry = data + ifd + 2 + i * 12;
        if (qFromLittleEndian<quint16>(entry) == 259)
            return qFromLittleEndian<quint16>(entry + 8);
    }
    return -1;
}

// Makes libvips refuse the named operations while it lives, as it does any operation that
// fails: the way to make a failure happen where no file can cause one.
class BlockedOperations {
public:
    // The block holds for the whole process, not for one engine, so an object of this class should
    // live no longer than the calls that are meant to fail.
    explicit BlockedOperations(QStringList names)
        : m_names(std::move(names))
    {
        for (const QString& name : m_names)
            vips_operation_block_set(name.toUtf8().constData(), TRUE);
    }
    // Lifts the block on each name without asking whether it was set before, so an operation that
    // was already blocked would be open afterwards.
    ~BlockedOperations()
    {
        for (const QString& name : m_names)
            vips_operation_block_set(name.toUtf8().constData(), FALSE);
    }
    // A copy would lift the block when it was destroyed, while the first object was still supposed
    // to hold it.
    BlockedOperations(const BlockedOperations&) = delete;
    BlockedOperations& operator=(const BlockedOperations&) = delete;

private:
    QStringList m_names;
};

} // namespace

// Qt Test runs initTestCase first, and runs a slot's _data function before the slot itself, so a
// table may write the files its rows name. All tests share one scratch folder, so files written
// later need names that do not replace the first samples.
class ImageEngineTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString file(const QString& name) const { return m_dir.filePath(name); }
    bool isReal(const QString& row) const { return row.startsWith("real/"); }
    // "real/bmp/x.bmp" names a sample under the real fixtures, anything else a file made here.
    QString resolve(const QString& row) const
    {
        // Cutting five characters removes the "real/" prefix, which only marks the row and is no
        // part of the folder's path.
        return isReal(row) ? RealFixtures + "/images/" + row.mid(5) : file(row);
    }

    // Loads a good picture first: whatever fails afterwards must leave it in place.
    void loadPrevious(ImageEngine& engine)
    {
        engine.LoadFile(file("sample.png"));
        // The width of 64 is what later checks look for to tell that this picture is still in
        // place.
        QCOMPARE(engine.Width(), 64);
    }

private Q_SLOTS:
    void initTestCase();
    void loadsPageFormats_data();
    void loadsPageFormats();
    void refusesBadFiles_data();
    void refusesBadFiles();
    void thumbnailFitsBox_data();
    void thumbnailFitsBox();
    void normalizesToEightBitRgb_data();
    void normalizesToEightBitRgb();
    void turnsAndMirrors_data();
    void turnsAndMirrors();
    void rotatesByAnyAngle();
    void resizesToExactSize_data();
    void resizesToExactSize();
    void scalesForScreen_data();
    void scalesForScreen();
    void streamedLoadDrawsTheSamePicture_data();
    void streamedLoadDrawsTheSamePicture();
    void faultMetTwiceIsToldOnce_data();
    void faultMetTwiceIsToldOnce();
    void autoCorrectStretchesEachBand();
    void sharpenRaisesEdgeContrast();
    void savesAndReloads_data();
    void savesAndReloads();
    void rejectsBadCalls_data();
    void rejectsBadCalls();
    void pictureHandoffIsIndependent();
    void vipsErrorEscapesQtDecodedPicture_data();
    void vipsErrorEscapesQtDecodedPicture();
};

void ImageEngineTest::initTestCase()
{
    strivela::initImageEngine("tst_ImageEngine");
    strivela::initImageEngine("tst_ImageEngine");   // a second start is harmless
    QVERIFY(m_dir.isValid());

    // The engine starts without libvips' loader modules; the first HEIF or JPEG XL picture
    // brings in its own, and ImageMagick's never comes.
    const auto registered = [](const char* type) { return g_type_from_name(type) != 0; };
    // A type has a name in GLib's registry only once the module that defines it has been loaded,
    // so the lookup shows which modules are in. These two checks must come before anything loads
    // or saves such a picture.
    QVERIFY(!registered("VipsForeignLoadHeifSource"));
    QVERIFY(!registered("VipsForeignLoadJxlSource"));
    if (QDir(RealFixtures).exists()) {
        // Loading through the engine, rather than asking for the modules directly, shows that
        // opening a file is enough to bring them in.
        for (const char* real : {"/images/avif/hopper.avif", "/images/jxl/example_stump.jxl"}) {
            strivela::ImageEngine picture;
            picture.LoadFile(RealFixtures + real);
            QVERIFY(picture.Width() > 0);
        }
        QVERIFY(registered("VipsForeignLoadHeifSource"));
        QVERIFY(registered("VipsForeignLoadJxlSource"));
    }
    // The samples below are written by the modules' own encoders.
    strivela::LoaderModules::ensureFor(strivela::FormatProbe::Kind::Heif);
    // Asking for the two modules here matters when the real samples are absent: nothing has loaded
    // them by then, and the HEIF, AVIF and JPEG XL samples below could not be written.
    strivela::LoaderModules::ensureFor(strivela::FormatProbe::Kind::Jxl);
    QVERIFY(!registered("VipsForeignLoadMagick"));

    const QImage sample = samplePicture(64, 48);
    const VImage vipsSample = toVips(sample);
    QVERIFY(sample.save(file("sample.bmp")));
    // Eight bits a pixel with a colour table, so that the indexed kind of BMP is covered as well
    // as the 24-bit one.
    QVERIFY(sample.convertToFormat(QImage::Format_Indexed8).save(file("sample_indexed.bmp")));
    vipsSample.pngsave(file("sample.png").toUtf8().constData());
    vipsSample.jpegsave(file("sample.jpg").toUtf8().constData(), VImage::option()->set("Q", 95));
    vipsSample.gifsave(file("sample.gif").toUtf8().constData());
    vipsSample.tiffsave(file("sample.tif").toUtf8().constData(),
                        VImage::option()->set("compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW));
    vipsSample.webpsave(file("sample.webp").toUtf8().constData(), VImage::option()->set("lossless", true));
    vipsSample.heifsave(file("sample.heic").toUtf8().constData(), VImage::option()->set("Q", 95));
    vipsSample.heifsave(file("sample.avif").toUtf8().constData(),
                        VImage::option()->set("Q", 95)->set("compression", VIPS_FOREIGN_HEIF_COMPRESSION_AV1));
    // The program never writes JPEG XL, so its encoder stays blocked there; the test needs one file.
    vips_operation_block_set("VipsForeignSaveJxl", FALSE);
    vipsSample.jxlsave(file("sample.jxl").toUtf8().constData(), VImage::option()->set("lossless", true));
    // PNG data under a JPEG name: it can only load if the content, and not the suffix, decides the
    // format.
    QVERIFY(QFile::copy(file("sample.png"), file("png_named.jpg")));
    writeAll(file("sample.txt.png"), "This is a text file.\n");

    // The flat sample would shrink to so few bytes that half of the file might still hold nearly
    // everything. These pixels are noise, so cutting the file takes real picture data away.
    const VImage noisy = toVips(noisyPicture(200, 150));
    noisy.jpegsave(file("noisy.jpg").toUtf8().constData());
    noisy.pngsave(file("noisy.png").toUtf8().constData());
    noisy.gifsave(file("noisy.gif").toUtf8().constData());
    noisy.tiffsave(file("noisy.tif").toUtf8().constData());
    QVERIFY(noisyPicture(200, 150).save(file("noisy.bmp")));
    noisy.webpsave(file("noisy.webp").toUtf8().constData(), VImage::option()->set("lossless", true));
    for (const char* name : { "noisy.jpg", "noisy.png", "noisy.gif", "noisy.tif", "noisy.bmp", "noisy.webp" })
        cutInHalf(file(name), file(QStringLiteral("cut_") + name));
}

void ImageEngineTest::loadsPageFormats_data()
{
    QTest::addColumn<QString>("path");   // "real/..." is read from the real sample files
    QTest::addColumn<QSize>("size");
    // Real samples pass an invalid colour, since they do not have the red block; their size and
    // pixel format are still checked.
    QTest::addColumn<QColor>("topLeft");   // expected colour of the red block, or invalid to skip

    const QSize sample(64, 48);
    QTest::newRow("bmp 24-bit") << "sample.bmp" << sample << Red;
    QTest::newRow("bmp indexed") << "sample_indexed.bmp" << sample << Red;
    QTest::newRow("jpeg") << "sample.jpg" << sample << Red;
    QTest::newRow("gif") << "sample.gif" << sample << Red;
    QTest::newRow("png") << "sample.png" << sample << Red;
    QTest::newRow("tiff") << "sample.tif" << sample << Red;
    QTest::newRow("webp") << "sample.webp" << sample << Red;
    QTest::newRow("heic") << "sample.heic" << sample << Red;
    QTest::newRow("avif") << "sample.avif" << sample << Red;
    QTest::newRow("jpeg xl") << "sample.jxl" << sample << Red;
    QTest::newRow("png named .jpg") << "png_named.jpg" << sample << Red;
    QTest::newRow("real bmp rle8") << "real/bmp/hopper_rle8.bmp" << QSize(128, 128) << QColor();
    QTest::newRow("real bmp rle4") << "real/bmp/pal4rle.bmp" << QSize(127, 64) << QColor();
    QTest::newRow("real bmp os2") << "real/bmp/pal8os2.bmp" << QSize(127, 64) << QColor();
    QTest::newRow("real bmp top-down") << "real/bmp/pal8topdown.bmp" << QSize(127, 64) << QColor();
    QTest::newRow("real psd rgb") << "real/psd/rgb8_no_layers_1600x1200.psd" << QSize(1600, 1200) << QColor();
    QTest::newRow("real psd layers") << "real/psd/rgb8_2layers.psd" << QSize(101, 55) << QColor();
    QTest::newRow("real psd cmyk") << "real/psd/cmyk8_spot_640x637.psd" << QSize(640, 637) << QColor();
    QTest::newRow("real psd gray16") << "real/psd/gray16_200x200.psd" << QSize(200, 200) << QColor();
    QTest::newRow("real psd float") << "real/psd/rgb32float_5x5.psd" << QSize(5, 5) << QColor();
    QTest::newRow("real psd lab") << "real/psd/lab8_4x4.psd" << QSize(4, 4) << QColor();
    QTest::newRow("real psd indexed") << "real/psd/indexed8_4x4.psd" << QSize(4, 4) << QColor();
    QTest::newRow("real psb") << "real/psd/psb_v2_rgb8_1600x1200.psb" << QSize(1600, 1200) << QColor();
    QTest::newRow("real webp animated") << "real/webp/animated_iss634.webp" << QSize(245, 245) << QColor();
    QTest::newRow("real avif") << "real/avif/hopper.avif" << QSize(128, 128) << QColor();
    QTest::newRow("real jpeg xl") << "real/jxl/example_stump.jxl" << QSize(550, 368) << QColor();
    QTest::newRow("real jpeg cmyk") << "real/jpeg/cmyk_adobe.jpg" << QSize(100, 100) << QColor();
    QTest::newRow("real gif animated") << "real/gif/animated_iss634.gif" << QSize(245, 245) << QColor();
    QTest::newRow("real tiff g4") << "real/tiff/g4_hopper.tif" << QSize(128, 128) << QColor();
    QTest::newRow("real tiff tiled planes") << "real/tiff/tiled_planar_lzw.tiff" << QSize(278, 374) << QColor();
    QTest::newRow("real tiff 16-bit rgba") << "real/tiff/rgba_16bit.tiff" << QSize(100, 40) << QColor();
}

void ImageEngineTest::loadsPageFormats()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);
    QFETCH(QColor, topLeft);
    if (isReal(path))
        REQUIRE_REAL_FIXTURES();
    path = resolve(path);

    QVERIFY(ImageEngine::isSupportedImage(path));
    ImageEngine engine;
    QVERIFY(engine.isEmpty());
    engine.LoadFile(path);
    engine.NormalizeColorDepth();
    QVERIFY(!engine.isEmpty());
    QCOMPARE(QSize(engine.Width(), engine.Height()), size);
    // The source size must match as well: after a full load it equals the picture's own size,
    // unlike after a thumbnail load.
    QCOMPARE(QSize(engine.SourceWidth(), engine.SourceHeight()), size);
    const VImage picture = VipsPictures::picture(engine);
    QCOMPARE(picture.format(), VIPS_FORMAT_UCHAR);
    // Both counts are allowed because some samples carry alpha and others do not;
    // normalizesToEightBitRgb checks the exact number.
    QVERIFY(picture.bands() == 3 || picture.bands() == 4);
    const QImage shown = engine.toQImage();
    QCOMPARE(shown.size(), size);
    if (topLeft.isValid()) {
        // (4, 2) lies inside the 12 x 6 red block and (40, 30) well outside it. The tolerance of
        // 16 leaves room for lossy formats and reduced palettes.
        QVERIFY2(close(shown.pixelColor(4, 2), topLeft, 16), qPrintable(describe(shown.pixelColor(4, 2))));
        QVERIFY2(close(shown.pixelColor(40, 30), Blue, 16), qPrintable(describe(shown.pixelColor(40, 30))));
    }
}

void ImageEngineTest::refusesBadFiles_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("content");   // written to path first when not empty
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("thumbnailNumber");   // where a reduced copy fails otherwise: -1 the same

    // These helpers write a number in a fixed byte order whatever the machine's own: little-endian
    // for the GIF and BMP headers, big-endian for PNG and PSD.
    const auto le16 = [](quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; };
    const auto le32 = [](quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; };
    const auto be32 = [](quint32 v) { QByteArray b(4, 0); qToBigEndian(v, b.data()); return b; };
    // Fits the 16-bit size fields of GIF and JPEG, whose limit is 65535. Squared it makes 1.6
    // thousand million pixels, still below 2^31, so these rows stay apart from the "past" ones.
    const quint32 huge = 40000;

    // The length of 16 has to be given, because the text contains zero bytes and would otherwise
    // end at the first one. It covers the 8-byte signature, the 4-byte chunk length and the name
    // IHDR. Width, height and five format bytes follow, then four zeros in the place of the
    // checksum.
    const QByteArray pngHuge = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + be32(huge) + be32(huge)
        + QByteArray("\x08\x02\0\0\0", 5) + QByteArray(4, 0);
    // The sides are half as long as in the file above, yet they still make 20000 x 20000 = 400
    // million pixels.
    const QByteArray pngManyPixels = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + be32(20000)
        + be32(20000) + QByteArray("\x08\x02\0\0\0", 5) + QByteArray(4, 0);
    const QByteArray gifHuge = "GIF89a" + le16(huge) + le16(huge) + QByteArray("\xF7\0\0", 3) + QByteArray(64, 0);
    // The pixel offset of 54 is the 14-byte file header plus the 40-byte picture header. No pixels
    // follow, so the file has to be refused on what its header says.
    const QByteArray bmpHuge = "BM" + le32(54) + le32(0) + le32(54) + le32(40) + le32(huge) + le32(huge) + le16(1)
        + le16(24) + le32(0) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    const QByteArray psdHuge = QByteArray("8BPS\0\x01\0\0\0\0\0\0\0\x03", 14) + be32(huge) + be32(huge)
        + QByteArray("\0\x08\0\x03", 4) + QByteArray(16, 0);
    // A real JPEG whose frame header claims 40000 x 40000.
    QByteArray jpegHuge = readAll(file("sample.jpg"));
    // FF C0 opens the frame header. Two bytes of marker, two of length and one of precision come
    // before the height at offset 5 and the width at offset 7, both big-endian.
    const int sof = jpegHuge.indexOf("\xFF\xC0");
    qToBigEndian<quint16>(huge, jpegHuge.data() + sof + 5);
    qToBigEndian<quint16>(huge, jpegHuge.data() + sof + 7);
    // Past 2^31 pixels, within the 65500 pixels a side libjpeg reads.
    QByteArray jpegPastLimit = jpegHuge;
    // 65500 x 65500 is 4,290,250,000 pixels, about twice 2^31, so a count kept in a signed 32-bit
    // number would overflow.
    qToBigEndian<quint16>(65500, jpegPastLimit.data() + sof + 5);
    qToBigEndian<quint16>(65500, jpegPastLimit.data() + sof + 7);
    const QByteArray pngPastLimit = QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + be32(1'000'000)
        + be32(1'000'000) + QByteArray("\x08\x02\0\0\0", 5) + QByteArray(4, 0);
    // No error number is expected to be -1, so it can stand for "the same as for the whole file".
    const int same = -1;
    // Shown through reduced copies and parts, refused whole: a reduced copy finds the pixels
    // missing instead.
    const int decode = ImageEngine::ErrorDecode;

    const int cut = ImageEngine::ErrorCutShort;
    QTest::newRow("jpeg cut in half") << "cut_noisy.jpg" << QByteArray() << cut << same;
    QTest::newRow("png cut in half") << "cut_noisy.png" << QByteArray() << cut << same;
    QTest::newRow("gif cut in half") << "cut_noisy.gif" << QByteArray() << ImageEngine::ErrorDecode << same;
    QTest::newRow("tiff cut in half") << "cut_noisy.tif" << QByteArray() << ImageEngine::ErrorDecode << same;
    QTest::newRow("bmp cut in half") << "cut_noisy.bmp" << QByteArray() << ImageEngine::ErrorDecode << same;
    QTest::newRow("text named .png") << "sample.txt.png" << QByteArray() << ImageEngine::ErrorUnsupported << same;
    // Here the content is meant to be empty, which elsewhere in this table means that the file
    // already exists; the test tells this row apart by its name.
    QTest::newRow("empty .jpg") << "empty.jpg" << QByteArray() << ImageEngine::ErrorUnsupported << same;
    QTest::newRow("missing file") << "no such file.png" << QByteArray() << ImageEngine::ErrorDecode << same;
    QTest::newRow("png 40000 wide") << "huge.png" << pngHuge << ImageEngine::ErrorTooLarge << decode;
    QTest::newRow("png 400 megapixels") << "many.png" << pngManyPixels << ImageEngine::ErrorTooLarge << decode;
    QTest::newRow("gif 40000 wide") << "huge.gif" << gifHuge << ImageEngine::ErrorTooLarge << same;
    QTest::newRow("bmp 40000 wide") << "huge.bmp" << bmpHuge << ImageEngine::ErrorTooLarge << same;
    QTest::newRow("psd 40000 wide") << "huge.psd" << psdHuge << ImageEngine::ErrorTooLarge << same;
    QTest::newRow("jpeg 40000 wide") << "huge.jpg" << jpegHuge << ImageEngine::ErrorTooLarge << cut;
    QTest::newRow("jpeg 65500 x 65500") << "past.jpg" << jpegPastLimit << ImageEngine::ErrorTooLarge << same;
    QTest::newRow("png 1000000 x 1000000") << "past.png" << pngPastLimit << ImageEngine::ErrorTooLarge << same;
    QTest::newRow("real jpeg truncated") << "real/jpeg/damaged_truncated.jpg" << QByteArray() << cut << same;
    QTest::newRow("real png truncated") << "real/png/damaged_truncated_image.png" << QByteArray() << cut << same;
    QTest::newRow("real png bad stream") << "real/png/damaged_broken_data_stream.png" << QByteArray() << ImageEngine::ErrorDecode << same;
    QTest::newRow("real bmp bad rle") << "real/bmp/damaged_badrle.bmp" << QByteArray() << ImageEngine::ErrorDecode << same;
    QTest::newRow("real bmp short") << "real/bmp/damaged_shortfile.bmp" << QByteArray() << ImageEngine::ErrorDecode << same;
    QTest::newRow("webp cut in half") << "cut_noisy.webp" << QByteArray() << ImageEngine::ErrorDecode << same;
}

void ImageEngineTest::refusesBadFiles()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, content);
    QFETCH(int, number);
    QFETCH(int, thumbnailNumber);
    if (isReal(path))
        REQUIRE_REAL_FIXTURES();
    const bool real = isReal(path);
    path = resolve(path);
    // Rows without content name files made in initTestCase, which must not be overwritten. The
    // empty file is the exception, as it is not created anywhere else.
    if (!real && (!content.isEmpty() || path.endsWith("empty.jpg")))
        writeAll(path, content);
    // A damaged picture still counts as supported, because its format is recognised. Only an
    // unknown format or a missing file gives false, although loading the missing file reports a
    // decoding error.
    QCOMPARE(ImageEngine::isSupportedImage(path), number != ImageEngine::ErrorUnsupported && QFile::exists(path));

    ImageEngine engine;
    loadPrevious(engine);
    // Kept to show that a refused load leaves the earlier picture untouched, pixel for pixel.
    const QImage before = engine.toQImage();
    // Both ways of loading run on the same engine, one after the other, so the second also starts
    // from a picture that has survived a failure.
    const std::pair<std::function<void()>, int> loads[] = {
        { [&] { engine.LoadFile(path); }, number },
        { [&] { engine.LoadThumbnail(path, 76, 120); }, thumbnailNumber == -1 ? number : thumbnailNumber }
    };
    for (const auto& [load, expected] : loads) {
        try {
            load();
            QFAIL("a bad file was accepted");
        } catch (const Error& error) {
            QCOMPARE(error.number, expected);
            QVERIFY(!error.description.isEmpty());
        }
        QCOMPARE(engine.toQImage(), before);
        // The size of the source has to survive too: a load that stored the new file's size before
        // failing would be caught here.
        QCOMPARE(QSize(engine.SourceWidth(), engine.SourceHeight()), QSize(64, 48));
    }
}

void ImageEngineTest::thumbnailFitsBox_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("source");

    // Writes the sample while the table is being built and returns its path, so the row can be
    // filled in on one line. BMP goes through Qt and the rest through libvips as JPEG.
    const auto write = [this](const QString& name, int w, int h) {
        const QImage picture = samplePicture(w, h);
        if (name.endsWith(".bmp"))
            picture.save(file(name));
        else
            toVips(picture).jpegsave(file(name).toUtf8().constData());
        return file(name);
    };
    QTest::newRow("tall jpeg") << write("tall.jpg", 300, 900) << QSize(300, 900);
    QTest::newRow("wide jpeg") << write("wide.jpg", 1200, 300) << QSize(1200, 300);
    // Already smaller than the box on both sides, so it has to keep its size rather than be
    // enlarged.
    QTest::newRow("small jpeg stays") << write("small.jpg", 50, 40) << QSize(50, 40);
    QTest::newRow("bmp") << write("thumb.bmp", 300, 200) << QSize(300, 200);
    QTest::newRow("real psd") << RealFixtures + "/images/psd/rgb8_no_layers_1600x1200.psd" << QSize(1600, 1200);
    QTest::newRow("real webp") << RealFixtures + "/images/webp/lossy_flower.webp" << QSize(480, 360);
    QTest::newRow("real avif") << RealFixtures + "/images/avif/example_550x368_stump.avif" << QSize(550, 368);
    QTest::newRow("real jpeg xl") << RealFixtures + "/images/jxl/example_stump.jxl" << QSize(550, 368);
}

void ImageEngineTest::thumbnailFitsBox()
{
    QFETCH(QString, path);
    QFETCH(QSize, source);
    if (path.startsWith(RealFixtures))
        REQUIRE_REAL_FIXTURES();

    ImageEngine engine;
    engine.LoadThumbnail(path, 76, 120);
    engine.NormalizeColorDepth();
    const QSize box(76, 120);
    // The tighter side decides, and 1.0 rules out enlarging. For 300 x 900 the factors are 0.253
    // and 0.133, so the thumbnail is 40 x 120; for 1200 x 300 the width decides, with 76 x 19.
    const double scale = std::min({ 1.0, double(box.width()) / source.width(), double(box.height()) / source.height() });
    QVERIFY(engine.Width() <= box.width() && engine.Height() <= box.height());
    // One pixel of leeway, because a decoder may round a reduced side up or down.
    QVERIFY(std::abs(engine.Width() - source.width() * scale) <= 1);
    QVERIFY(std::abs(engine.Height() - source.height() * scale) <= 1);
    // A thumbnail still reports the size of the full picture, not its own.
    QCOMPARE(QSize(engine.SourceWidth(), engine.SourceHeight()), source);
}

void ImageEngineTest::normalizesToEightBitRgb_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("bands");
    QTest::addColumn<QColor>("colour");   // expected at (1, 1), or invalid to skip

    // A constant image is built by filling the shape of an empty one. It is marked as greyscale so
    // that the PNG is written with a single grey band, which loading must then widen to three.
    const VImage grey = VImage::black(8, 8).new_from_image(std::vector<double>{ 90 }).cast(VIPS_FORMAT_UCHAR)
                            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_B_W));
    grey.pngsave(file("grey8.png").toUtf8().constData());
    // The added band is saved as alpha, so the loaded picture must have four bands and keep the
    // value of 200.
    grey.bandjoin_const({ 200 }).pngsave(file("greyalpha.png").toUtf8().constData());
    // 0x8080 of 0xFFFF is 128 of 255
    VImage::black(8, 8).cast(VIPS_FORMAT_USHORT).new_from_image(std::vector<double>{ 0x8080 })
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_GREY16))
        .pngsave(file("grey16.png").toUtf8().constData());
    // Three different values, one per band, show that the order of the bands survives as well: the
    // lower byte is dropped and 0xFFFF, 0x8080, 0 become 255, 128, 0.
    VImage::black(8, 8, VImage::option()->set("bands", 3))
        .cast(VIPS_FORMAT_USHORT)
        .new_from_image(std::vector<double>{ 0xFFFF, 0x8080, 0 })
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_RGB16))
        .pngsave(file("rgb16.png").toUtf8().constData());
    // Saved with a colour table. The loaded picture must have plain colour bands again, not
    // indexes into that table.
    toVips(samplePicture(16, 16)).pngsave(file("palette.png").toUtf8().constData(),
                                          VImage::option()->set("palette", true));

    QTest::newRow("grey 8-bit") << file("grey8.png") << 3 << QColor(90, 90, 90);
    QTest::newRow("grey with alpha") << file("greyalpha.png") << 4 << QColor(90, 90, 90, 200);
    QTest::newRow("grey 16-bit") << file("grey16.png") << 3 << QColor(128, 128, 128);
    QTest::newRow("rgb 16-bit") << file("rgb16.png") << 3 << QColor(255, 128, 0);
    QTest::newRow("palette") << file("palette.png") << 3 << Red;
    QTest::newRow("real cmyk jpeg") << RealFixtures + "/images/jpeg/cmyk_adobe.jpg" << 3 << QColor();
    QTest::newRow("real 16-bit rgba tiff") << RealFixtures + "/images/tiff/rgba_16bit.tiff" << 4 << QColor();
}

void ImageEngineTest::normalizesToEightBitRgb()
{
    QFETCH(QString, path);
    QFETCH(int, bands);
    QFETCH(QColor, colour);
    if (path.startsWith(RealFixtures))
        REQUIRE_REAL_FIXTURES();

    ImageEngine engine;
    engine.LoadFile(path);
    engine.NormalizeColorDepth();
    const VImage picture = VipsPictures::picture(engine);
    QCOMPARE(picture.format(), VIPS_FORMAT_UCHAR);
    // Eight bits alone are not enough: a greyscale or CMYK picture in bytes would pass the line
    // above but not this one.
    QCOMPARE(picture.interpretation(), VIPS_INTERPRETATION_sRGB);
    QCOMPARE(picture.bands(), bands);
    if (colour.isValid()) {
        const QColor shown = engine.toQImage().pixelColor(1, 1);
        QVERIFY2(close(shown, colour, 2), qPrintable(describe(shown)));
    }
}

void ImageEngineTest::turnsAndMirrors_data()
{
    QTest::addColumn<EngineCall>("transform");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("redAt");   // where the top-left red block has gone

    // Wraps the angle in a call so that turns and mirrors can share one table. The white fill
    // should never be seen, as quarter and half turns leave no empty corners.
    const auto rotate = [](double angle) { return EngineCall([angle](ImageEngine& e) { e.Rotate(angle, 0xFFFFFF); }); };
    // The picture is 40 x 20 with red over x 0..11, y 0..5.
    QTest::newRow("90 turns left") << rotate(90) << QSize(20, 40) << QPoint(2, 35);
    // Turned to the right, a pixel (x, y) moves to (19 - y, x). The red block then covers x 14..19
    // and y 0..11, and (17, 4) is inside it.
    QTest::newRow("270 turns right") << rotate(270) << QSize(20, 40) << QPoint(17, 4);
    QTest::newRow("-90 turns right") << rotate(-90) << QSize(20, 40) << QPoint(17, 4);
    // 450 is a full turn and 90 degrees more, so the result must equal the first row's.
    QTest::newRow("450 turns left") << rotate(450) << QSize(20, 40) << QPoint(2, 35);
    QTest::newRow("180 half turn") << rotate(180) << QSize(40, 20) << QPoint(35, 17);
    QTest::newRow("flip horizontal") << EngineCall([](ImageEngine& e) { e.FlipHorizontal(); }) << QSize(40, 20)
                                     << QPoint(35, 2);
    QTest::newRow("flip vertical") << EngineCall([](ImageEngine& e) { e.FlipVertical(); }) << QSize(40, 20)
                                   << QPoint(3, 17);
}

void ImageEngineTest::turnsAndMirrors()
{
    QFETCH(EngineCall, transform);
    QFETCH(QSize, size);
    QFETCH(QPoint, redAt);

    ImageEngine engine;
    VipsPictures::setPicture(engine, toVips(samplePicture(40, 20)));
    transform(engine);
    QCOMPARE(QSize(engine.Width(), engine.Height()), size);
    const QImage shown = engine.toQImage();
    QCOMPARE(shown.pixelColor(redAt), Red);
    // None of the calls in the table leaves the block at the top left, so red here would mean that
    // the picture was not moved.
    QCOMPARE(shown.pixelColor(0, 0), Blue);
}

void ImageEngineTest::rotatesByAnyAngle()
{
    ImageEngine engine;
    VipsPictures::setPicture(engine, toVips(samplePicture(40, 20)));
    // The fill is pure green, which reads the same in RGB and BGR order and occurs nowhere in the
    // sample. The block's middle lies 14 left of and 7 above the centre; turned 45 degrees to the
    // left it is about 14.8 left and 5 below, so near (6, 26) in a picture 42 wide.
    engine.Rotate(45, 0x00FF00);
    // The bounding box of a 40 x 20 picture turned by 45 degrees is 60 / sqrt(2) on each side.
    QVERIFY(std::abs(engine.Width() - 42.4) < 1.5 && std::abs(engine.Height() - 42.4) < 1.5);
    const QImage shown = engine.toQImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(0, 255, 0));
    // Turned to the left, the top-left corner ends up at the far left, below the middle.
    QVERIFY2(close(shown.pixelColor(6, 26), Red, 30), qPrintable(describe(shown.pixelColor(6, 26))));
}

void ImageEngineTest::resizesToExactSize_data()
{
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("alpha");

    // Odd targets divide the 40 x 20 source unevenly, so a size worked out from a rounded scale
    // factor could miss by a pixel.
    QTest::newRow("down, odd sizes") << QSize(13, 7) << false;
    QTest::newRow("up") << QSize(101, 53) << false;
    QTest::newRow("aspect changed") << QSize(7, 30) << false;
    // A resize to the present size must leave both size and colours as they are.
    QTest::newRow("same size") << QSize(40, 20) << false;
    QTest::newRow("down with alpha") << QSize(20, 10) << true;
}

void ImageEngineTest::resizesToExactSize()
{
    QFETCH(QSize, target);
    QFETCH(bool, alpha);

    ImageEngine engine;
    VipsPictures::setPicture(engine, toVips(samplePicture(40, 20, alpha), alpha));
    engine.Resize(target.width(), target.height());
    QCOMPARE(QSize(engine.Width(), engine.Height()), target);
    // The number of bands must not change: a resize may neither drop alpha nor add it.
    QCOMPARE(VipsPictures::picture(engine).bands(), alpha ? 4 : 3);
    const QImage shown = engine.toQImage();
    // Far from the red block the blue stays blue: no darkening from the transparent half
    // and no ringing on flat colour.
    const QPoint inBlue(target.width() / 4, target.height() - 1);
    // The point lies in the bottom row, a quarter of the way across. For 20 x 10 it is (5, 9),
    // which comes from around (10, 18) in the source: below the red block and left of the
    // transparent half.
    QVERIFY2(close(shown.pixelColor(inBlue), Blue, 3), qPrintable(describe(shown.pixelColor(inBlue))));
    if (alpha) {
        QCOMPARE(shown.pixelColor(target.width() - 1, 0).alpha(), 0);
        // Next to the transparent half the colour is still blue, only less opaque.
        QColor edge = shown.pixelColor(target.width() / 2 - 1, target.height() - 1);
        // For a width of 20 this is column 9, drawn from source columns 18 and 19. The filter
        // reaches over to column 20, where transparency begins, so the pixel must lose some
        // opacity.
        QVERIFY2(edge.alpha() < 255, qPrintable(describe(edge)));
        edge.setAlpha(255);
        // With alpha set aside, the colour alone is compared. If the colour of the transparent
        // pixels were mixed in without weighing it by alpha, a dark fringe would appear here.
        QVERIFY2(close(edge, Blue, 4), qPrintable(describe(edge)));
    }
}

void ImageEngineTest::scalesForScreen_data()
{
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<QSize>("target");

    QTest::newRow("plain, half") << false << QSize(30, 20);
    // 91 x 77 is no whole multiple of 60 x 40, so columns are repeated unevenly and the aspect
    // changes as well.
    QTest::newRow("plain, larger") << false << QSize(91, 77);
    QTest::newRow("smooth, half") << true << QSize(30, 20);
    QTest::newRow("smooth, larger") << true << QSize(91, 77);
}

void ImageEngineTest::scalesForScreen()
{
    QFETCH(bool, smooth);
    QFETCH(QSize, target);

    // One-pixel black and white stripes: plain sampling keeps only black and white, smoothing
    // mixes them into greys.
    QImage stripes(60, 40, QImage::Format_RGB32);
    // Odd columns are white and even ones black, so any blending of neighbouring columns gives a
    // grey.
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, x % 2 ? 0xFFFFFFFF : 0xFF000000);
    ImageEngine engine;
    VipsPictures::setPicture(engine, toVips(stripes));
    const QImage shown = engine.toQImageScaled(target.width(), target.height(), smooth);
    QCOMPARE(shown.size(), target);
    QCOMPARE(engine.Width(), 60);   // the picture itself is not scaled
    int mixed = 0;
    for (int x = 0; x < shown.width(); ++x) {
        // The stripes are vertical, so one row from the middle stands for the whole picture.
        const int value = qRed(shown.pixel(x, shown.height() / 2));
        // Adds 1 for each pixel that is clearly neither black nor white; the margins of 20 leave
        // small rounding differences out of the count.
        mixed += value > 20 && value < 235;
    }
    if (smooth)
        QVERIFY(mixed > 0);
    else
        QCOMPARE(mixed, 0);
}

void ImageEngineTest::faultMetTwiceIsToldOnce_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("png cut in half") << "cut_noisy.png";
    QTest::newRow("jpeg cut in half") << "cut_noisy.jpg";
    QTest::newRow("real png bad stream") << "real/png/damaged_broken_data_stream.png";
    QTest::newRow("real jpeg truncated") << "real/jpeg/damaged_truncated.jpg";
}

// libvips keeps one error log for the whole process: while a page is drawn, the thumbnail
// strip may be decoding the same damaged file on another thread and log the same fault. The
// page's message names it once.
void ImageEngineTest::faultMetTwiceIsToldOnce()
{
    QFETCH(QString, path);
    if (isReal(path))
        REQUIRE_REAL_FIXTURES();
    path = resolve(path);
    // Both ways are tried because they fail at different moments: one while loading, the other
    // only when the picture is drawn.
    for (const ImageEngine::Loading loading : {ImageEngine::Loading::InMemory, ImageEngine::Loading::Streamed}) {
        // The other decoder: it fails on the file and leaves its text in the log. Read in order
        // and pulled on this thread: libvips's own workers may lose a decoder's failure.
        try {
            PipelinePull::intoMemory(VImage::new_from_file(
                path.toUtf8().constData(),
                VImage::option()->set("fail_on", VIPS_FAIL_ON_ERROR)->set("access", VIPS_ACCESS_SEQUENTIAL)));
            QFAIL("the damaged file decoded");
        } catch (const vips::VError&) {
        }
        try {
            ImageEngine page;
            page.LoadFile(path, loading);
            // All three steps stay inside the try, since with a streamed page the fault may not
            // show until the last of them reads the pixels.
            page.NormalizeColorDepth();
            page.toQImageScaled(page.Width() / 2, page.Height() / 2, true);
            QFAIL("a damaged page was drawn");
        } catch (const Error& error) {
            QVERIFY2(error.number == ImageEngine::ErrorDecode || error.number == ImageEngine::ErrorCutShort,
                     qPrintable(QString::number(error.number)));
            const QStringList lines = error.description.split(QLatin1Char('\n'));
            QVERIFY(!lines.first().isEmpty());
            // A set keeps each line once, so it is as large as the list only when no line is
            // repeated.
            QVERIFY2(QSet<QString>(lines.cbegin(), lines.cend()).size() == lines.size(),
                     qPrintable(error.description));
        }
    }
}

// Only undamaged files are named here; the test finds the cut copy of each by putting "cut_" in
// front.
void ImageEngineTest::streamedLoadDrawsTheSamePicture_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("jpeg") << "noisy.jpg";
    QTest::newRow("png") << "noisy.png";
    QTest::newRow("gif") << "noisy.gif";
    QTest::newRow("bmp") << "noisy.bmp";
}

void ImageEngineTest::streamedLoadDrawsTheSamePicture()
{
    QFETCH(QString, name);
    ImageEngine whole;
    whole.LoadFile(file(name));
    whole.NormalizeColorDepth();
    ImageEngine streamed;
    streamed.LoadFile(file(name), ImageEngine::Loading::Streamed);
    streamed.NormalizeColorDepth();
    QCOMPARE(streamed.Width(), 200);
    QCOMPARE(streamed.SourceHeight(), 150);
    // 130 x 97 is no simple fraction of 200 x 150, so the smoothing has real work to do. The two
    // pictures must still match exactly, not just closely.
    QCOMPARE(streamed.toQImageScaled(130, 97, true), whole.toQImageScaled(130, 97, true));

    // Any other operation takes the picture into memory first.
    ImageEngine turned;
    // A fresh engine is used, so that the turn is the first thing asked of the streamed picture
    // and not a follow-up to the scaling above.
    turned.LoadFile(file(name), ImageEngine::Loading::Streamed);
    turned.Rotate(90, 0xFFFFFF);
    whole.Rotate(90, 0xFFFFFF);
    QCOMPARE(turned.toQImage(), whole.toQImage());

    // A damaged file still fails, only later: when its pixels are read.
    ImageEngine cut;
    // The check covers all three calls together, so it does not fix which of them throws.
    QVERIFY_THROWS_EXCEPTION(Error, {
        cut.LoadFile(file("cut_" + name), ImageEngine::Loading::Streamed);
        cut.NormalizeColorDepth();
        cut.toQImageScaled(130, 97, true);
    });
}

void ImageEngineTest::autoCorrectStretchesEachBand()
{
    // Red spans 60..179, green 100..139, blue is flat at 70, alpha spans 100..219.
    VImage x = VImage::xyz(120, 10).extract_band(0);
    // The first band counts columns from 0 to 119. The green ramp ends at 119 / 3 + 100 = 139.67,
    // which the cast to bytes cuts down to 139.
    VImage picture = VImage::bandjoin({ x + 60, x / 3 + 100, x * 0 + 70, x + 100 }).cast(VIPS_FORMAT_UCHAR)
                         .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    ImageEngine engine;
    VipsPictures::setPicture(engine, picture);
    engine.AutoCorrectColors();

    const VImage result = VipsPictures::picture(engine);
    QCOMPARE(result.format(), VIPS_FORMAT_UCHAR);
    QCOMPARE(result.bands(), 4);
    QCOMPARE(QSize(result.width(), result.height()), QSize(120, 10));
    // The ends may miss 0 and 255 by 2, which allows for rounding while still showing that the
    // band was stretched over nearly its full range.
    QVERIFY(result.extract_band(0).min() <= 2 && result.extract_band(0).max() >= 253);
    QVERIFY(result.extract_band(1).min() <= 2 && result.extract_band(1).max() >= 253);
    // A band with one value has a range of zero, so dividing by that range has to be avoided and
    // the band left as it was.
    QCOMPARE(result.extract_band(2).min(), 70.0);   // nothing to stretch
    QCOMPARE(result.extract_band(2).max(), 70.0);
    QCOMPARE(result.extract_band(3).min(), 100.0);   // alpha is not a colour
    QCOMPARE(result.extract_band(3).max(), 219.0);
}

void ImageEngineTest::sharpenRaisesEdgeContrast()
{
    // A soft vertical edge from dark to light grey.
    const VImage step = (VImage::xyz(64, 16).extract_band(0) > 32).ifthenelse(180, 70).cast(VIPS_FORMAT_UCHAR);
    // The blur spreads the step over several columns, which gives sharpening something to steepen.
    // The levels of 70 and 180 leave room on both sides before values are clipped.
    const VImage soft = step.gaussblur(1).cast(VIPS_FORMAT_UCHAR);
    ImageEngine engine;
    VipsPictures::setPicture(engine, VImage::bandjoin({ soft, soft, soft }).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)));
    const QImage before = engine.toQImage();
    engine.Sharpen(70);
    const QImage after = engine.toQImage();
    QCOMPARE(after.size(), before.size());
    // Measures the largest rise between two neighbouring pixels along row 8, the middle of the 16.
    // It goes from left to right and starts at 0, so falling edges are not counted.
    const auto edgeRise = [](const QImage& image) {
        int steepest = 0;
        for (int x = 1; x < image.width(); ++x)
            steepest = std::max(steepest, qGray(image.pixel(x, 8)) - qGray(image.pixel(x - 1, 8)));
        return steepest;
    };
    QVERIFY2(edgeRise(after) > edgeRise(before), qPrintable(QStringLiteral("%1 -> %2").arg(edgeRise(before)).arg(edgeRise(after))));
    // Far from the edge the flat grey is left alone.
    QVERIFY(std::abs(qGray(after.pixel(2, 8)) - qGray(before.pixel(2, 8))) <= 2);
}

void ImageEngineTest::savesAndReloads_data()
{
    QTest::addColumn<EncodeOptions>("settings");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("alpha");
    // The meaning depends on the file type: the first quantisation step for JPEG, the zlib class
    // for PNG, the compression tag for TIFF. For GIF it is not looked at.
    QTest::addColumn<int>("marker");   // what the file must record of the setting
    QTest::addColumn<int>("tolerance");

    using T = EncodeOptions::TiffCompression;
    // Short names for the factory functions, so that a row can read jpeg(100) or tiff(T::Lzw).
    const auto jpeg = &EncodeOptions::jpeg;
    const auto png = &EncodeOptions::png;
    const auto tiff = &EncodeOptions::tiff;
    const EncodeOptions gif = EncodeOptions::gif();

    // libjpeg's scaling of the standard luminance table, whose first step is 16.
    const auto dcStep = [](int quality) {
        // Quality 10 gives a scale of 500 and a step of (8000 + 50) / 100 = 80; quality 90 gives
        // 20 and a step of 3. Quality 100 gives 0, which the clamp lifts to 1, because a
        // quantisation step cannot be zero.
        const int scale = quality < 50 ? 5000 / quality : 200 - quality * 2;
        return std::clamp((16 * scale + 50) / 100, 1, 255);
    };
    QTest::newRow("jpeg quality 100") << jpeg(100) << "q100.jpg" << false << dcStep(100) << 8;
    QTest::newRow("jpeg quality 10") << jpeg(10) << "q10.jpg" << false << dcStep(10) << 60;
    QTest::newRow("jpeg flattens alpha on white") << jpeg(90) << "alpha.jpg" << true << dcStep(90) << 8;
    // PNG is lossless, so its rows allow no difference in colour; the JPEG rows allow more at the
    // lower quality.
    QTest::newRow("png level 1") << png(1) << "l1.png" << false << 0 << 0;
    QTest::newRow("png level 7") << png(7) << "l7.png" << false << 3 << 0;
    // 4 becomes zlib level 5, which zlib files under its "fast" class
    QTest::newRow("png keeps alpha") << png(4) << "alpha.png" << true << 1 << 0;
    QTest::newRow("tiff none") << tiff(T::None) << "none.tif" << false << 1 << 0;
    QTest::newRow("tiff lzw") << tiff(T::Lzw) << "lzw.tif" << false << 5 << 0;
    QTest::newRow("tiff zip") << tiff(T::Zip) << "zip.tif" << true << 8 << 0;
    QTest::newRow("gif") << gif << "plain.gif" << false << -1 << 0;
    QTest::newRow("gif with transparency") << gif << "alpha.gif" << true << -1 << 0;
}

void ImageEngineTest::savesAndReloads()
{
    QFETCH(EncodeOptions, settings);
    QFETCH(QString, name);
    QFETCH(bool, alpha);
    QFETCH(int, marker);
    QFETCH(int, tolerance);

    ImageEngine engine;
    VipsPictures::setPicture(engine, toVips(samplePicture(64, 48, alpha), alpha));
    const QString path = file("saved_" + name);
    // The settings are judged twice: by what the file's own bytes record, then by the colours that
    // come back.
    engine.SaveFile(path, settings);

    const QByteArray bytes = readAll(path);
    // The raw bytes are looked at because a reloaded picture would not show a setting that was
    // ignored: any PNG level gives the same pixels.
    if (name.endsWith(".jpg"))
        QCOMPARE(jpegDcStep(bytes), marker);
    else if (name.endsWith(".png"))
        QCOMPARE(pngZlibLevel(bytes), marker);
    else if (name.endsWith(".tif"))
        QCOMPARE(tiffCompressionTag(bytes), marker);
    else
        QVERIFY(bytes.startsWith("GIF89a"));

    ImageEngine reloaded;
    reloaded.LoadFile(path);
    reloaded.NormalizeColorDepth();
    QCOMPARE(QSize(reloaded.Width(), reloaded.Height()), QSize(64, 48));
    const QImage shown = reloaded.toQImage();
    QVERIFY2(close(shown.pixelColor(4, 2), Red, tolerance), qPrintable(describe(shown.pixelColor(4, 2))));
    QVERIFY2(close(shown.pixelColor(20, 30), Blue, tolerance), qPrintable(describe(shown.pixelColor(20, 30))));
    if (alpha) {
        // (60, 30) lies in the right half, which is transparent when alpha is on. JPEG has no
        // alpha, so there the pixel must have become white; the other formats must bring it back
        // fully transparent.
        const QColor clear = shown.pixelColor(60, 30);
        if (name.endsWith(".jpg"))
            QVERIFY2(close(clear, Qt::white, tolerance), qPrintable(describe(clear)));
        else
            QCOMPARE(clear.alpha(), 0);
    }
}

void ImageEngineTest::rejectsBadCalls_data()
{
    QTest::addColumn<bool>("withPicture");
    QTest::addColumn<EngineCall>("call");
    QTest::addColumn<int>("number");

    const int argument = ImageEngine::ErrorArgument, none = ImageEngine::ErrorNoPicture;
    const QString unwritable = file("no such folder/page.jpg");
    // The options are passed as a function so that they are built inside the call under test. A
    // factory that refuses its argument then throws within the test's try, and not while this
    // table is being filled.
    const auto saved = [this](std::function<EncodeOptions()> options) {
        return EngineCall([this, options](ImageEngine& e) { e.SaveFile(file("refused.jpg"), options()); });
    };
    QTest::newRow("jpeg quality 9") << true << saved([] { return EncodeOptions::jpeg(9); }) << argument;
    QTest::newRow("jpeg quality 101") << true << saved([] { return EncodeOptions::jpeg(101); }) << argument;
    QTest::newRow("png compression 0") << true << saved([] { return EncodeOptions::png(0); }) << argument;
    QTest::newRow("png compression 8") << true << saved([] { return EncodeOptions::png(8); }) << argument;
    QTest::newRow("save format 4") << true << saved([] {
        // Set by hand, because each factory function fixes the format itself and none could give
        // this value.
        EncodeOptions options;
        options.format = EncodeOptions::Format(4);
        return options;
    }) << argument;
    QTest::newRow("tiff compression 1")
        << true << saved([] { return EncodeOptions::tiff(EncodeOptions::TiffCompression(1)); }) << argument;
    QTest::newRow("resize to 0 wide") << true << EngineCall([](ImageEngine& e) { e.Resize(0, 10); }) << argument;
    QTest::newRow("resize to negative") << true << EngineCall([](ImageEngine& e) { e.Resize(-5, 5); }) << argument;
    // One past the limit on a single side, with a small height, so the side alone is the reason
    // for refusing.
    QTest::newRow("resize wider than libvips addresses")
        << true << EngineCall([](ImageEngine& e) { e.Resize(ImageEngine::MaxSide + 1, 10); }) << argument;
    // Here each side stays as short as 20000, but together they make 400 million pixels.
    QTest::newRow("resize to more than is held whole")
        << true << EngineCall([](ImageEngine& e) { e.Resize(20000, 20000); }) << argument;
    QTest::newRow("scale to 0") << true << EngineCall([](ImageEngine& e) { e.toQImageScaled(0, 0, true); }) << argument;
    QTest::newRow("thumbnail box 0") << true << EngineCall([this](ImageEngine& e) { e.LoadThumbnail(file("sample.png"), 0, 120); })
                                     << argument;
    QTest::newRow("sharpen 101") << true << EngineCall([](ImageEngine& e) { e.Sharpen(101); }) << argument;
    // NaN is neither below nor above any limit, so a simple range comparison would let it through.
    QTest::newRow("rotate by NaN") << true << EngineCall([](ImageEngine& e) { e.Rotate(std::nan(""), 0); }) << argument;
    QTest::newRow("save where no folder is") << true << EngineCall([unwritable](ImageEngine& e) { e.SaveFile(unwritable, EncodeOptions()); })
                                             << int(ImageEngine::ErrorEncode);
    // In these rows the engine is empty and the arguments are valid, so the missing picture is the
    // only thing left to complain about.
    QTest::newRow("save nothing") << false << EngineCall([this](ImageEngine& e) { e.SaveFile(file("nothing.jpg"), EncodeOptions()); }) << none;
    QTest::newRow("rotate nothing") << false << EngineCall([](ImageEngine& e) { e.Rotate(90, 0); }) << none;
    QTest::newRow("resize nothing") << false << EngineCall([](ImageEngine& e) { e.Resize(10, 10); }) << none;
    QTest::newRow("correct nothing") << false << EngineCall([](ImageEngine& e) { e.AutoCorrectColors(); }) << none;
}

void ImageEngineTest::rejectsBadCalls()
{
    QFETCH(bool, withPicture);
    QFETCH(EngineCall, call);
    QFETCH(int, number);

    ImageEngine engine;
    if (withPicture)
        loadPrevious(engine);
    // An engine without a picture gives a null image, so the comparison at the end also shows that
    // a refused call did not create one.
    const QImage before = engine.toQImage();
    try {
        call(engine);
        QFAIL("the call was accepted");
    } catch (const Error& error) {
        QCOMPARE(error.number, number);
        QVERIFY(!error.description.isEmpty());
    }
    QCOMPARE(engine.toQImage(), before);
}

// Shows that a picture taken from an engine is not changed by later work on that engine, and that
// it can be given to another one.
void ImageEngineTest::pictureHandoffIsIndependent()
{
    ImageEngine page;
    VipsPictures::setPicture(page, toVips(samplePicture(40, 20)));
    const VImage held = VipsPictures::picture(page);
    page.Rotate(90, 0xFFFFFF);
    page.Resize(10, 20);
    // The engine's picture is 10 x 20 by now, while the one taken earlier keeps the size it had.
    QCOMPARE(QSize(held.width(), held.height()), QSize(40, 20));

    ImageEngine view;
    VipsPictures::setPicture(view, held);
    QCOMPARE(view.toQImage(), samplePicture(40, 20).convertToFormat(QImage::Format_RGB32));
    // Handing over a null picture is the same as emptying the engine: width 0 and a null image,
    // not an error.
    VipsPictures::setPicture(view, VImage());
    QVERIFY(view.isEmpty());
    QCOMPARE(view.Width(), 0);
    QVERIFY(view.toQImage().isNull());
    page.clear();
    QVERIFY(page.isEmpty());
    QVERIFY(VipsPictures::picture(page).is_null());
}

void ImageEngineTest::vipsErrorEscapesQtDecodedPicture_data()
{
    QTest::addColumn<QString>("path");
    // The operations to refuse. Extracting bands is used in the handover, and for the TIFF the
    // libvips loader is refused too, so that Qt has to read the file.
    QTest::addColumn<QStringList>("blocked");
    // The picture Qt decoded is handed over to libvips, which is made to fail there.
    QTest::newRow("bmp") << "sample.bmp" << QStringList{"VipsExtractBand"};
    QTest::newRow("tiff read by Qt") << "sample.tif" << QStringList{"VipsForeignLoadTiff", "VipsExtractBand"};
}

void ImageEngineTest::vipsErrorEscapesQtDecodedPicture()
{
    QFETCH(QString, path);
    QFETCH(QStringList, blocked);
    ImageEngine engine;
    loadPrevious(engine);
    {
        // The inner braces end the block before the last load. That load would fail as well if the
        // object lived until the end of the function.
        const BlockedOperations refused(blocked);
        // The failure has to arrive as the engine's own Error type; an exception of libvips that
        // slipped through would fail this check.
        QVERIFY_THROWS_EXCEPTION(Error, engine.LoadFile(file(path)));
        QVERIFY_THROWS_EXCEPTION(Error, engine.LoadThumbnail(file(path), 20, 20));
    }
    QCOMPARE(engine.Width(), 64);
    // The same file loads once nothing is blocked, which shows that the failures above came from
    // the blocked operations and not from the file.
    engine.LoadFile(file(path));
    QCOMPARE(engine.Width(), 64);
}

QTEST_MAIN(ImageEngineTest)
#include "tst_ImageEngine.moc"
