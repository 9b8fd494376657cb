/*
 * Writes small archives into a temporary folder, asks for one member by name and compares the
 * bytes that come back with what was put in. Rows for ZIP, 7z and tar share one test body, RAR
 * archives are put together byte by byte by a small writer, and the last group runs on sample
 * files. An empty byte array is the answer for whatever is absent, too large or unreadable, so the
 * inputs are chosen to leave one cause for it. Where two members could be confused, their contents
 * differ, so that a wrong pick shows.
 */
#include "archives/ArchiveMemberReader.h"

#include "support/ArchiveFixtures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;
using fixtures::longComic;
using fixtures::bytesReadSoFar;
using fixtures::ZipMember;

namespace {

// Size limit in bytes for many of the lookups below. It is inclusive: a member of 1000 bytes is
// returned whole, one of 1001 bytes gives an empty answer.
constexpr qint64 kCap = 1000;

ZipMember folder(const QByteArray& name)
{
    return ZipMember{name, {}, ZipMember::Folder, {}};
}

// A link has no data of its own; its target goes into the last value, which stays empty for a
// folder.
ZipMember linkMember(const QByteArray& name, const QByteArray& target)
{
    return ZipMember{name, {}, ZipMember::Symlink, target};
}

// A RAR 5 archive of stored members, written by hand: no RAR writer is at hand here.
class Rar5Writer {
public:
    static QByteArray archive(const QList<ZipMember>& members)
    {
        // The length is given because the signature ends in a zero byte. Without it the
        // constructor would stop at that byte and store 7 bytes instead of 8.
        QByteArray out("Rar!\x1a\x07\x01\x00", 8);
        out += block(vint(1) + vint(0) + vint(0));   // main header: no flags, not solid
        for (const ZipMember& m : members) {
            // Each field is read by its position, so the order of these lines is the format. The
            // flag for data has to be set for the size of the data to be expected next.
            QByteArray file = vint(2) + vint(0x2) + vint(quint64(m.data.size()));   // type, data follows
            file += vint(0x4) + vint(quint64(m.data.size())) + vint(0x20);   // CRC given, size, attributes
            file += le32(crc32(m.data));
            file += vint(0) + vint(0);   // stored, by Windows
            file += vint(quint64(m.name.size())) + m.name;
            // The data comes after its block and outside the block's own CRC; it is covered by the
            // CRC stored in the header fields.
            out += block(file) + m.data;
        }
        out += block(vint(5) + vint(0) + vint(0));   // end of archive
        return out;
    }

private:
    // Writes 7 bits per byte, lowest first, with the top bit set while more bytes follow. For
    // example 1000 is 7 * 128 + 104, so it becomes 0xe8 (104 with the top bit) and then 0x07.
    static QByteArray vint(quint64 value)
    {
        QByteArray out;
        // The body runs once even for 0, which gives one zero byte. The fields written as vint(0)
        // depend on that byte being there.
        do {
            char byte = char(value & 0x7f);
            value >>= 7;
            if (value)
                byte = char(byte | 0x80);
            out += byte;
        } while (value);
        return out;
    }
    // Lowest byte first, whatever the byte order of the machine: 0x11223344 becomes 44 33 22 11.
    static QByteArray le32(quint32 value)
    {
        QByteArray out;
        for (int i = 0; i < 4; ++i)
            out += char((value >> (8 * i)) & 0xff);
        return out;
    }
    static quint32 crc32(const QByteArray& data)
    {
        quint32 crc = 0xffffffffu;
        for (const char c : data) {
            crc ^= quint8(c);
            // The mask is all ones when the lowest bit is set and zero otherwise, so the
            // polynomial is mixed in without a branch. Empty data skips both loops and gives 0.
            for (int bit = 0; bit < 8; ++bit)
                crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    }
    // CRC, size, then the header itself.
    static QByteArray block(const QByteArray& header)
    {
        // The CRC covers the size field as well as the header, so the size has to be put in front
        // before the CRC is taken.
        const QByteArray sized = vint(quint64(header.size())) + header;
        return le32(crc32(sized)) + sized;
    }
};




} // namespace

class tst_ArchiveMemberReader : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void findsTopLevelMember_data();
    void findsTopLevelMember();
    void rarArchive();
    void hugeMemberRefusedWithoutReadingIt();
    void encryptedMemberNotRead();
    void memberFoundWithoutWalkingTheArchive_data();
    void memberFoundWithoutWalkingTheArchive();
    void pageReadFromItsPlace();
    void notAnArchive();
    void realSamples_data();
    void realSamples();
};

void tst_ArchiveMemberReader::findsTopLevelMember_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QList<ZipMember>>("members");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray info = "<ComicInfo/>";
    const ZipMember page = fixtures::file("p1.jpg");
    // Eight rows for each of the three formats, 24 in all; the rows after the loop are tied to one
    // format each.
    for (const char* name : {"comic.cbz", "comic.cb7", "comic.cbt"}) {
        const QString n = QString::fromLatin1(name);
        QTest::addRow("%s: top level", name) << n << QList<ZipMember>{page, fixtures::file("ComicInfo.xml", info)} << info;
        QTest::addRow("%s: letter case", name) << n << QList<ZipMember>{fixtures::file("COMICINFO.Xml", info), page} << info;
        QTest::addRow("%s: only in a folder", name)
            << n << QList<ZipMember>{folder("Book/"), fixtures::file("Book/ComicInfo.xml", info), page} << QByteArray();
        // The member in the folder comes first and holds other bytes, so a search that takes the
        // first matching last name part returns "inner" and fails.
        QTest::addRow("%s: folder's first, top level's taken", name)
            << n << QList<ZipMember>{fixtures::file("Book/ComicInfo.xml", "inner"), fixtures::file("ComicInfo.xml", info)}
            << info;
        QTest::addRow("%s: none", name) << n << QList<ZipMember>{page} << QByteArray();
        // One name goes on after the wanted one and the other starts before it, so a match on the
        // beginning or the end alone is caught.
        QTest::addRow("%s: near names", name)
            << n << QList<ZipMember>{fixtures::file("ComicInfo.xml.bak", info), fixtures::file("xComicInfo.xml", info)}
            << QByteArray();
        QTest::addRow("%s: exactly the cap", name)
            << n << QList<ZipMember>{fixtures::file("ComicInfo.xml", QByteArray(kCap, 'c'))} << QByteArray(kCap, 'c');
        // The answer is empty, not the first 1000 bytes: a member past the limit is refused, not
        // shortened.
        QTest::addRow("%s: one byte past the cap", name)
            << n << QList<ZipMember>{fixtures::file("ComicInfo.xml", QByteArray(kCap + 1, 'c'))} << QByteArray();
    }
    QTest::newRow("tar: leading ./") << "comic.cbt" << QList<ZipMember>{fixtures::file("./ComicInfo.xml", info)} << info;
    QTest::newRow("tar: a link of that name is not followed")
        << "comic.cbt" << QList<ZipMember>{linkMember("ComicInfo.xml", "/etc/passwd")} << QByteArray();
    // Without its closing slash the folder's name equals the wanted one, and the file inside has
    // it as its folder part. Neither counts as a top-level file.
    QTest::newRow("zip: a folder of that name")
        << "comic.cbz" << QList<ZipMember>{folder("ComicInfo.xml/"), fixtures::file("ComicInfo.xml/x", info)}
        << QByteArray();
    // The content decides the reader, as for unpacking.
    QTest::newRow("zip named cbr") << "comic.cbr" << QList<ZipMember>{fixtures::file("ComicInfo.xml", info)} << info;
}

void tst_ArchiveMemberReader::findsTopLevelMember()
{
    QFETCH(QString, archiveName);
    QFETCH(QList<ZipMember>, members);
    QFETCH(QByteArray, expected);
    QTemporaryDir tmp;
    const QString path = tmp.filePath(archiveName);
    // For the .cbr row the format is set by hand, as the point of that row is a ZIP whose name
    // says something else.
    const int format = archiveName.endsWith("cbr") ? ARCHIVE_FORMAT_ZIP : fixtures::formatForName(archiveName);
    // The writer reports a failure as text, which the comparison then prints; an empty text means
    // the archive was written.
    QCOMPARE(fixtures::writeArchive(path, members, format), QString());
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "ComicInfo.xml", kCap), expected);
}

void tst_ArchiveMemberReader::rarArchive()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("comic.cbr");
    const QByteArray info = "<ComicInfo><Series>R</Series></ComicInfo>";
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The member in the folder comes before the wanted one and differs in content, and the wanted
    // one differs in letter case from the name asked for. One archive thus covers both rules.
    file.write(Rar5Writer::archive({fixtures::file("p1.jpg"), fixtures::file("sub/ComicInfo.xml", "inner"),
                                    fixtures::file("comicinfo.XML", info)}));
    file.close();
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "ComicInfo.xml", kCap), info);
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "p1.jpg", kCap), QByteArray("page p1.jpg"));
    // The text has 41 bytes and the limit here is 40, so RAR members are held to the same
    // inclusive limit.
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "ComicInfo.xml", info.size() - 1), QByteArray());
}

// A member of 100 MB, as a hostile comic might carry: its declared size refuses it before a
// byte is read, and the answer comes at once.
void tst_ArchiveMemberReader::hugeMemberRefusedWithoutReadingIt()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("huge.cbz");
    const QByteArray huge(100 * 1024 * 1024, ' ');
    QCOMPARE(fixtures::writeZip(path, {fixtures::file("ComicInfo.xml", huge)}), QString());
    // The spaces shrink to less than 1 MiB, so the size of the archive itself gives no hint; the
    // refusal has to come from the member's size.
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "ComicInfo.xml", 1024 * 1024), QByteArray());
}

void tst_ArchiveMemberReader::encryptedMemberNotRead()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("locked.cbz");
    QCOMPARE(fixtures::writeZip(path, {fixtures::file("ComicInfo.xml", "<ComicInfo/>")}, "secret"), QString());
    // The name matches and the 12 bytes are far below the limit, which leaves the encryption as
    // the reason for the empty answer.
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "ComicInfo.xml", kCap), QByteArray());
}

// A ZIP's central directory tells whether a member has the name and where it lies; before,
// every member's local header up to it was read, a few KiB each, all over the file.
void tst_ArchiveMemberReader::memberFoundWithoutWalkingTheArchive_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<qint64>("maxSize");
    QTest::addColumn<QByteArray>("expected");
    // The values are wrapped in QByteArray because a bare literal would go into the row as a
    // QString, and Qt Test stops when a value's type differs from its column's.
    QTest::newRow("absent") << QByteArray("Missing.xml") << kCap << QByteArray();
    QTest::newRow("last member") << QByteArray("ComicInfo.xml") << kCap << QByteArray("<ComicInfo><Series>S</Series></ComicInfo>");
    QTest::newRow("other letter case") << QByteArray("comicinfo.XML") << kCap << QByteArray("<ComicInfo><Series>S</Series></ComicInfo>");
    QTest::newRow("over the cap") << QByteArray("ComicInfo.xml") << qint64(10) << QByteArray();
}

void tst_ArchiveMemberReader::memberFoundWithoutWalkingTheArchive()
{
    QFETCH(QByteArray, name);
    QFETCH(qint64, maxSize);
    QFETCH(QByteArray, expected);
    QTemporaryDir tmp;
    const QString path = tmp.filePath("long.cbz");
    // The wanted member is added behind 500 pages, the worst place for a reader that goes from
    // member to member.
    QCOMPARE(fixtures::writeZip(path, longComic(500, 16 * 1024) << fixtures::file("ComicInfo.xml", "<ComicInfo><Series>S</Series></ComicInfo>")),
             QString());
    // Taken after the archive is written, so that the difference covers the lookup alone. A
    // negative count would make the difference meaningless, hence the check.
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, QString::fromLatin1(name), maxSize), expected);
    const qint64 read = bytesReadSoFar() - before;
    // 256 KiB over 500 members is about 524 bytes each, so reading even 1 KiB at each member would
    // go past the bound.
    QVERIFY2(read < 256 * 1024, qPrintable(QString::number(read)));
}

void tst_ArchiveMemberReader::pageReadFromItsPlace()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("long.cbz");
    const QList<ZipMember> pages = longComic(50, 16 * 1024);
    QCOMPARE(fixtures::writeZip(path, pages), QString());
    // Pages are numbered from 0, so page0002.jpg is entry 2 and page0049.jpg the last of 50.
    // Comparing with the page's own data catches a wrong offset, which a size check would miss.
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "PAGE0002.JPG", 16 * 1024), pages[2].data);
    // Each page has 16384 bytes: a limit of 16383 refuses the last one, and the next line reads it
    // with the exact limit.
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "page0049.jpg", 16 * 1024 - 1), QByteArray());
    QCOMPARE(ArchiveMemberReader::readTopLevel(path, "page0049.jpg", 16 * 1024), pages[49].data);
}

void tst_ArchiveMemberReader::notAnArchive()
{
    QTemporaryDir tmp;
    QCOMPARE(ArchiveMemberReader::readTopLevel(tmp.filePath("missing.cbz"), "ComicInfo.xml", kCap), QByteArray());
    const QString text = tmp.filePath("notes.txt");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The text is the very name looked for, so finding the name somewhere in the bytes must not
    // count as a member.
    file.write("ComicInfo.xml");
    file.close();
    QCOMPARE(ArchiveMemberReader::readTopLevel(text, "ComicInfo.xml", kCap), QByteArray());
    const QString garbage = tmp.filePath("garbage.cbz");
    QFile bad(garbage);
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // Starts with the signature of a ZIP member and goes on with bytes that make no sense as a
    // header, so the failure comes after the file has been taken for a ZIP.
    bad.write(QByteArray("PK\x03\x04", 4) + QByteArray(5000, '\xff'));
    bad.close();
    QCOMPARE(ArchiveMemberReader::readTopLevel(garbage, "ComicInfo.xml", kCap), QByteArray());
    // A folder exists but cannot be read as a file; it gets the same empty answer as a missing
    // path.
    QCOMPARE(ArchiveMemberReader::readTopLevel(tmp.path(), "ComicInfo.xml", kCap), QByteArray());
}

void tst_ArchiveMemberReader::realSamples_data()
{
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QString>("member");
    QTest::addColumn<QByteArray>("expectedStart");
    QTest::newRow("cbz with comicinfo.xml at the top and in its folder")
        << "comics/Captain_Science_001.cbz" << "ComicInfo.xml" << QByteArray("<?xml");
    QTest::newRow("cb7 with comicinfo.xml in a folder only")
        << "comics/Captain_Science_001.cb7" << "ComicInfo.xml" << QByteArray();
    QTest::newRow("rar 5 with ComicInfo.xml deep in folders")
        << "rar/rar5_deep_tree_ico_stump.rar" << "ComicInfo.xml" << QByteArray();
    QTest::newRow("cbz without metadata") << "comics/Science_Comics_001_1946_Ace.cbz" << "ComicInfo.xml"
                                         << QByteArray();
    // libarchive lists only the first member of a solid RAR 4; unarr reads on.
    QTest::newRow("solid rar 4, its first member")
        << "rar/rar4_solid_3png_komga.rar" << "komga-1.png" << QByteArray("\x89PNG");
    // Asks for the last picture in other letters, so this row covers both reading on past the
    // first member and the comparison without regard to case.
    QTest::newRow("solid rar 4, its last member")
        << "rar/rar4_solid_3png_komga.rar" << "KOMGA-3.png" << QByteArray("\x89PNG");
    QTest::newRow("solid rar 4, no such member") << "rar/rar4_solid_3png_komga.rar" << "ComicInfo.xml" << QByteArray();
}

void tst_ArchiveMemberReader::realSamples()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, sample);
    QFETCH(QString, member);
    QFETCH(QByteArray, expectedStart);
    const QString path = fixtures::realFixture(sample);
    const QByteArray data = ArchiveMemberReader::readTopLevel(path, member, 1024 * 1024);
    // Every byte array starts with an empty one, so startsWith() would accept any data here. Rows
    // that expect nothing are compared exactly instead.
    if (expectedStart.isEmpty())
        QCOMPARE(data, QByteArray());
    else
        QVERIFY2(data.startsWith(expectedStart), data.left(40).constData());
}

QTEST_GUILESS_MAIN(tst_ArchiveMemberReader)
#include "tst_ArchiveMemberReader.moc"
