/*
 * Turns a width and a list of section sizes into rectangles for headers and cells, and answers the
 * reverse questions: which item lies at a point, which items a band of heights meets, where a key
 * leads. The constructor makes one pass that fixes the columns, the first item and the top of each
 * section; the other methods only read these, so a new width or new counts need a new grid.
 * Heights are content coordinates, with no scrolling taken into account.
 */
#include "shelf/ShelfGrid.h"

#include <algorithm>

namespace strivela {

ShelfGrid::ShelfGrid(int width, const QVector<Section>& sections)
    : m_width(width)
    , m_sections(sections)
{
    // One spacing is added because n columns have only n - 1 gaps: a width of 800 gives 790 / 164
    // = 4 columns, and 830 is the first to hold 5. Set before the loop, since shownCount() and
    // rowsOf() read it.
    m_columns = std::max(1, (width - 2 * Margin + Spacing) / (CellWidth + Spacing));
    int y = Margin;
    for (int s = 0; s < m_sections.size(); ++s) {
        m_first << m_items;
        m_top << y;
        const int shown = shownCount(s);
        m_items += shown;
        if (shown == 0)
            continue;
        if (m_sections.at(s).header)
            y += HeaderHeight;
        y += rowsOf(s) * (CellHeight + Spacing);
    }
    // The spacing after the last row gives way to the bottom margin. One headed section of one row
    // ends at 12 + 30 + 276 = 318, so the height is 316.
    m_height = y + Margin - Spacing;
}

int ShelfGrid::shownCount(int section) const
{
    const Section& s = m_sections.at(section);
    return s.oneRow ? std::min(s.count, m_columns) : s.count;
}

int ShelfGrid::rowsOf(int section) const
{
    return (shownCount(section) + m_columns - 1) / m_columns;
}

int ShelfGrid::sectionOf(int item) const
{
    // Finds the last section whose first item is not past this one. Counts of 4, 0 and 5 give
    // first items 0, 4, 4, and item 4 goes to the third section. Item must be from 0 to
    // itemCount() - 1.
    const auto it = std::upper_bound(m_first.cbegin(), m_first.cend(), item);
    int section = int(it - m_first.cbegin()) - 1;
    // Empty sections share their first item with the next one.
    while (section > 0 && shownCount(section) == 0)
        --section;
    return section;
}

int ShelfGrid::rowOf(int item) const
{
    return (item - m_first.at(sectionOf(item))) / m_columns;
}

int ShelfGrid::columnOf(int item) const
{
    return (item - m_first.at(sectionOf(item))) % m_columns;
}

QRect ShelfGrid::headerRect(int section) const
{
    if (section < 0 || section >= m_sections.size() || !m_sections.at(section).header || shownCount(section) == 0)
        return {};
    return QRect(Margin, m_top.at(section), std::max(0, m_width - 2 * Margin), HeaderHeight);
}

QRect ShelfGrid::cellRect(int item) const
{
    if (item < 0 || item >= m_items)
        return {};
    const int section = sectionOf(item);
    const int top = m_top.at(section) + (m_sections.at(section).header ? HeaderHeight : 0);
    return QRect(Margin + columnOf(item) * (CellWidth + Spacing), top + rowOf(item) * (CellHeight + Spacing), CellWidth,
                 CellHeight);
}

int ShelfGrid::itemAt(const QPoint& point) const
{
    // Narrows the search to one row; a point in the gap beside or below a cell still meets the
    // row, and is refused by the exact test.
    const auto [first, last] = itemsMeeting(point.y(), point.y());
    for (int item = first; item <= last; ++item) {
        if (cellRect(item).contains(point))
            return item;
    }
    return -1;
}

QPair<int, int> ShelfGrid::itemsMeeting(int top, int bottom) const
{
    int first = -1;
    int last = -2;
    for (int s = 0; s < m_sections.size(); ++s) {
        if (shownCount(s) == 0)
            continue;
        const int rowsTop = m_top.at(s) + (m_sections.at(s).header ? HeaderHeight : 0);
        const int rows = rowsOf(s);
        // Rows lying wholly above or below are left out; the spacing below a row counts as its.
        const int firstRow = std::max(0, (top - rowsTop) / (CellHeight + Spacing));
        const int lastRow = std::min(rows - 1, (bottom - rowsTop) / (CellHeight + Spacing));
        // The first test is needed because division rounds towards zero: a bottom 12 above the
        // rows gives -12 / 276 = 0, which would pass for row 0.
        if (bottom < rowsTop || firstRow >= rows || lastRow < firstRow)
            continue;
        const int from = m_first.at(s) + firstRow * m_columns;
        const int to = std::min(m_first.at(s) + shownCount(s) - 1, m_first.at(s) + (lastRow + 1) * m_columns - 1);
        if (first < 0)
            first = from;
        last = to;
    }
    return {first < 0 ? 0 : first, last};
}

int ShelfGrid::itemAtRow(int section, int row, int column) const
{
    const int first = m_first.at(section) + row * m_columns;
    // A short last row has no cell in every column, so the section's last item stands in: with 10
    // items in 4 columns, row 2 and column 3 give item 9, not 11.
    return std::min(first + column, m_first.at(section) + shownCount(section) - 1);
}

int ShelfGrid::step(int item, Move move, int rows) const
{
    if (m_items == 0)
        return -1;
    // A selection that no longer fits the grid starts again from the first item.
    if (item < 0 || item >= m_items)
        return 0;
    switch (move) {
    case Move::Left: return std::max(0, item - 1);
    case Move::Right: return std::min(m_items - 1, item + 1);
    case Move::Home: return 0;
    case Move::End: return m_items - 1;
    case Move::Up:
    case Move::PageUp:
    case Move::Down:
    case Move::PageDown: break;
    }
    const bool down = move == Move::Down || move == Move::PageDown;
    int steps = (move == Move::Up || move == Move::Down) ? 1 : std::max(1, rows);
    int section = sectionOf(item);
    int row = rowOf(item);
    // Taken once from the starting item, so a page move through short rows doesn't drift to the
    // left.
    const int column = columnOf(item);
    while (steps-- > 0) {
        if (down) {
            if (row + 1 < rowsOf(section)) {
                ++row;
                continue;
            }
            int next = section + 1;
            while (next < m_sections.size() && shownCount(next) == 0)
                ++next;
            // At either end of the shelf the walk stops at the row reached, and a page move goes
            // as far as it can.
            if (next >= m_sections.size())
                break;
            section = next;
            row = 0;
        } else {
            if (row > 0) {
                --row;
                continue;
            }
            int previous = section - 1;
            while (previous >= 0 && shownCount(previous) == 0)
                --previous;
            if (previous < 0)
                break;
            section = previous;
            row = rowsOf(section) - 1;
        }
    }
    return itemAtRow(section, row, column);
}

} // namespace strivela
