/*
 * Checks that a 7z archive whose headers claim impossible sizes is refused before libarchive acts
 * on them, and that sound ones still open. Small archives are built or patched in memory and
 * judged twice, from the start header alone and from the whole file. One damaged sample then goes
 * through cUnzip, ZipFamilyArchive and ArchiveMemberReader, which must each turn it down in their
 * own way. Real samples are compared with what libarchive itself lists.
 */
#include "support/ArchiveFixtures.h"
#include "support/PeakMemory.h"
#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveMemberReader.h"
#include "archives/SevenZipEncodedHeader.h"
#include "archives/SevenZipStartHeader.h"
#include "archives/ZipFamilyArchive.h"
#include "archives/cUnzip.h"

#include <QDirIterator>
#include <QtTest>

using namespace strivela;
using fixtures::crc32Of;
using fixtures::file;

namespace {

// The input that made libarchive ask malloc for 5.97 GB: its start header says the header
// is 10^19 bytes long, and a length inside that header was then believed.
QString damagedInput()
{
    return QStringLiteral(STRIVELA_FUZZ_REGRESSIONS "/7z/header_length_asks_6gb.cb7");
}

// Overwrites eight bytes in place, lowest first. The array must already reach at least to at + 8.
void putField(QByteArray& bytes, int at, quint64 value)
{
    for (int i = 0; i < 8; ++i)
        bytes[at + i] = char((value >> (8 * i)) & 0xff);
}


// A packed header: where 16 bytes of packed data lie and that one LZMA folder unpacks them to
// the size written as unpackSize (a number of the format, already encoded).
QByteArray packedHeader(const QByteArray& unpackSize)
{
    // The explicit lengths keep the zero bytes inside the literals. unpackSize goes in just before
    // the last two bytes and may be one to nine bytes long, so the header's length varies with it.
    return QByteArray("\x17\x06\x00\x01\x09\x10\x00\x07\x0b\x01\x00\x01\x23\x03\x01\x01\x05\x5d\x00\x00\x10\x00\x0c", 23)
        + unpackSize + QByteArray("\x00\x00", 2);
}

// A whole archive around header, with 16 bytes of packed data before it.
QByteArray archiveAround(const QByteArray& header)
{
    QByteArray tail(20, '\0');
    // The offset counts from the end of the 32-byte start header: 16 steps over the packed data to
    // where the header begins.
    putField(tail, 0, 16);
    putField(tail, 8, quint64(header.size()));
    const quint32 headerCrc = crc32Of(header);
    for (int i = 0; i < 4; ++i)
        tail[16 + i] = char((headerCrc >> (8 * i)) & 0xff);
    QByteArray start("7z\xbc\xaf\x27\x1c\x00\x04", 8);
    // Taken only after the offset, the size and the header's CRC are in place, since it covers all
    // 20 bytes of them. With both CRCs right, a refusal can only come from what the header says.
    const quint32 startCrc = crc32Of(tail);
    for (int i = 0; i < 4; ++i)
        start.append(char((startCrc >> (8 * i)) & 0xff));
    return start + tail + QByteArray(16, 'p') + header;
}

// Collects plain messages and warnings in one list, in the order they come, and answers a password
// request with an empty string.
class RecordingUi : public ExtractionUi {
public:
    QString askPassword(const QString&) override { return {}; }
    void showPlainMessage(const QString& text) override { messages << text; }
    void showWarning(const QString& text) override { messages << text; }
    QStringList messages;
};

QStringList libarchiveNames(const QString& path, bool& complete)
{
    QStringList names;
    std::unique_ptr<archive, fixtures::ArchiveReadFree> a(archive_read_new());
    archive_read_support_format_7zip(a.get());
    complete = false;
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 4096) != ARCHIVE_OK)
        return names;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    // A warning still delivers a usable entry, so the loop goes on. What stopped it is kept in r,
    // and only a proper end of archive counts as complete.
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN)
        names << QString::fromUtf8(archive_entry_pathname_utf8(e));
    complete = r == ARCHIVE_EOF;
    return names;
}

} // namespace

class tst_SevenZipStartHeader : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    QString write(const QByteArray& bytes)
    {
        // The serial number gives each call its own file, so rows never overwrite one another.
        const QString path = m_dir.filePath(QStringLiteral("s%1.cb7").arg(++m_serial));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private Q_SLOTS:
    void verdicts_data();
    void verdicts();
    void damagedHeaderAsksNoMemory();
    void damagedHeaderIsToldAsDamage();
    void memberReaderRefusesItToo();
    void realSamplesKeepOpening_data();
    void realSamplesKeepOpening();
};

void tst_SevenZipStartHeader::verdicts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("packedHeaderDecides");

    const QString made = m_dir.filePath(QStringLiteral("made.cb7"));
    QVERIFY(fixtures::writeArchive(made, {file("p1.jpg", QByteArray(4000, 'a')), file("p2.jpg")}, ARCHIVE_FORMAT_7ZIP).isEmpty());
    const QByteArray good = fixtures::readAll(made);
    const quint64 room = quint64(good.size()) - SevenZipStartHeader::kSize;
    // Patches the offset at byte 12 and the size at byte 20 of a good archive. The stored CRC is
    // left as it was, so the rows expected to be sound also show that the verdict rests on the
    // lengths and not on that CRC.
    auto with = [&](quint64 offset, quint64 size) {
        QByteArray bytes = good;
        putField(bytes, 12, offset);
        putField(bytes, 20, size);
        return bytes;
    };
    QTest::newRow("made by libarchive") << good << true << false;
    // room is what lies behind the start header, so offset room - 10 with 10 bytes ends exactly at
    // the end of the file, and 11 in the next row is one too many.
    QTest::newRow("header up to the last byte") << with(room - 10, 10) << true << false;
    QTest::newRow("header one byte past the end") << with(room - 10, 11) << false << false;
    // The top bit is set, so this length would turn negative if it were held in a signed 64-bit
    // number.
    QTest::newRow("header length of 10^19") << with(16, 0x8e390000e05fffffull) << false << false;
    QTest::newRow("header offset past the end") << with(room + 1, 1) << false << false;
    // The sum wraps round to 16, which would look well inside the file; the check must not rely on
    // a plain addition.
    QTest::newRow("offset and length past 2^64") << with(0xfffffffffffffff0ull, 0x20) << false << false;
    // With a size of zero there is nothing to read, so the offset does not matter, however far out
    // it points.
    QTest::newRow("no members, no header") << with(0xffffffffull, 0) << true << false;
    QTest::newRow("cut inside the start header") << good.left(20) << false << false;
    // A file without the 7z signature is passed, not refused: the check speaks only about 7z
    // archives.
    QTest::newRow("not a 7z") << QByteArray("PK\x03\x04 something else entirely, 32 bytes long") << true << false;
    QTest::newRow("packed header of 100 bytes") << archiveAround(packedHeader("\x64")) << true << true;
    // In the format's numbers 0xf0 announces four more bytes, lowest first: 00 00 00 04 is
    // 0x04000000, or 64 MiB. That is the largest size accepted; the next row adds one byte.
    QTest::newRow("packed header of 64 MiB") << archiveAround(packedHeader(QByteArray("\xf0\x00\x00\x00\x04", 5))) << true << true;
    QTest::newRow("packed header of 64 MiB and 1 byte") << archiveAround(packedHeader(QByteArray("\xf0\x01\x00\x00\x04", 5))) << false << true;
    // The low bit of 0xf1 counts as 2^32, so this is 4 GiB plus the 1 GiB in the four bytes after
    // it.
    QTest::newRow("packed header of 5 GiB") << archiveAround(packedHeader(QByteArray("\xf1\x00\x00\x00\x40", 5))) << false << true;
    QTest::newRow("packed header of 2^64 - 1") << archiveAround(packedHeader(QByteArray("\xff\xff\xff\xff\xff\xff\xff\xff\xff", 9))) << false << true;
    // The cut drops the size altogether. A packed header that cannot be followed is no reason to
    // refuse, so the file passes.
    QTest::newRow("packed header cut short") << archiveAround(packedHeader({}).left(20)) << true << true;
}

void tst_SevenZipStartHeader::verdicts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, sound);
    QFETCH(bool, packedHeaderDecides);
    // The start header alone passes an archive whose packed header is what is wrong.
    QCOMPARE(SevenZipStartHeader::isSound(bytes.left(SevenZipStartHeader::kSize), bytes.size()),
             sound || packedHeaderDecides);
    QCOMPARE(SevenZipStartHeader::fileIsSound(write(bytes)), sound);
}

void tst_SevenZipStartHeader::damagedHeaderAsksNoMemory()
{
    // Before the check libarchive reserved 5.97 GB here (untouched, so only the address space
    // showed it) before finding the archive damaged.
    const qint64 before = fixtures::PeakMemory::kib("VmPeak:");
    QVERIFY(before > 0);
    cUnzip unzip;
    unzip.setFormat(ArchiveFamily::SevenZip);
    unzip.setZipFile(damagedInput());
    QVERIFY(!unzip.Directory());
    const qint64 grown = fixtures::PeakMemory::kib("VmPeak:") - before;
    // The values are in KiB, so the bound is 1 GiB: far below the 5.97 GB once asked for, yet
    // roomy enough for ordinary library allocations.
    QVERIFY2(grown < 1024 * 1024, qPrintable(QStringLiteral("%1 KiB").arg(grown)));
    QCOMPARE(unzip.problem(), cUnzip::Problem::Damaged);
    QCOMPARE(unzip.FileCount(), 0);
}

void tst_SevenZipStartHeader::damagedHeaderIsToldAsDamage()
{
    // The message is the one any damaged archive gets.
    RecordingUi ui;
    ArchivePassword password(damagedInput(), ui);
    ZipFamilyArchive comic(damagedInput(), ArchiveFamily::SevenZip, m_dir.path(), ui, password, DiskSpaceGuard::unlimited());
    QCOMPARE(comic.list(), QStringList());
    comic.reportProblems();
    // The whole list is compared, so a second message or a repeated one fails as well.
    QCOMPARE(ui.messages, QStringList{QStringLiteral("Архив 'header_length_asks_6gb.cb7' повреждён: распакованы не все файлы.")});
}

void tst_SevenZipStartHeader::memberReaderRefusesItToo()
{
    QCOMPARE(ArchiveMemberReader::readTopLevel(damagedInput(), QStringLiteral("bar.txt"), 1024), QByteArray());
    // The counterpart: a sound archive must give up its member through the same call, or the empty
    // result above would prove nothing.
    const QString made = m_dir.filePath(QStringLiteral("info.cb7"));
    QVERIFY(fixtures::writeArchive(made, {file("ComicInfo.xml", "<ComicInfo/>")}, ARCHIVE_FORMAT_7ZIP).isEmpty());
    QCOMPARE(ArchiveMemberReader::readTopLevel(made, QStringLiteral("ComicInfo.xml"), 1024), QByteArray("<ComicInfo/>"));
}

void tst_SevenZipStartHeader::realSamplesKeepOpening_data()
{
    QTest::addColumn<QString>("path");
    REQUIRE_REAL_FIXTURES();
    QDirIterator files(fixtures::realFixturesFolder(), {QStringLiteral("*.7z"), QStringLiteral("*.cb7")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QTest::newRow(qPrintable(files.fileName())) << path;
    }
}

void tst_SevenZipStartHeader::realSamplesKeepOpening()
{
    // Every sample libarchive lists passes the check and lists as before; one it refuses is
    // one libarchive could not list either.
    QFETCH(QString, path);
    bool complete = false;
    const QStringList expected = libarchiveNames(path, complete);
    if (!SevenZipStartHeader::fileIsSound(path)) {
        // A refusal is right only where libarchive fails too. There is nothing left to compare
        // after it.
        QVERIFY(!complete);
        return;
    }
    cUnzip unzip;
    unzip.setFormat(ArchiveFamily::SevenZip);
    unzip.setZipFile(path);
    // An archive that passes the check may still be one libarchive stops in, so success is
    // compared with complete and not simply expected.
    QCOMPARE(unzip.Directory(), complete);
    QCOMPARE(unzip.FileCount(), expected.size());
}

QTEST_GUILESS_MAIN(tst_SevenZipStartHeader)
#include "tst_SevenZipStartHeader.moc"
