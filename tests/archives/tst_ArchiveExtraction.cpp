/*
 * Runs the extraction of comic archives from end to end and checks what it leaves on disk and what
 * it tells the user. A test builds an archive, copies a real one or scripts a fake RAR library,
 * then passes the path to extractComic() together with an empty work folder in a sandbox of its
 * own. The results come back by two routes: the files found in the work folder and the messages
 * and password questions recorded by FakeUi. Zip, 7z and tar archives go through one set of
 * selection rules and RAR archives through another, so the two have separate tables. Hostile,
 * damaged and oversized archives are judged by the same two routes, with extra looks at the
 * folders around the work folder.
 */
#include "archives/ArchiveExtraction.h"
#include "support/ArchiveFixtures.h"
#include "archives/CTKUnrar.h"
#include "archives/ComicUnpacker.h"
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

// Records what the extraction says and plays back prepared answers, so a test can check both the
// wording and how often the user was disturbed.
class FakeUi : public ExtractionUi {
public:
    // Used up from the front, one per question. When the list is empty the answer is an empty
    // string, the same as the "cancelled" rows give, so a test that sets no answers cancels any
    // password window.
    QStringList answers;
    QStringList askedFor;
    QStringList plain;
    QStringList warnings;

    QString askPassword(const QString& openingPath) override
    {
        // Noted before the answer is looked up, so a question counts even when no answer was
        // prepared for it.
        askedFor << openingPath;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }
    void showPlainMessage(const QString& text) override { plain << text; }
    void showWarning(const QString& text) override { warnings << text; }
};

// The whole comic into workFolder: listed, unpacked as the listing chose, and what went wrong
// reported through ui.
void extractComic(const QString& path, const QString& workFolder, CTKUnrar& unrar, ExtractionUi& ui,
                  const DiskSpaceGuard& guard = DiskSpaceGuard::system())
{
    ComicUnpacker unpacker(path, workFolder, unrar, ui, guard);
    // With an empty listing neither unpack() nor reportProblems() runs. A message that a test
    // expects for an archive that lists nothing therefore has to be shown before this point.
    if (unpacker.list().isEmpty())
        return;
    unpacker.unpack({}, nullptr, nullptr);
    unpacker.reportProblems();
}

// One member of four bytes, announced in a single chunk of four. A test that changes the size has
// to change the chunks too, as rarBomb() does, so that the two still add up. Without a password
// argument the member counts as unencrypted.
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
    // The limit is captured by value because the guard is used after this function has returned.
    // The free space is worked out again at each call: with a limit of 8 MiB and 6 MiB already
    // written it gives 2 MiB, which is exactly a margin of 2 MiB.
    return DiskSpaceGuard{[limit](const QString& where) {
                              qint64 used = 0;
                              // Only files directly in the folder are counted, not those in
                              // subfolders. Hidden ones are included so that a file whose name
                              // begins with a dot takes up room as well.
                              for (const QFileInfo& info : QDir(where).entryInfoList(QDir::Files | QDir::Hidden))
                                  used += info.size();
                              // This goes below zero once the files outgrow the limit, so the type
                              // has to stay signed.
                              return limit - used;
                          },
                          margin};
}

} // namespace

// Qt Test pairs the slots by name: x_data() fills a table and x() runs once for each of its rows.
// Slots run in the order of declaration, except that initTestCase() comes before all the tests. A
// new test needs its slot declared here, and its _data slot too if it has one.
class tst_ArchiveExtraction : public QObject {
    Q_OBJECT

private:
    // Shared by all tests and removed with its contents when the test object goes. A file that
    // escapes into it stays there for the following rows to find.
    QTemporaryDir m_dir;
    // Numbers the sandboxes box1, box2 and so on, so that no row sees files left by another row,
    // even when both use the same archive name.
    int m_serial = 0;

    // A sandbox holding the archive and, inside it, the work folder: whatever escapes the
    // work folder shows up next to the archive.
    struct Sandbox {
        QString root;
        QString work;
        QString archive;
    };

    // Creates the folders but not the archive: the caller writes or copies it to box.archive.
    // Tests with a scripted RAR library leave that file out altogether, since the members come
    // from the script.
    Sandbox makeSandbox(const QString& archiveName)
    {
        Sandbox box;
        box.root = m_dir.filePath(QStringLiteral("box%1").arg(++m_serial));
        // The work folder lies two levels below the root. A member that climbs one level lands in
        // "work", one that climbs two lands beside the archive, and the tests can list both
        // places.
        box.work = box.root + QStringLiteral("/work/~rlq010124120000");
        box.archive = box.root + QLatin1Char('/') + archiveName;
        QDir().mkpath(box.work);
        return box;
    }

    // An encrypted zip turns the wrong password away at every member's header.
    Sandbox archiveSandbox(const QString& archiveName, const QList<ZipMember>& members, const QByteArray& password = {},
                           const QByteArray& wrong = {})
    {
        Sandbox box = makeSandbox(archiveName);
        // The format follows from the archive's name, except when a wrong password is given: then
        // the result is a zip whatever the name says. The second writer exists because the
        // password check in a traditional zip header is so short that a wrong password can pass it
        // by chance, which would make the outcome of a test vary.
        const QString failure = wrong.isEmpty()
            ? fixtures::writeArchive(box.archive, members, fixtures::formatForName(archiveName), password)
            : fixtures::writeZipRefusing(box.archive, members, password, wrong);
        // A failure here ends the whole run. QVERIFY is no choice in this function, because it
        // leaves with a bare return and a Sandbox has to be returned.
        if (!failure.isEmpty())
            qFatal("fixture: %s", qPrintable(failure));
        return box;
    }

    // extractComic() needs a RAR reader even for archives that are not RAR. This one is shared by
    // those tests and its script has no members, so an archive sent to it by mistake would yield
    // no pages and fail the test.
    static CTKUnrar& unusedRar()
    {
        // Declared before the reader so that it is built first and destroyed last, as the library
        // is made from it.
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
    void mislabelledArchives_data();
    void mislabelledArchives();
    void encryptedSevenZip_data();
    void encryptedSevenZip();
    void truncatedArchives_data();
    void truncatedArchives();
    void handlersOfTheRarReaderAreRestored();
};

void tst_ArchiveExtraction::families_data()
{
    QTest::addColumn<QString>("ext");
    // Kept as a plain int, with the same cast in families(), because QTEST requires the tested
    // value and the column to have the same type.
    QTest::addColumn<int>("family");
    for (const char* ext : {"cbr", "rar"})
        QTest::newRow(ext) << QString::fromLatin1(ext) << int(ArchiveFamily::Rar);
    for (const char* ext : {"cbz", "zip", "docx", "xlsx", "pptx", "mvok"})
        QTest::newRow(ext) << QString::fromLatin1(ext) << int(ArchiveFamily::Zip);
    for (const char* ext : {"cb7", "7z"})
        QTest::newRow(ext) << QString::fromLatin1(ext) << int(ArchiveFamily::SevenZip);
    for (const char* ext : {"cbt", "tar"})
        QTest::newRow(ext) << QString::fromLatin1(ext) << int(ArchiveFamily::Tar);
    // The empty extension makes the path "/comics/a.", a name that ends in a dot. Its row is
    // called "none" because an empty row name would tell nothing in the test log.
    for (const char* ext : {"djvu", "cba", "", "jpg"})
        QTest::newRow(*ext ? ext : "none") << QString::fromLatin1(ext) << int(ArchiveFamily::None);
}

void tst_ArchiveExtraction::families()
{
    QFETCH(QString, ext);
    // Two steps, from path to kind and from kind to family. The path names no file made by this
    // test, so the extension alone has to decide.
    QTEST(int(archiveFamilyOf(comicKindOf(QStringLiteral("/comics/a.") + ext))), "family");
}

void tst_ArchiveExtraction::imageMembers_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("image");
    // Upper and lower case are equal, folders in front do not matter, and only the last suffix
    // counts: "00001.thumb.jpg" is an image because of ".jpg".
    for (const char* name : {"a.bmp", "a.jpg", "A.JPEG", "a.jpe", "a.png", "a.Gif", "dir/a.jpg", "00001.thumb.jpg",
                             "a.webp", "A.WEBP", "a.avif", "a.HEIC", "a.heif", "a.Jxl"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // The opposite cases: a bare "jpg" or "webp" has no suffix at all, "a.jpg.txt" ends in the
    // wrong one, and in "dir.jpg/notes" the suffix belongs to the folder. TIFF, Photoshop and icon
    // files are pictures but do not count as pages.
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
    // The folder entry is not an image, yet it does not end the count either: the two pages behind
    // it are counted, and the empty slot after them ends the list.
    QTest::newRow("folder entry first") << QStringList{"Comic", "Comic/p1.jpg", "Comic/p2.png", ""} << 2;
    QTest::newRow("tiff only") << QStringList{"p1.tif", "p2.tiff"} << 0;
    QTest::newRow("webp and avif") << QStringList{"p1.webp", "P2.AVIF", "notes.txt"} << 2;
    // The page behind the empty slot is not counted, so the result is 0 although the list contains
    // an image name.
    QTest::newRow("stops at the first empty slot") << QStringList{"a.txt", "", "p1.jpg"} << 0;
    QTest::newRow("empty") << QStringList() << 0;
}

void tst_ArchiveExtraction::countImageNames()
{
    QFETCH(QStringList, names);
    // The namespace has to be written out, because the test slot of the same name hides the free
    // function inside this class.
    QTEST(strivela::countImageNames(names), "count");
}

void tst_ArchiveExtraction::zipSelection_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QList<ZipMember>>("members");
    QTest::addColumn<QStringList>("pages");
    // The rule for archives that are not RAR: if at least one member is an image, only the images
    // are unpacked, otherwise everything is. TIFF does not count as an image, so two TIFF files
    // alone both come out, while next to a JPEG they are left behind.
    QTest::newRow("tiff only: everything") << "a.cbz" << QList<ZipMember>{file("p1.tif"), file("p2.tiff")}
                                           << QStringList{"p1.tif", "p2.tiff"};
    QTest::newRow("jpeg and tiff: jpeg only") << "a.zip" << QList<ZipMember>{file("p1.jpg"), file("p2.tif"), file("info.txt")}
                                              << QStringList{"p1.jpg"};
    // Folders are dropped from the names and the case is kept: "Comic/P1.JPG" becomes "P1.JPG".
    // RAR members, in contrast, come out in lower case.
    QTest::newRow("folder entry first")
        << "a.cbz" << QList<ZipMember>{ZipMember{"Comic/", {}, ZipMember::Folder, {}}, file("Comic/P1.JPG"), file("Comic/p2.png")}
        << QStringList{"P1.JPG", "p2.png"};
    QTest::newRow("extended format")
        << "a.mvok" << QList<ZipMember>{file("00001.fullpic.jpg"), file("00001.thumb.jpg"), file("00002.fullpic.jpg"), file("00002.thumb.jpg")}
        << QStringList{"00001.fullpic.jpg", "00001.thumb.jpg", "00002.fullpic.jpg", "00002.thumb.jpg"};
    // Office files follow the same rule: the XML parts and the EMF drawing are no images and stay
    // behind. The pages are listed in character order, which puts image10 before image2.
    QTest::newRow("docx") << "a.docx"
                          << QList<ZipMember>{file("[Content_Types].xml"), file("word/document.xml"), file("word/media/image1.png"),
                                              file("word/media/image10.jpeg"), file("word/media/image2.png"), file("word/media/image3.emf")}
                          << QStringList{"image1.png", "image10.jpeg", "image2.png"};
    QTest::newRow("xlsx") << "a.xlsx" << QList<ZipMember>{file("xl/workbook.xml"), file("xl/media/image1.gif")}
                          << QStringList{"image1.gif"};
    QTest::newRow("pptx") << "a.pptx" << QList<ZipMember>{file("ppt/presentation.xml"), file("ppt/media/image1.bmp")}
                          << QStringList{"image1.bmp"};
    // 7z and tar comics are chosen from as ZIP comics are.
    for (const char* name : {"a.cb7", "a.7z", "a.cbt", "a.tar"}) {
        QTest::addRow("%s: tiff only: everything", name)
            << name << QList<ZipMember>{file("p1.tif"), file("p2.tiff")} << QStringList{"p1.tif", "p2.tiff"};
        QTest::addRow("%s: jpeg and tiff: jpeg only", name)
            << name << QList<ZipMember>{file("Comic/p1.jpg"), file("Comic/p2.tif"), file("info.txt"), file("Comic/p3.GIF")}
            << QStringList{"p1.jpg", "p3.GIF"};
        QTest::addRow("%s: folder entry first", name)
            << name << QList<ZipMember>{ZipMember{"Comic/", {}, ZipMember::Folder, {}}, file("Comic/P1.JPG"), file("Comic/p2.png")}
            << QStringList{"P1.JPG", "p2.png"};
    }
    // A hard link carries no data of its own: no empty page is made of it.
    QTest::newRow("a.cbt: hard link") << "a.cbt"
                                      << QList<ZipMember>{file("p1.jpg"), ZipMember{"p2.jpg", {}, ZipMember::HardLink, "p1.jpg"}}
                                      << QStringList{"p1.jpg"};
}

void tst_ArchiveExtraction::zipSelection()
{
    QFETCH(QString, archiveName);
    QFETCH(QList<ZipMember>, members);
    const Sandbox box = archiveSandbox(archiveName, members);
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QTEST(fixtures::folderEntries(box.work), "pages");
    QCOMPARE(ui.warnings, QStringList());
    QCOMPARE(ui.askedFor, QStringList());
    for (const ZipMember& m : members) {
        // Pages are unpacked without their folders, so "Comic/p2.png" is looked for as "p2.png"
        // directly in the work folder.
        const QString unpacked = box.work + "/" + QFileInfo(QString::fromUtf8(m.name)).fileName();
        // Members that were not chosen have no file, and the list compared above has already
        // settled which ones must exist. Folders and links are passed over because they carry no
        // data to compare.
        if (m.kind == ZipMember::File && QFileInfo::exists(unpacked))
            QCOMPARE(fixtures::readAll(unpacked), m.data);
    }
}

void tst_ArchiveExtraction::rarSelection_data()
{
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<QStringList>("files");
    // RAR archives follow a rule of their own: without an image name nothing is unpacked, and with
    // at least one the whole archive is, text files included.
    QTest::newRow("tiff only: nothing") << QStringList{"p1.tif", "p2.tiff"} << QStringList();
    // The names come out in lower case, so "Comic/P1.JPG" becomes "p1.jpg" and sorts after
    // "notes.txt".
    QTest::newRow("jpeg and text: everything") << QStringList{"Comic/P1.JPG", "notes.txt"} << QStringList{"notes.txt", "p1.jpg"};
    QTest::newRow("folder entry first") << QStringList{"Comic", "Comic/p1.jpg"} << QStringList{"p1.jpg"};
    // Without folders and in lower case, both members are called "p.jpg" and share one file. The
    // test does not say which of the two contents remains.
    QTest::newRow("two folders, one name") << QStringList{"a/p.jpg", "b/P.jpg"} << QStringList{"p.jpg"};
}

void tst_ArchiveExtraction::rarSelection()
{
    QFETCH(QStringList, members);
    FakeRarScript script;
    for (const QString& name : members) {
        script.members << rarMember(name);
        // In this table a name without a dot stands for a folder, so "Comic" becomes a directory
        // entry.
        if (!name.contains('.'))
            script.members.last().kind = RarEntryKind::Directory;
    }
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    // No archive is written at this path. The extension sends it to the RAR reader, and the
    // scripted library supplies the members.
    const Sandbox box = makeSandbox("a.cbr");
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    QTEST(fixtures::folderEntries(box.work), "files");
    QCOMPARE(ui.plain, QStringList());
}

void tst_ArchiveExtraction::rarNameListHas3001Slots()
{
    FakeRarScript script;
    // One member more than the list can hold. With 3001 slots, i runs from 0 to 3001 and makes
    // 3002 members, p0000.jpg to p3001.jpg, all with different names so that none overwrites
    // another.
    for (int i = 0; i < kRarNameSlots + 1; ++i)
        script.members << rarMember(QStringLiteral("p%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    const Sandbox box = makeSandbox("a.cbr");
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    // The names that fitted count; then the whole archive is unpacked.
    QCOMPARE(ui.plain, QStringList{"В архиве 'a.cbr' больше файлов, чем помещается в список; перечислены первые 3001:\n"
                                   "Supplied array to small to fit all files"});
    // The member that found no slot is unpacked too: the full list limits what is listed, not what
    // is written.
    QCOMPARE(fixtures::folderEntries(box.work).size(), kRarNameSlots + 1);
}

void tst_ArchiveExtraction::realComics_data()
{
    QTest::addColumn<QString>("comic");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("firstPage");
    // The two copies of one comic show the difference in case: the RAR reader gives
    // "captainscience", the zip reader keeps "CaptainScience".
    QTest::newRow("cbr") << "comics/Captain_Science_001-cbi.cbr" << 5 << "captainscience#1_01.jpg";
    QTest::newRow("cbz") << "comics/Captain_Science_001.cbz" << 5 << "CaptainScience#1_01.jpg";
    // The archive holds no image, so the rule for zips unpacks everything and the XML file counts
    // as the one page.
    QTest::newRow("cbz without pages") << "comics/metadata_only_no_pages-metron.cbz" << 1 << "metroninfo.xml";
    QTest::newRow("empty cbz") << "comics/empty.cbz" << 0 << "";
    // Icons do not count as images, and a RAR archive without images unpacks nothing.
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
    // The test works on a copy, so the real archive stays as it is. QFile::copy() does not
    // overwrite, which is no obstacle here because each sandbox is new.
    QVERIFY(QFile::copy(fixtures::realFixture(comic), box.archive));
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    const QStringList pages = fixtures::folderEntries(box.work);
    // The cast matches the int column, since a list's size has a wider type in Qt 6. If the count
    // is wrong the test ends here, so first() below is not called on an empty list.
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
    // The right password waits as a second answer. Were the window opened again, the pages would
    // appear and the question would be counted twice, so this row shows that there is no second
    // try.
    QTest::newRow("wrong") << QStringList{"wrong", "s3cret"} << QStringList();
    QTest::newRow("cancelled") << QStringList{""} << QStringList();
    // The blank at the end is part of the password: it is not trimmed away, so "s3cret " does not
    // open the archive.
    QTest::newRow("typed with blanks") << QStringList{"s3cret "} << QStringList();
}

// The password window opens once per extraction, whatever the answer.
void tst_ArchiveExtraction::zipPasswords()
{
    QFETCH(QStringList, answers);
    // The first answer is also given as the password the archive has to refuse. The cancelled row
    // passes an empty one, which makes archiveSandbox() write an ordinary encrypted archive
    // instead.
    const Sandbox box = archiveSandbox("Locked.CBZ", {file("e1.jpg"), file("e2.jpg"), file("e3.jpg")}, "s3cret",
                                       answers.value(0).toUtf8());
    FakeUi ui;
    ui.answers = answers;
    extractComic(box.archive, box.work, unusedRar(), ui);
    // Three encrypted members, but one question, and it names the path of the archive.
    QCOMPARE(ui.askedFor, QStringList{box.archive});
    QTEST(fixtures::folderEntries(box.work), "pages");
    // A wrong password is no damage: the no-pages message that follows says it all.
    QCOMPARE(ui.warnings, QStringList());
}

void tst_ArchiveExtraction::zipPasswordAskedOnEveryOpen()
{
    const Sandbox box = archiveSandbox("a.cbz", {file("e1.jpg")}, "pw");
    FakeUi ui;
    // One answer for each extraction. If the password were remembered between them, only one would
    // be used and the count of questions below would be 1.
    ui.answers = QStringList{"pw", "pw"};
    extractComic(box.archive, box.work, unusedRar(), ui);
    // Emptied between the two runs, so that the page found at the end can only come from the
    // second one.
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
    // The writer returns the text of its failure, or nothing on success. Comparing with an empty
    // string puts that text into the test log.
    QCOMPARE(fixtures::writeAesZip(box.archive, {file("p1.jpg"), file("p2.jpg"), file("notes.txt")}, "key"), QString());
    FakeUi ui;
    ui.answers = QStringList{"key"};
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(ui.askedFor.size(), 1);
    // The extra parentheses are needed because the preprocessor does not respect braces: without
    // them the comma in the list would split the macro's arguments.
    QCOMPARE(fixtures::folderEntries(box.work), (QStringList{"p1.jpg", "p2.jpg"}));
}

void tst_ArchiveExtraction::rarPasswords_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("plain");
    QTest::newRow("right") << QStringList{"pw"} << QStringList{"a.jpg", "b.jpg", "c.jpg"} << QStringList();
    // The library's text follows a sentence that names the member and the archive.
    const QString refused = "Не удалось распаковать файл 'b.jpg' из архива 'locked.cbr':\nCRC error - Wrong password?";
    // a.jpg has no password and is unpacked before the first locked member is reached. b.jpg is
    // refused with one message, and c.jpg gets neither a file nor a message of its own.
    QTest::newRow("wrong") << QStringList{"nope"} << QStringList{"a.jpg"} << QStringList{refused};
    // Cancelling ends just as a wrong password does: the page unpacked earlier stays and the same
    // text is shown.
    QTest::newRow("cancelled") << QStringList{""} << QStringList{"a.jpg"} << QStringList{refused};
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
    // Two members are locked with the same password, and the user is asked once for both.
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
    // The expected text is taken from the reader itself, so this test checks which error is shown
    // and how often, not how it is worded.
    QCOMPARE(ui.warnings, QStringList{CTKUnrar::processErrorText(RarCode::CannotDecrypt, false)});
    QCOMPARE(ui.plain, QStringList());
    QCOMPARE(ui.askedFor, QStringList());
    QTEST(fixtures::folderEntries(box.work), "files");
}

void tst_ArchiveExtraction::hostileNames_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QList<ZipMember>>("members");
    QTest::addColumn<QStringList>("pages");
    // Set only for names that lead out of the sandbox. It is empty where the member would land
    // inside, because hostileNames() lists those folders anyway.
    QTest::addColumn<QString>("escape");
    // Where each member would land if its name were followed; the test folder is a few levels
    // below "/", so enough ".." parts reach the root from anywhere inside it.
    const QByteArray up = QByteArray("../").repeated(40);
    const QString tmp = m_dir.path();
    // The target lies in the test's own temporary folder, where a file could really be written. A
    // path that the system protects would prove nothing, since the write would fail anyway.
    const QByteArray absolute = QFile::encodeName(tmp) + "/escaped-abs.jpg";
    // The same names in each kind of archive read through libarchive.
    for (const char* name : {"hostile.cbz", "hostile.cb7", "hostile.cbt"}) {
        QTest::addRow("%s: parent folder", name)
            << name << QList<ZipMember>{file("../evil.jpg")} << QStringList{"evil.jpg"} << QString();
        // The row of ".." parts already ends in a slash, so mid(1) takes the leading one off the
        // folder's path: "/tmp/x" is joined as "../tmp/x/escaped-far.jpg", with forty ".." parts
        // in front.
        QTest::addRow("%s: far up", name)
            << name << QList<ZipMember>{file(up + QFile::encodeName(tmp).mid(1) + "/escaped-far.jpg")}
            << QStringList{"escaped-far.jpg"} << tmp + "/escaped-far.jpg";
        QTest::addRow("%s: up after a folder", name)
            << name << QList<ZipMember>{file("a/../../b.jpg")} << QStringList{"b.jpg"} << QString();
        QTest::addRow("%s: absolute", name)
            << name << QList<ZipMember>{file(absolute)} << QStringList{"escaped-abs.jpg"} << QString::fromUtf8(absolute);
        // Backslashes separate folders just as slashes do, so only "w.jpg" is left of the name. On
        // Unix the whole string would otherwise be a legal file name.
        QTest::addRow("%s: backslashes", name)
            << name << QList<ZipMember>{file("..\\..\\w.jpg")} << QStringList{"w.jpg"} << QString();
        // Names that end in "." or ".." leave no usable file name and are passed over. The page at
        // the end shows that reading goes on after them.
        QTest::addRow("%s: dot names", name)
            << name << QList<ZipMember>{file("."), file(".."), file("a/.."), file("b/."), file("p.jpg")}
            << QStringList{"p.jpg"} << QString();
        QTest::addRow("%s: symlink member", name)
            << name << QList<ZipMember>{ZipMember{"link.jpg", {}, ZipMember::Symlink, "/etc/passwd"}, file("p.jpg")}
            << QStringList{"p.jpg"} << QString();
        // Seen from the work folder the link points to "outside.jpg" in the sandbox's root. If the
        // link were created and the next member written through it, the data would appear beside
        // the archive, where hostileNames() looks.
        QTest::addRow("%s: symlink then file of its name", name)
            << name
            << QList<ZipMember>{ZipMember{"p.jpg", {}, ZipMember::Symlink, "../../outside.jpg"}, file("p.jpg", "page")}
            << QStringList{"p.jpg"} << QString();
    }
    QTest::newRow("hostile.cbt: hard link out")
        << "hostile.cbt" << QList<ZipMember>{ZipMember{"x.jpg", {}, ZipMember::HardLink, "/etc/passwd"}, file("p.jpg")}
        << QStringList{"p.jpg"} << QString();
}

void tst_ArchiveExtraction::hostileNames()
{
    QFETCH(QString, archiveName);
    QFETCH(QList<ZipMember>, members);
    QFETCH(QString, escape);
    const Sandbox box = archiveSandbox(archiveName, members);
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QTEST(fixtures::folderEntries(box.work), "pages");
    // Nothing lands next to the work folder or the archive, nor anywhere the name points.
    QCOMPARE(fixtures::folderEntries(box.root), (QStringList{archiveName, "work (folder)"}));
    QCOMPARE(fixtures::folderEntries(box.root + "/work"), QStringList{"~rlq010124120000 (folder)"});
    // The target lies in the folder shared by all rows, so a file that escapes in one row also
    // fails the later rows that check the same path. The first failure is the one to look at.
    if (!escape.isEmpty())
        QVERIFY(!QFileInfo::exists(escape));
}

void tst_ArchiveExtraction::existingLinkIsNotFollowed()
{
    const Sandbox box = archiveSandbox("a.cbz", {file("p1.jpg", "member"), file("p2.jpg", "member 2")});
    const QString outside = box.root + "/outside.txt";
    QFile f(outside);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("untouched");
    f.close();
    // A relative link is resolved from the folder it lies in: two levels up from the work folder
    // is the sandbox's root, where outside.txt has just been written.
    QCOMPARE(::symlink("../../outside.txt", QFile::encodeName(box.work + "/p1.jpg").constData()), 0);
    // This link leads nowhere. QFileInfo::exists() follows links and calls such a path absent, so
    // a check of that kind before writing would not notice that the name is taken.
    QCOMPARE(::symlink("/nonexistent/dangling", QFile::encodeName(box.work + "/p2.jpg").constData()), 0);
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(fixtures::readAll(outside), QByteArray("untouched"));
    QCOMPARE(fixtures::folderEntries(box.work), (QStringList{"p1.jpg", "p2.jpg"}));
    // The link has been replaced by a plain file with the member's data, while the file it pointed
    // to keeps its text.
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
    // Only folders are listed with a closing parenthesis, so this says that no subfolder was made
    // in the work folder. The pages themselves are not compared.
    for (const QString& entry : fixtures::folderEntries(box.work))
        QVERIFY2(!entry.endsWith(')'), qPrintable(entry));
}

void tst_ArchiveExtraction::zipBomb()
{
    // Zeros compress so well that 32 MiB shrink to a tiny part of that. The check below makes sure
    // of it: under 200 KiB, the archive's own size gives no hint of what it unpacks to.
    const Sandbox box = archiveSandbox("bomb.cbz", {file("p1.jpg"), file("p2.jpg", QByteArray(32 * 1024 * 1024, '\0')), file("p3.jpg")});
    QVERIFY(QFileInfo(box.archive).size() < 200 * 1024);
    FakeUi ui;
    // Of 8 MiB, 2 MiB have to stay free, so there is room for about 6 MiB of the 32 MiB page.
    extractComic(box.archive, box.work, unusedRar(), ui, smallDisk(8 * 1024 * 1024, 2 * 1024 * 1024));
    QCOMPARE(ui.warnings, QStringList{DiskSpaceGuard::message()});
    // The page that did not fit leaves no partial file, and the page after it is not unpacked
    // although it would have fitted.
    QCOMPARE(fixtures::folderEntries(box.work), QStringList{"p1.jpg"});
}

void tst_ArchiveExtraction::rarBomb()
{
    FakeRarScript script;
    script.members = {rarMember("p1.jpg"), rarMember("p2.jpg"), rarMember("p3.jpg")};
    script.members[1].size = 40ULL * 1024 * 1024;
    // Forty chunks of one mebibyte, which add up to the size above. The round brackets matter: in
    // braces the two numbers would become a list of two elements.
    script.members[1].chunks = QList<qint64>(40, 1024 * 1024);
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    const Sandbox box = makeSandbox("bomb.cbr");
    FakeUi ui;
    // The scripted library writes a member only at its end, so the fake disk counts the
    // chunks as they are announced: each one takes up to a mebibyte of the eight.
    int chunks = 0;
    // The fake disk shrinks with each question, whatever has been written. The first call reports
    // 8 MiB, the seventh 2 MiB, which equals the margin, and the eighth 1 MiB, which is below it.
    extractComic(box.archive, box.work, unrar, ui,
                 DiskSpaceGuard{[&](const QString&) { return 8 * 1024 * 1024 - qint64(chunks++) * 1024 * 1024; },
                                2 * 1024 * 1024});
    QCOMPARE(ui.warnings, QStringList{DiskSpaceGuard::message()});
    QCOMPARE(ui.plain, QStringList());
    QCOMPARE(fixtures::folderEntries(box.work), QStringList{"p1.jpg"});
    // Shows that unpacking stopped in the middle of the second member: going through all its
    // chunks would have asked for the free space far more often.
    QVERIFY(chunks < 10);
}

void tst_ArchiveExtraction::badInput_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("warnings");
    QTest::addColumn<int>("plain");
    QTest::newRow("cbz that is not a zip") << "a.cbz" << QByteArray("not an archive at all") << 1 << 0;
    QTest::newRow("empty cbz file") << "a.cbz" << QByteArray() << 1 << 0;
    // The RAR reader's open errors are not shown; the no-pages message follows. A file that
    // begins as a RAR is given to the RAR reader whatever its name.
    QTest::newRow("cbr that is not a rar") << "a.cbr" << QByteArray("not really") << 0 << 0;
    // The literal macro keeps the zero byte inside the text. A QByteArray built from a plain C
    // string would end there and lose the rest.
    QTest::newRow("cbz that begins as a rar") << "a.cbz" << QByteArrayLiteral("Rar!\x1a\x07\x00 something else entirely") << 0 << 0;
    // The first bytes count for more than the name here as well: the file is not given to the RAR
    // reader, so its failure is shown as a warning.
    QTest::newRow("cbr that begins as a zip") << "a.cbr" << QByteArray("PK\x03\x04 not really") << 1 << 0;
    QTest::newRow("docx of text") << "a.docx" << QByteArray("<?xml version=\"1.0\"?><w:document/>") << 1 << 0;
    QTest::newRow("cb7 of text") << "a.cb7" << QByteArray("not a 7z") << 1 << 0;
    QTest::newRow("empty cb7 file") << "a.cb7" << QByteArray() << 1 << 0;
    QTest::newRow("7z signature only") << "a.7z" << QByteArray("7z\xbc\xaf\x27\x1c") << 1 << 0;
    QTest::newRow("cbt of text") << "a.cbt" << QByteArray("not a tar") << 1 << 0;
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
    // A working RAR reader is needed here, because some rows are handed to it and have to fail
    // inside it.
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    QTEST(int(ui.warnings.size()), "warnings");
    QTEST(int(ui.plain.size()), "plain");
    QCOMPARE(fixtures::folderEntries(box.work), QStringList());

    // The program stays usable: the next comic opens as usual.
    const Sandbox next = archiveSandbox("next.cbz", {file("p.jpg")});
    extractComic(next.archive, next.work, unrar, ui);
    QCOMPARE(fixtures::folderEntries(next.work), QStringList{"p.jpg"});
}

void tst_ArchiveExtraction::mislabelledArchives_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<int>("format");       // libarchive's format the archive is written in
    QTest::addColumn<QString>("fixture");  // or a real archive copied under that name
    QTest::addColumn<QStringList>("pages");
    // The RAR reader unpacks every member, the others only the images: notes.txt tells which
    // reader read the archive.
    const QStringList images{"p1.jpg", "p2.png"};
    // The name says RAR, but notes.txt is not among the expected files, so the content decided
    // which reader was used.
    QTest::newRow("cbr that is a zip") << "a.cbr" << int(ARCHIVE_FORMAT_ZIP) << QString() << images;
    QTest::newRow("rar that is a 7z") << "a.rar" << int(ARCHIVE_FORMAT_7ZIP) << QString() << images;
    QTest::newRow("cbz that is a 7z") << "a.cbz" << int(ARCHIVE_FORMAT_7ZIP) << QString() << images;
    QTest::newRow("cbz that is a tar") << "a.cbz" << int(ARCHIVE_FORMAT_TAR_USTAR) << QString() << images;
    QTest::newRow("cbz that is a gnu tar") << "a.cbz" << int(ARCHIVE_FORMAT_TAR_GNUTAR) << QString() << images;
    QTest::newRow("cb7 that is a zip") << "a.cb7" << int(ARCHIVE_FORMAT_ZIP) << QString() << images;
    QTest::newRow("cbt that is a 7z") << "a.cbt" << int(ARCHIVE_FORMAT_7ZIP) << QString() << images;
    // The format is 0 for the rows with a real archive, where mislabelledArchives() does not use
    // it.
    QTest::newRow("cbz that is a rar") << "a.cbz" << 0 << "rar/rar4_stored_3png_komga.rar"
                                       << QStringList{"komga-1.png", "komga-2.png", "komga-3.png"};
    QTest::newRow("cb7 that is a solid rar") << "a.cb7" << 0 << "rar/rar4_solid_3png_komga.rar"
                                             << QStringList{"komga-1.png", "komga-2.png", "komga-3.png"};
}

void tst_ArchiveExtraction::mislabelledArchives()
{
    QFETCH(QString, archiveName);
    QFETCH(int, format);
    QFETCH(QString, fixture);
    const Sandbox box = makeSandbox(archiveName);
    if (fixture.isEmpty()) {
        // The format is passed by hand instead of being derived from the name, as archiveSandbox()
        // would do. That is how name and content come to disagree.
        const QString failure = fixtures::writeArchive(
            box.archive, {file("Comic/p1.jpg"), file("Comic/p2.png"), file("notes.txt")}, format);
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        REQUIRE_REAL_FIXTURES();
        QVERIFY(QFile::copy(fixtures::realFixture(fixture), box.archive));
    }
    CTKUnrar unrar(std::make_unique<LibarchiveRarBackend>());
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    QTEST(fixtures::folderEntries(box.work), "pages");
    QCOMPARE(ui.warnings + ui.plain, QStringList());
}

void tst_ArchiveExtraction::encryptedSevenZip_data()
{
    QTest::addColumn<QString>("fixture");      // a real archive, or
    QTest::addColumn<QStringList>("switches"); // 7-Zip's switches for the encrypted pages made here
    QTest::addColumn<bool>("plainPage");       // a page p0.jpg added first without a password
    QTest::addColumn<QStringList>("pages");
    QTest::newRow("pages encrypted") << QString() << QStringList{"-pS3cret"} << false << QStringList();
    // With this switch 7-Zip encrypts the list of members too, so not even the names can be read.
    // In the row above, only the contents are locked.
    QTest::newRow("names encrypted") << QString() << QStringList{"-pS3cret", "-mhe=on"} << false << QStringList();
    // A mixed archive: the page without a password is unpacked, and the warning about the locked
    // ones is shown all the same.
    QTest::newRow("one page of two encrypted") << QString() << QStringList{"-pS3cret"} << true << QStringList{"p0.jpg"};
    QTest::newRow("real, data encrypted") << "7z/7z_encrypted_data_pw-12345678.7z" << QStringList() << false << QStringList();
    QTest::newRow("real, names encrypted") << "7z/7z_encrypted_headers_pw-12345678.7z" << QStringList() << false
                                           << QStringList();
}

// libarchive decrypts no 7z archive: asking for a password would be pointless, so the user is
// told why the encrypted pages cannot be shown.
void tst_ArchiveExtraction::encryptedSevenZip()
{
    QFETCH(QString, fixture);
    QFETCH(QStringList, switches);
    QFETCH(bool, plainPage);
    const Sandbox box = makeSandbox("Locked.cb7");
    if (fixture.isEmpty()) {
        if (fixtures::sevenZipProgram().isEmpty())
            QSKIP("7-Zip is not installed (tools/deps.sh installs it)");
        QVERIFY(fixtures::writeFiles(box.root, {file("p0.jpg"), file("p1.jpg"), file("p2.jpg")}));
        // The open page goes in by a run of its own, because the password switch applies to all
        // files added in one run. The second run then adds the locked pages to the same archive.
        if (plainPage) {
            const QString failure = fixtures::runSevenZip(box.root, {"a", "-t7z", box.archive, "p0.jpg"});
            QVERIFY2(failure.isEmpty(), qPrintable(failure));
        }
        const QString failure = fixtures::runSevenZip(box.root, QStringList{"a", "-t7z"} + switches
                                                                    + QStringList{box.archive, "p1.jpg", "p2.jpg"});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    } else {
        REQUIRE_REAL_FIXTURES();
        QVERIFY(QFile::copy(fixtures::realFixture(fixture), box.archive));
    }
    FakeUi ui;
    // The right passwords lie ready although none may be asked for. If a window did open, it would
    // be recorded in askedFor and fail the test.
    ui.answers << "S3cret" << "12345678";
    extractComic(box.archive, box.work, unusedRar(), ui);
    QTEST(fixtures::folderEntries(box.work), "pages");
    QCOMPARE(ui.askedFor, QStringList());
    QCOMPARE(ui.warnings, QStringList{"Архив 'locked.cb7' зашифрован, а эта система не умеет расшифровывать архивы 7z."});
    QCOMPARE(ui.plain, QStringList());
}

void tst_ArchiveExtraction::truncatedArchives_data()
{
    QTest::addColumn<QString>("archiveName");
    QTest::addColumn<int>("kept");  // bytes left of the archive; negative: cut that many off
    QTest::addColumn<int>("pages"); // -1: some, but not all
    QTest::addColumn<bool>("told");
    for (const char* name : {"cut.cbz", "cut.cb7", "cut.cbt"}) {
        QTest::addRow("%s: first bytes only", name) << name << 40 << 0 << true;
        // Three pages of 40000 bytes that do not shrink make more than 120000 bytes. Without the
        // last 50000, a zip or tar still holds the first page whole and breaks off within the
        // second. A 7z loses its list of members and with it all pages.
        QTest::addRow("%s: cut in the middle", name) << name << -50000 << (QByteArray(name).endsWith("7") ? 0 : -1) << true;
    }
    // A ZIP's members are read from their own headers and a tar ends in padding: every page
    // is whole. A 7z keeps its list of members at the end.
    QTest::newRow("cut.cbz: end record missing") << "cut.cbz" << -10 << 3 << false;
    QTest::newRow("cut.cbt: end padding missing") << "cut.cbt" << -100 << 3 << false;
    QTest::newRow("cut.cb7: member list missing") << "cut.cb7" << -10 << 0 << true;
}

// A damaged archive gives one message of the program's own; the pages before the damage
// stay, and no page is left half written.
void tst_ArchiveExtraction::truncatedArchives()
{
    QFETCH(QString, archiveName);
    QFETCH(int, kept);
    QFETCH(int, pages);
    QFETCH(bool, told);
    // Pages that do not compress, so that the cuts fall into their data.
    QList<ZipMember> members;
    for (int i = 1; i <= 3; ++i) {
        QByteArray data(40000, Qt::Uninitialized);
        // The bytes are the same in each run, so the cuts fall in the same places. The factor
        // gives each page different data. The product wraps at 32 bits, for i = 2 to 632101188,
        // and must not become zero, because shifting and combining zero yields only zeros.
        quint32 x = 2463534242u * i;
        for (char& c : data) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(x);
        }
        members << file(QByteArray("p") + QByteArray::number(i) + ".jpg", data);
    }
    const Sandbox box = archiveSandbox(archiveName, members);
    QFile archiveFile(box.archive);
    // A positive value is the new length, a negative one is added to the old length: -10 takes off
    // the last ten bytes.
    QVERIFY(archiveFile.resize(kept > 0 ? kept : archiveFile.size() + kept));
    FakeUi ui;
    extractComic(box.archive, box.work, unusedRar(), ui);
    QCOMPARE(ui.warnings.size(), told ? 1 : 0);
    if (told)
        QVERIFY2(ui.warnings.first().contains("'" + archiveName + "'"), qPrintable(ui.warnings.first()));
    const QStringList unpacked = fixtures::folderEntries(box.work);
    // Where the exact number is left open, one or two of the three pages have to be there.
    if (pages < 0)
        QVERIFY(!unpacked.isEmpty() && unpacked.size() < members.size());
    else
        QCOMPARE(unpacked.size(), pages);
    // The names are numbered in the order of the members, so the i-th file belongs to the i-th
    // member as long as the pages that survive are the first ones. Comparing all the bytes also
    // finds a page that was cut short.
    for (int i = 0; i < unpacked.size(); ++i)
        QCOMPARE(fixtures::readAll(box.work + "/" + unpacked[i]), members[i].data);
}

void tst_ArchiveExtraction::handlersOfTheRarReaderAreRestored()
{
    FakeRarScript script;
    script.members = {rarMember("a.jpg")};
    CTKUnrar unrar(std::make_unique<FakeRarLibrary>(script));
    int own = 0;
    // The extraction puts handlers of its own on the reader while it works. This one, set
    // beforehand, has to be in place again afterwards.
    unrar.ProcessError = [&](int, const QString&, const QString&) { ++own; };
    const Sandbox box = makeSandbox("a.cbr");
    FakeUi ui;
    extractComic(box.archive, box.work, unrar, ui);
    // No handler was set for missing passwords, so restoring means that it is empty again.
    QVERIFY(!unrar.MissingPassword);
    QVERIFY(unrar.ProcessError);
    // An invalid mode makes the reader report an error without needing an archive. The count of
    // exactly 1 shows that the test's handler receives it, and that it was not called during the
    // extraction before.
    unrar.ProcessRarFiles(static_cast<CTKUnrar::RarMode>(9), "x", nullptr, QString(), QString());
    QCOMPARE(own, 1);
}

// libarchive converts member names through the locale's character set; a run under the
// plain "C" locale would lose every name outside ASCII. Once per process, as main() does.
void tst_ArchiveExtraction::initTestCase()
{
    // Only the character type is changed, and only when the current locale is not UTF-8 already.
    // Number formats and sorting stay as they were.
    if (QByteArray(nl_langinfo(CODESET)) != "UTF-8")
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

QTEST_GUILESS_MAIN(tst_ArchiveExtraction)
#include "tst_ArchiveExtraction.moc"
