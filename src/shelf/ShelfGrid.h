#pragma once

#include <QPoint>
#include <QRect>
#include <QVector>

namespace strivela {

// Where the shelf draws each cover: sections one under the other, each with its header line
// and its covers in rows as many columns wide as the width holds. A one-row section (the
// comics being read) shows only what its row holds. Items are numbered across the sections in
// order. Plain arithmetic of sizes: the widget draws what this says.
class ShelfGrid {
public:
    static constexpr int Margin = 12;
    static constexpr int Spacing = 14;
    static constexpr int CellWidth = 150;
    static constexpr int CoverHeight = 212;
    static constexpr int CellHeight = CoverHeight + 50;   // the cover, the progress bar, two title lines
    static constexpr int HeaderHeight = 30;

    struct Section {
        int count = 0;
        bool oneRow = false;
        bool header = true;
    };
    enum class Move { Left, Right, Up, Down, Home, End, PageUp, PageDown };

    ShelfGrid() = default;
    ShelfGrid(int width, const QVector<Section>& sections);

    int columns() const { return m_columns; }
    int itemCount() const { return m_items; }
    int height() const { return m_height; }
    // The items section shows (a one-row section shows at most a row).
    int shownCount(int section) const;
    int firstItem(int section) const { return m_first.value(section, m_items); }
    int sectionOf(int item) const;
    QRect cellRect(int item) const;
    QRect headerRect(int section) const;
    // The item under point (content coordinates), or -1.
    int itemAt(const QPoint& point) const;
    // The first and last items whose rows meet top..bottom; first > last when none does.
    QPair<int, int> itemsMeeting(int top, int bottom) const;
    // Where a key moves the selection from item; rows is the page's height in rows.
    int step(int item, Move move, int rows = 1) const;

private:
    int rowOf(int item) const;       // within its section
    int columnOf(int item) const;
    int itemAtRow(int section, int row, int column) const;
    int rowsOf(int section) const;

    int m_width = 0;
    int m_columns = 1;
    int m_items = 0;
    int m_height = 0;
    QVector<Section> m_sections;
    QVector<int> m_first;   // the first item of each section
    QVector<int> m_top;     // the top of each section's header (or first row)
};

} // namespace strivela
