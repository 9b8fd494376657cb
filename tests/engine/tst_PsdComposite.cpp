/*
 * Builds small PSD and PSB files in memory, gives them to PsdComposite::read and compares the
 * colour model, band count and pixel bytes that come back. Psd::bytes() turns the fields of a
 * picture into a file; the helpers around it prepare the pixel data, the layer section and the
 * expected result. Broken or unusual files must end in an Error with the right number. Sample
 * files from disk go through ImageEngine instead, both as a full page and as a thumbnail, and are
 * checked by size and by one pixel.
 */
#include "engine/ImageEngine.h"
#include "engine/PsdComposite.h"

#include "support/RealFixtures.h"

#include <QColor>
#include <QImage>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <vector>

using strivela::Error;
using strivela::ImageEngine;
using strivela::PsdComposite;

namespace {

// Writes the low byte last and works backwards, so be(0x1234, 2) gives 12 34. Bits above the asked
// number of bytes are dropped without notice, so the caller must pick a width that holds the
// value.
QByteArray be(quint64 value, int bytes)
{
    QByteArray out(bytes, 0);
    for (int i = bytes - 1; i >= 0; --i, value >>= 8)
        out[i] = char(value & 0xFF);
    return out;
}

// A PSD or PSB file put together field by field; data is everything after the compression
// field of the merged picture.
struct Psd {
    int version = 1;
    int channels = 3;
    quint32 width = 3;
    // The default 3 x 2 size with three channels matches the six rows of packedRgbRows, and
    // rgbRunLengths relies on that.
    quint32 height = 2;
    int depth = 8;
    int mode = 3;   // RGB
    // Goes out after a 4-byte length that bytes() works out itself, so it must not hold its own
    // length.
    QByteArray colourData;
    QByteArray layerSection;   // the whole layer and mask section, without its length
    int compression = 0;
    QByteArray data;

    // The header takes 26 bytes, with height before width. In version 1 three 4-byte section
    // lengths and the 2-byte compression field follow, so with empty sections the data starts at
    // byte 40. Rows that cut or patch a finished file count on these offsets.
    QByteArray bytes() const
    {
        // Only the length of the layer section grows to 8 bytes in version 2; the colour and
        // resource lengths stay at 4.
        const int wide = version == 2 ? 8 : 4;
        return QByteArray("8BPS") + be(quint64(version), 2) + QByteArray(6, 0) + be(quint64(channels), 2)
            + be(height, 4) + be(width, 4) + be(quint64(depth), 2) + be(quint64(mode), 2)
            + be(quint64(colourData.size()), 4) + colourData + be(0, 4)
            + be(quint64(layerSection.size()), wide) + layerSection + be(quint64(compression), 2) + data;
    }
};

// A layer and mask section whose layer info gives this layer count and nothing else.
QByteArray layerCount(qint16 count, bool psb = false)
{
    // The first number is the length of the layer info, just the two bytes of the count; the last
    // is an empty mask part. A count of -1 is written as FF FF. The psb flag must agree with
    // Psd::version, or the count is looked for at the wrong place.
    return be(2, psb ? 8 : 4) + be(quint16(count), 2) + be(0, 4);
}

// Run-length data: the row lengths, then the rows as given (already packed).
QByteArray runLengths(const QList<QByteArray>& rows, bool psb = false)
{
    // The lengths of all rows come before the first packed byte, channel after channel, top row
    // first. Each length takes 2 bytes, or 4 in a PSB.
    QByteArray counts, packed;
    for (const QByteArray& row : rows) {
        counts += be(quint64(row.size()), psb ? 4 : 2);
        packed += row;
    }
    return counts + packed;
}

// Lays the values out in the byte order of the machine, which is how read() is expected to return
// samples wider than a byte. The file side of the same rows is big-endian.
template <typename T>
QByteArray native(std::initializer_list<T> values)
{
    QByteArray out(int(values.size() * sizeof(T)), 0);
    std::memcpy(out.data(), values.begin(), size_t(out.size()));
    return out;
}

// Copies the bit pattern instead of converting the number: 0.5f is 0x3F000000 and is stored as 3F
// 00 00 00.
QByteArray floatsBigEndian(std::initializer_list<float> values)
{
    QByteArray out;
    for (float v : values) {
        quint32 bits;
        std::memcpy(&bits, &v, sizeof bits);
        out += be(bits, 4);
    }
    return out;
}

// Three rows of channel R, G, B of a 3 x 2 picture, packed with repeats, literals and the
// no-op code; the picture they make is below.
const QList<QByteArray> packedRgbRows{
    QByteArray("\xFE\x07", 2),              // 7 7 7
    QByteArray("\x02\x01\x02\x03", 4),      // 1 2 3
    QByteArray("\xFF\x09\x00\x08", 4),      // 9 9 8
    QByteArray("\x80\xFE\x00", 3),          // 0 0 0
    QByteArray("\x02\x0A\x0B\x0C", 4),      // 10 11 12
    QByteArray("\xFE\xFF", 2),              // 255 255 255
};
// Pixel 0 takes the first byte of rows 0, 2 and 4 above, giving 7 9 10; the lower line starts with
// rows 1, 3 and 5, giving 1 0 255. The length is given because the text holds zero bytes, at which
// a plain literal would end.
const QByteArray packedRgbPicture("\x07\x09\x0A\x07\x09\x0B\x07\x08\x0C\x01\x00\xFF\x02\x00\xFF\x03\x00\xFF", 18);

Psd rgbRunLengths(int version)
{
    Psd psd;
    psd.version = version;
    psd.compression = 1;
    psd.data = runLengths(packedRgbRows, version == 2);
    return psd;
}

// Compression stays 0, so data is read as whole planes, one channel after the other. Nothing
// checks that its size fits the other arguments, which lets the rows pass too little on purpose.
Psd raw(int mode, int channels, int depth, quint32 width, quint32 height, const QByteArray& data)
{
    Psd psd;
    psd.mode = mode;
    psd.channels = channels;
    psd.depth = depth;
    psd.width = width;
    psd.height = height;
    psd.data = data;
    return psd;
}

// Alpha counts like the colours, and tolerance 0 asks for equal 8-bit values.
bool close(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

} // namespace

// Qt Test runs initTestCase once, then each test slot once for every row that the slot of the same
// name ending in _data has added.
class tst_PsdComposite : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void readsStoredLayouts_data();
    void readsStoredLayouts();
    void refusesDamagedFiles_data();
    void refusesDamagedFiles();
    void showsRealSamples_data();
    void showsRealSamples();
};

void tst_PsdComposite::initTestCase()
{
    strivela::initImageEngine("tst_PsdComposite");
}

void tst_PsdComposite::readsStoredLayouts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("colour");
    QTest::addColumn<int>("bands");
    QTest::addColumn<QByteArray>("pixels");

    // The column holds plain int, so the enum values are cast here and again where the result is
    // compared.
    const int grey = int(PsdComposite::Colour::Grey), rgb = int(PsdComposite::Colour::Rgb);
    const int cmyk = int(PsdComposite::Colour::Cmyk), lab = int(PsdComposite::Colour::Lab);

    // The planes 0A 14, 1E 28 and 32 3C become the pixels 0A 1E 32 and 14 28 3C.
    QTest::newRow("raw rgb, planes interleaved")
        << raw(3, 3, 8, 2, 1, QByteArray("\x0A\x14\x1E\x28\x32\x3C", 6)).bytes() << rgb << 3
        << QByteArray("\x0A\x1E\x32\x14\x28\x3C", 6);
    QTest::newRow("run-length rgb") << rgbRunLengths(1).bytes() << rgb << 3 << packedRgbPicture;
    QTest::newRow("run-length psb, 4-byte row lengths") << rgbRunLengths(2).bytes() << rgb << 3 << packedRgbPicture;
    QTest::newRow("16-bit grey, big-endian samples")
        << raw(1, 1, 16, 2, 1, QByteArray("\x12\x34\xFE\xDC", 4)).bytes() << grey << 1
        << native<quint16>({ 0x1234, 0xFEDC });
    QTest::newRow("32-bit grey, floats")
        << raw(1, 1, 32, 2, 1, floatsBigEndian({ 0.5f, 1.0f })).bytes() << grey << 1 << native<float>({ 0.5f, 1.0f });
    QTest::newRow("duotone read as grey") << raw(8, 1, 8, 2, 1, QByteArray("\x05\x06", 2)).bytes() << grey << 1
                                          << QByteArray("\x05\x06", 2);
    // Stored as the paper's brightness: 255 is no ink.
    QTest::newRow("cmyk turned into ink")
        << raw(4, 4, 8, 1, 1, QByteArray("\xFF\x00\x80\xF0", 4)).bytes() << cmyk << 4
        << QByteArray("\x00\xFF\x7F\x0F", 4);
    QTest::newRow("lab kept as stored") << raw(9, 3, 8, 1, 1, QByteArray("\xFF\x80\x00", 3)).bytes() << lab << 3
                                        << QByteArray("\xFF\x80\x00", 3);
    // Ten pixels in two bytes: a set bit is black, the padding bits are not pixels.
    QTest::newRow("bitmap bits") << raw(0, 1, 1, 10, 1, QByteArray("\xA0\x5F", 2)).bytes() << grey << 1
                                 << QByteArray("\x00\xFF\x00\xFF\xFF\xFF\xFF\xFF\xFF\x00", 10);
    Psd indexed = raw(2, 1, 8, 2, 1, QByteArray("\x01\x02", 2));
    // The palette is three tables of 256 bytes, all reds first, then greens, then blues. Index 1
    // therefore finds 10, 11, 12 at offsets 1, 257 and 513, and index 2 finds 200, 201, 202.
    indexed.colourData = QByteArray(768, 0);
    for (int k = 0; k < 3; ++k) {
        indexed.colourData[k * 256 + 1] = char(10 + k);
        indexed.colourData[k * 256 + 2] = char(200 + k);
    }
    QTest::newRow("indexed through the palette") << indexed.bytes() << rgb << 3
                                                 << QByteArray("\x0A\x0B\x0C\xC8\xC9\xCA", 6);
    Psd transparent = raw(3, 4, 8, 1, 1, QByteArray("\x01\x02\x03\x04", 4));
    transparent.layerSection = layerCount(-1);
    QTest::newRow("negative layer count: the fourth channel is alpha")
        << transparent.bytes() << rgb << 4 << QByteArray("\x01\x02\x03\x04", 4);
    // The earlier row already holds its finished bytes, so changing the struct does not touch it.
    // Only the sign of the count differs, and the fourth channel must now be dropped.
    transparent.layerSection = layerCount(2);
    QTest::newRow("positive layer count: the fourth channel is a stored selection")
        << transparent.bytes() << rgb << 3 << QByteArray("\x01\x02\x03", 3);
    Psd psbTransparent = transparent;
    // Version and layer count have to change together, because both the section length and the
    // layer info length inside it become 8 bytes wide.
    psbTransparent.version = 2;
    psbTransparent.layerSection = layerCount(-1, true);
    QTest::newRow("psb layer count") << psbTransparent.bytes() << rgb << 4 << QByteArray("\x01\x02\x03\x04", 4);
    // Spot channels after the colour ones are left out, and their data may be missing.
    QTest::newRow("spot channels skipped") << raw(3, 5, 8, 1, 1, QByteArray("\x01\x02\x03", 3)).bytes() << rgb << 3
                                           << QByteArray("\x01\x02\x03", 3);
}

void tst_PsdComposite::readsStoredLayouts()
{
    QFETCH(QByteArray, file);
    QFETCH(int, colour);
    QFETCH(int, bands);
    QFETCH(QByteArray, pixels);

    const PsdComposite::Picture picture = PsdComposite::read(file);
    QCOMPARE(int(picture.colour), colour);
    QCOMPARE(picture.bands, bands);
    // Two or four bands mean grey or three colours plus alpha, except in CMYK, where the fourth
    // band is black ink.
    QCOMPARE(picture.alpha, colour != int(PsdComposite::Colour::Cmyk) && (bands == 2 || bands == 4));
    const QByteArray got(reinterpret_cast<const char*>(picture.pixels.data()), int(picture.pixels.size()));
    // Compared as spaced hex, so a mismatch prints readable bytes.
    QCOMPARE(got.toHex(' '), pixels.toHex(' '));
}

void tst_PsdComposite::refusesDamagedFiles_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("number");

    const int damaged = ImageEngine::ErrorDecode, unsupported = ImageEngine::ErrorUnsupported;
    // A complete file of 46 bytes: 40 before the pixels and six samples. Cutting it to 20 bytes
    // ends inside the header, and chopping one byte leaves five samples.
    const QByteArray good = raw(3, 3, 8, 2, 1, QByteArray(6, 1)).bytes();

    QTest::newRow("not a psd") << QByteArray("8BPX") + good.mid(4) << damaged;
    QTest::newRow("header cut short") << good.left(20) << damaged;
    QTest::newRow("raw pixels cut short") << good.chopped(1) << damaged;
    // Header, three empty section lengths and the compression field are kept, then 6 bytes, which
    // are three of the six row lengths.
    QTest::newRow("run-length row lengths cut short") << rgbRunLengths(1).bytes().left(26 + 12 + 2 + 6) << damaged;
    QTest::newRow("run-length rows cut short") << rgbRunLengths(1).bytes().chopped(1) << damaged;
    Psd overflowing = rgbRunLengths(1);
    // FD repeats the next byte four times, one more than the width of 3.
    overflowing.data = runLengths({ QByteArray("\xFD\x07", 2), packedRgbRows[1], packedRgbRows[2], packedRgbRows[3],
                                    packedRgbRows[4], packedRgbRows[5] });
    QTest::newRow("run-length row longer than the picture") << overflowing.bytes() << damaged;
    Psd starved = rgbRunLengths(1);
    // 01 announces two literal bytes, but only one is left in the row.
    starved.data = runLengths({ QByteArray("\x01\x07", 2), packedRgbRows[1], packedRgbRows[2], packedRgbRows[3],
                                packedRgbRows[4], packedRgbRows[5] });
    QTest::newRow("run-length row shorter than the picture") << starved.bytes() << damaged;
    // 30000 x 10000 promised in two bytes a row: refused before any pixel memory is taken.
    Psd bloated = raw(1, 1, 8, 30000, 10000, QByteArray());
    bloated.compression = 1;
    for (int y = 0; y < 10000; ++y)
        bloated.data += QByteArray("\0\x02", 2);
    // Each row gets the pair 81 81, one repeat code worth 128 pixels, far from the 30000 needed.
    // The lengths and the packed bytes agree with each other, so only the width shows the damage.
    bloated.data += QByteArray(20000, '\x81');
    QTest::newRow("run-length rows too short for their width") << bloated.bytes() << damaged;
    // There is no pixel data at all, yet the expected error is the size one, so the size has to be
    // judged before missing data is noticed.
    QTest::newRow("400 megapixels") << raw(3, 3, 8, 40000, 10000, QByteArray()).bytes() << ImageEngine::ErrorTooLarge;
    // With three bands this comes to 2,700,000,000 bytes, more than a signed 32-bit number can
    // hold.
    QTest::newRow("900 megapixels") << raw(3, 3, 8, 30000, 30000, QByteArray()).bytes() << ImageEngine::ErrorTooLarge;
    QTest::newRow("no size") << raw(3, 3, 8, 0, 1, QByteArray()).bytes() << damaged;
    Psd layersPastEnd = raw(3, 3, 8, 2, 1, QByteArray(6, 1));
    layersPastEnd.layerSection = layerCount(1);
    QByteArray layersBytes = layersPastEnd.bytes();
    // Skips the header and the two empty 4-byte lengths to reach the layer section length, and
    // makes it claim 1 GiB in a file of 56 bytes.
    layersBytes.replace(26 + 8, 4, be(1 << 30, 4));
    QTest::newRow("layer section past the end") << layersBytes << damaged;
    QTest::newRow("indexed without its palette") << raw(2, 1, 8, 2, 1, QByteArray(2, 0)).bytes() << damaged;
    QTest::newRow("fewer channels than the mode") << raw(4, 3, 8, 1, 1, QByteArray(3, 0)).bytes() << damaged;
    QTest::newRow("12-bit samples") << raw(3, 3, 12, 1, 1, QByteArray(6, 0)).bytes() << damaged;
    QTest::newRow("one-bit rgb") << raw(3, 3, 1, 1, 1, QByteArray(3, 0)).bytes() << damaged;
    // raw() has no argument for compression, so the lambda sets it and is called on the spot. An
    // undefined code counts as damage, while the zip code below is a valid kind that is not
    // supported.
    QTest::newRow("unknown compression") << [&] { Psd p = raw(3, 3, 8, 1, 1, QByteArray(3, 0)); p.compression = 7; return p.bytes(); }()
                                         << damaged;
    QTest::newRow("zip-compressed picture") << [&] { Psd p = raw(3, 3, 8, 1, 1, QByteArray(3, 0)); p.compression = 2; return p.bytes(); }()
                                            << unsupported;
    // Sixteen bytes are all that four 4-byte samples need, so the refusal comes from the format
    // and not from short data.
    QTest::newRow("32-bit cmyk") << raw(4, 4, 32, 1, 1, QByteArray(16, 0)).bytes() << unsupported;
    QTest::newRow("multichannel") << raw(7, 2, 8, 1, 1, QByteArray(2, 0)).bytes() << unsupported;
    QTest::newRow("version 3") << [&] { Psd p = raw(3, 3, 8, 1, 1, QByteArray(3, 0)); p.version = 3; return p.bytes(); }()
                               << unsupported;
}

void tst_PsdComposite::refusesDamagedFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(int, number);
    try {
        PsdComposite::read(file);
        // Reached only when read() throws nothing; QFAIL then records the failure and leaves the
        // slot.
        QFAIL("a damaged file was read");
    } catch (const Error& error) {
        QCOMPARE(error.number, number);
        QVERIFY(!error.description.isEmpty());
    }
}

// Each sample through the engine as a page is shown: its merged picture at its own size, and
// one pixel as ImageMagick shows the same file (or, where it shows none, as the file's own
// palette or colour values give it).
void tst_PsdComposite::showsRealSamples_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QColor>("colour");
    // Largest difference allowed in each channel. It is above 0 only for the 16-bit, float and Lab
    // samples, whose values must be converted to reach 8-bit RGB.
    QTest::addColumn<int>("tolerance");

    const QColor black(0, 0, 0), white(255, 255, 255);
    QTest::newRow("rgb, no layers") << "rgb8_no_layers_1600x1200.psd" << QSize(1600, 1200) << QPoint(473, 217) << black << 0;
    QTest::newRow("psb") << "psb_v2_rgb8_1600x1200.psb" << QSize(1600, 1200) << QPoint(473, 217) << black << 0;
    QTest::newRow("rgb, two layers") << "rgb8_2layers.psd" << QSize(101, 55) << QPoint(25, 18) << QColor(68, 186, 15) << 0;
    QTest::newRow("rgb with layers") << "hopper_layers_pillow.psd" << QSize(128, 128) << QPoint(64, 64)
                                     << QColor(172, 70, 55) << 0;
    QTest::newRow("rgb 16-bit") << "rgb16_200x200.psd" << QSize(200, 200) << QPoint(100, 100) << QColor(169, 191, 212) << 2;
    // 32-bit documents hold linear light.
    QTest::newRow("rgb 32-bit float") << "rgb32float_5x5.psd" << QSize(5, 5) << QPoint(0, 0) << QColor(236, 242, 251) << 3;
    QTest::newRow("grey 8-bit") << "gray8_1800x1200.psd" << QSize(1800, 1200) << QPoint(844, 132) << QColor(144, 144, 144) << 0;
    QTest::newRow("grey 16-bit") << "gray16_200x200.psd" << QSize(200, 200) << QPoint(100, 100) << QColor(159, 159, 159) << 1;
    QTest::newRow("lab") << "lab8_4x4.psd" << QSize(4, 4) << QPoint(0, 0) << QColor(0, 20, 175) << 4;
    QTest::newRow("indexed") << "indexed8_4x4.psd" << QSize(4, 4) << QPoint(1, 0) << QColor(132, 0, 89) << 0;
    QTest::newRow("bitmap") << "bitmap1_4x4.psd" << QSize(4, 4) << QPoint(2, 2) << black << 0;
    // Its picture is in spot channels; the CMYK ones hold no ink.
    QTest::newRow("cmyk with spot channels") << "cmyk8_spot_640x637.psd" << QSize(640, 637) << QPoint(320, 318) << white << 0;
    QTest::newRow("rgba from gimp") << "rgba8_gimp_transparent.psd" << QSize(40, 40) << QPoint(10, 13)
                                    << QColor(255, 255, 255, 162) << 0;
    // Its layers are hostile; the merged picture is whole.
    QTest::newRow("broken layers") << "damaged_oob_write_pillow.psd" << QSize(100, 100) << QPoint(50, 50)
                                   << QColor(128, 128, 128) << 0;
}

void tst_PsdComposite::showsRealSamples()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, name);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    QFETCH(QColor, colour);
    QFETCH(int, tolerance);

    ImageEngine page;
    page.LoadFile(fixtures::realFixture("images/psd/" + name));
    page.NormalizeColorDepth();
    QCOMPARE(QSize(page.Width(), page.Height()), size);
    const QImage shown = page.toQImage();
    // The expected pixel also says whether the picture has alpha, so a sample with transparency
    // must be probed at a pixel that is not fully opaque.
    QCOMPARE(shown.hasAlphaChannel(), colour.alpha() != 255);
    const QColor got = shown.pixelColor(at);
    QVERIFY2(close(got, colour, tolerance), qPrintable(got.name(QColor::HexArgb)));

    ImageEngine thumb;
    thumb.LoadThumbnail(fixtures::realFixture("images/psd/" + name), 76, 120);
    // The box is an upper limit, so tiny samples such as the 4 x 4 ones may stay as they are. The
    // source size must still be that of the full picture, not of the thumbnail.
    QVERIFY(thumb.Width() <= 76 && thumb.Height() <= 120);
    QCOMPARE(QSize(thumb.SourceWidth(), thumb.SourceHeight()), size);
}

// Runs with a core application only, which is enough for QImage and QColor. The moc file has to be
// included below because the Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_PsdComposite)
#include "tst_PsdComposite.moc"
