/*
 * Checks which file names count as comics, in what order a folder lists them, and which comic
 * stands before or after a given path. The tests work on real files: init() runs before each test
 * function and again before each of its data rows, so a test may add files without disturbing the
 * next. Lists are compared whole, so a file listed by mistake fails as surely as one left out. An
 * empty string stands for "no neighbour" all through.
 */
#include "loading/ComicSiblings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// Makes an empty file, or empties one already there. A failed check in here returns from this
// helper alone: the failure is recorded, but the caller runs on.
void touch(const QString& path)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
}

} // namespace

class tst_ComicSiblings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void comicNames_data();
    void comicNames();
    void listedInReadingOrder();
    void neighbours_data();
    void neighbours();
    void namesEqualButForCaseStillStepThrough();
    void folderComicHasNone();

private:
    std::unique_ptr<QTemporaryDir> m_tmp;
    QString m_folder;
};

// A folder of comics, with what is not one beside them.
void tst_ComicSiblings::init()
{
    // Replacing the old directory object deletes its folder from disk, so nothing from the
    // previous run is left.
    m_tmp = std::make_unique<QTemporaryDir>();
    m_folder = m_tmp->filePath("Series");
    QVERIFY(QDir().mkpath(m_folder + "/Vol 3.cbz"));   // a folder, whatever its name
    QVERIFY(QDir().mkpath(m_folder + "/Extras"));
    for (const char* name : {"Vol 10.cbz", "Vol 2.CBR", "Vol 1.cbz", "Vol 11.cb7", "Vol 4.djvu", "notes.txt",
                             "cover.jpg", ".Vol 0.cbz", "Vol 5.cbt", "Vol 6.pdf"})
        touch(m_folder + "/" + name);
}

void tst_ComicSiblings::comicNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("comic");
    for (const char* name : {"a.cbz", "a.CBR", "a.cb7", "a.cbt", "a.zip", "a.rar", "a.7z", "a.tar", "a.mvok", "a.docx",
                             "a.xlsx", "a.pptx", "a.djvu", "a.DJV"})
        QTest::newRow(name) << QString(name) << true;
    for (const char* name : {"a.jpg", "a.pdf", "a.txt", "a.cbz.part", "cbz", "a.", ""})
        QTest::newRow(name) << QString(name) << false;
}

void tst_ComicSiblings::comicNames()
{
    QFETCH(QString, name);
    QFETCH(bool, comic);
    QCOMPARE(ComicSiblings::isComicFileName(name), comic);
}

void tst_ComicSiblings::listedInReadingOrder()
{
    // Numbers count by value: as plain text "Vol 10" would come before "Vol 2". Vol 3.cbz is
    // missing because it is a folder.
    QCOMPARE(ComicSiblings::list(m_folder),
             QStringList({"Vol 1.cbz", "Vol 2.CBR", "Vol 4.djvu", "Vol 5.cbt", "Vol 10.cbz", "Vol 11.cb7"}));
    QCOMPARE(ComicSiblings::list(m_folder + "/Extras"), QStringList());
    QCOMPARE(ComicSiblings::list(m_tmp->filePath("missing")), QStringList());
}

void tst_ComicSiblings::neighbours_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("previous");
    QTest::newRow("first") << "Vol 1.cbz" << "Vol 2.CBR" << "";
    QTest::newRow("in the middle, numbers as numbers") << "Vol 5.cbt" << "Vol 10.cbz" << "Vol 4.djvu";
    QTest::newRow("last") << "Vol 11.cb7" << "" << "Vol 10.cbz";
    // A comic deleted or renamed while open: its neighbours are where its name would stand.
    QTest::newRow("gone, between two") << "Vol 3.cbr" << "Vol 4.djvu" << "Vol 2.CBR";
    QTest::newRow("gone, before all") << "Vol 0.cbz" << "Vol 1.cbz" << "";
    QTest::newRow("gone, after all") << "Vol 99.cbz" << "" << "Vol 11.cb7";
    // The hidden comic is not listed, but one opened anyway still has neighbours.
    QTest::newRow("hidden one opened") << ".Vol 0.cbz" << "Vol 1.cbz" << "";
}

void tst_ComicSiblings::neighbours()
{
    QFETCH(QString, current);
    QFETCH(QString, next);
    QFETCH(QString, previous);
    const QString path = m_folder + "/" + current;
    // Without the test for an empty name the expected path would be the folder with a slash after
    // it, which does not equal an empty result.
    const auto expected = [this](const QString& name) { return name.isEmpty() ? QString() : m_folder + "/" + name; };
    QCOMPARE(ComicSiblings::neighbour(path, ComicSiblings::Direction::Next), expected(next));
    QCOMPARE(ComicSiblings::neighbour(path, ComicSiblings::Direction::Previous), expected(previous));
}

// Names the page order holds equal still follow one another, each once, both ways.
void tst_ComicSiblings::namesEqualButForCaseStillStepThrough()
{
    // A folder of its own keeps the series out of the walk. The file system must tell A.cbz from
    // a.cbz, or fewer than four files exist.
    QTemporaryDir tmp;
    for (const char* name : {"b.cbz", "A.cbz", "a.cbz", "B.cbz"})
        touch(tmp.filePath(name));
    QStringList forward;
    QString at = tmp.filePath("A.cbz");
    while (!at.isEmpty()) {
        forward << QFileInfo(at).fileName();
        at = ComicSiblings::neighbour(at, ComicSiblings::Direction::Next);
        // Two equal names that each give the other as next would loop for ever; a fifth step ends
        // the test instead.
        QVERIFY(forward.size() <= 4);
    }
    QCOMPARE(forward, QStringList({"A.cbz", "a.cbz", "B.cbz", "b.cbz"}));
    QStringList backward;
    at = tmp.filePath("b.cbz");
    while (!at.isEmpty()) {
        backward.prepend(QFileInfo(at).fileName());
        at = ComicSiblings::neighbour(at, ComicSiblings::Direction::Previous);
        QVERIFY(backward.size() <= 4);
    }
    QCOMPARE(backward, forward);
}

void tst_ComicSiblings::folderComicHasNone()
{
    // With Extras.cbz beside it and volumes after it, the path Extras would have a next comic if
    // it were taken for a deleted one.
    touch(m_folder + "/Extras.cbz");
    QCOMPARE(ComicSiblings::neighbour(m_folder + "/Extras", ComicSiblings::Direction::Next), QString());
    QCOMPARE(ComicSiblings::neighbour(m_folder + "/Extras/", ComicSiblings::Direction::Previous), QString());
    QCOMPARE(ComicSiblings::neighbour(QString(), ComicSiblings::Direction::Next), QString());
}

QTEST_GUILESS_MAIN(tst_ComicSiblings)
#include "tst_ComicSiblings.moc"
