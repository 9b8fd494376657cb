#pragma once

#include <QRect>
#include <QVector>

#include "panels/GutterMap.h"

namespace strivela {

// The panels of a stretch that no straight gutter cuts, as the ink regions the open space
// keeps apart: a layout where one panel reaches into the row above, so that no gutter runs
// right across. Regions are grown from the closed pixels and put in reading order by rows.
class InkRegions {
public:
    enum class Columns { LeftToRight, RightToLeft };

    // Bounding boxes of the regions of the area at least minArea pixels large, in reading order.
    static QVector<QRect> find(const GutterMap& map, const QRect& area, int minArea, Columns columns);

    // The map with only the largest ink region inside box left closed: the other regions' ink
    // that reaches into its box (a neighbour's corner) counts as open space there.
    static GutterMap alone(const GutterMap& map, const QRect& box);

    // Rows top to bottom: a region whose middle lies within the first region of a row joins
    // that row; each row left to right (or right to left), ties taken top first.
    static QVector<QRect> inReadingOrder(QVector<QRect> regions, Columns columns);
};

} // namespace strivela
