#include "archives/ArchiveExtraction.h"
#include "support/ArchiveFixtures.h"
#include "archives/CTKUnrar.h"
#include "archives/LibarchiveRarBackend.h"
#include "archives/cUnzip.h"

#include <QtTest>

#include <clocale>
#include <langinfo.h>

#include <unistd.h>

using namespace strivela;
using fixtures::FakeMember;
using fixtures::FakeRarLibrary;
using fixtures::FakeRarScript;
using fixtures::file;
using fixtures::ZipMember;

namespace {

class FakeUi : public ExtractionUi {
public:
    QStringList answers;
    QStringList askedFor;
    QStringList plain;
    QStringList warnings;

    QString askPassword(const QString& openingPath) override
    {
        askedFor << openingPath;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void showPlainMessage(const QString& text) override { plain << text; }
    void showWarning(const QString& text) override { warnings << text; }
};

FakeMember rarMember(const QString& name, const QByteArray& password = {})
{
    FakeMember m;
    m.name = name;
    m.size = 4;
    m.chunks = {4};
    m.password = password;
    return m;
}

// A folder with room for `limit` bytes of files, of which `margin` must stay free.
DiskSpaceGuard smallDisk(qint64 limit, qint64 margin)
{
    return DiskSpaceGuard{[limit](const QString& where) {
                              qint64 used = 0;
                              for (const QFileInfo& info : QDir(where).entryInfoList(QDir::Files | QDir::Hidden))
                                  used += info.size();
                              return limit - used;
                          },
                          margin};
}

} // namespace

class tst_ArchiveExtraction : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    int m_serial = 0;

    // A sandbox holding the archive and, inside it, the work folder: whatever escapes the
    // work folder shows up next to the archive.
    struct Sandbox {
        QString root;
        QString work;
        QString archive;
    };

    Sandbox makeSandbox(const QString& archiveName)
    {
        Sandbox box;
        box.root = m_dir.filePath(QStringLiteral("box%1").arg(++m_serial));
        box.work = box.root + QStringLiteral("/work/~rlq010124120000");
        box.archive = box.root + QLatin1Char('/') + archiveName;
        QDir().mkpath(box.work);
        return box;
    }

    Sandbox zipSandbox(const QString& archiveName, const QList<ZipMember>& members, const QByteArray& password = {})
    {
        Sandbox box = makeSandbox(archiveName);
        const QString failure = fixtures::writeZip(box.archive, members, password);
        if (!failure.isEmpty())
            qFatal("fixture: %s", qPrintable(failure));
        return box;
    }

    static CTKUnrar& unusedRar()
    {
        static FakeRarScript script;
        static CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
        return unrar;
    }


private Q_SLOTS:
    void initTestCase();
    void families_data();
    void families();
    void imageMembers_data();
    void imageMembers();
    void countImageNames_data();
    void countImageNames();

    void zipSelection_data();
    void zipSelection();
    void rarSelection_data();
    void rarSelection();
    void rarNameListHas3001Slots();
    void realComics_data();
    void realComics();

    void zipPasswords_data();
    void zipPasswords();
    void zipPasswordAskedOnEveryOpen();
    void zipAesPassword();
    void rarPasswords_data();
    void rarPasswords();
    void realEncryptedRarSaysSoOnce_data();
    void realEncryptedRarSaysSoOnce();

    void hostileNames_data();
    void hostileNames();
    void existingLinkIsNotFollowed();
    void realTraversalArchives_data();
    void realTraversalArchives();
    void zipBomb();
    void rarBomb();
    void badInput_data();
    void badInput();
    void handlersOfTheRarReaderAreRestored();
};

void tst_ArchiveExtraction::families_data()
{
    QTest::addColumn<QString>("ext");
    QTest::addColumn<int>("family");
    for (const char* ext : {"cbr", "rar"})
        QTest::newRow(ext) << QString::fromLatin1(ext) << int(ArchiveFamily::Rar);
    for (const char* ext : {"cbz", "zip", "docx", "xlsx", "pptx", "mvok"})
        QTest::newRow(ext) << QString::fromLatin1(ext) << int(ArchiveFamily::Zip);
    for (const char* ext : {"djvu", "cb7", "", "jpg"})
        QTest::newRow(*ext ? ext : "none") << QString::fromLatin1(ext) << int(ArchiveFamily::None);
}

void tst_ArchiveExtraction::families()
{
    QFETCH(QString, ext);
    QTEST(int(archiveFamilyOf(ext)), "family");
}

void tst_ArchiveExtraction::imageMembers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("image");
    for (const char* name : {"a.bmp", "a.jpg", "A.JPEG", "a.jpe", "a.png", "a.Gif", "dir/a.jpg", "00001.thumb.jpg",
                             "a.webp", "A.WEBP", "a.avif", "a.HEIC", "a.heif", "a.Jxl"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    for (const char* name : {"a.tif", "a.tiff", "a.psd", "a.psb", "a.ico", "jpg", "a.jpg.txt", "dir.jpg/notes",
                             "a.webp.txt", "webp"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void tst_ArchiveExtraction::imageMembers()
{
    QFETCH(QString, name);
    QTEST(isImageMemberName(name), "image");
}

void tst_ArchiveExtraction::countImageNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("count");
    QTest::newRow("folder entry first") << QStringList{"Comic", "Comic/p1.jpg", "Comic/p2.png", ""} << 2;
    QTest::newRow("tiff only") << QStringList{"p1.tif", "p2.tiff"} << 0;
    QTest::newRow("webp and avif") << QStringList{"p1.webp", "P2.AVIF", "notes.txt"} << 2;
    QTest::newRow("stops at the first empty slot") << QStringList{"a.txt", "", "p1.jpg"} << 0;
    QTest::newRow("empty") << QStringList() << 0;
}

void tst_ArchiveExtraction::countImageNames()
{
    QFETCH(QStringList, names);
    QTEST(strivela::countImageNames(names), "count");
}

void tst_ArchiveExtraction::zipSelection_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QList<ZipMember>>("members");
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("tiff only: everything") << "a.cbz" << QList<ZipMember>{file("p1.tif"), file("p2.tiff")}
                                           << QStringList{"p1.tif", "p2.tiff"};
    QTest::newRow("jpeg and tiff: jpeg only") << "a.zip" << QList<ZipMember>{file("p1.jpg"), file("p2.tif"), file("info.txt")}
                                              << QStringList{"p1.jpg"};
    QTest::newRow("folder entry first")
        << "a.cbz" << QList<ZipMember>{ZipMember{"Comic/", {}, ZipMember::Folder, {}}, file("Comic/P1.JPG"), file("Comic/p2.png")}
        << QStringList{"P1.JPG", "p2.png"};
    QTest::newRow("extended format")
        << "a.mvok" << QList<ZipMember>{file("00001.fullpic.jpg"), file("00001.thumb.jpg"), file("00002.fullpic.jpg"), file("00002.thumb.jpg")}
        << QStringList{"00001.fullpic.jpg", "00001.thumb.jpg", "00002.fullpic.jpg", "00002.thumb.jpg"};
    QTest::newRow("docx") << "a.docx"
                          << QList<ZipMember>{file("[Content_Types].xml"), file("word/document.xml"), file("word/media/image1.png"),
                                              file("word/media/image10.jpeg"), file("word/media/image2.png"), file("word/media/image3.emf")}
                          << QStringList{"image1.png", "image10.jpeg", "image2.png"};
    QTest::newRow("xlsx") << "a.xlsx" << QList<ZipMember>{file("xl/workbook.xml"), file("xl/media/image1.gif")}
                          << QStringList{"image1.gif"};
    QTest::newRow("pptx") << "a.pptx" << QList<ZipMember>{file("ppt/presentation.xml"), file("ppt/media/image1.bmp")}
                          << QStringList{"image1.bmp"};
}

void tst_ArchiveExtraction::zipSelection()
{
    QFETCH(QString, archiveName);
    QFETCH(QList<ZipMember>, members);
    const Sandbox box = zipSandbox(archiveName, members);
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QTEST(fixtures::folderEntries(box.work), "pages");
    QCOMPARE(ui.warnings, QStringList());
    QCOMPARE(ui.askedFor, QStringList());
}

void tst_ArchiveExtraction::rarSelection_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("tiff only: nothing") << QStringList{"p1.tif", "p2.tiff"} << QStringList();
    QTest::newRow("jpeg and text: everything") << QStringList{"Comic/P1.JPG", "notes.txt"} << QStringList{"notes.txt", "p1.jpg"};
    QTest::newRow("folder entry first") << QStringList{"Comic", "Comic/p1.jpg"} << QStringList{"p1.jpg"};
    QTest::newRow("two folders, one name") << QStringList{"a/p.jpg", "b/P.jpg"} << QStringList{"p.jpg"};
}

void tst_ArchiveExtraction::rarSelection()
{
    QFETCH(QStringList, members);
    FakeRarScript script;
    for (const QString& name : members) {
        script.members << rarMember(name);
        if (!name.contains('.'))
            script.members.last().kind = RarEntryKind::Directory;
    }
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    const Sandbox box = makeSandbox("a.cbr");
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    QTEST(fixtures::folderEntries(box.work), "files");
    QCOMPARE(ui.plain, QStringList());
}

void tst_ArchiveExtraction::rarNameListHas3001Slots()
{
    FakeRarScript script;
    for (int i = 0; i < kRarNameSlots + 1; ++i)
        script.members << rarMember(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    const Sandbox box = makeSandbox("a.cbr");
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    // The names that fitted count; then the whole archive is unpacked.
    QCOMPARE(ui.plain, QStringList{"Supplied array to small to fit all files"});
    QCOMPARE(fixtures::folderEntries(box.work).size(), kRarNameSlots + 1);
}

void tst_ArchiveExtraction::realComics_data()
{
    QTest::addColumn<QString>("comic");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("firstPage");
    QTest::newRow("cbr") << "comics/Captain_Science_001-cbi.cbr" << 5 << "captainscience#1_01.jpg";
    QTest::newRow("cbz") << "comics/Captain_Science_001.cbz" << 5 << "CaptainScience#1_01.jpg";
    QTest::newRow("cbz without pages") << "comics/metadata_only_no_pages-metron.cbz" << 1 << "metroninfo.xml";
    QTest::newRow("empty cbz") << "comics/empty.cbz" << 0 << "";
    QTest::newRow("rar of icons only") << "rar/rar5_stored_ico_in_folder_stump.rar" << 0 << "";
    // The package's own preview picture (docProps/thumbnail.jpeg) is a JPEG member too.
    QTest::newRow("docx") << "office/docx_3png_python-docx.docx" << 4 << "image1.png";
    QTest::newRow("pptx") << "office/pptx_jpeg_python-pptx.pptx" << 2 << "image1.jpeg";
}

void tst_ArchiveExtraction::realComics()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, comic);
    QFETCH(QString, firstPage);
    const Sandbox box = makeSandbox(QFileInfo(comic).fileName());
    QVERIFY(QFile::copy(fixtures::realFixture(comic), box.archive));
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    const QStringList pages = fixtures::folderEntries(box.work);
    QTEST(int(pages.size()), "pages");
    if (!firstPage.isEmpty())
        QCOMPARE(pages.first(), firstPage);
    QCOMPARE(ui.warnings + ui.plain, QStringList());
}

void tst_ArchiveExtraction::zipPasswords_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("pages");
    const QStringList all{"e1.jpg", "e2.jpg", "e3.jpg"};
    QTest::newRow("right") << QStringList{"s3cret"} << all;
    QTest::newRow("wrong") << QStringList{"wrong", "s3cret"} << QStringList();
    QTest::newRow("cancelled") << QStringList{""} << QStringList();
    QTest::newRow("typed with blanks") << QStringList{"s3cret "} << QStringList();
}

// The password window opens once per extraction, whatever the answer.
void tst_ArchiveExtraction::zipPasswords()
{
    QFETCH(QStringList, answers);
    const Sandbox box = zipSandbox("Locked.CBZ", {file("e1.jpg"), file("e2.jpg"), file("e3.jpg")}, "s3cret");
    FakeUi ui;
    ui.answers = answers;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(ui.askedFor, QStringList{box.archive});
    QTEST(fixtures::folderEntries(box.work), "pages");
    // A wrong password is no damage: the no-pages message that follows says it all.
    QCOMPARE(ui.warnings, QStringList());
}

void tst_ArchiveExtraction::zipPasswordAskedOnEveryOpen()
{
    const Sandbox box = zipSandbox("a.cbz", {file("e1.jpg")}, "pw");
    FakeUi ui;
    ui.answers = QStringList{"pw", "pw"};
    extractComic(box.archive, box.work, unusedRar(), ui);
    QDir(box.work).removeRecursively();
    QDir().mkpath(box.work);
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(ui.askedFor.size(), 2);
    QCOMPARE(fixtures::folderEntries(box.work), QStringList{"e1.jpg"});
}

void tst_ArchiveExtraction::zipAesPassword()
{
    if (fixtures::sevenZipProgram().isEmpty())
        QSKIP("7-Zip (package 7zip) is not installed; AES archives cannot be made");
    const Sandbox box = makeSandbox("aes.cbz");
    QCOMPARE(fixtures::writeAesZip(box.archive, {file("p1.jpg"), file("p2.jpg"), file("notes.txt")}, "key"), QString());
    FakeUi ui;
    ui.answers = QStringList{"key"};
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(ui.askedFor.size(), 1);
    QCOMPARE(fixtures::folderEntries(box.work), (QStringList{"p1.jpg", "p2.jpg"}));
}

void tst_ArchiveExtraction::rarPasswords_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("plain");
    QTest::newRow("right") << QStringList{"pw"} << QStringList{"a.jpg", "b.jpg", "c.jpg"} << QStringList();
    QTest::newRow("wrong") << QStringList{"nope"} << QStringList{"a.jpg"} << QStringList{"CRC error - Wrong password?"};
    QTest::newRow("cancelled") << QStringList{""} << QStringList{"a.jpg"} << QStringList{"CRC error - Wrong password?"};
}

void tst_ArchiveExtraction::rarPasswords()
{
    QFETCH(QStringList, answers);
    FakeRarScript script;
    script.members = {rarMember("a.jpg"), rarMember("b.jpg", "pw"), rarMember("c.jpg", "pw")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    const Sandbox box = makeSandbox("Locked.cbr");
    FakeUi ui;
    ui.answers = answers;
    extractComic(box.archive, box.work, unrar, ui);
    QCOMPARE(ui.askedFor, QStringList{box.archive});
    QTEST(fixtures::folderEntries(box.work), "files");
    QTEST(ui.plain, "plain");
}

void tst_ArchiveExtraction::realEncryptedRarSaysSoOnce_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("rar4 headers") << "rar/rar4_encrypted_headers_png_pw-UNKNOWN_komga.rar" << QStringList();
    QTest::newRow("rar5 headers") << "rar/rar5_encrypted_headers_png_pw-UNKNOWN_komga.rar" << QStringList();
}

// libarchive cannot decrypt RAR: one clear warning, no password window, nothing unpacked.
void tst_ArchiveExtraction::realEncryptedRarSaysSoOnce()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, archive);
    const Sandbox box = makeSandbox("locked.cbr");
    QVERIFY(QFile::copy(fixtures::realFixture(archive), box.archive));
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    QCOMPARE(ui.warnings, QStringList{CTKUnrar::processErrorText(RarCode::CannotDecrypt, false)});
    QCOMPARE(ui.plain, QStringList());
    QCOMPARE(ui.askedFor, QStringList());
    QTEST(fixtures::folderEntries(box.work), "files");
}

void tst_ArchiveExtraction::hostileNames_data()
{
    QTest::addColumn<QList<ZipMember>>("members");
    QTest::addColumn<QStringList>("pages");
    QTest::addColumn<QString>("escape");
    // Where each member would land if its name were followed; the test folder is a few levels
    // below "/", so enough ".." parts reach the root from anywhere inside it.
    const QByteArray up = QByteArray("../").repeated(40);
    const QString tmp = m_dir.path();
    const QByteArray absolute = QFile::encodeName(tmp) + "/escaped-abs.jpg";
    QTest::newRow("parent folder") << QList<ZipMember>{file("../evil.jpg")} << QStringList{"evil.jpg"} << QString();
    QTest::newRow("far up") << QList<ZipMember>{file(up + QFile::encodeName(tmp).mid(1) + "/escaped-far.jpg")}
                            << QStringList{"escaped-far.jpg"} << tmp + "/escaped-far.jpg";
    QTest::newRow("up after a folder") << QList<ZipMember>{file("a/../../b.jpg")} << QStringList{"b.jpg"} << QString();
    QTest::newRow("absolute") << QList<ZipMember>{file(absolute)} << QStringList{"escaped-abs.jpg"} << QString::fromUtf8(absolute);
    QTest::newRow("backslashes") << QList<ZipMember>{file("..\\..\\w.jpg")} << QStringList{"w.jpg"} << QString();
    QTest::newRow("dot names") << QList<ZipMember>{file("."), file(".."), file("a/.."), file("b/."), file("p.jpg")}
                               << QStringList{"p.jpg"} << QString();
    QTest::newRow("symlink member") << QList<ZipMember>{ZipMember{"link.jpg", {}, ZipMember::Symlink, "/etc/passwd"}, file("p.jpg")}
                                    << QStringList{"p.jpg"} << QString();
    QTest::newRow("symlink then file of its name")
        << QList<ZipMember>{ZipMember{"p.jpg", {}, ZipMember::Symlink, "../../outside.jpg"}, file("p.jpg", "page")}
        << QStringList{"p.jpg"} << QString();
}

void tst_ArchiveExtraction::hostileNames()
{
    QFETCH(QList<ZipMember>, members);
    QFETCH(QString, escape);
    const Sandbox box = zipSandbox("hostile.cbz", members);
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QTEST(fixtures::folderEntries(box.work), "pages");
    // Nothing lands next to the work folder or the archive, nor anywhere the name points.
    QCOMPARE(fixtures::folderEntries(box.root), (QStringList{"hostile.cbz", "work (folder)"}));
    QCOMPARE(fixtures::folderEntries(box.root + "/work"), QStringList{"~rlq010124120000 (folder)"});
    if (!escape.isEmpty())
        QVERIFY(!QFileInfo::exists(escape));
}

void tst_ArchiveExtraction::existingLinkIsNotFollowed()
{
    const Sandbox box = zipSandbox("a.cbz", {file("p1.jpg", "member"), file("p2.jpg", "member 2")});
    const QString outside = box.root + "/outside.txt";
    QFile f(outside);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("untouched");
    f.close();
    QCOMPARE(::symlink("../../outside.txt", QFile::encodeName(box.work + "/p1.jpg").constData()), 0);
    QCOMPARE(::symlink("/nonexistent/dangling", QFile::encodeName(box.work + "/p2.jpg").constData()), 0);
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(fixtures::readAll(outside), QByteArray("untouched"));
    QCOMPARE(fixtures::folderEntries(box.work), (QStringList{"p1.jpg", "p2.jpg"}));
    QCOMPARE(fixtures::readAll(box.work + "/p1.jpg"), QByteArray("member"));
    QVERIFY(!QFileInfo::exists("/nonexistent/dangling"));
}

void tst_ArchiveExtraction::realTraversalArchives_data()
{
    QTest::addColumn<QString>("archive");
    QTest::newRow("dot dot") << "zip/traversal_dotdot.zip";
    QTest::newRow("dot dot after root") << "zip/traversal_dotdot_after_root.zip";
    QTest::newRow("backslashes") << "zip/traversal_dotdot_backslashes.zip";
}

void tst_ArchiveExtraction::realTraversalArchives()
{
    REQUIRE_REAL_FIXTURES();
    QFETCH(QString, archive);
    const Sandbox box = makeSandbox("t.zip");
    QVERIFY(QFile::copy(fixtures::realFixture(archive), box.archive));
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(fixtures::folderEntries(box.root), (QStringList{"t.zip", "work (folder)"}));
    QCOMPARE(fixtures::folderEntries(box.root + "/work"), QStringList{"~rlq010124120000 (folder)"});
    for (const QString& entry : fixtures::folderEntries(box.work))
        QVERIFY2(!entry.endsWith(')'), qPrintable(entry));
}

void tst_ArchiveExtraction::zipBomb()
{
    const Sandbox box = zipSandbox("bomb.cbz", {file("p1.jpg"), file("p2.jpg", QByteArray(32 * 1024 * 1024, '\0')), file("p3.jpg")});
    QVERIFY(QFileInfo(box.archive).size() < 200 * 1024);
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui, smallDisk(8 * 1024 * 1024, 2 * 1024 * 1024));
    QCOMPARE(ui.warnings, QStringList{DiskSpaceGuard::message()});
    QCOMPARE(fixtures::folderEntries(box.work), QStringList{"p1.jpg"});
}

void tst_ArchiveExtraction::rarBomb()
{
    FakeRarScript script;
    script.members = {rarMember("p1.jpg"), rarMember("p2.jpg"), rarMember("p3.jpg")};
    script.members[1].size = 40ULL * 1024 * 1024;
    script.members[1].chunks = QList<qint64>(40, 1024 * 1024);
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    const Sandbox box = makeSandbox("bomb.cbr");
    FakeUi ui;
    // The scripted library writes a member only at its end, so the fake disk counts the
    // chunks as they are announced: each one takes up to a mebibyte of the eight.
    int chunks = 0;
    extractComic(box.archive, box.work, unrar, ui,
                 DiskSpaceGuard{[&](const QString&) { return 8 * 1024 * 1024 - qint64(chunks++) * 1024 * 1024; },
                                2 * 1024 * 1024});
    QCOMPARE(ui.warnings, QStringList{DiskSpaceGuard::message()});
    QCOMPARE(ui.plain, QStringList());
    QCOMPARE(fixtures::folderEntries(box.work), QStringList{"p1.jpg"});
    QVERIFY(chunks < 10);
}

void tst_ArchiveExtraction::badInput_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("plain");
    QTest::newRow("cbz that is not a zip") << "a.cbz" << QByteArray("Rar!\x1a\x07\x00 something else entirely") << 1 << 0;
    QTest::newRow("empty cbz file") << "a.cbz" << QByteArray() << 1 << 0;
    // The RAR reader's open errors are not shown; the no-pages message follows.
    QTest::newRow("cbr that is not a rar") << "a.cbr" << QByteArray("PK\x03\x04 not really") << 0 << 0;
    QTest::newRow("docx of text") << "a.docx" << QByteArray("<?xml version=\"1.0\"?><w:document/>") << 1 << 0;
}

void tst_ArchiveExtraction::badInput()
{
    QFETCH(QString, archiveName);
    QFETCH(QByteArray, content);
    const Sandbox box = makeSandbox(archiveName);
    QFile f(box.archive);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    QTEST(int(ui.warnings.size()), "warnings");
    QTEST(int(ui.plain.size()), "plain");
    QCOMPARE(fixtures::folderEntries(box.work), QStringList());

    // The program stays usable: the next comic opens as usual.
    const Sandbox next = zipSandbox("next.cbz", {file("p.jpg")});
    extractComic(next.archive, next.work, unrar, ui);
    QCOMPARE(fixtures::folderEntries(next.work), QStringList{"p.jpg"});
}

void tst_ArchiveExtraction::handlersOfTheRarReaderAreRestored()
{
    FakeRarScript script;
    script.members = {rarMember("a.jpg")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    int own = 0;
    unrar.ProcessError = [&](int, const QString&, const QString&) { ++own; };
    const Sandbox box = makeSandbox("a.cbr");
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    QVERIFY(!unrar.MissingPassword);
    QVERIFY(unrar.ProcessError);
    unrar.ProcessRarFiles(static_cast<CTKUnrar::RarMode>(9), "x", nullptr, QString(), QString());
    QCOMPARE(own, 1);
}

// libarchive converts member names through the locale's character set; a run under the
// plain "C" locale would lose every name outside ASCII. Once per process, as main() does.
void tst_ArchiveExtraction::initTestCase()
{
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

QTEST_GUILESS_MAIN(tst_ArchiveExtraction)
#include "tst_ArchiveExtraction.moc"
