/*
 * Checks how pages are picked and ordered, whether they come from a folder (listPages), from a
 * list of names (pagesFromNames) or from a folder that may keep its images one level down
 * (findPageList). The tests fill temporary folders with empty files through touch, since names
 * alone decide the result, and compare whole lists so that order counts too. The patterns are
 * passed with each call and choose between ordinary pages and the thumbnail format, whose names
 * Thumb2Full turns into those of the full pictures.
 */
#include "loading/PageList.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// Creates an empty file along with its missing parent folders, so callers can pass paths such as
// "Chapter 1/a.jpg". A failed check marks the test as failed but returns only from this helper.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

class tst_PageList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void nameOrderCountsNumbers();
    void archiveNamesInTheFolderOrder();
    void patternsCaseInsensitiveHiddenSkipped();
    void pageNames_data();
    void pageNames();
    void folderChoice_data();
    void folderChoice();
    void extendedFormat();
    void thumb2Full_data();
    void thumb2Full();
};

// Runs of digits compare as numbers and letters without regard to case: 2 comes before 10, and P9
// before p10.
void tst_PageList::nameOrderCountsNumbers()
{
    QTemporaryDir tmp;
    for (const char* name : {"2.jpg", "10.jpg", "1.jpg", "b.PNG", "A.gif", "p10.jpg", "P9.jpg"})
        touch(tmp.path() + "/" + name);
    const PageList list = listPages(tmp.path() + "/", pagePatterns());
    // The folder was given with a trailing slash and is kept without it, so pathOf can join with a
    // single one.
    QCOMPARE(list.folder, tmp.path());
    QCOMPARE(list.files, QStringList({"1.jpg", "2.jpg", "10.jpg", "A.gif", "b.PNG", "P9.jpg", "p10.jpg"}));
    QCOMPARE(list.pathOf(2), tmp.path() + "/10.jpg");
}

// An archive's pages come in the order the same files would have in a folder.
void tst_PageList::archiveNamesInTheFolderOrder()
{
    const QStringList names{"p10.jpg", "notes.txt", "P2.png", "p1.jpg", "p01.jpg", "cover.jpg", "p1a.jpg", "p.jpg"};
    QTemporaryDir tmp;
    for (const QString& name : names)
        touch(tmp.path() + "/" + name);
    // On equal numbers the rest of the name decides before the zeros do: p01.jpg comes before
    // p1a.jpg, and p1.jpg before p01.jpg only because they are otherwise equal. The unsorted input
    // also shows that pagesFromNames sorts and filters by itself.
    const QStringList expected{"cover.jpg", "p.jpg", "p1.jpg", "p01.jpg", "p1a.jpg", "P2.png", "p10.jpg"};
    QCOMPARE(listPages(tmp.path(), pagePatterns()).files, expected);
    QCOMPARE(pagesFromNames(tmp.path(), names, pagePatterns()).files, expected);
}

void tst_PageList::patternsCaseInsensitiveHiddenSkipped()
{
    QTemporaryDir tmp;
    for (const char* name : {"P001.JPG", "p002.Tiff", ".hidden.jpg", "notes.txt", "x.jpeg.bak", "cover.psd", "a.JPE"})
        touch(tmp.path() + "/" + name);
    // A folder whose name matches a page pattern is not a page.
    QDir().mkpath(tmp.path() + "/folder.jpg");
    const PageList list = listPages(tmp.path(), pagePatterns());
    QCOMPARE(list.files, QStringList({"a.JPE", "cover.psd", "P001.JPG", "p002.Tiff"}));
}

// Every page ending in any letter case, from a folder's listing and from an archive's names
// alike; near misses are not pages.
void tst_PageList::pageNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("page");
    for (const char* name : {"a.bmp", "a.JPG", "a.jpeg", "a.Jpe", "a.gif", "a.png", "a.psd", "a.PSB", "a.tif",
                             "a.TIFF", "a.webp", "a.WebP", "a.avif", "a.AVIF", "a.heic", "a.HEIF", "a.jxl", "a.JXL"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    // The ending has to close the name and follow a dot, so "a.webp.part" and a bare "webp" are
    // left out, as is a hidden file with a good ending.
    for (const char* name : {"a.webp.part", "a.webm", "a.avi", "a.heics", "a.jx", "webp", "a.txt", ".hidden.webp"})
        QTest::newRow(name) << QString::fromLatin1(name) << false;
}

void tst_PageList::pageNames()
{
    QFETCH(QString, name);
    QFETCH(bool, page);
    // With a single name given, the result is either that name, its letter case kept, or nothing.
    const QStringList expected = page ? QStringList{name} : QStringList{};
    QCOMPARE(pagesFromNames(QStringLiteral("/w"), {name}, pagePatterns()).files, expected);
    QTemporaryDir tmp;
    touch(tmp.path() + "/" + name);
    QCOMPARE(listPages(tmp.path(), pagePatterns()).files, expected);
}

// Paths in "files" are relative to the temporary folder. An empty expectedFolder stands for that
// folder itself, or, when no pages are expected, for a folder that is not checked.
void tst_PageList::folderChoice_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("expectedFolder");
    QTest::addColumn<QStringList>("expectedPages");
    QTest::newRow("own images win over sub-folders")
        << QStringList{"own.jpg", "Chapter 1/a.jpg"} << "" << QStringList{"own.jpg"};
    QTest::newRow("first image sub-folder, case-insensitive order")
        << QStringList{"notes.txt", "chapter 2/b.jpg", "Chapter 1/a.jpg", "empty/readme.txt"}
        << "Chapter 1" << QStringList{"a.jpg"};
    // "chapter 02x" also counts as number 2 but has more after it, so "Chapter 2" comes first;
    // "Chapter 10" is last although plain text order would put it before "Chapter 2".
    QTest::newRow("sub-folders in number order")
        << QStringList{"Chapter 10/a.jpg", "Chapter 2/b.jpg", "chapter 02x/c.jpg"} << "Chapter 2" << QStringList{"b.jpg"};
    // "a" sorts before "B" but holds no image, so the search moves on to the next sub-folder.
    QTest::newRow("folders without images are passed over")
        << QStringList{"a/readme.txt", "B/x.png"} << "B" << QStringList{"x.png"};
    QTest::newRow("deeper folders are never searched")
        << QStringList{"a/deep/x.png"} << "" << QStringList{};
}

void tst_PageList::folderChoice()
{
    QFETCH(QStringList, files);
    QFETCH(QString, expectedFolder);
    QFETCH(QStringList, expectedPages);
    QTemporaryDir tmp;
    for (const QString& f : files)
        touch(tmp.path() + "/" + f);
    const PageList list = findPageList(tmp.path(), pagePatterns());
    QCOMPARE(list.files, expectedPages);
    // The chosen folder matters only when pages were found in it.
    if (!expectedPages.isEmpty())
        QCOMPARE(list.folder, expectedFolder.isEmpty() ? tmp.path() : tmp.path() + "/" + expectedFolder);
}

void tst_PageList::extendedFormat()
{
    QTemporaryDir tmp;
    for (const char* name : {"00002.thumb.jpg", "00001.thumb.jpg", "00001.fullpic.jpg", "00002.fullpic.jpg"})
        touch(tmp.path() + "/" + name);
    // Only the thumbnails are listed, one for each page; the fullpic files beside them would
    // otherwise double every page.
    QCOMPARE(listPages(tmp.path(), extendedFormatPatterns()).files,
             QStringList({"00001.thumb.jpg", "00002.thumb.jpg"}));
    // An ordinary folder opened next lists its ordinary images.
    QCOMPARE(listPages(tmp.path(), pagePatterns()).count(), 4);
}

// An empty "full" means the path is not a thumbnail's. The files are not created, so the answer
// comes from the path text alone.
void tst_PageList::thumb2Full_data()
{
    QTest::addColumn<QString>("thumb");
    QTest::addColumn<QString>("full");
    QTest::newRow("page") << "/w/00007.thumb.jpg" << "/w/00007.fullpic.jpg";
    // The ending is recognised in any case but written anew in lower case: THUMB.JPG becomes
    // fullpic.jpg.
    QTest::newRow("upper-case ending") << "/w/00007.THUMB.JPG" << "/w/00007.fullpic.jpg";
    QTest::newRow("not a thumbnail") << "/w/00007.jpg" << "";
    QTest::newRow("no extension") << "/w/file" << "";
}

void tst_PageList::thumb2Full()
{
    QFETCH(QString, thumb);
    QFETCH(QString, full);
    QCOMPARE(Thumb2Full(thumb), full);
}

// Listing files and comparing names needs no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_PageList)
#include "tst_PageList.moc"
