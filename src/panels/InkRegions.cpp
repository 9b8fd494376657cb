/*
 * Groups a map's closed pixels into 4-connected regions and works with their bounding boxes. One
 * flood fill serves both entry points: find keeps the boxes that are large enough and passes them
 * through inReadingOrder, while alone collects the pixels themselves to build a new map. Both scan
 * row by row and share a seen buffer with the fill, so no pixel is grown from twice.
 */
#include "panels/InkRegions.h"

#include "panels/GutterMap.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace strivela {

namespace {

// The bounding box of the closed pixels 4-connected to the start, each marked as seen.
QRect growFrom(const GutterMap& map, const QRect& area, int startX, int startY, std::vector<uchar>& seen, int& pixels,
               std::vector<QPoint>* members = nullptr)
{
    const int w = area.width();
    auto indexOf = [&](int x, int y) { return size_t(y - area.top()) * size_t(w) + size_t(x - area.left()); };
    std::vector<QPoint> stack{QPoint(startX, startY)};
    seen[indexOf(startX, startY)] = 1;
    int left = startX, right = startX, top = startY, bottom = startY;
    pixels = 0;
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        ++pixels;
        if (members)
            members->push_back(p);
        left = qMin(left, p.x());
        right = qMax(right, p.x());
        top = qMin(top, p.y());
        bottom = qMax(bottom, p.y());
        const QPoint next[] = {{p.x() - 1, p.y()}, {p.x() + 1, p.y()}, {p.x(), p.y() - 1}, {p.x(), p.y() + 1}};
        for (const QPoint& n : next) {
            // The bounds test has to come first: indexOf is only valid inside the area, and a
            // neighbour may lie one pixel outside it.
            if (!area.contains(n) || seen[indexOf(n.x(), n.y())] || map.isOpen(n.x(), n.y()))
                continue;
            // Marked when pushed, not when popped; otherwise a pixel reached from two neighbours
            // would be stacked and counted twice.
            seen[indexOf(n.x(), n.y())] = 1;
            stack.push_back(n);
        }
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

QVector<QRect> InkRegions::find(const GutterMap& map, const QRect& area, int minArea, Columns columns)
{
    std::vector<uchar> seen(size_t(area.width()) * size_t(area.height()), 0);
    QVector<QRect> regions;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const size_t index = size_t(y - area.top()) * size_t(area.width()) + size_t(x - area.left());
            if (seen[index] || map.isOpen(x, y))
                continue;
            int pixels = 0;
            const QRect box = growFrom(map, area, x, y, seen, pixels);
            // The box is measured, not the ink: a thin closed frame 100 by 50 counts as 5000
            // though few of its pixels are closed.
            if (qint64(box.width()) * box.height() >= minArea)
                regions.append(box);
        }
    }
    return inReadingOrder(regions, columns);
}

GutterMap InkRegions::alone(const GutterMap& map, const QRect& box)
{
    std::vector<uchar> seen(size_t(box.width()) * size_t(box.height()), 0);
    std::vector<QPoint> largest;
    std::vector<QPoint> members;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        for (int x = box.left(); x <= box.right(); ++x) {
            const size_t index = size_t(y - box.top()) * size_t(box.width()) + size_t(x - box.left());
            if (seen[index] || map.isOpen(x, y))
                continue;
            // growFrom appends, and after a swap this vector holds the former largest region.
            members.clear();
            int pixels = 0;
            growFrom(map, box, x, y, seen, pixels, &members);
            if (members.size() > largest.size())
                largest.swap(members);
        }
    }
    // The new map keeps the full size, so coordinates in the old map stay valid in it.
    QVector<uchar> open(map.width() * map.height(), 1);
    for (const QPoint& p : largest)
        open[p.y() * map.width() + p.x()] = 0;
    return GutterMap(map.width(), map.height(), std::move(open));
}

QVector<QRect> InkRegions::inReadingOrder(QVector<QRect> regions, Columns columns)
{
    std::sort(regions.begin(), regions.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    QVector<QRect> ordered;
    while (!regions.isEmpty()) {
        const QRect first = regions.takeFirst();
        QVector<QRect> row{first};
        // Rows are tested against the first region only, so they do not chain: with a first region
        // from 100 to 299, one from 250 to 400 has its middle at 325 and waits for a later row.
        for (int i = 0; i < regions.size();) {
            const int middle = regions[i].center().y();
            if (middle >= first.top() && middle <= first.bottom())
                row.append(regions.takeAt(i));
            else
                ++i;
        }
        std::sort(row.begin(), row.end(), [columns](const QRect& a, const QRect& b) {
            // Negating the right edge puts the rightmost first: edges 900 and 400 compare as -900
            // and -400.
            const int ax = columns == Columns::LeftToRight ? a.left() : -a.right();
            const int bx = columns == Columns::LeftToRight ? b.left() : -b.right();
            return ax != bx ? ax < bx : a.top() < b.top();
        });
        ordered += row;
    }
    return ordered;
}

} // namespace strivela
