#pragma once

#include <QRect>
#include <QVector>

namespace strivela {

// The reading order of a page's panels, from their rectangles: rows top to bottom, each row
// left to right (right to left for manga). Panels whose heights overlap by more than half the
// shorter one share a row, so a row whose panels are staggered (one reaches a little into the
// row above) is still read as one row. Within a row, panels whose widths overlap the same way
// form a column, read top to bottom before the next column: a tall panel beside a stack is read
// before the stack. Where neither rows nor columns part the panels, their given order stands.
class PanelOrder {
public:
    enum class Columns { LeftToRight, RightToLeft };

    static QVector<QRect> inReadingOrder(const QVector<QRect>& panels, Columns columns);

private:
    using Group = QVector<int>;

    static void order(const QVector<QRect>& panels, const Group& group, Qt::Orientation first, Columns columns,
                      bool triedOther, Group& out);
    static QVector<Group> bands(const QVector<QRect>& panels, const Group& group, Qt::Orientation across);
};

} // namespace strivela
