/*
 * Checks the tests made on a picture file before it is decoded: naming its format from the first
 * bytes, reading BMP headers, refusing sizes that are too large, and walking run-length BMP data
 * for damage. No sample files are needed, as the small builders below put together just the header
 * bytes each check reads. Refusals arrive as thrown Error objects, which errorOf() turns into
 * numbers that a table row can hold, with 0 for accepted. The size limits depend on the format and
 * on whether the picture has to be decoded whole.
 */
#include "engine/FormatProbe.h"

#include <QTest>
#include <QtEndian>

#include <functional>

using strivela::Error;
using strivela::FormatProbe;
using Kind = FormatProbe::Kind;

namespace {

// GIF and BMP store their numbers with the low byte first, PNG and PSD with the high byte first,
// so the builders need both orders.
QByteArray le16(quint16 v) { QByteArray b(2, 0); qToLittleEndian(v, b.data()); return b; }
QByteArray le32(quint32 v) { QByteArray b(4, 0); qToLittleEndian(v, b.data()); return b; }
QByteArray be16(quint16 v) { QByteArray b(2, 0); qToBigEndian(v, b.data()); return b; }
QByteArray be32(quint32 v) { QByteArray b(4, 0); qToBigEndian(v, b.data()); return b; }

QByteArray png(quint32 width, quint32 height, bool interlaced = false)
{
    // The literals hold zero bytes, so their lengths are given explicitly; otherwise they would
    // end at the first zero. The interlace flag follows the size, bit depth and colour type, and
    // the last four bytes fill the place of the checksum without being a computed one.
    return QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16) + be32(width) + be32(height)
        + QByteArray("\x08\x02\0\0", 4) + char(interlaced ? 1 : 0) + QByteArray(4, 0);
}

QByteArray gif(quint16 width, quint16 height)
{
    return "GIF89a" + le16(width) + le16(height) + QByteArray("\xF7\0\0", 3) + QByteArray(16, 0);
}

// A Windows BMP header (info size 40); a negative height stores the rows top-down.
QByteArray bmp(qint32 width, qint32 height, quint16 bits = 24, quint32 compression = 0, quint32 infoSize = 40)
{
    // 14 bytes of file header and 40 of info header make 54, which is given both as the file size
    // and as the start of the pixels. The cast keeps the bits of a negative height. Another
    // infoSize changes only the number written, not the layout.
    return "BM" + le32(54) + le32(0) + le32(54) + le32(infoSize) + le32(quint32(width)) + le32(quint32(height))
        + le16(1) + le16(bits) + le32(compression) + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
}

// The old OS/2 layout: 12-byte info header with 16-bit sizes.
QByteArray bmpOs2(quint16 width, quint16 height)
{
    // 14 bytes of file header and 12 of info header give the 26 used here.
    return "BM" + le32(26) + le32(0) + le32(26) + le32(12) + le16(width) + le16(height) + le16(1) + le16(8);
}

QByteArray psd(quint16 version, quint32 width, quint32 height)
{
    // PSD puts the height before the width, the reverse of this function's parameters.
    return "8BPS" + be16(version) + QByteArray(6, 0) + be16(3) + be32(height) + be32(width) + be16(8) + be16(3)
        + QByteArray(8, 0);
}

// Returns 0 when nothing is thrown, so 0 in a table means accepted. Exceptions of other types are
// not caught here and go on to the caller.
int errorOf(const std::function<void()>& check)
{
    try {
        check();
    } catch (const Error& e) {
        return e.number;
    }
    return 0;
}

} // namespace

class tst_FormatProbe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sniff_data();
    void sniff();
    void bmpHeaderLayouts();
    void headSizeChecks_data();
    void headSizeChecks();
    void tooLargeIsToldInRussian_data();
    void tooLargeIsToldInRussian();
    void runLengthStreams_data();
    void runLengthStreams();
};

void tst_FormatProbe::sniff_data()
{
    QTest::addColumn<QByteArray>("head");
    // Held as an int, so that the enum need not be registered as a type for test data.
    QTest::addColumn<int>("kind");
    QTest::newRow("jpeg") << QByteArray("\xFF\xD8\xFF\xE0\0\x10JFIF", 10) << int(Kind::Jpeg);
    QTest::newRow("png") << png(10, 10) << int(Kind::Png);
    QTest::newRow("gif87a") << QByteArray("GIF87a") + le16(1) + le16(1) << int(Kind::Gif);
    QTest::newRow("gif89a") << gif(1, 1) << int(Kind::Gif);
    QTest::newRow("bmp windows") << bmp(4, 4) << int(Kind::Bmp);
    QTest::newRow("bmp os2") << bmpOs2(4, 4) << int(Kind::Bmp);
    // The letters BM are not enough: the info header size must be one that is known, and 20 is
    // not.
    QTest::newRow("bmp unknown info size") << bmp(4, 4, 24, 0, 20) << int(Kind::Unknown);
    // Stops after 10 bytes, before the field with the info header size.
    QTest::newRow("bmp cut short") << QByteArray("BM") + le32(54) + le32(0) << int(Kind::Unknown);
    QTest::newRow("tiff little-endian") << QByteArray("II*\0\x08\0\0\0", 8) << int(Kind::Tiff);
    QTest::newRow("tiff big-endian") << QByteArray("MM\0*\0\0\0\x08", 8) << int(Kind::Tiff);
    QTest::newRow("bigtiff") << QByteArray("II+\0\x08\0\0\0", 8) << int(Kind::Tiff);
    QTest::newRow("psd") << psd(1, 10, 10) << int(Kind::Psd);
    QTest::newRow("psb") << psd(2, 10, 10) << int(Kind::Psd);
    QTest::newRow("psd version 3") << psd(3, 10, 10) << int(Kind::Unknown);
    // The cut at 20 bytes falls inside the width, which takes up bytes 18 to 21.
    QTest::newRow("psd cut short") << psd(1, 10, 10).left(20) << int(Kind::Unknown);
    QTest::newRow("webp") << QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16) << int(Kind::Webp);
    // Has the same opening as WebP; the four letters from byte 8 on tell the two apart.
    QTest::newRow("riff wave") << QByteArray("RIFF\0\0\0\0WAVEfmt ", 16) << int(Kind::Unknown);
    // The literal is split because the f of ftyp is a hexadecimal digit and would otherwise be
    // read as part of the \x18 escape.
    QTest::newRow("heic") << QByteArray("\0\0\0\x18" "ftypheic", 12) << int(Kind::Heif);
    QTest::newRow("avif") << QByteArray("\0\0\0\x18" "ftypavif", 12) << int(Kind::Heif);
    QTest::newRow("jxl codestream") << QByteArray("\xFF\x0A\xFA\x1F", 4) << int(Kind::Jxl);
    QTest::newRow("jxl container") << QByteArray("\0\0\0\x0CJXL \r\n\x87\n\0\0\0\x14", 16) << int(Kind::Jxl);
    // Built like the JPEG XL container above, down to the length and the closing bytes; only the
    // name in the middle differs.
    QTest::newRow("jpeg 2000 container") << QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12) << int(Kind::Unknown);
    QTest::newRow("mp4") << QByteArray("\0\0\0\x18" "ftypmp42", 12) << int(Kind::Unknown);
    QTest::newRow("text") << QByteArray("This is a text file.\n") << int(Kind::Unknown);
    QTest::newRow("empty") << QByteArray() << int(Kind::Unknown);
}

void tst_FormatProbe::sniff()
{
    QFETCH(QByteArray, head);
    QFETCH(int, kind);
    QCOMPARE(int(FormatProbe::sniff(head)), kind);
}

void tst_FormatProbe::bmpHeaderLayouts()
{
    // A height of -20 must come out as 20 together with the topDown flag, so that later size
    // arithmetic never sees a negative number.
    const auto topDown = FormatProbe::parseBmpHeader(bmp(30, -20, 8, 1));
    QVERIFY(topDown);
    QCOMPARE(topDown->width, 30);
    QCOMPARE(topDown->height, 20);
    QVERIFY(topDown->topDown);
    QCOMPARE(topDown->bitsPerPixel, 8);
    QCOMPARE(topDown->compression, 1u);
    QCOMPARE(topDown->dataOffset, 54);

    const auto os2 = FormatProbe::parseBmpHeader(bmpOs2(300, 200));
    // Ends the test if the header was refused, before the result is dereferenced.
    QVERIFY(os2);
    QCOMPARE(os2->width, 300);
    QCOMPARE(os2->height, 200);
    QVERIFY(!os2->topDown);
    QCOMPARE(os2->infoSize, 12u);
}

void tst_FormatProbe::headSizeChecks_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<int>("number");   // 0: accepted
    QTest::addColumn<int>("wholeNumber");   // for a picture to be decoded whole; -1: the same
    const int none = 0;
    const int tooLarge = FormatProbe::ErrorTooLarge;
    const int noSize = FormatProbe::ErrorDecode;
    const int same = -1;
    QTest::newRow("png fits") << int(Kind::Png) << png(1800, 2700) << none << same;
    // 40 million pixels in a long strip: a tall side alone is no reason to refuse.
    QTest::newRow("png strip 800 x 50000") << int(Kind::Png) << png(800, 50000) << none << same;
    QTest::newRow("png 12000 x 16000") << int(Kind::Png) << png(12000, 16000) << none << same;
    // A side of 10,000,000 is the last one accepted; the next row is one pixel wider and is
    // refused, although its pixel count is small.
    QTest::newRow("png at the side libvips addresses") << int(Kind::Png) << png(10'000'000, 1) << none << same;
    QTest::newRow("png wider than libvips addresses") << int(Kind::Png) << png(10'000'001, 1) << tooLarge << same;
    // 65536 x 32768 is exactly 2^31, still accepted for viewing but too much to decode whole. One
    // more row, as in the 65536 x 32769 case below, is refused either way.
    QTest::newRow("png of 2^31 pixels") << int(Kind::Png) << png(65536, 32768) << none << tooLarge;
    QTest::newRow("png 400 megapixels") << int(Kind::Png) << png(20000, 20000) << none << tooLarge;
    QTest::newRow("png past 2^31 pixels") << int(Kind::Png) << png(65536, 32769) << tooLarge << same;
    QTest::newRow("png 1000000 x 1000000") << int(Kind::Png) << png(1'000'000, 1'000'000) << tooLarge << same;
    // Taken as signed 32-bit numbers these sides would be -1. The expected answer is too large,
    // not a missing size, so they have to be read as unsigned.
    QTest::newRow("png sides past 32 bits") << int(Kind::Png) << png(0xFFFFFFFFu, 0xFFFFFFFFu) << tooLarge << same;
    // Interlaced rows are decoded only whole.
    QTest::newRow("interlaced png 300 megapixels") << int(Kind::Png) << png(20000, 15000, true) << none << same;
    // The same 400 megapixels pass without interlacing when a whole decode is not asked for;
    // interlaced, they are refused in both modes.
    QTest::newRow("interlaced png 400 megapixels") << int(Kind::Png) << png(20000, 20000, true) << tooLarge << same;
    QTest::newRow("png no width") << int(Kind::Png) << png(0, 10) << noSize << same;
    QTest::newRow("gif fits") << int(Kind::Gif) << gif(320, 200) << none << same;
    QTest::newRow("gif 40000 high strip") << int(Kind::Gif) << gif(10, 40000) << none << same;
    QTest::newRow("gif 400 megapixels") << int(Kind::Gif) << gif(20000, 20000) << tooLarge << same;
    QTest::newRow("gif no size") << int(Kind::Gif) << gif(0, 0) << noSize << same;
    QTest::newRow("bmp fits") << int(Kind::Bmp) << bmp(640, -480) << none << same;
    // 1600 million pixels is below 2^31 and would pass as a plain PNG for viewing; a BMP is held
    // to a stricter limit.
    QTest::newRow("bmp 40000 wide") << int(Kind::Bmp) << bmp(40000, 40000) << tooLarge << same;
    QTest::newRow("bmp no height") << int(Kind::Bmp) << bmp(10, 0) << noSize << same;
    QTest::newRow("psd fits") << int(Kind::Psd) << psd(1, 1600, 1200) << none << same;
    QTest::newRow("psd 40000 wide") << int(Kind::Psd) << psd(1, 40000, 10000) << tooLarge << same;
    QTest::newRow("psd 40000 high") << int(Kind::Psd) << psd(1, 10000, 40000) << tooLarge << same;
    // The size of these sits where only their decoders find it.
    QTest::newRow("jpeg left to its decoder") << int(Kind::Jpeg) << QByteArray("\xFF\xD8\xFF\xE0", 4) << none << same;
}

void tst_FormatProbe::headSizeChecks()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, head);
    QFETCH(int, number);
    QFETCH(int, wholeNumber);
    QCOMPARE(errorOf([&] { FormatProbe::checkHeadSize(Kind(kind), head); }), number);
    // -1 in the table repeats the number of the first check, so a row spells out a second one only
    // where decoding whole changes the answer.
    QCOMPARE(errorOf([&] { FormatProbe::checkHeadSize(Kind(kind), head, true); }), wholeNumber == -1 ? number : wholeNumber);
}

void tst_FormatProbe::tooLargeIsToldInRussian_data()
{
    QTest::addColumn<qint64>("width");
    QTest::addColumn<qint64>("height");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("text");
    // The text goes into a QString column and is read as UTF-8, so this source has to stay in that
    // encoding.
    QTest::newRow("beyond viewing") << qint64(1'000'000) << qint64(1'000'000) << false
                                    << "Изображение 1000000 x 1000000 точек слишком велико для просмотра";
    // A picture beyond the viewing limit gets the viewing message even when a whole decode was
    // asked for; the other wording is for sizes that only the whole decode rules out.
    QTest::newRow("beyond viewing, whole") << qint64(1'000'000) << qint64(1'000'000) << true
                                           << "Изображение 1000000 x 1000000 точек слишком велико для просмотра";
    QTest::newRow("beyond a whole decode") << qint64(20000) << qint64(20000) << true
                                           << "Изображение 20000 x 20000 точек слишком велико, чтобы открыть его целиком";
    QTest::newRow("within viewing") << qint64(20000) << qint64(20000) << false << QString();
    QTest::newRow("within a whole decode") << qint64(12000) << qint64(16000) << true << QString();
}

void tst_FormatProbe::tooLargeIsToldInRussian()
{
    QFETCH(qint64, width);
    QFETCH(qint64, height);
    QFETCH(bool, whole);
    QFETCH(QString, text);
    // Stays empty when nothing is thrown, which matches the rows that expect no message.
    QString told;
    try {
        if (whole)
            FormatProbe::checkWholeSize(width, height);
        else
            FormatProbe::checkDeclaredSize(width, height);
    } catch (const Error& e) {
        QCOMPARE(e.number, int(FormatProbe::ErrorTooLarge));
        told = e.description;
    }
    QCOMPARE(told, text);
}

void tst_FormatProbe::runLengthStreams_data()
{
    QTest::addColumn<int>("compression");   // 1: RLE8, 2: RLE4
    QTest::addColumn<QByteArray>("stream");  // for a 4 x 2 picture
    QTest::addColumn<int>("number");
    const int none = 0;
    const int damaged = FormatProbe::ErrorDecode;
    // Takes plain ints, so a row can list byte values without a cast for each.
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray b;
        for (int v : values)
            b.append(char(v));
        return b;
    };
    // 4, 7 is a run of four pixels of colour 7; 0, 0 ends the row and 0, 1 ends the picture.
    QTest::newRow("two full rows") << 1 << bytes({4, 7, 0, 0, 4, 7, 0, 1}) << none;
    QTest::newRow("no end marker after the last row") << 1 << bytes({4, 7, 0, 0, 4, 7}) << none;
    // 0, 3 announces three literal pixels, 1, 2 and 3. The 0 after them only pads to an even
    // length, and 1, 9 supplies the fourth pixel of the row.
    QTest::newRow("literal pixels, padded") << 1 << bytes({0, 3, 1, 2, 3, 0, 1, 9, 0, 0, 4, 7, 0, 1}) << none;
    // RLE4 packs two pixels into a byte, so four literal pixels take two bytes and need no
    // padding.
    QTest::newRow("rle4 literal") << 2 << bytes({0, 4, 0x12, 0x34, 0, 0, 4, 0x77, 0, 1}) << none;
    // 0, 2 moves the position, here 2 to the right and 1 down. The run of two then ends exactly at
    // the right edge, and the pixels skipped on the way are no damage.
    QTest::newRow("move inside") << 1 << bytes({0, 2, 2, 1, 2, 7, 0, 1}) << none;
    QTest::newRow("run past the right edge") << 1 << bytes({5, 7, 0, 1}) << damaged;
    QTest::newRow("literal past the right edge") << 1 << bytes({0, 5, 1, 2, 3, 4, 5, 0, 0, 1}) << damaged;
    // Ends a row three times in a picture of two rows.
    QTest::newRow("more rows than the header") << 1 << bytes({0, 0, 0, 0, 0, 0, 0, 1}) << damaged;
    QTest::newRow("move outside") << 1 << bytes({0, 2, 5, 0, 0, 1}) << damaged;
    // The move goes down 2 from row 0, just past the last row, and the run then draws a pixel
    // there.
    QTest::newRow("run below the last row") << 1 << bytes({0, 2, 0, 2, 1, 7}) << damaged;
    // Only one of the two rows is there and no end marker follows. The same lack of a marker is
    // accepted above, where both rows are complete.
    QTest::newRow("ends before the picture") << 1 << bytes({4, 7, 0, 0}) << damaged;
}

void tst_FormatProbe::runLengthStreams()
{
    QFETCH(int, compression);
    QFETCH(QByteArray, stream);
    QFETCH(int, number);
    // Filled in by hand, so these rows test the stream check alone and do not depend on the header
    // parser.
    FormatProbe::BmpHeader header;
    header.width = 4;
    header.height = 2;
    header.bitsPerPixel = compression == 1 ? 8 : 4;
    header.compression = quint32(compression);
    header.dataOffset = 54;
    // The 54 zero bytes stand in place of the headers and make the stream begin at dataOffset.
    const QByteArray file = QByteArray(54, 0) + stream;
    QCOMPARE(errorOf([&] { FormatProbe::checkRunLengths(header, file); }), number);
}

QTEST_GUILESS_MAIN(tst_FormatProbe)
#include "tst_FormatProbe.moc"
