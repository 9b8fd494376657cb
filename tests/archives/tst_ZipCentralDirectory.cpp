/*
 * Checks that ZipCentralDirectory, which lists a ZIP from its central directory, gives the same
 * list as libarchive or gives none at all. Archives come from libarchive's own writer, from
 * buildZip, which lays out the records by hand so that single fields can be wrong, and from real
 * samples. Most tests end in compareWithLibarchive, which sets the reader's answer and then
 * cUnzip's listing against libarchive's. The last tests cover unpacking by list position and how
 * little of the file a listing reads. The locale has to be UTF-8 before names are compared, which
 * initTestCase sees to.
 */
#include "support/ArchiveFixtures.h"
#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveHandle.h"
#include "archives/UnpackTarget.h"
#include "archives/ZipCentralDirectory.h"
#include "archives/cUnzip.h"

#include <QBuffer>
#include <QDirIterator>
#include <QtTest>

#include <clocale>
#include <langinfo.h>

using namespace strivela;
using fixtures::longComic;
using fixtures::bytesReadSoFar;
using fixtures::crc32Of;
using fixtures::file;
using fixtures::ZipMember;

namespace {

// A member of a ZIP written byte by byte, for the directories libarchive's writer never
// makes: names in other encodings, reordered or damaged directories, ZIP64 records.
struct RawMember {
    QByteArray name;
    QByteArray data = "page data";
    quint16 flags = 0;
    quint8 system = 3;
    // A Unix mode sits in the upper half, here a regular file with 0644; system 3 is what marks it
    // as one.
    quint32 external = 0100644u << 16;
    // Goes into the central entry only; the local header always declares an empty extra field.
    QByteArray centralExtra = {};
};

struct RawLayout {
    // Moves the sizes, offsets and counts of the directory and end record into ZIP64 fields. The
    // local headers stay as they are.
    bool zip64 = false;
    bool reversedDirectory = false;
    QByteArray before;  // bytes in front of the archive; its offsets are not moved
    QByteArray comment;
    int extraCount = 0; // added to the count in the end record
    quint16 disk = 0;
};

// Appends the lowest width bytes of value, lowest first, and drops the rest. ZIP stores its
// numbers in this order, so the records below are plain sequences of put calls whose widths fix
// the position of each field.
void put(QByteArray& out, quint64 value, int width)
{
    for (int i = 0; i < width; ++i)
        out.append(char((value >> (8 * i)) & 0xff));
}


QByteArray localHeader(const RawMember& m)
{
    QByteArray out("PK\x03\x04", 4);
    put(out, 20, 2);
    put(out, m.flags, 2);
    put(out, 0, 2); // stored
    // Time and date are two fields of two bytes, written in one go; centralEntry writes the same
    // value.
    put(out, 0x5a210000, 4);
    put(out, crc32Of(m.data), 4);
    // Packed and unpacked size are equal because the data is stored as it is. A local header is
    // thus 30 bytes plus the name, with the data right behind.
    put(out, quint64(m.data.size()), 4);
    put(out, quint64(m.data.size()), 4);
    put(out, quint64(m.name.size()), 2);
    put(out, 0, 2);
    return out + m.name + m.data;
}

// Writes 46 fixed bytes, then the name and the extra field. The rows that patch a directory rely
// on these places: packed size at 20, name length at 28, local header offset at 42.
QByteArray centralEntry(const RawMember& m, quint64 offset, bool zip64)
{
    QByteArray extra = m.centralExtra;
    const quint64 size = quint64(m.data.size());
    if (zip64) {
        put(extra, 0x0001, 2);
        // Three values of eight bytes make 24. The format fixes their order: unpacked size, packed
        // size, offset.
        put(extra, 24, 2);
        put(extra, size, 8);
        put(extra, size, 8);
        put(extra, offset, 8);
    }
    QByteArray out("PK\x01\x02", 4);
    // The system goes into the high byte and the version into the low one; the reader needs the
    // system to know how to take the external attributes.
    put(out, quint64(m.system) << 8 | 45, 2);
    put(out, zip64 ? 45 : 20, 2);
    put(out, m.flags, 2);
    put(out, 0, 2);
    put(out, 0x5a210000, 4);
    put(out, crc32Of(m.data), 4);
    // All ones in a 32-bit field sends the reader to the ZIP64 extra field for the real value,
    // here and for the offset below.
    put(out, zip64 ? 0xffffffffu : size, 4);
    put(out, zip64 ? 0xffffffffu : size, 4);
    put(out, quint64(m.name.size()), 2);
    put(out, quint64(extra.size()), 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, 0, 2);
    put(out, m.external, 4);
    put(out, zip64 ? 0xffffffffu : offset, 4);
    return out + m.name + extra;
}

// Writes the ZIP64 end record and, right behind it, the locator that points back to it.
// recordPlace must be the offset at which the record will stand in the archive.
QByteArray zip64Records(quint64 count, quint64 directorySize, quint64 directoryOffset, quint64 recordPlace)
{
    QByteArray out("PK\x06\x06", 4);
    // The record's size leaves out its own first 12 bytes, the signature and this field: 56 bytes
    // in all, 44 declared.
    put(out, 44, 8);
    put(out, 45, 2);
    put(out, 45, 2);
    put(out, 0, 4);
    put(out, 0, 4);
    put(out, count, 8);
    put(out, count, 8);
    put(out, directorySize, 8);
    put(out, directoryOffset, 8);
    out.append("PK\x06\x07", 4);
    put(out, 0, 4);
    // Stands 8 bytes into the locator, with the number of disks at 16; later rows patch both.
    put(out, recordPlace, 8);
    put(out, 1, 4);
    return out;
}

// Lays out the members, the directory, the ZIP64 records if asked for, and the end record with its
// comment. With the default layout the result is consistent; each field of RawLayout changes one
// thing about it.
QByteArray buildZip(const QList<RawMember>& members, const RawLayout& layout = {})
{
    QByteArray body;
    QList<QByteArray> entries;
    for (const RawMember& m : members) {
        // The entry comes first, while body.size() is still the place where this member's local
        // header will start.
        entries << centralEntry(m, quint64(body.size()), layout.zip64);
        body += localHeader(m);
    }
    // Only the entries change places. Each keeps its true offset, so the archive stays valid while
    // its list runs against the order of the data.
    if (layout.reversedDirectory)
        std::reverse(entries.begin(), entries.end());
    const QByteArray directory = entries.join();
    const quint64 directoryOffset = quint64(body.size());
    const quint64 count = quint64(members.size() + layout.extraCount);
    QByteArray out = layout.before + body + directory;
    QByteArray end("PK\x05\x06", 4);
    put(end, layout.disk, 2);
    put(end, 0, 2);
    // As with the sizes, all ones means that the ZIP64 record holds the real count.
    put(end, layout.zip64 ? 0xffff : count, 2);
    put(end, layout.zip64 ? 0xffff : count, 2);
    put(end, layout.zip64 ? 0xffffffffu : quint64(directory.size()), 4);
    put(end, layout.zip64 ? 0xffffffffu : directoryOffset, 4);
    put(end, quint64(layout.comment.size()), 2);
    if (layout.zip64)
        out += zip64Records(count, quint64(directory.size()), directoryOffset, directoryOffset + quint64(directory.size()));
    return out + end + layout.comment;
}

// Lets a row change one field of a default layout inside the expression that builds its archive.
template <typename Change>
RawLayout layout(Change change)
{
    RawLayout result;
    change(result);
    return result;
}

RawMember raw(const QByteArray& name)
{
    RawMember m;
    m.name = name;
    return m;
}

// Like the two helpers after it, takes the member by value and returns the changed copy, so calls
// can be nested in a row.
RawMember withFlags(RawMember m, quint16 flags)
{
    m.flags = flags;
    return m;
}

RawMember withAttributes(RawMember m, quint8 system, quint32 external)
{
    m.system = system;
    m.external = external;
    return m;
}

RawMember withExtra(RawMember m, const QByteArray& extra)
{
    m.centralExtra = extra;
    return m;
}

// A declared length of zero or more is written in place of the true one, to build a field that
// lies about its size; -1 keeps the two in agreement.
QByteArray extraField(quint16 id, const QByteArray& data, int declared = -1)
{
    QByteArray out;
    put(out, id, 2);
    put(out, quint64(declared < 0 ? data.size() : declared), 2);
    return out + data;
}

// What libarchive itself lists: each member's name as the program decodes it, whether it is
// encrypted, its size, whether it is a folder, and whether the list came to its end.
struct Listing {
    QStringList paths;
    QList<bool> encrypted;
    QList<qint64> sizes;
    QList<bool> folders;
    bool complete = false;
};

Listing libarchiveListing(const QString& path)
{
    Listing listing;
    std::unique_ptr<archive, fixtures::ArchiveReadFree> a(archive_read_new());
    archive_read_support_format_zip(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), 4096) != ARCHIVE_OK)
        return listing;
    archive_entry* e = nullptr;
    int r = ARCHIVE_OK;
    // Entries that come with a warning are listed too. Whether the archive was read to its end
    // shows only in the last result.
    while ((r = archive_read_next_header(a.get(), &e)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        listing.paths << memberPath(e);
        listing.encrypted << (archive_entry_is_encrypted(e) != 0);
        // Some entries come without a size; -1 keeps that apart from an empty member.
        listing.sizes << (archive_entry_size_is_set(e) ? archive_entry_size(e) : -1);
        listing.folders << (archive_entry_filetype(e) == AE_IFDIR);
    }
    listing.complete = r == ARCHIVE_EOF;
    return listing;
}

Listing listingOf(const QVector<ZipCentralDirectory::Member>& members)
{
    Listing listing;
    for (const ZipCentralDirectory::Member& m : members) {
        listing.paths << m.path;
        listing.encrypted << m.encrypted;
        listing.sizes << qint64(m.size);
        listing.folders << m.directory;
    }
    // The reader returns either a whole list or none, so a list in hand counts as complete.
    listing.complete = true;
    return listing;
}

std::optional<QVector<ZipCentralDirectory::Member>> readBytes(const QByteArray& bytes, ZipCentralDirectory::Locale locale)
{
    // QBuffer wants a pointer to an array it may change, so the const bytes are copied. The copy
    // outlives the read, which is done before the function returns.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    return ZipCentralDirectory::read(buffer, locale);
}




} // namespace

class tst_ZipCentralDirectory : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    QString write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("z%1.zip").arg(++m_serial));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    QByteArray libarchiveZip(const QList<ZipMember>& members, const char* options, const QByteArray& password = {});
    void compareWithLibarchive(const QString& path, const std::optional<QVector<ZipCentralDirectory::Member>>& members);

private Q_SLOTS:
    void initTestCase();
    void sameListingAsLibarchive_data();
    void sameListingAsLibarchive();
    void realSamplesListAsLibarchive_data();
    void realSamplesListAsLibarchive();
    void ordinaryComicsAreAnswered();
    void namesBeyondAsciiNeedAUtf8Locale();
    void everyOffsetStaysInsideTheFile_data();
    void everyOffsetStaysInsideTheFile();
    void unpackingFollowsTheListing();
    void listingReadsTheDirectoryOnly();
};

// Writes the members with libarchive's ZIP writer and returns the finished file's bytes. Null
// options leave the writer at its defaults, an empty password leaves the archive unencrypted, and
// any failure ends the run, as the rows would be worthless without their archive.
QByteArray tst_ZipCentralDirectory::libarchiveZip(const QList<ZipMember>& members, const char* options,
                                                 const QByteArray& password)
{
    const QString path = m_dir.filePath(QStringLiteral("w%1.zip").arg(++m_serial));
    std::unique_ptr<archive, fixtures::ArchiveWriteFree> w(archive_write_new());
    archive_write_set_format_zip(w.get());
    if (options && archive_write_set_options(w.get(), options) != ARCHIVE_OK)
        qFatal("options %s: %s", options, archive_error_string(w.get()));
    if (!password.isEmpty()
        && (archive_write_set_options(w.get(), "zip:encryption=zipcrypt") != ARCHIVE_OK
            || archive_write_set_passphrase(w.get(), password.constData()) != ARCHIVE_OK))
        qFatal("encryption: %s", archive_error_string(w.get()));
    // Options and passphrase are set before this point because libarchive takes them only until
    // the archive is opened.
    if (archive_write_open_filename(w.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        qFatal("open: %s", archive_error_string(w.get()));
    for (const ZipMember& m : members) {
        std::unique_ptr<archive_entry, fixtures::EntryFree> e(archive_entry_new());
        archive_entry_set_pathname(e.get(), m.name.constData());
        archive_entry_set_mtime(e.get(), 1700000000, 0);
        archive_entry_set_filetype(e.get(), m.kind == ZipMember::Folder ? AE_IFDIR : AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        // Only files are given a size and data; a folder is its header alone.
        if (m.kind == ZipMember::File)
            archive_entry_set_size(e.get(), m.data.size());
        if (archive_write_header(w.get(), e.get()) != ARCHIVE_OK
            || (m.kind == ZipMember::File && archive_write_data(w.get(), m.data.constData(), size_t(m.data.size())) != m.data.size()))
            qFatal("member %s: %s", m.name.constData(), archive_error_string(w.get()));
    }
    // Closing writes the central directory, so it has to come before the file is read back, and an
    // error here means an incomplete archive.
    if (archive_write_close(w.get()) != ARCHIVE_OK)
        qFatal("close: %s", archive_error_string(w.get()));
    return fixtures::readAll(path);
}

// The reader's list, where it answers, is libarchive's own, member for member; cUnzip lists
// the same names and flags whichever of the two answered.
void tst_ZipCentralDirectory::compareWithLibarchive(const QString& path,
                                                    const std::optional<QVector<ZipCentralDirectory::Member>>& members)
{
    const Listing expected = libarchiveListing(path);
    // No answer is allowed here: it means the reader leaves the archive to libarchive. A caller
    // that needs an answer must check for it first.
    if (members) {
        QVERIFY2(expected.complete, "the reader answered for an archive libarchive cannot list");
        const Listing got = listingOf(*members);
        QCOMPARE(got.paths, expected.paths);
        QCOMPARE(got.encrypted, expected.encrypted);
        QCOMPARE(got.sizes, expected.sizes);
        QCOMPARE(got.folders, expected.folders);
    }
    // Runs with or without an answer, so cUnzip is also held to libarchive's result for damaged
    // archives, down to the number of members listed before the damage.
    cUnzip unzip;
    unzip.setZipFile(path);
    QCOMPARE(unzip.Directory(), expected.complete);
    QCOMPARE(unzip.problem() == cUnzip::Problem::None, expected.complete);
    QCOMPARE(unzip.FileCount(), expected.paths.size());
    // cUnzip counts its members from 1, the expected lists from 0, and it gives the name without
    // its folders.
    for (int i = 1; i <= unzip.FileCount(); ++i) {
        QCOMPARE(unzip.Filename(i), UnpackTarget::lastComponent(expected.paths[i - 1]));
        QCOMPARE(unzip.FileEncrypted(i), expected.encrypted[i - 1]);
    }
}

void tst_ZipCentralDirectory::sameListingAsLibarchive_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Whether the reader is expected to answer, not whether the archive is sound: several rows
    // with false are archives libarchive lists without trouble.
    QTest::addColumn<bool>("answers");

    const QList<ZipMember> pages{ZipMember{"pages", {}, ZipMember::Folder, {}}, file("pages/p1.jpg"),
                                 file("pages/p2.jpg", QByteArray(5000, 'x')), file("cover.png")};
    QTest::newRow("deflated, by libarchive") << libarchiveZip(pages, nullptr) << true;
    QTest::newRow("stored, by libarchive") << libarchiveZip(pages, "zip:compression=store") << true;
    QTest::newRow("zip64, by libarchive") << libarchiveZip(pages, "zip:zip64") << true;
    QTest::newRow("encrypted, by libarchive") << libarchiveZip(pages, nullptr, "secret") << true;
    QTest::newRow("names in UTF-8, by libarchive")
        << libarchiveZip({file("Глава 1/стр 01.jpg"), file("日本/02.jpg")}, nullptr) << true;

    // One name in three encodings. The space after the last escape also ends it; a digit there
    // would be read as part of the hex number.
    const QByteArray cyrillic("\xd0\xa1\xd1\x82\xd1\x80 01.jpg");
    const QByteArray cp866("\x91\xe2\xe0 01.jpg");
    const QByteArray koi8r("\xf3\xd4\xd2 01.jpg");
    QTest::newRow("UTF-8 flag") << buildZip({withFlags(raw(cyrillic), 0x800), raw("b.jpg")}) << true;
    QTest::newRow("UTF-8 without the flag") << buildZip({raw(cyrillic), raw("b.jpg")}) << true;
    QTest::newRow("cp866 names") << buildZip({raw(cp866), raw("dir/" + cp866)}) << true;
    QTest::newRow("koi8-r names") << buildZip({raw(koi8r)}) << true;
    // The same bytes are answered without the flag two rows up. Here the flag promises UTF-8 and
    // the bytes break the promise, so the reader declines.
    QTest::newRow("bad UTF-8 under the UTF-8 flag") << buildZip({withFlags(raw(cp866), 0x800)}) << false;
    // Two halves of a surrogate pair, each encoded as three bytes of its own, which strict UTF-8
    // does not allow.
    QTest::newRow("encoded surrogates") << buildZip({raw("\xed\xa0\x80\xed\xb0\x80.jpg")}) << false;
    QTest::newRow("backslash in a name") << buildZip({raw("dir\\p.jpg")}) << false;

    QTest::newRow("unix folder") << buildZip({withAttributes(raw("pages/"), 3, 040755u << 16), raw("pages/p.jpg")}) << true;
    QTest::newRow("dos folder") << buildZip({withAttributes(raw("pages/"), 0, 0x10), withAttributes(raw("p.jpg"), 0, 0x20)}) << true;
    // The attributes say folder and the name does not. With a slash on the name, as in the row
    // before, the reader answers.
    QTest::newRow("folder named without a slash") << buildZip({withAttributes(raw("pages"), 0, 0x10)}) << false;
    // The opposite disagreement, a file's mode on a name ending in a slash, is answered, and the
    // folder flag must then match libarchive's.
    QTest::newRow("slash on a file's attributes") << buildZip({withAttributes(raw("pages/"), 3, 0100644u << 16)}) << true;
    QTest::newRow("other system") << buildZip({withAttributes(raw("p.jpg"), 11, 0), withAttributes(raw("d/"), 11, 0)}) << true;
    QTest::newRow("symbolic link") << buildZip({withAttributes(raw("link.jpg"), 3, 0120777u << 16)}) << false;

    QTest::newRow("encrypted member") << buildZip({withFlags(raw("a.jpg"), 1), raw("b.jpg")}) << true;
    // 0x41 sets bit 0, encrypted, and bit 6, strong encryption. Bit 0 alone is answered in the row
    // above.
    QTest::newRow("strong encryption") << buildZip({withFlags(raw("a.jpg"), 0x41)}) << false;

    const QList<RawMember> three{raw("a.jpg"), raw("b.jpg"), raw("c.jpg")};
    QTest::newRow("zip64 records") << buildZip(three, layout([](RawLayout& l) { l.zip64 = true; })) << true;
    QTest::newRow("directory in another order") << buildZip(three, layout([](RawLayout& l) { l.reversedDirectory = true; })) << true;
    QTest::newRow("archive comment") << buildZip(three, layout([](RawLayout& l) { l.comment = "a comment"; })) << true;
    // The comment is 30 bytes long, room enough for a second end record of 22, so a search from
    // the end meets a signature that is not the real one.
    QTest::newRow("comment holding an end signature") << buildZip(three, layout([](RawLayout& l) { l.comment = QByteArray("PK\x05\x06", 4) + QByteArray(26, '\0'); })) << false;
    // Every offset in the archive is now 100 bytes too small, since the bytes in front are not
    // counted in.
    QTest::newRow("data in front") << buildZip(three, layout([](RawLayout& l) { l.before = QByteArray(100, 'm'); })) << false;
    // The end record says four members while the directory holds three.
    QTest::newRow("count disagrees") << buildZip(three, layout([](RawLayout& l) { l.extraCount = 1; })) << false;
    QTest::newRow("second disk") << buildZip(three, layout([](RawLayout& l) { l.disk = 1; })) << false;
    QTest::newRow("no members") << buildZip({}) << false;

    QByteArray badSignature = buildZip(three);
    // Spoils the signature of the last entry only; the two before it can still be read, but a
    // partial list is not an answer.
    badSignature[badSignature.lastIndexOf("PK\x01\x02")] = 'Q';
    QTest::newRow("damaged directory") << badSignature << false;
    QByteArray cutShort = buildZip(three);
    // Without a comment the end record is 22 bytes, so this takes all of it and the last eight
    // bytes of the directory.
    cutShort.chop(30);
    QTest::newRow("end record cut short") << cutShort << false;

    // This field carries another name for the member, b.jpg beside a.jpg, so the name in the entry
    // can no longer be taken as the one libarchive shows.
    QTest::newRow("unicode name field") << buildZip({withExtra(raw("a.jpg"), extraField(0x7075, QByteArray("\x01\0\0\0\0b.jpg", 10)))}) << false;
    // Declares nine bytes and brings one, so following it would lead out of the entry's extra
    // field.
    QTest::newRow("extra field past its end") << buildZip({withExtra(raw("a.jpg"), extraField(0x5455, "\x01", 9))}) << false;
    QTest::newRow("empty time field") << buildZip({withExtra(raw("a.jpg"), extraField(0x5455, {}))}) << false;
    QTest::newRow("known extra fields") << buildZip({withExtra(raw("a.jpg"), extraField(0x5455, QByteArray("\x01\0\0\0\0", 5)) + extraField(0x7875, QByteArray("\x01\x04\0\0\0\0\x04\0\0\0\0", 11)))}) << true;
}

void tst_ZipCentralDirectory::sameListingAsLibarchive()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answers);
    const QString path = write(bytes);
    const auto members = ZipCentralDirectory::readFile(path, ZipCentralDirectory::Locale::Utf8);
    // An answer where one is expected, or the comparison would be of libarchive with itself.
    QCOMPARE(bool(members), answers);
    compareWithLibarchive(path, members);
}

void tst_ZipCentralDirectory::realSamplesListAsLibarchive_data()
{
    QTest::addColumn<QString>("path");
    REQUIRE_REAL_FIXTURES();
    const QDir root(fixtures::realFixturesFolder());
    for (const QString& folder : {QStringLiteral("zip"), QStringLiteral("comics"), QStringLiteral("office")}) {
        QDirIterator files(root.filePath(folder), QDir::Files);
        while (files.hasNext()) {
            const QString path = files.next();
            // Files of other kinds in these folders are passed over. The folder is part of the
            // row's name, which keeps equal file names apart.
            if (archiveFamilyOfFile(path) == ArchiveFamily::Zip)
                QTest::newRow(qPrintable(folder + QLatin1Char('/') + files.fileName())) << path;
        }
    }
}

void tst_ZipCentralDirectory::realSamplesListAsLibarchive()
{
    QFETCH(QString, path);
    // Whether the reader answers is left open here; ordinaryComicsAreAnswered names the samples
    // for which it must.
    compareWithLibarchive(path, ZipCentralDirectory::readFile(path, ZipCentralDirectory::Locale::Utf8));
}

void tst_ZipCentralDirectory::ordinaryComicsAreAnswered()
{
    // Comics and archives as the common tools write them are listed from the directory, not
    // left to libarchive.
    REQUIRE_REAL_FIXTURES();
    for (const char* sample : {"comics/Captain_Science_001.cbz", "comics/Science_Comics_001_1946_Ace.cbz",
                               "zip/names_cp866.zip", "zip/zip64_streamed.zip", "zip/zipcrypto_deflate_7zip-win_pw-password.zip",
                               "zip/aes256_deflate_7zip-win_pw-password.zip", "office/docx_5jpeg_poi.docx"}) {
        const QString path = fixtures::realFixture(QString::fromLatin1(sample));
        const auto members = ZipCentralDirectory::readFile(path, ZipCentralDirectory::Locale::Utf8);
        QVERIFY2(members, sample);
        compareWithLibarchive(path, members);
    }
}

void tst_ZipCentralDirectory::namesBeyondAsciiNeedAUtf8Locale()
{
    // Outside a UTF-8 locale libarchive loses names beyond ASCII its own way.
    using Locale = ZipCentralDirectory::Locale;
    const QByteArray ascii = buildZip({raw("a.jpg"), raw("b.jpg")});
    const QByteArray cyrillic = buildZip({withFlags(raw("\xd0\xa1.jpg"), 0x800)});
    // Plain ASCII reads the same in any of these locales, so the reader still answers; the same
    // call declines the Cyrillic name.
    QVERIFY(readBytes(ascii, Locale::Other));
    QVERIFY(!readBytes(cyrillic, Locale::Other));
    const auto members = readBytes(cyrillic, Locale::Utf8);
    QVERIFY(members);
    QCOMPARE(members->first().path, QStringLiteral("С.jpg"));
}

void tst_ZipCentralDirectory::everyOffsetStaysInsideTheFile_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QList<RawMember> two{raw("a.jpg"), raw("b.jpg")};
    // Each member takes 44 bytes (30 of header, 5 of name, 9 of data) and each entry 51. The
    // directory therefore starts at 88, its second entry at 139 and the end record at 190, in a
    // file of 212 bytes.
    const QByteArray good = buildZip(two);
    const int second = good.lastIndexOf("PK\x01\x02");
    const int end = good.lastIndexOf("PK\x05\x06");
    // Replaces width bytes with as many new ones, so nothing else moves and each row has a single
    // wrong field.
    auto patched = [&](int at, quint64 value, int width) {
        QByteArray bytes = good;
        QByteArray field;
        put(field, value, width);
        bytes.replace(at, width, field);
        return bytes;
    };
    QTest::newRow("local header past the directory") << patched(second + 42, quint64(end), 4);
    // Offset 0 is where the first member lies, so both entries now claim the same bytes.
    QTest::newRow("two entries for one member") << patched(second + 42, 0, 4);
    // Going back 46 fixed bytes and the five of the name reaches the first entry, and 20 more its
    // packed size. 4000 replaces the true 9.
    QTest::newRow("data past the next member") << patched(second - 46 - 5 + 20, 4000, 4);
    QTest::newRow("name past the directory") << patched(second + 28, 60000, 2);
    // The end record holds the directory's size at 12, its offset at 16 and the comment's length
    // at 20, the fields of this row and the next two.
    QTest::newRow("directory past its end record") << patched(end + 12, 0xffffff, 4);
    QTest::newRow("directory offset past the file") << patched(end + 16, 0xfffffff0u, 4);
    QTest::newRow("comment past the file") << patched(end + 20, 100, 2);
    QByteArray zip64 = buildZip(two, layout([](RawLayout& l) { l.zip64 = true; }));
    const int locator = zip64.lastIndexOf("PK\x06\x07");
    QByteArray farRecord = zip64;
    QByteArray place;
    put(place, 0x7fffffffffffull, 8);
    farRecord.replace(locator + 8, 8, place);
    QTest::newRow("zip64 record past the file") << farRecord;
    QByteArray twoDisks = zip64;
    // Overwrites the low byte of the number of disks, which was 1.
    twoDisks[locator + 16] = 2;
    QTest::newRow("zip64 of two disks") << twoDisks;
    QByteArray hugeRecord = zip64;
    QByteArray declared;
    // The record stands at 246 here. Adding its 12 leading bytes and this size gives 2^64 + 2,
    // which wraps to 2, so an unchecked sum would look like a place inside the file.
    put(declared, 0xffffffffffffff00ull, 8);
    hugeRecord.replace(zip64.lastIndexOf("PK\x06\x06") + 4, 8, declared);
    QTest::newRow("zip64 record of 2^64 bytes") << hugeRecord;
}

void tst_ZipCentralDirectory::everyOffsetStaysInsideTheFile()
{
    // A directory that says anything outside the file, or members on top of each other, is
    // left to libarchive, which lists such an archive as it always did.
    QFETCH(QByteArray, bytes);
    QVERIFY(!readBytes(bytes, ZipCentralDirectory::Locale::Utf8));
    // With no list to compare, this checks only that cUnzip still shows what libarchive does.
    compareWithLibarchive(write(bytes), std::nullopt);
}

void tst_ZipCentralDirectory::unpackingFollowsTheListing()
{
    // Unpacking a selection goes by the position in the list: a directory in another order
    // than the members' data must still give the member asked for.
    RawMember a = raw("a.jpg"), b = raw("b.jpg"), c = raw("c.jpg");
    // Different data in each member tells which one was really unpacked.
    a.data = "first";
    b.data = "second";
    c.data = "third";
    const QString zip = write(buildZip({a, b, c}, layout([](RawLayout& l) { l.reversedDirectory = true; })));
    // Makes sure the list comes from the directory reader; otherwise the order in question would
    // not be put to the test.
    QVERIFY(ZipCentralDirectory::readFile(zip, ZipCentralDirectory::Locale::Utf8));
    const QString folder = m_dir.filePath(QStringLiteral("out%1").arg(++m_serial));
    QVERIFY(QDir().mkpath(folder));
    cUnzip unzip;
    unzip.setZipFile(zip);
    QVERIFY(unzip.Directory());
    QCOMPARE(unzip.Filename(2), QStringLiteral("b.jpg"));
    for (int i = 1; i <= unzip.FileCount(); ++i)
        unzip.setFileSelected(i, i == 2);
    unzip.setUnzipFolder(folder);
    // Unzip returns false when all went well, the reverse of Directory, as the files checked next
    // confirm.
    QVERIFY(!unzip.Unzip());
    QCOMPARE(fixtures::folderEntries(folder), QStringList{"b.jpg"});
    QCOMPARE(fixtures::readAll(folder + "/b.jpg"), QByteArray("second"));
}

// Listing a long comic reads its tail and its directory; libarchive read every member's local
// header, in blocks of a few KiB all over the file.
void tst_ZipCentralDirectory::listingReadsTheDirectoryOnly()
{
    const QString path = m_dir.filePath(QStringLiteral("long.cbz"));
    QCOMPARE(fixtures::writeZip(path, longComic(500, 16 * 1024)), QString());
    cUnzip unzip;
    unzip.setZipFile(path);
    // Taken after setZipFile and just before Directory, so that only the listing is measured.
    const qint64 before = bytesReadSoFar();
    QVERIFY(before >= 0);
    QVERIFY(unzip.Directory());
    const qint64 read = bytesReadSoFar() - before;
    QCOMPARE(unzip.FileCount(), 500);
    QCOMPARE(unzip.Filename(500), QStringLiteral("page0499.jpg"));
    // An entry needs 46 bytes and the 12 of its name, about 29 KB for 500 members. The bound
    // leaves room for extra fields and the tail, but not for a few KiB read at each member.
    QVERIFY2(read < 256 * 1024, qPrintable(QString::number(read)));
}

// libarchive converts member names through the locale's character set, as in main().
void tst_ZipCentralDirectory::initTestCase()
{
    // Qt Test calls this before any other slot or data function, so the rows with names beyond
    // ASCII are already written under the right locale. A UTF-8 locale that is already set is
    // kept.
    QVERIFY(m_dir.isValid());
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

QTEST_GUILESS_MAIN(tst_ZipCentralDirectory)
#include "tst_ZipCentralDirectory.moc"
