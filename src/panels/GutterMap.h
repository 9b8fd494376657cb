#pragma once

#include <QRect>
#include <QVector>

namespace strivela {

class GreyPage;
struct PageBackground;

// The page's open space: background pixels reached from the page's edge without crossing ink.
// The white inside a framed panel (a sky, a balloon) is closed off by the frame and is not
// part of it, so a row that is mostly open space runs between panels, not through one.
class GutterMap {
public:
    GutterMap(const GreyPage& page, const PageBackground& background);
    // A map of the same size whose open pixels are given, one byte a pixel, row by row.
    GutterMap(int width, int height, QVector<uchar> open);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isOpen(int x, int y) const { return m_open[y * m_width + x] != 0; }
    // Open pixels inside a rectangle of the map, in constant time.
    int openCount(const QRect& area) const;
    int openInRow(int y, int left, int right) const { return openCount(QRect(left, y, right - left, 1)); }
    int openInColumn(int x, int top, int bottom) const { return openCount(QRect(x, top, 1, bottom - top)); }

private:
    void fillFromEdges(const GreyPage& page, const PageBackground& background);
    void sumUp();

    int m_width = 0;
    int m_height = 0;
    QVector<uchar> m_open;
    QVector<int> m_sums; // (width + 1) x (height + 1) summed-area table of m_open
};

} // namespace strivela
