/*
 * Checks how a flat list of archive member names becomes a page list and, for each page, the
 * members it needs unpacked. The rows give the names, the pattern set to use and both expected
 * lists; the test function passes the names to archivePages and compares the two results. No
 * archive is built, since the names alone decide the outcome.
 */
#include "loading/ArchivePages.h"

#include <QTest>

#include <vector>

using namespace strivela;

Q_DECLARE_METATYPE(std::vector<QStringList>)

// The pages an archive's member names make, for the window and the cover alike.
class tst_ArchivePages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesAndTheirMembers_data();
    void pagesAndTheirMembers();
};

void tst_ArchivePages::pagesAndTheirMembers_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("extended");
    QTest::addColumn<QStringList>("pages");
    // One inner list per page, in the order of the pages column: the page's own file first, then
    // its full picture if there is one.
    QTest::addColumn<std::vector<QStringList>>("members");

    // notes.txt has no picture ending, and .hidden.jpg is left out although it has one.
    QTest::newRow("pages in name order, the rest left out")
        << QStringList{"b.jpg", "notes.txt", "A.PNG", ".hidden.jpg"} << false << QStringList{"A.PNG", "b.jpg"}
        << std::vector<QStringList>{{"A.PNG"}, {"b.jpg"}};
    QTest::newRow("a name listed twice is one page")
        << QStringList{"1.jpg", "1.jpg"} << false << QStringList{"1.jpg"} << std::vector<QStringList>{{"1.jpg"}};
    // The names are shuffled, so thumbnail and picture must be paired by their shared number and
    // not by their place in the archive.
    QTest::newRow("extended: listed by thumbnails, each needs its full picture")
        << QStringList{"00002.thumb.jpg", "00001.fullpic.jpg", "00001.thumb.jpg", "00002.fullpic.jpg"} << true
        << QStringList{"00001.thumb.jpg", "00002.thumb.jpg"}
        << std::vector<QStringList>{{"00001.thumb.jpg", "00001.fullpic.jpg"}, {"00002.thumb.jpg", "00002.fullpic.jpg"}};
    QTest::newRow("extended: a full picture missing from the archive is not waited for")
        << QStringList{"00001.thumb.jpg", "00002.thumb.jpg", "00002.fullpic.jpg"} << true
        << QStringList{"00001.thumb.jpg", "00002.thumb.jpg"}
        << std::vector<QStringList>{{"00001.thumb.jpg"}, {"00002.thumb.jpg", "00002.fullpic.jpg"}};
    QTest::newRow("no pages") << QStringList{"readme.txt"} << false << QStringList{} << std::vector<QStringList>{};
}

void tst_ArchivePages::pagesAndTheirMembers()
{
    QFETCH(QStringList, names);
    QFETCH(bool, extended);
    QFETCH(QStringList, pages);
    QFETCH(std::vector<QStringList>, members);
    const ArchivePages listed =
        archivePages(QStringLiteral("/tmp/~rlq1/"), names, extended ? extendedFormatPatterns() : pagePatterns());
    QCOMPARE(listed.pages.folder, QStringLiteral("/tmp/~rlq1"));
    QCOMPARE(listed.pages.files, pages);
    // A failed QCOMPARE leaves the function, so the loop below cannot index past a result that
    // came out too short.
    QCOMPARE(listed.members.size(), members.size());
    for (size_t i = 0; i < members.size(); ++i)
        QCOMPARE(listed.members[i], members[i]);
}

QTEST_GUILESS_MAIN(tst_ArchivePages)
#include "tst_ArchivePages.moc"
