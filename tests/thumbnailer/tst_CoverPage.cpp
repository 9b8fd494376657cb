/*
 * Builds small comics in m_inputs, makes a CoverPage from them and checks which page it picks,
 * what it unpacks and what stays on disk. TMPDIR is pointed at m_temp before the first CoverPage
 * exists, so anything the class leaves behind shows up there. The work folder lives as long as the
 * CoverPage object, so the tests look at it while the object is in scope and expect it gone
 * afterwards.
 */
#include "archives/CTKUnrar.h"
#include "thumbnailer/CoverPage.h"
#include "common/Error.h"
#include "support/ArchiveFixtures.h"
#include "support/CoverFixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <clocale>
#include <optional>

using namespace strivela;
using fixtures::file;

class tst_CoverPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void onlyTheFirstPageLeavesTheArchive();
    void rarSkipsToTheCoverAndReadsNoFurther();
    void realRarWritesOnlyTheCover();
    void extendedFormatCoverIsItsFullPicture();
    void folderCoverIsReadInPlace();
    void failureLeavesNoWorkFolder_data();
    void failureLeavesNoWorkFolder();

private:
    // The entries now in m_temp; an empty list means that no work folder is left.
    QStringList workFolders() const;

    QTemporaryDir m_temp;      // TMPDIR: where the work folders go
    QTemporaryDir m_inputs;
    CTKUnrar m_unrar;
};

void tst_CoverPage::initTestCase()
{
    std::setlocale(LC_CTYPE, "C.UTF-8");
    QVERIFY(m_temp.isValid() && m_inputs.isValid());
    // Set before a test builds a CoverPage, since work folders are expected under this path.
    qputenv("TMPDIR", m_temp.path().toUtf8());
}

void tst_CoverPage::init()
{
    // Runs before each test function and each data row, so a folder left by one case stops the
    // next at once instead of confusing its result.
    QVERIFY(workFolders().isEmpty());
}

QStringList tst_CoverPage::workFolders() const
{
    // Hidden entries are listed too, so a leftover whose name starts with a dot is not missed.
    return QDir(m_temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

void tst_CoverPage::onlyTheFirstPageLeavesTheArchive()
{
    // 300 pages; the first by name sits in the middle of the archive.
    QList<fixtures::ZipMember> members;
    // Members 150 to 300 go in first, 151 of them, so page001.png is the 152nd. The names are
    // padded to three digits, which makes name order and number order the same.
    for (int n = 150; n <= 300; ++n)
        members << file(QStringLiteral("page%1.png").arg(n, 3, 10, QLatin1Char('0')).toUtf8());
    for (int n = 1; n < 150; ++n)
        members << file(QStringLiteral("page%1.png").arg(n, 3, 10, QLatin1Char('0')).toUtf8());
    const QString comic = m_inputs.filePath(QStringLiteral("long.cbz"));
    QCOMPARE(fixtures::writeZip(comic, members), QString());

    QString workFolder;
    {
        // The inner scope ends the cover's life before the last two checks; the folder's path is
        // copied out first because it is needed after that.
        const CoverPage cover(comic, m_unrar);
        workFolder = cover.workFolder();
        QVERIFY(workFolder.startsWith(m_temp.path()));
        QCOMPARE(QDir(workFolder).entryList(QDir::Files | QDir::Hidden), QStringList{"page001.png"});
        QCOMPARE(cover.file(), workFolder + QStringLiteral("/page001.png"));
        // The default contents name their member, so this shows that the right member's bytes were
        // written, not just a file of the right name.
        QCOMPARE(fixtures::readAll(cover.file()), QByteArray("page page001.png"));
    }
    QVERIFY(!QFileInfo::exists(workFolder));
    QVERIFY(workFolders().isEmpty());
}

void tst_CoverPage::rarSkipsToTheCoverAndReadsNoFurther()
{
    fixtures::FakeRarScript script;
    for (const char* name : {"b.jpg", "a.jpg", "c.jpg", "d.jpg"}) {
        fixtures::FakeMember member;
        member.name = QString::fromLatin1(name);
        member.size = 3;
        member.chunks = {3};
        script.members << member;
    }
    // The calls are read back from script below, so script is declared first and outlives the
    // library that uses it.
    CTKUnrar unrar(std::make_unique<fixtures::FakeRarLibrary>(script));
    const QString comic = m_inputs.filePath(QStringLiteral("scripted.cbr"));
    // The path has to exist as a file, though the members come from the script.
    QVERIFY(fixtures::writeFolder(m_inputs.path(), {file("scripted.cbr", "not read: the library is scripted")}));

    const CoverPage cover(comic, unrar);
    QCOMPARE(QDir(cover.workFolder()).entryList(QDir::Files), QStringList{"a.jpg"});
    QStringList processed;
    for (const QString& call : script.calls) {
        // Keeps the first three words, "process", the operation and the member name, and drops
        // whatever follows them.
        if (call.startsWith(QStringLiteral("process")))
            processed << call.section(QLatin1Char(' '), 0, 2);
    }
    // The listing skips all four; unpacking skips the member before the cover, writes the
    // cover and stops there.
    QCOMPARE(processed.mid(4), QStringList({"process 0 b.jpg", "process 2 a.jpg"}));
}

void tst_CoverPage::realRarWritesOnlyTheCover()
{
    REQUIRE_REAL_FIXTURES();
    const CoverPage cover(fixtures::realFixture(QStringLiteral("rar/rar4_stored_3png_komga.rar")), m_unrar);
    QCOMPARE(QDir(cover.workFolder()).entryList(QDir::Files), QStringList{"komga-1.png"});
    // Loading the picture shows that the unpacked file decodes; an unreadable one would give an
    // empty size.
    QVERIFY(QImage(cover.file()).size() == QSize(48, 48));
}

void tst_CoverPage::extendedFormatCoverIsItsFullPicture()
{
    // Page 2 stands before page 1, and each thumbnail before its full picture, so taking the first
    // member would give 00002.thumb.jpg.
    const QString comic = m_inputs.filePath(QStringLiteral("comic.mvok"));
    QCOMPARE(fixtures::writeZip(comic, {file("00002.thumb.jpg"), file("00002.fullpic.jpg"), file("00001.thumb.jpg"),
                                        file("00001.fullpic.jpg")}),
             QString());
    const CoverPage cover(comic, m_unrar);
    QCOMPARE(QDir(cover.workFolder()).entryList(QDir::Files), QStringList{"00001.fullpic.jpg"});
    QCOMPARE(QFileInfo(cover.file()).fileName(), QStringLiteral("00001.fullpic.jpg"));
}

void tst_CoverPage::folderCoverIsReadInPlace()
{
    const QString folder = m_inputs.filePath(QStringLiteral("pages"));
    // In plain byte order .hidden.png and B.png would both come before a.PNG. Expecting a.PNG
    // means that hidden files are passed over, that letter case is ignored in the order, and that
    // the extension may be in capitals.
    QVERIFY(fixtures::writeFolder(folder, {file("notes.txt"), file("B.png"), file("a.PNG"), file(".hidden.png")}));
    const CoverPage cover(folder, m_unrar);
    QCOMPARE(cover.file(), folder + QStringLiteral("/a.PNG"));
    // An empty work folder path tells that nothing was unpacked and nothing has to be removed.
    QCOMPARE(cover.workFolder(), QString());
    QVERIFY(workFolders().isEmpty());
}

void tst_CoverPage::failureLeavesNoWorkFolder_data()
{
    // The rows carry just a name; the test function makes the matching input from it.
    QTest::addColumn<QString>("name");
    QTest::newRow("no pages") << "notes.cbz";
    QTest::newRow("encrypted") << "locked.cbz";
    QTest::newRow("damaged cover") << "damaged.cbz";
    QTest::newRow("not a comic") << "notes.txt";
    QTest::newRow("missing") << "gone.cbz";
    QTest::newRow("empty folder") << "nothing";
}

void tst_CoverPage::failureLeavesNoWorkFolder()
{
    QFETCH(QString, name);
    const QString path = m_inputs.filePath(name);
    const QByteArray page = fixtures::pagePicture(Qt::red);
    // gone.cbz matches no branch and so stays missing. In damaged.cbz the damaged member is the
    // first page by name but the second in the archive, so the sound 2.png must not be taken in
    // its place.
    if (name == QLatin1String("notes.cbz"))
        QCOMPARE(fixtures::writeZip(path, {file("readme.txt"), file("info.xml")}), QString());
    else if (name == QLatin1String("locked.cbz"))
        QCOMPARE(fixtures::writeZip(path, {file("1.png", page), file("2.png", page)}, "secret"), QString());
    else if (name == QLatin1String("damaged.cbz"))
        QVERIFY(fixtures::writeZip(path, {file("2.png", page), file("1.png", page)}).isEmpty()
                && fixtures::damageZipMember(path, "1.png"));
    else if (name == QLatin1String("notes.txt"))
        QVERIFY(fixtures::writeFolder(m_inputs.path(), {file("notes.txt")}));
    else if (name == QLatin1String("nothing"))
        QVERIFY(QDir().mkpath(path));

    // Kept outside the try block so that the checks can run once the exception has been handled.
    std::optional<Error> failure;
    try {
        // When a constructor throws, the object's own destructor does not run, so the work folder
        // has to be removed by other means on this path.
        CoverPage cover(path, m_unrar);
        QFAIL(qPrintable(QStringLiteral("a cover from %1").arg(cover.file())));
    } catch (const Error& e) {
        failure = e;
    }
    QVERIFY(failure && !failure->description.isEmpty());
    QVERIFY2(workFolders().isEmpty(), qPrintable(workFolders().join(QLatin1Char(' '))));
}

QTEST_GUILESS_MAIN(tst_CoverPage)
#include "tst_CoverPage.moc"
