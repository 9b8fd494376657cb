/*
 * Checks the layout arithmetic of ShelfGrid, which needs only a width and a list of sections, so
 * no window is opened. QtTest runs each function once per row of the _data function of the same
 * name, and each run builds its own grid. The expected numbers are worked out by hand from margins
 * of 12, cells of 150 by 262, gaps of 14 and headers of 30 pixels, so a change to one of these
 * sizes means reckoning them again. Items are numbered on through the sections, counting just the
 * ones shown.
 */
#include "shelf/ShelfGrid.h"

#include <QTest>

using namespace strivela;
using Section = ShelfGrid::Section;
using Move = ShelfGrid::Move;

// QtTest keeps column values by their metatype, so the types given to addColumn() and QFETCH() are
// declared here.
Q_DECLARE_METATYPE(QVector<Section>)
Q_DECLARE_METATYPE(Move)

class ShelfGridTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columns_data();
    void columns();
    void cellsAndHeaders_data();
    void cellsAndHeaders();
    void itemAtPoint_data();
    void itemAtPoint();
    void keysMove_data();
    void keysMove();
    void itemsMeetingAScreen();
};

// 12 + 3 * 150 + 2 * 14 + 12 = 502: three columns need 502 pixels.
void ShelfGridTest::columns_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("columns");
    // Too narrow for a single cell, the grid still has 1 column, not 0.
    QTest::newRow("narrower than one") << 50 << 1;
    QTest::newRow("one exactly") << 174 << 1;
    QTest::newRow("one pixel short of three") << 501 << 2;
    QTest::newRow("three exactly") << 502 << 3;
    // Seven columns need 24 + 7 * 150 + 6 * 14 = 1158 pixels and eight need 1322, so 1280 gives 7.
    QTest::newRow("1280") << 1280 << 7;
}

void ShelfGridTest::columns()
{
    QFETCH(int, width);
    QFETCH(int, columns);
    QCOMPARE(ShelfGrid(width, {{5, false, false}}).columns(), columns);
}

void ShelfGridTest::cellsAndHeaders_data()
{
    QTest::addColumn<QVector<Section>>("sections");
    QTest::addColumn<int>("item");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<int>("height");
    const QVector<Section> plain{{5, false, false}};
    // Rows are 262 high and 14 apart; a header takes 30.
    QTest::newRow("first") << plain << 0 << QRect(12, 12, 150, 262) << 12 + 2 * 276 - 14 + 12;
    QTest::newRow("third, last of its row") << plain << 2 << QRect(340, 12, 150, 262) << 562;
    QTest::newRow("fourth, second row") << plain << 3 << QRect(12, 288, 150, 262) << 562;
    const QVector<Section> reading{{7, true, true}, {4, false, true}};
    // The reading row keeps 3 of its 7; the next section's header follows its one row.
    QTest::newRow("reading row, last shown") << reading << 2 << QRect(340, 42, 150, 262) << 12 + 30 + 276 + 30 + 2 * 276 - 14 + 12;
    // This is item 3, not 7: the four reading items that do not fit get no number.
    QTest::newRow("next section's first") << reading << 3 << QRect(12, 12 + 30 + 276 + 30, 150, 262) << 898;
    // With no items the header goes too, so the second section's header starts at the top margin
    // and its first cell at 12 + 30 = 42.
    const QVector<Section> withEmpty{{0, true, true}, {2, false, true}};
    QTest::newRow("empty section takes no room") << withEmpty << 0 << QRect(12, 42, 150, 262) << 12 + 30 + 262 + 12;
}

void ShelfGridTest::cellsAndHeaders()
{
    QFETCH(QVector<Section>, sections);
    QFETCH(int, item);
    QFETCH(QRect, cell);
    QFETCH(int, height);
    const ShelfGrid grid(502, sections);
    QCOMPARE(grid.cellRect(item), cell);
    QCOMPARE(grid.height(), height);
    // A section with no header or no items gives a null rectangle. A shown header spans the width
    // less both margins: 502 - 24 = 478.
    if (sections.at(0).header && sections.at(0).count > 0)
        QCOMPARE(grid.headerRect(0), QRect(12, 12, 478, 30));
    else
        QCOMPARE(grid.headerRect(0), QRect());
}

void ShelfGridTest::itemAtPoint_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("item");
    QTest::newRow("first cell's corner") << QPoint(12, 12) << 0;
    QTest::newRow("margin") << QPoint(11, 12) << -1;
    // The cell's last pixels are 12 + 150 - 1 = 161 across and 12 + 262 - 1 = 273 down; one
    // further is the gap.
    QTest::newRow("last pixel of the first cell") << QPoint(161, 273) << 0;
    QTest::newRow("gap between columns") << QPoint(162, 100) << -1;
    QTest::newRow("second column") << QPoint(176, 100) << 1;
    QTest::newRow("gap between rows") << QPoint(100, 280) << -1;
    QTest::newRow("second row") << QPoint(100, 288) << 3;
    QTest::newRow("after the last item of a short row") << QPoint(200, 300) << 4;
    // The point lies in the third column of the second row, which would be item 5, but five items
    // end at 4.
    QTest::newRow("where no sixth item is") << QPoint(350, 300) << -1;
}

void ShelfGridTest::itemAtPoint()
{
    QFETCH(QPoint, point);
    QFETCH(int, item);
    QCOMPARE(ShelfGrid(502, {{5, false, false}}).itemAt(point), item);
}

void ShelfGridTest::keysMove_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<Move>("move");
    QTest::addColumn<int>("to");
    // Three columns: the reading row holds 0..2 (of 4), then 3..9 in rows 3-5, 6-8, 9.
    QTest::newRow("right") << 0 << Move::Right << 1;
    QTest::newRow("right at the end") << 9 << Move::Right << 9;
    QTest::newRow("left at the start") << 0 << Move::Left << 0;
    QTest::newRow("down from the reading row keeps the column") << 2 << Move::Down << 5;
    QTest::newRow("up into the reading row") << 4 << Move::Up << 1;
    // Nothing lies below 8 in the third column, so the move ends on the last item.
    QTest::newRow("down into a short last row") << 8 << Move::Down << 9;
    QTest::newRow("down on the last row stays") << 9 << Move::Down << 9;
    QTest::newRow("up on the first row stays") << 1 << Move::Up << 1;
    QTest::newRow("page down two rows") << 0 << Move::PageDown << 6;
    QTest::newRow("page up past the top") << 7 << Move::PageUp << 1;
    QTest::newRow("home") << 7 << Move::Home << 0;
    QTest::newRow("end") << 1 << Move::End << 9;
}

void ShelfGridTest::keysMove()
{
    QFETCH(int, from);
    QFETCH(Move, move);
    QFETCH(int, to);
    const ShelfGrid grid(502, {{4, true, true}, {7, false, true}});
    QCOMPARE(grid.itemCount(), 10);
    // The 2 is the number of rows a page covers: from 0, page down goes by rows 0, 3, 6 and lands
    // on 6.
    QCOMPARE(grid.step(from, move, 2), to);
}

void ShelfGridTest::itemsMeetingAScreen()
{
    const ShelfGrid grid(502, {{30, false, false}});
    // Rows start at 12, 288, 564, 840: from 300 to 900 the second to the fourth row show.
    QCOMPARE(grid.itemsMeeting(300, 900), qMakePair(3, 11));
    QCOMPARE(grid.itemsMeeting(0, 100), qMakePair(0, 2));
    // Below the last row the range is empty, which shows as an end before its start, since both
    // ends are inclusive.
    QCOMPARE(grid.itemsMeeting(100000, 100600).second < grid.itemsMeeting(100000, 100600).first, true);
}

QTEST_GUILESS_MAIN(ShelfGridTest)
#include "tst_ShelfGrid.moc"
