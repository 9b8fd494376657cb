/*
 * Checks the arithmetic that stacks comic pages into one vertical strip: drawn sizes, tops, and
 * the scroll positions derived from them. Tables of rows feed most tests; a test function fetches
 * its row, builds a small layout and compares plain numbers, so no image or window is involved.
 * Two shared layouts, one of known sizes and one of unknown sizes, supply the offsets that the
 * scroll tables are worked out from. A change to either moves the expected numbers in those
 * tables.
 */
#include "reading/StripLayout.h"

#include <QTest>

using strivela::StripLayout;
using strivela::StripZoom;

using Sizes = QVector<QSize>;
using Offsets = QVector<qint64>;

// QTest keeps table cells as QVariant, so a type used in addColumn and QFETCH must be known to the
// meta-type system.
Q_DECLARE_METATYPE(StripZoom)
Q_DECLARE_METATYPE(StripLayout::PageRange)

namespace {

// A default QSize is -1 by -1, which is invalid; one row below shows that 0 by 0 counts as unknown
// too.
const QSize Unknown;

// Three pages drawn 100, 200 and 300 high, 10 apart: tops 0, 110 and 320, 620 in all.
StripLayout threePages()
{
    // The pages are already 100 wide, so fitting to 100 leaves the heights as given and the
    // offsets can be added up by hand.
    return StripLayout({ QSize(100, 100), QSize(100, 200), QSize(100, 300) }, StripZoom::fitWidth(100), 10);
}

// Three pages of unknown size fitted to 1000: 1500 high each, 10 apart, tops 0, 1510, 3020.
StripLayout unknownPages()
{
    // The total is 4520, so an 800 high viewport can scroll down to 3720 before any size changes.
    return StripLayout({ Unknown, Unknown, Unknown }, StripZoom::fitWidth(1000), 10);
}

} // namespace

// Qt Test runs the private slots and pairs a test with its table through the _data suffix, so both
// must be renamed together.
class tst_StripLayout : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void placesPages_data();
    void placesPages();
    void findsThePageAtAnOffset_data();
    void findsThePageAtAnOffset();
    void findsThePageAtTheMiddle_data();
    void findsThePageAtTheMiddle();
    void findsThePagesToDecode_data();
    void findsThePagesToDecode();
    void scrollsToAPagesTop_data();
    void scrollsToAPagesTop();
    void keepsWhatIsOnScreenWhenSizesChange_data();
    void keepsWhatIsOnScreenWhenSizesChange();
    void centresNarrowPages();
    void goesAScreenAtATime_data();
    void goesAScreenAtATime();
};

void tst_StripLayout::placesPages_data()
{
    QTest::addColumn<Sizes>("sizes");
    QTest::addColumn<StripZoom>("zoom");
    QTest::addColumn<int>("gap");
    QTest::addColumn<Sizes>("drawn");
    QTest::addColumn<Offsets>("tops");
    QTest::addColumn<qint64>("total");

    // An empty strip is 0 high: no gap is counted without pages.
    QTest::newRow("no pages") << Sizes{} << StripZoom::fitWidth(1000) << 8 << Sizes{} << Offsets{} << qint64(0);
    // The gap lies between pages only, so a single page gives 600, not 608.
    QTest::newRow("1 page") << Sizes{ QSize(800, 1200) } << StripZoom::fitWidth(400) << 8 << Sizes{ QSize(400, 600) }
                            << Offsets{ 0 } << qint64(600);
    QTest::newRow("gap 0, a strip cut into pages")
        << Sizes{ QSize(800, 2000), QSize(800, 2000), QSize(800, 1300) } << StripZoom::fitWidth(800) << 0
        << Sizes{ QSize(800, 2000), QSize(800, 2000), QSize(800, 1300) } << Offsets{ 0, 2000, 4000 } << qint64(5300);
    // The second page is halved and the third doubled. Tops follow as 0, 1500 + 10 = 1510 and 1510
    // + 500 + 10 = 2020, and the end is 2020 + 4000 = 6020.
    QTest::newRow("mixed sizes fitted to the width")
        << Sizes{ QSize(1000, 1500), QSize(2000, 1000), QSize(500, 2000) } << StripZoom::fitWidth(1000) << 10
        << Sizes{ QSize(1000, 1500), QSize(1000, 500), QSize(1000, 4000) } << Offsets{ 0, 1510, 2020 } << qint64(6020);
    QTest::newRow("tall strip enlarged to the width")
        << Sizes{ QSize(800, 50000) } << StripZoom::fitWidth(1920) << 10 << Sizes{ QSize(1920, 120000) } << Offsets{ 0 }
        << qint64(120000);
    // The tighter side decides the scale: 600 / 1500 = 0.4 for the first page by height, 800 /
    // 2000 = 0.4 for the second by width.
    QTest::newRow("whole pages in 800 x 600")
        << Sizes{ QSize(1000, 1500), QSize(2000, 1000) } << StripZoom::wholePage(800, 600) << 6
        << Sizes{ QSize(400, 600), QSize(800, 400) } << Offsets{ 0, 606 } << qint64(1006);
    QTest::newRow("at 50 %") << Sizes{ QSize(1800, 2700), QSize(800, 50000) } << StripZoom::scaledBy(0.5) << 4
                             << Sizes{ QSize(900, 1350), QSize(400, 25000) } << Offsets{ 0, 1354 } << qint64(26354);
    QTest::newRow("unknown size takes a comic page's aspect")
        << Sizes{ QSize(1000, 1500), Unknown, QSize(1000, 1000) } << StripZoom::fitWidth(500) << 4
        << Sizes{ QSize(500, 750), QSize(500, 750), QSize(500, 500) } << Offsets{ 0, 754, 1508 } << qint64(2008);
    // With a plain scale there is no target width to fit, so the unknown page borrows 1200 from
    // its neighbour above and gets 1200 * 3 / 2 = 1800 as its height.
    QTest::newRow("unknown at 100 %, as wide as the page before")
        << Sizes{ QSize(1200, 1000), Unknown, QSize(600, 600) } << StripZoom::scaledBy(1.0) << 0
        << Sizes{ QSize(1200, 1000), QSize(1200, 1800), QSize(600, 600) } << Offsets{ 0, 1000, 2800 } << qint64(3400);
    // No page comes before this one, so the width is taken from the first known page after it: 600
    // wide, 900 high.
    QTest::newRow("unknown first page, as wide as the first known")
        << Sizes{ QSize(0, 0), QSize(600, 600) } << StripZoom::scaledBy(1.0) << 0
        << Sizes{ QSize(600, 900), QSize(600, 600) } << Offsets{ 0, 900 } << qint64(1500);
    // With no width to borrow, the fallback is a page of 1000 by 1500.
    QTest::newRow("nothing known at 100 %") << Sizes{ Unknown } << StripZoom::scaledBy(1.0) << 0
                                            << Sizes{ QSize(1000, 1500) } << Offsets{ 0 } << qint64(1500);
    // 7 * 2 / 3 = 4.67 rounds to 5, while 1 * 2 / 5000 would round to 0 and is raised to 1, so no
    // page vanishes from the strip.
    QTest::newRow("heights rounded, never below one pixel")
        << Sizes{ QSize(3, 7), QSize(5000, 1) } << StripZoom::fitWidth(2) << 0 << Sizes{ QSize(2, 5), QSize(2, 1) }
        << Offsets{ 0, 5 } << qint64(6);
    // Taken literally, -5 would overlap the pages and put the second top at 5.
    QTest::newRow("a negative gap is none") << Sizes{ QSize(10, 10), QSize(10, 10) } << StripZoom::fitWidth(10) << -5
                                            << Sizes{ QSize(10, 10), QSize(10, 10) } << Offsets{ 0, 10 } << qint64(20);
}

void tst_StripLayout::placesPages()
{
    QFETCH(Sizes, sizes);
    QFETCH(StripZoom, zoom);
    QFETCH(int, gap);
    QFETCH(Sizes, drawn);
    QFETCH(Offsets, tops);
    QFETCH(qint64, total);
    const StripLayout layout(sizes, zoom, gap);
    // The count is compared first because the loop below relies on it.
    QCOMPARE(layout.pageCount(), sizes.size());
    Sizes drawnSizes;
    Offsets pageTops;
    for (int page = 0; page < layout.pageCount(); ++page) {
        drawnSizes << layout.pageSize(page);
        pageTops << layout.pageTop(page);
    }
    QCOMPARE(drawnSizes, drawn);
    QCOMPARE(pageTops, tops);
    QCOMPARE(layout.totalHeight(), total);
}

// Row names count pages from 1, the expected indexes from 0.
void tst_StripLayout::findsThePageAtAnOffset_data()
{
    QTest::addColumn<qint64>("y");
    QTest::addColumn<int>("page");
    QTest::newRow("top") << qint64(0) << 0;
    QTest::newRow("last row of page 1") << qint64(99) << 0;
    // Rows 100 to 109 belong to no page and are credited to the page above, so the index changes
    // only at 110.
    QTest::newRow("first row of the gap") << qint64(100) << 0;
    QTest::newRow("last row of the gap") << qint64(109) << 0;
    QTest::newRow("top of page 2") << qint64(110) << 1;
    QTest::newRow("bottom of page 2") << qint64(309) << 1;
    QTest::newRow("top of page 3") << qint64(320) << 2;
    QTest::newRow("last row") << qint64(619) << 2;
    // Offsets outside the strip give the nearest page, not an error.
    QTest::newRow("past the end") << qint64(5000) << 2;
    QTest::newRow("above the top") << qint64(-40) << 0;
}

void tst_StripLayout::findsThePageAtAnOffset()
{
    QFETCH(qint64, y);
    QFETCH(int, page);
    QCOMPARE(threePages().pageAt(y), page);
    // Without pages there is nothing to clamp to, so the answer is -1 whatever the offset.
    QCOMPARE(StripLayout().pageAt(y), -1);
}

// The place looked up is scrollTop plus half the viewport height, so a height of 210 from the top
// gives 105, inside the first gap, and 220 gives 110.
void tst_StripLayout::findsThePageAtTheMiddle_data()
{
    QTest::addColumn<qint64>("scrollTop");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("page");
    QTest::newRow("at the top") << qint64(0) << 100 << 0;
    // The middle on the gap: the page above is still the one read.
    QTest::newRow("middle exactly on a gap") << qint64(0) << 210 << 0;
    QTest::newRow("middle on the next page's top") << qint64(0) << 220 << 1;
    QTest::newRow("page 2 fills the middle") << qint64(150) << 100 << 1;
    QTest::newRow("at the end") << qint64(520) << 100 << 2;
    // The middle falls at 1000, beyond the 620 of the strip, so the last page is given although
    // all three are visible.
    QTest::newRow("viewport taller than the strip") << qint64(0) << 2000 << 2;
}

void tst_StripLayout::findsThePageAtTheMiddle()
{
    QFETCH(qint64, scrollTop);
    QFETCH(int, viewportHeight);
    QFETCH(int, page);
    QCOMPARE(threePages().middlePage(scrollTop, viewportHeight), page);
}

// The rows looked at run from scrollTop - margin up to, but not including, scrollTop +
// viewportHeight + margin. A page is in the range when at least one of its own rows is among them.
void tst_StripLayout::findsThePagesToDecode_data()
{
    QTest::addColumn<qint64>("scrollTop");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<int>("margin");
    QTest::addColumn<StripLayout::PageRange>("pages");
    QTest::newRow("first page only") << qint64(0) << 100 << 0 << StripLayout::PageRange{ 0, 0 };
    // Rows 0 to 109 end just above the second page, whose top is 110; one more row brings it in.
    QTest::newRow("down into the gap") << qint64(0) << 110 << 0 << StripLayout::PageRange{ 0, 0 };
    QTest::newRow("one row of the next page") << qint64(0) << 111 << 0 << StripLayout::PageRange{ 0, 1 };
    QTest::newRow("inside page 2") << qint64(150) << 100 << 0 << StripLayout::PageRange{ 1, 1 };
    // The margin starts the rows at 100, one past the first page's last row, 99.
    QTest::newRow("inside page 2, the margin just short of page 1") << qint64(150) << 100 << 50
                                                                   << StripLayout::PageRange{ 1, 1 };
    // The rows now start at 90, inside the first page, and end before 310, still short of the
    // third page at 320.
    QTest::newRow("inside page 2, the margin reaching page 1") << qint64(150) << 100 << 60
                                                              << StripLayout::PageRange{ 0, 1 };
    QTest::newRow("inside page 2, the margin reaching both") << qint64(150) << 100 << 200
                                                            << StripLayout::PageRange{ 0, 2 };
    // Unlike pageAt(), a gap does not count for the page above it here: rows 105 to 204 touch only
    // the second page.
    QTest::newRow("from the gap after page 1") << qint64(105) << 100 << 0 << StripLayout::PageRange{ 1, 1 };
    QTest::newRow("last page") << qint64(520) << 100 << 0 << StripLayout::PageRange{ 2, 2 };
    QTest::newRow("all of it") << qint64(0) << 5000 << 0 << StripLayout::PageRange{ 0, 2 };
}

void tst_StripLayout::findsThePagesToDecode()
{
    QFETCH(qint64, scrollTop);
    QFETCH(int, viewportHeight);
    QFETCH(int, margin);
    QFETCH(StripLayout::PageRange, pages);
    const StripLayout::PageRange found = threePages().pagesMeeting(scrollTop, viewportHeight, margin);
    QCOMPARE(found.first, pages.first);
    QCOMPARE(found.last, pages.last);
    // A comic of one page, which never scrolls, and one of none.
    const StripLayout one({ QSize(10, 10) }, StripZoom::fitWidth(10), 10);
    // The parentheses round the expected range keep the preprocessor from splitting the macro's
    // arguments at the comma within the braces.
    QCOMPARE(one.pagesMeeting(one.maxScroll(viewportHeight), viewportHeight, margin), (StripLayout::PageRange{ 0, 0 }));
    QVERIFY(StripLayout().pagesMeeting(scrollTop, viewportHeight, margin).isEmpty());
}

void tst_StripLayout::scrollsToAPagesTop_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<qint64>("scrollTop");
    QTest::newRow("first page") << 0 << 100 << qint64(0);
    QTest::newRow("second page") << 1 << 100 << qint64(110);
    QTest::newRow("last page") << 2 << 100 << qint64(320);
    // The page's top is 320, but the strip stops scrolling at 620 - 400 = 220.
    QTest::newRow("last page, as far as the strip scrolls") << 2 << 400 << qint64(220);
    // 620 - 1000 is negative, so the scroll limit is 0, not a position above the strip.
    QTest::newRow("strip shorter than the viewport") << 2 << 1000 << qint64(0);
    QTest::newRow("no such page") << 7 << 100 << qint64(0);
}

void tst_StripLayout::scrollsToAPagesTop()
{
    QFETCH(int, page);
    QFETCH(int, viewportHeight);
    QFETCH(qint64, scrollTop);
    QCOMPARE(threePages().scrollToPage(page, viewportHeight), scrollTop);
}

// Scroll position 2000 lies 490 into the second page, whose top is 1510. That place within the
// page must stay at the viewport's top: if the first page shrinks to 500, the second starts at 510
// and the result is 510 + 490 = 1000.
void tst_StripLayout::keepsWhatIsOnScreenWhenSizesChange_data()
{
    QTest::addColumn<qint64>("scrollTop");
    QTest::addColumn<int>("page");   // whose size becomes known; -1: the zoom fits to 500 instead
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qint64>("after");
    // Tops 0, 1510, 3020 before; 800 high viewport.
    QTest::newRow("a page above shrinks") << qint64(2000) << 0 << QSize(1000, 500) << qint64(1000);
    QTest::newRow("a page above grows") << qint64(2000) << 0 << QSize(1000, 2500) << qint64(3000);
    // The place is kept as a share of the page, so when its height doubles 490 becomes 980, and
    // 1510 + 980 = 2490.
    QTest::newRow("the page on screen grows") << qint64(2000) << 1 << QSize(1000, 3000) << qint64(2490);
    QTest::newRow("a page below changes") << qint64(2000) << 2 << QSize(1000, 400) << qint64(2000);
    // 1505 is 5 rows into the gap. Gap rows do not scale with the page, so the result is the new
    // page end plus 5.
    QTest::newRow("in the gap under a page that shrinks") << qint64(1505) << 0 << QSize(1000, 500) << qint64(505);
    QTest::newRow("at the very top") << qint64(0) << 0 << QSize(1000, 4000) << qint64(0);
    // The strip shrinks to 3120, and the result is held at the new limit, 3120 - 800 = 2320.
    QTest::newRow("the strip ends above the place") << qint64(3700) << 2 << QSize(1000, 100) << qint64(2320);
    // Pages halve; the gaps stay.
    QTest::newRow("half the width") << qint64(2000) << -1 << QSize() << qint64(1005);
}

void tst_StripLayout::keepsWhatIsOnScreenWhenSizesChange()
{
    QFETCH(qint64, scrollTop);
    QFETCH(int, page);
    QFETCH(QSize, size);
    QFETCH(qint64, after);
    // Both setters change the layout, so a fresh one is built for each row.
    StripLayout layout = unknownPages();
    const int viewportHeight = 800;
    // Fitting to 500 makes pages 750 high and puts the second top at 760; half of 490 is 245,
    // hence 1005.
    const qint64 moved = page < 0 ? layout.setZoom(StripZoom::fitWidth(500), scrollTop, viewportHeight)
                                  : layout.setHeaderSize(page, size, scrollTop, viewportHeight);
    QCOMPARE(moved, after);
}

void tst_StripLayout::centresNarrowPages()
{
    // The pages are drawn 400 and 800 wide, and the strip takes the width of the wider one.
    const StripLayout layout({ QSize(1000, 1500), QSize(2000, 1000) }, StripZoom::wholePage(800, 600), 0);
    QCOMPARE(layout.stripWidth(), 800);
    QCOMPARE(layout.pageLeft(0, 1000), 300);   // 400 wide in a 1000-wide viewport
    QCOMPARE(layout.pageLeft(1, 1000), 100);
    // Centring now uses the strip's width instead of the viewport's: (800 - 400) / 2 = 200.
    QCOMPARE(layout.pageLeft(0, 500), 200);    // the strip, wider than the viewport, scrolls across
    QCOMPARE(layout.pageLeft(1, 500), 0);
}

// The step is one viewport height, cut short at the first page top below scrollTop and at the
// scroll limit, so no page's beginning is skipped.
void tst_StripLayout::goesAScreenAtATime_data()
{
    QTest::addColumn<qint64>("scrollTop");
    QTest::addColumn<int>("viewportHeight");
    QTest::addColumn<qint64>("next");
    // Tops 0, 110, 320; 620 in all.
    QTest::newRow("a screen within the page") << qint64(320) << 50 << qint64(370);
    QTest::newRow("stops at the next page's top") << qint64(0) << 150 << qint64(110);
    QTest::newRow("from inside the gap to the next top") << qint64(105) << 150 << qint64(110);
    // The top already at scrollTop must not stop the step, or paging would never leave it.
    QTest::newRow("from a page's top, a screen into it") << qint64(110) << 150 << qint64(260);
    QTest::newRow("a page end near: its next page's top") << qint64(260) << 150 << qint64(320);
    // 400 + 150 = 550 is past the limit of 620 - 150 = 470.
    QTest::newRow("the last screen stops at the end") << qint64(400) << 150 << qint64(470);
    QTest::newRow("at the end it stays") << qint64(470) << 150 << qint64(470);
    QTest::newRow("strip shorter than the screen") << qint64(0) << 1000 << qint64(0);
}

void tst_StripLayout::goesAScreenAtATime()
{
    QFETCH(qint64, scrollTop);
    QFETCH(int, viewportHeight);
    QFETCH(qint64, next);
    QCOMPARE(threePages().nextScreen(scrollTop, viewportHeight), next);
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_StripLayout)
#include "tst_StripLayout.moc"
