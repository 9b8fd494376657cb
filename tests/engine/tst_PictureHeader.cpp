/*
 * Checks the width and height that PictureHeader reads from a file's header, turned as the
 * orientation says. Pictures are made in memory by Qt, by libvips or byte by byte, and headerOf()
 * passes them to PictureHeader::sizeOf() through a buffer. The same rows serve two tests: whole,
 * where the exact size must come back, and cut short, where the right size or none may. Malformed
 * headers must give an invalid size. Paths are tried on real files and devices, and a last test
 * compares header sizes with those PictureLoader reports for real samples.
 */
#include "engine/PictureHeader.h"

#include "engine/ImageEngine.h"
#include "engine/PictureLoader.h"

#include "support/RealFixtures.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <vips/vips8>

using namespace strivela;

namespace {

// The result of the save is not looked at here: a format Qt cannot write leaves the bytes empty,
// and the size check in madeFiles() then fails.
QByteArray qtImage(int width, int height, const char* format)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A picture saved by libvips; options such as "Q=80" or "lossless=true" go to the saver, an
// orientation of 1 to 8 into the file's metadata.
QByteArray vipsImage(int width, int height, bool alpha, const char* suffix, int orientation = 0)
{
    vips::VImage image = vips::VImage::black(width, height, vips::VImage::option()->set("bands", alpha ? 4 : 3)) + 90;
    // Adding 90 made the samples floating point, so they are cast back to 8 bits before a saver
    // sees them.
    image = image.cast(VIPS_FORMAT_UCHAR).copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    if (orientation > 0)
        image.set(VIPS_META_ORIENTATION, orientation);
    void* buffer = nullptr;
    size_t size = 0;
    image.write_to_buffer(suffix, &buffer, &size);
    const QByteArray bytes(static_cast<const char*>(buffer), qsizetype(size));
    // The byte array holds its own copy by now; the buffer libvips allocated is the caller's to
    // free.
    g_free(buffer);
    return bytes;
}

// Takes its bytes by value because QBuffer wants an array it may change; the caller's stays as it
// was.
QSize headerOf(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return PictureHeader::sizeOf(buffer);
}

// High byte first: 300 is 0x012c and becomes 01 2c. Anything above 16 bits is dropped.
QByteArray be16(int v)
{
    return QByteArray(1, char((v >> 8) & 0xff)) + char(v & 0xff);
}

QByteArray be32(quint32 v)
{
    return be16(int(v >> 16)) + be16(int(v & 0xffff));
}

// A JPEG with a segment put in after its start-of-image marker.
QByteArray withSegmentFirst(const QByteArray& jpeg, const QByteArray& segment)
{
    // The marker is the two bytes ff d8, so the segment lands at offset 2 and the rest follows
    // unchanged.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray appSegment(int marker, const QByteArray& data)
{
    // A segment's length counts its own two bytes but not the marker: 65000 bytes of data are
    // written as 65002. Data may be at most 65533 bytes, or the length no longer fits.
    return QByteArray(1, '\xff') + char(marker) + be16(int(data.size()) + 2) + data;
}

// A big-endian TIFF with one directory of SHORT and LONG entries, as few writers make.
QByteArray bigEndianTiff(quint32 width, quint32 height, int orientation)
{
    // The directory starts at offset 8, right behind the header, and has three entries of 12
    // bytes: tag, type, count, value.
    QByteArray tiff = QByteArray("MM\0*", 4) + be32(8) + be16(3);
    tiff += be16(256) + be16(4) + be32(1) + be32(width);
    // Type 3 is a SHORT. It sits in the first half of the four-byte value field, so two zero bytes
    // must follow it; the width above is a LONG and fills the field.
    tiff += be16(257) + be16(3) + be32(1) + be16(int(height)) + be16(0);
    tiff += be16(274) + be16(3) + be32(1) + be16(orientation) + be16(0);
    // A next-directory offset of 0 ends the chain. The whole file is 8 + 2 + 36 + 4 = 50 bytes.
    return tiff + be32(0);
}

QByteArray psdHeader(quint32 width, quint32 height)
{
    // PSD stores the height before the width, the reverse of the arguments.
    return QByteArray("8BPS", 4) + be16(1) + QByteArray(6, '\0') + be16(3) + be32(height) + be32(width) + be16(8)
        + be16(3) + QByteArray(16, '\0');
}

} // namespace

class tst_PictureHeader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void madeFiles_data();
    void madeFiles();
    void cutShortNeverGivesAWrongSize_data();
    void cutShortNeverGivesAWrongSize();
    void hostileHeaders_data();
    void hostileHeaders();
    void fromPath();
    void agreesWithTheLoaderOnRealSamples();

private:
    void addMadeFiles();
};

void tst_PictureHeader::initTestCase()
{
    // Qt Test runs this before any data function, so the engine is set up when the rows are made
    // with libvips.
    initImageEngine("tst_PictureHeader");
}

// Fills the table for both madeFiles() and cutShortNeverGivesAWrongSize(), so a row added here
// must hold for the whole file and for every cut of it.
void tst_PictureHeader::addMadeFiles()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QSize>("expected");
    // Unequal sides in both orders show up a swapped width and height; 1 by 1 is the least a
    // picture can have.
    for (const QSize size : {QSize(37, 53), QSize(53, 37), QSize(1, 1)}) {
        const int w = size.width();
        const int h = size.height();
        const QByteArray tag = QByteArray::number(w) + "x" + QByteArray::number(h);
        QTest::addRow("png %s", tag.constData()) << qtImage(w, h, "PNG") << size;
        QTest::addRow("jpeg %s", tag.constData()) << qtImage(w, h, "JPEG") << size;
        QTest::addRow("bmp %s", tag.constData()) << qtImage(w, h, "BMP") << size;
        QTest::addRow("gif %s", tag.constData()) << vipsImage(w, h, false, ".gif") << size;
        QTest::addRow("webp lossy %s", tag.constData()) << vipsImage(w, h, false, ".webp[Q=80]") << size;
        QTest::addRow("webp lossless %s", tag.constData()) << vipsImage(w, h, false, ".webp[lossless=true]") << size;
        // The alpha of 90 is not opaque, so the lossy file must carry an alpha chunk, which only
        // the extended WebP layout allows.
        QTest::addRow("webp extended %s", tag.constData()) << vipsImage(w, h, true, ".webp[Q=80]") << size;
        QTest::addRow("tiff %s", tag.constData()) << vipsImage(w, h, false, ".tif") << size;
        QTest::addRow("bigtiff %s", tag.constData()) << vipsImage(w, h, false, ".tif[bigtiff=true]") << size;
        QTest::addRow("psd %s", tag.constData()) << psdHeader(quint32(w), quint32(h)) << size;
    }
    QTest::newRow("progressive jpeg") << vipsImage(300, 200, false, ".jpg[interlace=true]") << QSize(300, 200);
    // Lossless WebP packs each side less one into 14 bits, so 16382 is stored here and the width
    // spreads over two bytes.
    QTest::newRow("largest webp lossless sides") << vipsImage(16383, 2, false, ".webp[lossless=true]")
                                                 << QSize(16383, 2);
    // The loader turns a picture as its orientation says; so does its header size.
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // Orientations 5 to 8 include a quarter turn, which swaps the sides; 2 to 4 only mirror or
        // turn by half.
        const QSize turned = orientation >= 5 ? QSize(200, 300) : QSize(300, 200);
        QTest::addRow("jpeg, orientation %d", orientation) << vipsImage(300, 200, false, ".jpg", orientation) << turned;
        QTest::addRow("tiff, orientation %d", orientation) << vipsImage(300, 200, false, ".tif", orientation)
                                                          << turned;
    }
    QTest::newRow("big-endian tiff, turned") << bigEndianTiff(300, 200, 6) << QSize(200, 300);
    const QByteArray jpeg = qtImage(300, 200, "JPEG");
    // Four segments of 65004 bytes put the frame header more than 260000 bytes into the file.
    QTest::newRow("jpeg after large colour profile segments")
        << withSegmentFirst(jpeg, appSegment(0xE2, QByteArray(65000, 'p')).repeated(4)) << QSize(300, 200);
    // The first segment's length stands at bytes 4 and 5 and counts from there, so a length of 16
    // puts the next marker at 20. Going through quint8 keeps bytes above 127 from turning
    // negative.
    const int secondMarker = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    QCOMPARE(quint8(jpeg[secondMarker]), quint8(0xff));
    QTest::newRow("jpeg with fill bytes and stray bytes before a marker")
        << jpeg.left(secondMarker) + QByteArray("junk\xff\xff\xff", 7) + jpeg.mid(secondMarker) << QSize(300, 200);
    // The loader reads an EXIF block wherever it stands before the picture's data.
    const int frameAt = int(jpeg.indexOf("\xff\xc0"));
    // The frame header of three components takes 19 bytes: 2 of marker and 17 of length and data.
    // Orientation 8 turns 300 by 200 into 200 by 300; the 1 by 1 inside the EXIF block must not be
    // taken for the picture's size.
    QTest::newRow("jpeg with its EXIF block after the frame header")
        << jpeg.left(frameAt) + jpeg.mid(frameAt, 19)
               + appSegment(0xE1, QByteArray("Exif\0\0", 6) + bigEndianTiff(1, 1, 8)) + jpeg.mid(frameAt + 19)
        << QSize(200, 300);
    QTest::newRow("jpeg with an EXIF block that is not TIFF")
        << withSegmentFirst(jpeg, appSegment(0xE1, QByteArray("Exif\0\0", 6) + "not a tiff")) << QSize(300, 200);
    // The height stands at byte 22: 14 bytes of file header, then 4 each for the info header's
    // size and the width.
    QByteArray topDown = qtImage(30, 50, "BMP");
    topDown.replace(22, 4, QByteArray("\xce\xff\xff\xff", 4));   // height -50: rows stored top first
    QTest::newRow("bmp stored top down") << topDown << QSize(30, 50);
}

void tst_PictureHeader::madeFiles_data()
{
    addMadeFiles();
}

void tst_PictureHeader::madeFiles()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, expected);
    QVERIFY(file.size() > 8);
    QCOMPARE(headerOf(file), expected);
}

// A file cut anywhere gives its size or nothing, never a size made of what is missing.
void tst_PictureHeader::cutShortNeverGivesAWrongSize_data()
{
    addMadeFiles();
}

// Turned pictures are the hard case. Cut at 34 bytes, the big-endian TIFF still has its width and
// height but not its orientation; answering 300 by 200 there would be wrong, so no size may be
// given.
void tst_PictureHeader::cutShortNeverGivesAWrongSize()
{
    QFETCH(QByteArray, file);
    QFETCH(QSize, expected);
    int known = 0;
    // Long files are cut only within their first 600 bytes; the full length is never among the
    // cuts and is checked at the end.
    for (int length = 0; length < std::min<qsizetype>(file.size(), 600); ++length) {
        const QSize size = headerOf(file.left(length));
        QVERIFY2(!size.isValid() || size == expected, qPrintable(QString("cut at %1").arg(length)));
        known += size.isValid() ? 1 : 0;
    }
    // No format here has its whole size in 8 bytes; a GIF comes closest, with its width at bytes 6
    // and 7 and its height after them.
    QVERIFY(!headerOf(file.left(8)).isValid());
    QCOMPARE(headerOf(file), expected);
}

void tst_PictureHeader::hostileHeaders_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::newRow("empty") << QByteArray();
    QByteArray noise(4096, '\0');
    // The same bytes on every run, starting 00 8a, which opens none of the formats tested here.
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 7919) % 251);
    QTest::newRow("noise") << noise;
    QTest::newRow("jpeg marker alone") << QByteArray("\xff\xd8\xff", 3);
    // A length of 2 covers only itself, so 1.2 million bytes of valid segments lead to no frame.
    QTest::newRow("jpeg of endless empty segments")
        << QByteArray("\xff\xd8", 2) + QByteArray("\xff\xe0\x00\x02", 4).repeated(300000);
    QTest::newRow("jpeg of fill bytes only") << QByteArray("\xff\xd8", 2) + QByteArray(3 * 1024 * 1024, '\xff');
    QTest::newRow("jpeg of stray bytes only") << QByteArray("\xff\xd8\xff", 3) + QByteArray(3 * 1024 * 1024, 'x');
    QTest::newRow("jpeg segment past the end") << QByteArray("\xff\xd8\xff\xe0\xff\xf0JFIF", 10);
    // A length of 1 is less than its own two bytes. The frame header behind it says 16 by 16, so a
    // reader that steps over the bad length would find a size.
    QTest::newRow("jpeg segment length below 2") << QByteArray("\xff\xd8\xff\xe0\x00\x01\xff\xc0\x00\x11\x08\x00\x10\x00\x10", 15);
    QTest::newRow("jpeg data before its frame") << QByteArray("\xff\xd8\xff\xda\x00\x08\x01\x01\x00\x00\x3f\x00", 12);
    // The height is 0 and the width 16; JPEG lets the true height follow after the first scan.
    QTest::newRow("jpeg height given later") << QByteArray("\xff\xd8\xff\xc0\x00\x11\x08\x00\x00\x00\x10\x03", 12)
                                                     + QByteArray(20, '\0');
    QTest::newRow("jpeg frame cut") << QByteArray("\xff\xd8\xff\xc0\x00\x11\x08\x00", 8);
    QTest::newRow("png without IHDR") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDX", 16) + be32(10) + be32(10);
    QTest::newRow("png of no size") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be32(0) + be32(10);
    // As a signed 32-bit number this width would be -1.
    QTest::newRow("png beyond any int") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + be32(0xffffffffu)
                                                + be32(10);
    QTest::newRow("gif of no size") << QByteArray("GIF89a\0\0\x10\0", 10) + QByteArray(20, '\0');
    QTest::newRow("tiff directory past the end") << QByteArray("II*\0\xff\xff\xff\x7f", 8) + QByteArray(20, '\0');
    // The entries would take 65535 * 12 = 786420 bytes, and 100 are there.
    QTest::newRow("tiff directory of 65535 entries cut short")
        << QByteArray("II*\0\x08\0\0\0\xff\xff", 10) + QByteArray(100, '\x01');
    // Offset 0 leads back to the letters II, which read as a count give 18761 entries.
    QTest::newRow("tiff directory on its own header") << QByteArray("II*\0\0\0\0\0", 8) + QByteArray(64, '\0');
    // Two LONGs do not fit the four-byte value field, so the 100 in it is an offset to the list
    // and not a size.
    QTest::newRow("tiff size as a list") << QByteArray("MM\0*", 4) + be32(8) + be16(2) + be16(256) + be16(4) + be32(2)
                                                 + be32(100) + be16(257) + be16(4) + be32(2) + be32(100) + be32(0);
    QTest::newRow("tiff size beyond any int") << bigEndianTiff(0xffffffffu, 10, 1);
    QTest::newRow("bigtiff directory past 2^63")
        << QByteArray("II+\0\x08\0\0\0\xff\xff\xff\xff\xff\xff\xff\xff", 16) + QByteArray(20, '\0');
    QTest::newRow("bigtiff of another offset size") << QByteArray("II+\0\x04\0\0\0\x10\0\0\0\0\0\0\0", 16)
                                                              + QByteArray(20, '\0');
    QTest::newRow("webp of an unknown chunk") << QByteArray("RIFF\0\0\0\0WEBPVP9 ", 16) + QByteArray(30, '\x01');
    // A key frame's start code is 9d 01 2a; the last byte differs here.
    QTest::newRow("webp key frame without its start code")
        << QByteArray("RIFF\0\0\0\0WEBPVP8 \x20\0\0\0\0\0\0\x9d\x01\x2b", 26) + QByteArray(10, '\x10');
    QTest::newRow("webp lossless without its signature")
        << QByteArray("RIFF\0\0\0\0WEBPVP8L\x20\0\0\0\x2e", 21) + QByteArray(10, '\x10');
    QTest::newRow("webp cut in its chunk") << QByteArray("RIFF\0\0\0\0WEBPVP8X\x0a\0\0\0", 20);
    // The width is -10. Only a height may be negative in a BMP, where it means rows stored top
    // first.
    QTest::newRow("bmp of negative width") << QByteArray("BM\0\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\xf6\xff\xff\xff\x0a\0\0\0\x01\0\x18\0\0\0\0\0", 34);
    QTest::newRow("psd of no size") << psdHeader(0, 100);
    QTest::newRow("heif: not read here") << QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray(40, '\0');
    // Starts with ff like a JPEG, and differs from it in the second byte.
    QTest::newRow("jpeg xl: not read here") << QByteArray("\xff\x0a\xfa\x7f\x01\x90\x08", 7) + QByteArray(40, '\0');
}

void tst_PictureHeader::hostileHeaders()
{
    QFETCH(QByteArray, file);
    QVERIFY(!headerOf(file).isValid());
}

void tst_PictureHeader::fromPath()
{
    QTemporaryDir tmp;
    const QString page = tmp.filePath("page.jpg");
    QFile file(page);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(qtImage(40, 60, "JPEG"));
    file.close();
    QCOMPARE(PictureHeader::sizeOf(page), QSize(40, 60));
    QVERIFY(!PictureHeader::sizeOf(tmp.filePath("missing.jpg")).isValid());
    QVERIFY(!PictureHeader::sizeOf(tmp.path()).isValid());
    // A pipe is never opened: the read would wait for a writer.
    const QString fifo = tmp.filePath("pipe.jpg");
    QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!PictureHeader::sizeOf(fifo).isValid());
    // A device that never ends, and no regular file either.
    QVERIFY(!PictureHeader::sizeOf("/dev/zero").isValid());
}

// Every real sample the loader reads gets the size from its header that the loader gives it.
void tst_PictureHeader::agreesWithTheLoaderOnRealSamples()
{
    REQUIRE_REAL_FIXTURES();
    int compared = 0;
    QStringList unknown;
    for (const char* folder : {"jpeg", "png", "gif", "bmp", "webp", "psd", "tiff"}) {
        QDirIterator files(fixtures::realFixture(QStringLiteral("images/") + QLatin1String(folder)), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            const QSize header = PictureHeader::sizeOf(path);
            PictureLoader::Loaded loaded;
            try {
                loaded = PictureLoader::load(path, std::nullopt, true);
            } catch (const std::exception&) {
                // A sample the loader refuses has no size to compare with, so it counts neither as
                // unknown nor as compared.
                continue;
            }
            const QSize decoded(loaded.sourceWidth, loaded.sourceHeight);
            if (!header.isValid()) {
                // Gathered instead of failing at once, so that the message at the end names every
                // such file; a wrong size stops the test at the first.
                unknown << files.fileName();
                continue;
            }
            QVERIFY2(header == decoded, qPrintable(QString("%1: header %2x%3, loaded %4x%5")
                                                       .arg(files.fileName())
                                                       .arg(header.width())
                                                       .arg(header.height())
                                                       .arg(decoded.width())
                                                       .arg(decoded.height())));
            ++compared;
        }
    }
    QVERIFY2(unknown.isEmpty(), qPrintable("no size from the header of " + unknown.join(", ")));
    // Without a least number, empty sample folders or a loader that refuses everything would pass.
    QVERIFY(compared >= 50);
}

QTEST_GUILESS_MAIN(tst_PictureHeader)
#include "tst_PictureHeader.moc"
