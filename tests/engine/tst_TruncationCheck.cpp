/*
 * Encodes a small noise picture as JPEG and PNG, damages the bytes in known ways and checks which
 * results are reported as cut short. The _data methods build the byte arrays with the helpers
 * above the class, and the matching test methods write them into m_dir for the checks that take a
 * path. TruncationCheck is asked both about bytes in memory and about a file, while JpegDataCheck
 * is asked about a file alone. The encoders need initTestCase() to have started the image engine
 * first, which Qt Test's calling order ensures.
 */
#include "engine/ImageEngine.h"
#include "engine/JpegDataCheck.h"
#include "engine/TruncationCheck.h"

#include "support/ClaimingJpeg.h"
#include "support/NoisePicture.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <vips/vips8>

using strivela::JpegDataCheck;
using strivela::TruncationCheck;
using vips::VImage;

namespace {

// Takes over the caller's reference to the blob: the bytes are copied out before the unref, which
// may free them.
QByteArray bytesOf(VipsBlob* blob)
{
    const auto* area = VIPS_AREA(blob);
    QByteArray bytes(static_cast<const char*>(area->data), qsizetype(area->length));
    vips_area_unref(VIPS_AREA(blob));
    return bytes;
}

QByteArray jpeg(bool progressive = false)
{
    // With interlace on, libvips writes a progressive JPEG, whose picture is spread over several
    // scans.
    return bytesOf(fixtures::noisePicture(160, 120).jpegsave_buffer(VImage::option()->set("Q", 90)->set("interlace", progressive)));
}

QByteArray png()
{
    // Small chunks, so that a cut can fall between two of them.
    return bytesOf(fixtures::noisePicture(160, 120).pngsave_buffer(VImage::option()->set("compression", 1)));
}

// Five bytes that are no marker before the quantisation tables, as some writers leave.
QByteArray withStrayBytes(const QByteArray& jpeg)
{
    QByteArray stray = jpeg;
    // The insertion goes just before the first FF DB marker. It detaches the copy, so the caller's
    // array stays as it was.
    return stray.insert(stray.indexOf("\xFF\xDB"), "\x12\x34\x56\x78\x9A");
}

// Where each chunk of a PNG starts, after the signature.
QList<int> pngChunkStarts(const QByteArray& file)
{
    QList<int> starts;
    // The loop needs the 4 length bytes and 4 type bytes to be present before it reads a chunk.
    for (int at = 8; at + 8 <= file.size();) {
        starts.append(at);
        // A chunk is length, type, data and checksum, so 12 bytes plus its data. A header chunk at
        // 8 with 13 data bytes puts the next one at 33.
        at += 12 + int(qFromBigEndian<quint32>(file.constData() + at));
    }
    return starts;
}

} // namespace

class tst_TruncationCheck : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void findsFilesCutShort_data();
    void findsFilesCutShort();
    void tellsDataRunningOutFromOtherWarnings_data();
    void tellsDataRunningOutFromOtherWarnings();

private:
    QTemporaryDir m_dir;
};

void tst_TruncationCheck::initTestCase()
{
    strivela::initImageEngine("tst_TruncationCheck");
    QVERIFY(m_dir.isValid());
}

void tst_TruncationCheck::findsFilesCutShort_data()
{
    QTest::addColumn<bool>("isJpeg");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("cut");

    const QByteArray baseline = jpeg();
    const QByteArray progressive = jpeg(true);
    QTest::newRow("jpeg whole") << true << baseline << false;
    QTest::newRow("jpeg cut in half") << true << baseline.left(baseline.size() / 2) << true;
    QTest::newRow("jpeg cut in its headers") << true << baseline.left(40) << true;
    // The two bytes dropped are the end marker, FF D9; the picture data itself is complete.
    QTest::newRow("jpeg without its end marker") << true << baseline.chopped(2) << true;
    // The end marker is present but far from the last bytes, so looking at the file's tail alone
    // would give the wrong answer here.
    QTest::newRow("jpeg with bytes after its end") << true << baseline + QByteArray(300, '\0') + "trailer" << false;
    QTest::newRow("jpeg with stray bytes between its headers") << true << withStrayBytes(baseline) << false;
    QTest::newRow("jpeg with stray bytes, cut") << true << withStrayBytes(baseline).chopped(500) << true;
    QTest::newRow("progressive jpeg whole") << true << progressive << false;
    // The search resumes two bytes past the first scan marker. Inside scan data an FF byte is
    // followed by 00 or a restart marker, so FF DA there is a real scan start.
    const int secondScan = progressive.indexOf("\xFF\xDA", progressive.indexOf("\xFF\xDA") + 2);
    QTest::newRow("progressive jpeg cut before a later scan") << true << progressive.left(secondScan) << true;

    const QByteArray whole = png();
    const QList<int> chunks = pngChunkStarts(whole);
    // Guards the indexes used below: chunk 2 must exist and must not be the last.
    QVERIFY(chunks.size() > 4);
    QTest::newRow("png whole") << false << whole << false;
    QTest::newRow("png cut in half") << false << whole.left(whole.size() / 2) << true;
    // Five bytes past the chunk's start leaves its length and one letter of its type.
    QTest::newRow("png cut inside a chunk's header") << false << whole.left(chunks.at(2) + 5) << true;
    // Nothing in the file says more was to come; the decoder finds the data missing.
    QTest::newRow("png cut between two chunks") << false << whole.left(chunks.at(2)) << false;
    QTest::newRow("png without its end chunk") << false << whole.left(chunks.last()) << false;
    // Damage of another kind: a chunk whose type is no name. It is not called cut short.
    QByteArray garbled = whole;
    // Skipping four bytes keeps the chunk's length intact, so the chunks after it can still be
    // found by stepping over it.
    garbled.replace(chunks.at(2) + 4, 4, "\x01\x02\x03\x04");
    QTest::newRow("png with a garbled chunk") << false << garbled << false;
}

void tst_TruncationCheck::findsFilesCutShort()
{
    QFETCH(bool, isJpeg);
    QFETCH(QByteArray, file);
    QFETCH(bool, cut);
    QCOMPARE(isJpeg ? TruncationCheck::jpegIsCutShort(file) : TruncationCheck::pngIsCutShort(file), cut);

    // The same answer from the file on disk; other formats are left to their decoders.
    const QString path = m_dir.filePath(QStringLiteral("page"));
    // The rows share one path without an extension, so the format comes from the Kind passed in
    // and the previous row's bytes must be truncated away.
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    out.close();
    using Kind = strivela::FormatProbe::Kind;
    QCOMPARE(TruncationCheck::isCutShort(isJpeg ? Kind::Jpeg : Kind::Png, path), cut);
    // The same bytes passed as a GIF must give false even in the rows that are cut.
    QVERIFY(!TruncationCheck::isCutShort(Kind::Gif, path));
}

void tst_TruncationCheck::tellsDataRunningOutFromOtherWarnings_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("runsOut");

    const QByteArray whole = jpeg();
    QTest::newRow("whole") << whole << false;
    // The picture has 120 rows and the header is made to claim 240, so the data ends halfway
    // although the file itself is whole.
    QTest::newRow("claims twice its height") << fixtures::jpegClaiming(whole, 160, 240) << true;
    QTest::newRow("cut in half") << whole.left(whole.size() / 2) << true;
    // libjpeg warns of the bytes it skips, and draws every row.
    QTest::newRow("stray bytes between its headers") << withStrayBytes(whole) << false;
}

void tst_TruncationCheck::tellsDataRunningOutFromOtherWarnings()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, runsOut);
    const QString path = m_dir.filePath(QStringLiteral("warned.jpg"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    out.write(file);
    // Closing flushes the bytes to disk before the check opens the path.
    out.close();
    QCOMPARE(JpegDataCheck::endsBeforeItsPicture(path), runsOut);
}

QTEST_GUILESS_MAIN(tst_TruncationCheck)
#include "tst_TruncationCheck.moc"
