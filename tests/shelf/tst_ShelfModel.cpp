/*
 * Checks how ShelfModel sorts, searches and groups comics, and how it keeps its path lookup right
 * as entries come and go. Before each test init() loads the same five entries, so a test may
 * change the model without affecting the next. arrange() takes a query of search text, sort and
 * grouping and returns groups that hold item numbers, which titles() turns into readable names for
 * comparing. When begun comics exist, the reading row comes first and the ordinary groups follow.
 */
#include "shelf/ShelfModel.h"

#include <QTest>

using namespace strivela;

namespace {

// Builds an entry whose path is also its key. With 10 pages counted from 0, page 9 is the last
// one, and the default -1 stands for a comic not begun. A series also brings the number 1, so the
// title becomes "Ангелы #1" in place of the file name.
ComicEntry comic(const QString& path, const QString& series = {}, qint64 added = 0, qint64 lastRead = 0, int page = -1)
{
    ComicEntry c;
    c.path = path;
    c.key = path;
    c.folder = QStringLiteral("/lib");
    c.series = series;
    c.number = series.isEmpty() ? QString() : QStringLiteral("1");
    c.pages = 10;
    c.page = page;
    c.added = added;
    c.lastRead = lastRead;
    return c;
}

// Item numbers index the model as it is now, so a group must be read before the model changes.
QStringList titles(const ShelfModel& model, const ShelfGroup& group)
{
    QStringList list;
    for (int item : group.items)
        list << model.entry(item).title();
    return list;
}

} // namespace

Q_DECLARE_METATYPE(ShelfSort)

class ShelfModelTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void sorts_data();
    void sorts();
    void searchesTitleSeriesAndFileName_data();
    void searchesTitleSeriesAndFileName();
    void readingRowHoldsBegunNotFinished();
    void groupsByFolderAndSeries();
    void updatesAndRemovals();

private:
    ShelfModel m_model;
};

void ShelfModelTest::init()
{
    // The numbers after the series are the time added, the time last read and the page. They
    // differ among the comics so that each sort gives its own order.
    m_model.setEntries({comic("/lib/p10.cbz", {}, 3, 0), comic("/lib/p2.cbz", {}, 1, 50, 3),
                        comic("/lib/sub/Zeta.cbz", QStringLiteral("Ангелы"), 2, 40, 9),
                        comic("/lib/sub/a 007.cbz", {}, 4, 60, 0), comic("/lib/P3.cbz")});
}

void ShelfModelTest::sorts_data()
{
    QTest::addColumn<ShelfSort>("sort");
    QTest::addColumn<QStringList>("order");
    QTest::newRow("name: numbers as numbers, case ignored")
        << ShelfSort::Name << QStringList{"a 007.cbz", "p2.cbz", "P3.cbz", "p10.cbz", "Ангелы #1"};
    QTest::newRow("added: newest first")
        << ShelfSort::Added << QStringList{"a 007.cbz", "p10.cbz", "Ангелы #1", "p2.cbz", "P3.cbz"};
    // P3 and p10 both have a last read time of 0, so the name decides between them, and 3 comes
    // before 10.
    QTest::newRow("last read: latest first, never read by name")
        << ShelfSort::LastRead << QStringList{"a 007.cbz", "p2.cbz", "Ангелы #1", "P3.cbz", "p10.cbz"};
}

void ShelfModelTest::sorts()
{
    QFETCH(ShelfSort, sort);
    QFETCH(QStringList, order);
    const QVector<ShelfGroup> groups = m_model.arrange({QString(), sort, ShelfGrouping::None});
    // One group is the reading row and the other holds the whole shelf, which is why last() is
    // compared.
    QCOMPARE(groups.size(), 2);
    QCOMPARE(titles(m_model, groups.last()), order);
}

void ShelfModelTest::searchesTitleSeriesAndFileName_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("series, other case") << "ангел" << QStringList{"Ангелы #1"};
    QTest::newRow("file name behind a series title") << "zeta" << QStringList{"Ангелы #1"};
    QTest::newRow("part of a name") << "p1" << QStringList{"p10.cbz"};
    // Even a search that finds nothing must return a group, as the test calls last() on the
    // result, which needs a non-empty vector.
    QTest::newRow("nothing") << "xyz" << QStringList{};
}

void ShelfModelTest::searchesTitleSeriesAndFileName()
{
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    const QVector<ShelfGroup> groups = m_model.arrange({text, ShelfSort::Name, ShelfGrouping::None});
    QCOMPARE(titles(m_model, groups.last()), found);
}

void ShelfModelTest::readingRowHoldsBegunNotFinished()
{
    const QVector<ShelfGroup> groups = m_model.arrange({});
    QCOMPARE(groups.first().title, ShelfModel::continueTitle());
    QVERIFY(groups.first().oneRow);
    // "Ангелы" was read to its last page: finished, not in the row.
    QCOMPARE(titles(m_model, groups.first()), (QStringList{"a 007.cbz", "p2.cbz"}));
    // Page 9 of 10 is the last, so the comic leaves the row although its time, 70, is now the
    // latest.
    m_model.setPlace(QStringLiteral("/lib/sub/a 007.cbz"), 9, 70);
    QCOMPARE(titles(m_model, m_model.arrange({}).first()), QStringList{"p2.cbz"});
}

void ShelfModelTest::groupsByFolderAndSeries()
{
    QVector<ShelfGroup> groups = m_model.arrange({QString(), ShelfSort::Name, ShelfGrouping::Folder});
    // The reading row counts as a group here too, so the folders begin at index 1.
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(1).title, QStringLiteral("lib"));
    QCOMPARE(titles(m_model, groups.at(1)), (QStringList{"p2.cbz", "P3.cbz", "p10.cbz"}));
    QCOMPARE(groups.at(2).title, QStringLiteral("lib/sub"));
    groups = m_model.arrange({QString(), ShelfSort::Name, ShelfGrouping::Series});
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups.at(1).title, QStringLiteral("Ангелы"));
    // Comics without a series are gathered in one group after the named series.
    QCOMPARE(groups.at(2).title, ShelfModel::noSeriesTitle());
    QCOMPARE(groups.at(2).items.size(), 4);
}

void ShelfModelTest::updatesAndRemovals()
{
    // A path the model does not hold is passed over: five entries less one known path leaves 4.
    m_model.remove({QStringLiteral("/lib/p10.cbz"), QStringLiteral("/lib/none.cbz")});
    QCOMPARE(m_model.size(), 4);
    QCOMPARE(m_model.indexOf(QStringLiteral("/lib/p10.cbz")), -1);
    // The entry moved into the freed place is still found by its path.
    QCOMPARE(m_model.entry(m_model.indexOf(QStringLiteral("/lib/P3.cbz"))).path, QStringLiteral("/lib/P3.cbz"));
    // Putting a path already held replaces its entry, so the size stays at 4 while the title
    // changes.
    m_model.put({comic("/lib/P3.cbz", QStringLiteral("Новая"))});
    QCOMPARE(m_model.size(), 4);
    QCOMPARE(m_model.entry(m_model.indexOf(QStringLiteral("/lib/P3.cbz"))).title(), QStringLiteral("Новая #1"));
    // The key ignores case and leading zeros, so 007 and 7 compare as the same number.
    QCOMPARE(ShelfModel::nameKey(QStringLiteral("P007x")), ShelfModel::nameKey(QStringLiteral("p7X")));
}

QTEST_GUILESS_MAIN(ShelfModelTest)
#include "tst_ShelfModel.moc"
