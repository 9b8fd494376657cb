/*
 * Runs cUnzip against small archives written on the spot: a reader lists members with Directory(),
 * unpacks with Unzip(), and the tests compare the output folder, the problem code and the number
 * of callback calls. Member numbers given to setFileSelected() refer to the list, so Directory()
 * has to come first; prepare() keeps that order. Unzip() answers true when it failed or was
 * cancelled, so success reads as !Unzip(), whereas Directory() answers true on success. Archives
 * and folders share one temporary directory and one running number.
 */
#include "support/ArchiveFixtures.h"
#include "archives/cUnzip.h"

#include <QtTest>

#include <clocale>
#include <langinfo.h>

using namespace strivela;
using fixtures::file;
using fixtures::ZipMember;

class tst_cUnzip : public QObject {
    Q_OBJECT

private:
    // Deleted with its contents when the test object goes, so the tests leave their archives and
    // output folders where they are.
    QTemporaryDir m_dir;
    // Runs on across makeZip, makeZipRefusing, makeFolder and failures(). It is raised before use
    // and never reset, so no test picks up a file or folder made by another.
    int m_serial = 0;

    // The fixture reports failure as a non-empty text. That ends the whole program through qFatal,
    // because a result obtained with a broken archive would say nothing about the reader.
    QString makeZip(const QList<ZipMember>& members, const QByteArray& password = {})
    {
        const QString path = m_dir.filePath(QStringLiteral("a%1.zip").arg(++m_serial));
        const QString failure = fixtures::writeZip(path, members, password);
        if (!failure.isEmpty())
            qFatal("fixture: %s", qPrintable(failure));
        return path;
    }

    // Like makeZip, but the fixture is also told the wrong password the test is going to offer, so
    // the archive is made for that particular pair.
    QString makeZipRefusing(const QList<ZipMember>& members, const QByteArray& password, const QByteArray& wrong)
    {
        const QString path = m_dir.filePath(QStringLiteral("a%1.zip").arg(++m_serial));
        const QString failure = fixtures::writeZipRefusing(path, members, password, wrong);
        if (!failure.isEmpty())
            qFatal("fixture: %s", qPrintable(failure));
        return path;
    }

    // Tests compare the complete listing of the output folder, so each needs a fresh one; files
    // left by another test would show up as extra entries.
    QString makeFolder()
    {
        const QString path = m_dir.filePath(QStringLiteral("out%1").arg(++m_serial));
        QDir().mkpath(path);
        return path;
    }

    // A reader set up as the opening code sets it.
    static void prepare(cUnzip& unzip, const QString& zip, const QString& folder)
    {
        unzip.setZipFile(zip);
        // The result is dropped on purpose of the callers: failures() comes through here with
        // files that are not archives, and expects the later Unzip() to report the problem.
        unzip.Directory();
        // Selected members with equal file names then replace each other; sameNameInTwoFolders()
        // changes this setting after prepare() to see both outcomes.
        unzip.options().OverwriteExisting = true;
        unzip.setUnzipFolder(folder);
    }

private Q_SLOTS:
    void initTestCase();
    void listing();
    void listingSplitsFolders_data();
    void listingSplitsFolders();
    void settingZipFileEmptiesList();
    void selection_data();
    void selection();
    void tooManySelectedNames();
    void readingEndsAfterTheLastSelectedMember();
    void emptyZipFileDoesNothing();
    void sameNameInTwoFolders_data();
    void sameNameInTwoFolders();
    void cancelStopsTheCall();
    void passwords_data();
    void passwords();
    void refusedPasswordIsAskedAgainNextCall();
    void passwordRequestOutOfMemory();
    void aesMembers();
    void failures_data();
    void failures();
    void diskSpaceGuardStopsBeforeTheDiskFills();
    void realComic();
};

void tst_cUnzip::listing()
{
    const QByteArray page(5000, 'a');
    const QString zip = makeZip({file("Comic/p1.jpg", page), file("notes.txt", "hello")});
    cUnzip unzip;
    unzip.setZipFile(zip);
    QVERIFY(unzip.Directory());
    QCOMPARE(unzip.FileCount(), 2);
    // Numbers start at 1 and follow the order in the archive, so p1.jpg is 1 and notes.txt is 2.
    QCOMPARE(unzip.Filename(1), QStringLiteral("p1.jpg"));
    QCOMPARE(unzip.FileDirectory(1), QStringLiteral("Comic"));
    QVERIFY(!unzip.FileEncrypted(1));
    // Freshly listed members are selected without any call to setFileSelected().
    // tooManySelectedNames() builds on this and only clears flags.
    QVERIFY(unzip.FileSelected(1) && unzip.FileSelected(2));
    QCOMPARE(unzip.Filename(2), QStringLiteral("notes.txt"));
    QCOMPARE(unzip.FileDirectory(2), QString());
    // Out of range numbers answer empty values rather than failing.
    QCOMPARE(unzip.Filename(0), QString());
    QCOMPARE(unzip.Filename(3), QString());

    const QString encrypted = makeZip({file("x.jpg")}, "pw");
    // The same reader moves on to another archive, and number 1 must now describe x.jpg instead of
    // p1.jpg, which was not encrypted.
    unzip.setZipFile(encrypted);
    QVERIFY(unzip.Directory());
    QVERIFY(unzip.FileEncrypted(1));
}

void tst_cUnzip::listingSplitsFolders_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("folder");
    QTest::newRow("top level") << QByteArray("x.jpg") << "x.jpg" << "";
    // The slash belongs to neither part: the folder comes out empty, just as for a top level name.
    QTest::newRow("leading slash") << QByteArray("/x.jpg") << "x.jpg" << "";
    QTest::newRow("nested") << QByteArray("a/b/x.jpg") << "x.jpg" << "a/b";
    // Backslashes separate folders too and are turned into slashes: a\b\x.jpg is listed as x.jpg
    // in a/b.
    QTest::newRow("backslashes") << QByteArray("a\\b\\x.jpg") << "x.jpg" << "a/b";
    // The listing reports parent parts as they are, without resolving them.
    QTest::newRow("parent parts") << QByteArray("../../x.jpg") << "x.jpg" << "../..";
}

void tst_cUnzip::listingSplitsFolders()
{
    QFETCH(QByteArray, name);
    cUnzip unzip;
    unzip.setZipFile(makeZip({file(name)}));
    QVERIFY(unzip.Directory());
    QCOMPARE(unzip.FileCount(), 1);
    QTEST(unzip.Filename(1), "fileName");
    QTEST(unzip.FileDirectory(1), "folder");
}

void tst_cUnzip::settingZipFileEmptiesList()
{
    cUnzip unzip;
    unzip.setZipFile(makeZip({file("a.jpg"), file("b.jpg")}));
    QVERIFY(unzip.Directory());
    QCOMPARE(unzip.FileCount(), 2);
    // Even setting the path it already has drops the list, so Directory() must be called again
    // before members can be numbered or selected.
    unzip.setZipFile(unzip.ZipFile());
    QCOMPARE(unzip.FileCount(), 0);
}

void tst_cUnzip::selection_data()
{
    QTest::addColumn<QList<bool>>("selected");
    QTest::addColumn<QStringList>("unpacked");
    QTest::newRow("all") << QList<bool>{true, true, true} << QStringList{"a.jpg", "b.tif", "c.txt"};
    // Clearing every flag gives the same files as setting every flag, so a caller cannot use an
    // empty selection to unpack nothing.
    QTest::newRow("none means all") << QList<bool>{false, false, false} << QStringList{"a.jpg", "b.tif", "c.txt"};
    QTest::newRow("some") << QList<bool>{true, false, true} << QStringList{"a.jpg", "c.txt"};
    QTest::newRow("one") << QList<bool>{false, true, false} << QStringList{"b.tif"};
}

void tst_cUnzip::selection()
{
    QFETCH(QList<bool>, selected);
    const QString folder = makeFolder();
    cUnzip unzip;
    // Folders inside the archive are not recreated: x/a.jpg and y/z/c.txt are expected as a.jpg
    // and c.txt directly in the output folder.
    prepare(unzip, makeZip({file("x/a.jpg"), file("b.tif"), file("y/z/c.txt")}), folder);
    // The row's list counts from 0 and the members from 1, hence i + 1.
    for (int i = 0; i < selected.size(); ++i)
        unzip.setFileSelected(i + 1, selected[i]);
    QVERIFY(!unzip.Unzip());
    QTEST(fixtures::folderEntries(folder), "unpacked");
    QCOMPARE(fixtures::readAll(folder + "/c.txt").isEmpty(), false);
}

void tst_cUnzip::readingEndsAfterTheLastSelectedMember()
{
    const QString zip = makeZip({file("a.jpg"), file("b.jpg"), file("c.jpg")});
    cUnzip unzip;
    prepare(unzip, zip, makeFolder());
    // The last member's header is unreadable from here on: only reading up to it notices.
    QByteArray bytes = fixtures::readAll(zip);
    // PK\x03\x04 opens each local header in a zip file, and the last one belongs to c.jpg. The
    // list of three members was already read in prepare(), so the selection below still works on
    // the damaged file.
    bytes[bytes.lastIndexOf("PK\x03\x04")] = 'X';
    QFile out(zip);
    QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
    out.close();

    unzip.setFileSelected(1, true);
    unzip.setFileSelected(2, false);
    unzip.setFileSelected(3, false);
    // Only a.jpg is wanted, so the call has to stop before it meets the broken header; reading on
    // to the end would turn this into a failure.
    QVERIFY(!unzip.Unzip());
    QCOMPARE(unzip.problem(), cUnzip::Problem::None);
    QCOMPARE(fixtures::folderEntries(unzip.UnzipFolder()), QStringList{"a.jpg"});

    unzip.setFileSelected(1, false);
    unzip.setFileSelected(3, true);
    // Same file, same reader, but now the wanted member lies behind the damage, so the call has to
    // report it.
    QVERIFY(unzip.Unzip());
    QCOMPARE(unzip.problem(), cUnzip::Problem::Damaged);
}

void tst_cUnzip::tooManySelectedNames()
{
    QList<ZipMember> members;
    // Two members above the limit. Clearing one flag leaves kMaxSelectedNames + 1 selected, one
    // too many; clearing a second leaves exactly kMaxSelectedNames, which is accepted. The names
    // differ, so the files can be counted afterwards.
    for (int i = 0; i < cUnzip::kMaxSelectedNames + 2; ++i)
        members << file(QByteArray::number(i) + ".jpg", "x");
    const QString zip = makeZip(members);
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, zip, folder);
    unzip.setFileSelected(1, false);
    QVERIFY(unzip.Unzip());
    QCOMPARE(unzip.problem(), cUnzip::Problem::TooManyNames);
    // The limit is checked before unpacking starts: no file may appear, not even the first ones
    // that would have fitted.
    QCOMPARE(fixtures::folderEntries(folder), QStringList());

    // One name fewer is within the limit.
    unzip.setFileSelected(2, false);
    QVERIFY(!unzip.Unzip());
    QCOMPARE(fixtures::folderEntries(folder).size(), cUnzip::kMaxSelectedNames);
}

void tst_cUnzip::emptyZipFileDoesNothing()
{
    cUnzip unzip;
    // Without a path both calls answer false, with different meanings: Directory() has listed
    // nothing, while Unzip() reports no failure.
    QVERIFY(!unzip.Directory());
    QVERIFY(!unzip.Unzip());
    QCOMPARE(unzip.FileCount(), 0);
}

void tst_cUnzip::sameNameInTwoFolders_data()
{
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QByteArray>("kept");
    QTest::newRow("later replaces") << true << QByteArray("second");
    QTest::newRow("earlier stays") << false << QByteArray("first");
}

void tst_cUnzip::sameNameInTwoFolders()
{
    QFETCH(bool, overwrite);
    const QString folder = makeFolder();
    cUnzip unzip;
    // Both members lose their folder and end up as p.jpg, so they compete for one file. Archive
    // order decides which is the earlier one.
    prepare(unzip, makeZip({file("a/p.jpg", "first"), file("b/p.jpg", "second")}), folder);
    unzip.options().OverwriteExisting = overwrite;
    // Leaving the existing file alone is not a failure: both rows expect a successful call.
    QVERIFY(!unzip.Unzip());
    QCOMPARE(fixtures::folderEntries(folder), QStringList{"p.jpg"});
    QTEST(fixtures::readAll(folder + "/p.jpg"), "kept");
}

void tst_cUnzip::cancelStopsTheCall()
{
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, makeZip({file("a.jpg"), file("b.jpg"), file("c.jpg")}), folder);
    QStringList seen;
    // Asked before a member is written. With b.jpg cancelled, a.jpg is already on disk, b.jpg is
    // not written, and c.jpg is not even asked about.
    unzip.Cancel = [&](const QString& name, bool& cancel) {
        // The flag must arrive cleared, so a callback that leaves it alone lets the work go on.
        // Inside a lambda QVERIFY returns from the lambda only, but the test is still marked as
        // failed.
        QVERIFY(!cancel);
        seen << name;
        cancel = name == QLatin1String("b.jpg");
    };
    QStringList messages;
    unzip.Progress = [&](int count, const QString& text) {
        QCOMPARE(count, 1);
        messages << text;
    };
    QVERIFY(unzip.Unzip());
    QCOMPARE(seen, (QStringList{"a.jpg", "b.jpg"}));
    QCOMPARE(fixtures::folderEntries(folder), QStringList{"a.jpg"});
    // There is no message for b.jpg, so Cancel is asked before Progress is told about the member.
    // The two leading blanks are part of the text.
    QCOMPARE(messages, QStringList{"  inflating: a.jpg"});
}

void tst_cUnzip::passwords_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<int>("asks");
    QTest::addColumn<QStringList>("unpacked");
    QTest::addColumn<bool>("failed");
    const QStringList all{"e1.jpg", "e2.jpg", "e3.jpg", "plain.jpg"};
    QTest::newRow("right") << QStringList{"secret"} << 1 << all << false;
    // Three encrypted members, one question each, make 3 asks; the right password above needs only
    // 1 for all three.
    QTest::newRow("wrong") << QStringList{"nope"} << 3 << QStringList{"plain.jpg"} << true;
    QTest::newRow("refused") << QStringList{""} << 1 << QStringList{"plain.jpg"} << true;
    // If the answer were trimmed it would become the right password, and this row would end with 1
    // ask and all files.
    QTest::newRow("blanks kept") << QStringList{" secret"} << 3 << QStringList{"plain.jpg"} << true;
}

// Each member asks at most once: a right password is then reused by the library, a wrong one
// is offered again for the next member without a loop, and a refusal ends the asking.
void tst_cUnzip::passwords()
{
    QFETCH(QStringList, answers);
    const QString encrypted =
        makeZipRefusing({file("e1.jpg"), file("e2.jpg"), file("e3.jpg")}, "secret", answers.value(0).toUtf8());
    // One archive with plain and encrypted members: libarchive's writer encrypts all or none,
    // so the plain member comes from a second pass with a separate reader.
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, encrypted, folder);
    int asks = 0;
    unzip.PasswordRequest = [&](QString& password, bool& cancel) {
        ++asks;
        password = answers.value(0);
        // An empty answer is turned into a refusal, so one column covers both typed passwords and
        // a cancelled window.
        cancel = password.isEmpty();
    };
    // Kept before the second reader runs, so the plain archive cannot influence the result.
    const bool failed = unzip.Unzip();
    cUnzip plain;
    // It unpacks into the same folder, which is why plain.jpg is expected in every row, whatever
    // happened to the encrypted members.
    prepare(plain, makeZip({file("plain.jpg")}), folder);
    QVERIFY(!plain.Unzip());
    QTEST(asks, "asks");
    QTEST(fixtures::folderEntries(folder), "unpacked");
    QTEST(failed, "failed");
    // A wrong password is no damage: there is nothing to warn about beyond the missing pages.
    QCOMPARE(unzip.problem(), cUnzip::Problem::None);
}

void tst_cUnzip::refusedPasswordIsAskedAgainNextCall()
{
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, makeZip({file("e1.jpg"), file("e2.jpg")}, "secret"), folder);
    int asks = 0;
    unzip.PasswordRequest = [&](QString&, bool& cancel) {
        ++asks;
        cancel = true;
    };
    // Two members are encrypted but only one question comes: the refusal holds for the rest of
    // this call. The second call starts afresh and brings the count to 2.
    QVERIFY(unzip.Unzip());
    QCOMPARE(asks, 1);
    QVERIFY(unzip.Unzip());
    QCOMPARE(asks, 2);
    QCOMPARE(fixtures::folderEntries(folder), QStringList());
}

// The password window runs inside libarchive's read: running out of memory there comes out of
// Unzip once libarchive has returned, with nothing half written, and the reader still works.
void tst_cUnzip::passwordRequestOutOfMemory()
{
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, makeZip({file("e1.jpg", QByteArray(200000, 'x')), file("e2.jpg", "y")}, "secret"), folder);
    int asks = 0;
    unzip.PasswordRequest = [&](QString&, bool&) {
        ++asks;
        throw std::bad_alloc();
    };
    QVERIFY_THROWS_EXCEPTION(std::bad_alloc, unzip.Unzip());
    // The second member is also encrypted, yet it must not lead to another question once the first
    // request has thrown.
    QCOMPARE(asks, 1);
    QCOMPARE(fixtures::folderEntries(folder), QStringList());

    unzip.PasswordRequest = [&](QString& password, bool&) {
        ++asks;
        password = QStringLiteral("secret");
    };
    // prepare() is not repeated: the list, the selection and the output folder have to survive the
    // exception. One more question, making 2, then serves both members.
    QVERIFY(!unzip.Unzip());
    QCOMPARE(asks, 2);
    QCOMPARE(fixtures::folderEntries(folder), (QStringList{"e1.jpg", "e2.jpg"}));
}

void tst_cUnzip::aesMembers()
{
    if (fixtures::sevenZipProgram().isEmpty())
        QSKIP("7-Zip (package 7zip) is not installed; AES archives cannot be made");
    const QString zip = m_dir.filePath("aes.zip");
    // An empty text means the archive was written; comparing it, rather than testing for it, shows
    // the fixture's own message when it was not.
    QCOMPARE(fixtures::writeAesZip(zip, {file("p1.jpg", "one"), file("p2.png", "two")}, "Secret 1"), QString());
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, zip, folder);
    // Encryption is known from the listing alone, before a password has been asked for.
    QVERIFY(unzip.FileEncrypted(1) && unzip.FileEncrypted(2));
    int asks = 0;
    unzip.PasswordRequest = [&](QString& password, bool&) {
        ++asks;
        password = QStringLiteral("Secret 1");
    };
    QVERIFY(!unzip.Unzip());
    QCOMPARE(asks, 1);
    QCOMPARE(fixtures::readAll(folder + "/p1.jpg"), QByteArray("one"));
    QCOMPARE(fixtures::readAll(folder + "/p2.png"), QByteArray("two"));
}

void tst_cUnzip::failures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("problem");
    QTest::addColumn<QStringList>("unpacked");

    // Needed only while the rows are built: they carry the bytes themselves, so the file may
    // vanish when this function returns.
    QTemporaryDir dir;
    const QString good = dir.filePath("good.zip");
    fixtures::writeZip(good, {file("a.jpg", QByteArray(3000, 'a')), file("b.jpg", QByteArray(3000, 'b'))});
    const QByteArray zip = fixtures::readAll(good);

    // The second member's compressed data, found after its local header and name.
    const int second = zip.indexOf("PK\x03\x04", 10) + 30 + 5;
    // The search for the second header begins at 10 to pass over the first one at offset 0. A
    // local header has 30 fixed bytes, and the name b.jpg adds 5.
    QByteArray badCrc = zip;
    // XOR with a non-zero value changes the byte whatever it held before.
    badCrc[second + 2] = char(badCrc[second + 2] ^ 0x55);

    QTest::newRow("not a zip") << QByteArray("Rar!\x1a\x07\x00 this is something else") << int(cUnzip::Problem::NotAnArchive) << QStringList();
    QTest::newRow("empty file") << QByteArray() << int(cUnzip::Problem::NotAnArchive) << QStringList();
    QTest::newRow("bad member data") << badCrc << int(cUnzip::Problem::Damaged) << QStringList{"a.jpg"};
    // Cut 60 bytes after the start of the second header: 35 go to the header and name, leaving 25.
    // The central directory at the end of the zip is lost as well, yet a.jpg must still be
    // unpacked.
    QTest::newRow("truncated") << zip.left(zip.indexOf("PK\x03\x04", 10) + 60) << int(cUnzip::Problem::Damaged) << QStringList{"a.jpg"};
}

void tst_cUnzip::failures()
{
    QFETCH(QByteArray, content);
    const QString zip = m_dir.filePath(QStringLiteral("bad%1.zip").arg(++m_serial));
    QFile f(zip);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, zip, folder);
    QVERIFY(unzip.Unzip());
    QTEST(int(unzip.problem()), "problem");
    // Each failure must come with some text for the user; the wording is left open.
    QVERIFY(!unzip.problemDetail().isEmpty());
    QTEST(fixtures::folderEntries(folder), "unpacked");
}

void tst_cUnzip::diskSpaceGuardStopsBeforeTheDiskFills()
{
    const QString folder = makeFolder();
    // 16 MiB of zeros pack into a few kilobytes; the fake disk has 4 MiB of which 1 MiB must stay free.
    const qint64 limit = 4 * 1024 * 1024;
    const QString zip = makeZip({file("a.jpg", "small"), file("bomb.jpg", QByteArray(16 * 1024 * 1024, '\0')), file("c.jpg", "after")});
    // Makes sure the archive itself would fit easily, so the guard can only be reacting to the
    // unpacked size.
    QVERIFY(QFileInfo(zip).size() < 100 * 1024);
    qint64 peak = 0;
    // The fake disk works out its free space from the files present at that moment, so every query
    // sees what Unzip() has written so far, including the unfinished member.
    DiskSpaceGuard guard{[&](const QString& where) {
                             qint64 used = 0;
                             for (const QFileInfo& info : QDir(where).entryInfoList(QDir::Files))
                                 used += info.size();
                             peak = std::max(peak, used);
                             return limit - used;
                         },
                         1024 * 1024};
    cUnzip unzip;
    unzip.setDiskSpaceGuard(guard);
    prepare(unzip, zip, folder);
    QVERIFY(unzip.Unzip());
    QCOMPARE(unzip.problem(), cUnzip::Problem::DiskSpace);
    // 4 MiB less the reserve of 1 MiB leaves 3 MiB, or 3145728 bytes. The peak is taken only when
    // the guard asks, so it shows the use seen at those moments.
    QVERIFY2(peak <= limit - 1024 * 1024, qPrintable(QString::number(peak)));
    // The unfinished member is removed again; what came before it stays.
    QCOMPARE(fixtures::folderEntries(folder), QStringList{"a.jpg"});
}

void tst_cUnzip::realComic()
{
    REQUIRE_REAL_FIXTURES();
    const QString comic = fixtures::realFixture("comics/Captain_Science_001.cbz");
    const QString folder = makeFolder();
    cUnzip unzip;
    prepare(unzip, comic, folder);
    QCOMPARE(unzip.FileCount(), 8);
    // The comic holds other members besides its pages; of the 8 listed, 5 end in .jpg and are
    // unpacked.
    for (int i = 1; i <= unzip.FileCount(); ++i)
        unzip.setFileSelected(i, unzip.Filename(i).endsWith(QLatin1String(".jpg")));
    QVERIFY(!unzip.Unzip());
    const QStringList pages = fixtures::folderEntries(folder);
    QCOMPARE(pages.size(), 5);
    QVERIFY(pages.first().startsWith(QLatin1String("CaptainScience#1_01")));
    // JPEG data begins with the bytes FF D8, so this proves real content was written and not just
    // a file name.
    QVERIFY(fixtures::readAll(folder + "/" + pages.first()).startsWith("\xff\xd8"));
}

// libarchive converts member names through the locale's character set; a run under the
// plain "C" locale would lose every name outside ASCII. Once per process, as main() does.
void tst_cUnzip::initTestCase()
{
    // Qt Test runs this before the first test, so names are converted properly from the first
    // archive on. A UTF-8 locale already in force is kept, and otherwise only the character
    // category changes.
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

// Nothing here needs a window, so the tests also run without a display.
QTEST_GUILESS_MAIN(tst_cUnzip)
#include "tst_cUnzip.moc"
