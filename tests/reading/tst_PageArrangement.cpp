/*
 * Tests how the pages of a book are arranged into places to read: single pages, pairs, or halves
 * of a wide page. Sizes become known page by page, so the layout is checked both before and after
 * the wide page has been read. Other slots check which sizes report a change and which pages are
 * still listed as unknown. An arrangement is given its page count by a reset before any size is
 * set.
 */
#include "reading/PageArrangement.h"

#include <QTest>

using namespace strivela;

// Lets the settings be stored in a column of the test table.
Q_DECLARE_METATYPE(PageArrangement::Way)

class tst_PageArrangement : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void layoutFollowsThePagesRead_data();
    void layoutFollowsThePagesRead();
    void onlyAWidePageChangesTheLayout();
    void unknownPagesAreThoseNotRead();
};

namespace {

// The places of a layout as text: "0 | 1-2 | 3", a half as "4a 4b".
QString placesOf(const ReadingLayout& layout)
{
    QStringList places;
    for (const ReadingPosition& place : layout) {
        // Half is 0 for a whole page, 1 for the first half and 2 for the second, and is looked at
        // before the page count.
        if (place.half > 0)
            places << QStringLiteral("%1%2").arg(place.page).arg(place.half == 1 ? 'a' : 'b');
        else if (place.pageCount > 1)
            places << QStringLiteral("%1-%2").arg(place.page).arg(place.lastPage());
        else
            places << QString::number(place.page);
    }
    return places.join(QStringLiteral(" | "));
}

// Builds the settings in one call; continuous reading is off unless asked for.
PageArrangement::Way way(bool spreads, bool split, bool continuous = false)
{
    PageArrangement::Way w;
    w.spreads = spreads;
    w.splitSpreads = split;
    w.continuous = continuous;
    return w;
}

} // namespace

void tst_PageArrangement::layoutFollowsThePagesRead_data()
{
    QTest::addColumn<PageArrangement::Way>("way");
    QTest::addColumn<bool>("widePageRead");
    QTest::addColumn<QString>("places");
    // Page 3 of 6 is wide once its header is read; until then it counts as a portrait page.
    QTest::newRow("pairs, page 3 not read") << way(true, false) << false << "0 | 1-2 | 3-4 | 5";
    // The wide page stands alone and pairing starts afresh after it, so 4 and 5 now share a place
    // where 3 and 4 did before.
    QTest::newRow("pairs, page 3 wide") << way(true, false) << true << "0 | 1-2 | 3 | 4-5";
    QTest::newRow("split, page 3 not read") << way(false, true) << false << "0 | 1 | 2 | 3 | 4 | 5";
    QTest::newRow("split, page 3 wide") << way(false, true) << true << "0 | 1 | 2 | 3a | 3b | 4 | 5";
    QTest::newRow("single pages") << way(false, false) << true << "0 | 1 | 2 | 3 | 4 | 5";
    // Continuous reading overrides both other settings, though they are switched on here.
    QTest::newRow("continuous shows wide pages whole") << way(true, true, true) << true << "0 | 1 | 2 | 3 | 4 | 5";
}

void tst_PageArrangement::layoutFollowsThePagesRead()
{
    QFETCH(PageArrangement::Way, way);
    QFETCH(bool, widePageRead);
    QFETCH(QString, places);
    PageArrangement arrangement;
    arrangement.reset(6);
    for (int page = 0; page < 6; ++page) {
        // Page 3 is left without a size in the rows where it has not been read; the other five are
        // set in every row.
        if (page != 3 || widePageRead)
            arrangement.setSize(page, page == 3 ? QSize(2400, 1800) : QSize(1200, 1800));
    }
    QCOMPARE(placesOf(arrangement.layout(way)), places);
}

// Setting a size returns whether the layout may have to be built again. An unread page counts as
// portrait, so learning that it is one changes nothing.
void tst_PageArrangement::onlyAWidePageChangesTheLayout()
{
    PageArrangement arrangement;
    arrangement.reset(4);
    QVERIFY(!arrangement.setSize(1, QSize(1200, 1800)));   // as it was counted already
    QVERIFY(arrangement.setSize(2, QSize(2400, 1800)));
    QVERIFY(!arrangement.setSize(2, QSize(2400, 1800)));   // known already
    QVERIFY(!arrangement.setSize(3, QSize()));             // a header that says nothing
    QVERIFY(!arrangement.setSize(7, QSize(2400, 1800)));   // no such page
    // Whether pages are wide matters only for pairs or split pages, and not in continuous reading
    // even when both are on.
    QVERIFY(PageArrangement::needsKinds(way(true, false)));
    QVERIFY(PageArrangement::needsKinds(way(false, true)));
    QVERIFY(!PageArrangement::needsKinds(way(true, true, true)));
    QVERIFY(!PageArrangement::needsKinds(way(false, false)));
}

void tst_PageArrangement::unknownPagesAreThoseNotRead()
{
    PageArrangement arrangement;
    arrangement.reset(6);
    arrangement.setSize(1, QSize(1200, 1800));
    arrangement.setSize(4, QSize(2400, 1800));
    // The range reaches past both ends of the book and is cut to its pages, 0 to 5.
    QCOMPARE(arrangement.unknownBetween(-3, 9), (QVector<int>{0, 2, 3, 5}));
    QCOMPARE(arrangement.unknownBetween(2, 4), (QVector<int>{2, 3}));
    // A reset forgets the sizes too: page 1 was known before and is listed again.
    arrangement.reset(3);
    QCOMPARE(arrangement.unknownBetween(0, 5), (QVector<int>{0, 1, 2}));
}

QTEST_GUILESS_MAIN(tst_PageArrangement)
#include "tst_PageArrangement.moc"
