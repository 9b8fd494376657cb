/*
 * Marks the background connected to the page's edge, then builds a table from which the open
 * pixels of a rectangle are counted with four lookups. The table is derived from m_open, so
 * sumUp() has to run after the marks are complete, as both constructors do. The second constructor
 * skips the fill and takes its marks as given.
 */
#include "panels/GutterMap.h"

#include "panels/GreyPage.h"
#include "panels/PageBackground.h"

#include <utility>
#include <vector>

namespace strivela {

GutterMap::GutterMap(const GreyPage& page, const PageBackground& background)
    : m_width(page.width())
    , m_height(page.height())
{
    m_open.fill(0, m_width * m_height);
    fillFromEdges(page, background);
    sumUp();
}

// open needs width x height bytes of 0 or 1: isOpen() accepts any nonzero value, but sumUp() adds
// the bytes themselves.
GutterMap::GutterMap(int width, int height, QVector<uchar> open)
    : m_width(width)
    , m_height(height)
    , m_open(std::move(open))
{
    sumUp();
}

// Spreads only to the four side neighbours, so a frame line whose pixels touch just at their
// corners still holds the fill back.
void GutterMap::fillFromEdges(const GreyPage& page, const PageBackground& background)
{
    // Marks as it pushes, so each pixel enters the stack once.
    std::vector<int> stack;
    stack.reserve(size_t(m_width + m_height) * 4);
    auto visit = [&](int x, int y) {
        const int index = y * m_width + x;
        if (m_open[index] == 0 && background.matches(page.at(x, y))) {
            m_open[index] = 1;
            stack.push_back(index);
        }
    };
    // Every edge pixel is a possible start. Corners are visited twice, but the mark already set
    // makes the second visit do nothing.
    for (int x = 0; x < m_width; ++x) {
        visit(x, 0);
        visit(x, m_height - 1);
    }
    for (int y = 0; y < m_height; ++y) {
        visit(0, y);
        visit(m_width - 1, y);
    }
    while (!stack.empty()) {
        const int index = stack.back();
        stack.pop_back();
        const int x = index % m_width;
        const int y = index / m_width;
        if (x > 0) visit(x - 1, y);
        if (x + 1 < m_width) visit(x + 1, y);
        if (y > 0) visit(x, y - 1);
        if (y + 1 < m_height) visit(x, y + 1);
    }
}

void GutterMap::sumUp()
{
    const int stride = m_width + 1;
    // The extra first row and column stay zero, so openCount() needs no special case for areas at
    // the left or top edge.
    m_sums.fill(0, stride * (m_height + 1));
    for (int y = 0; y < m_height; ++y) {
        int rowSum = 0;
        const uchar* open = m_open.constData() + y * m_width;
        int* above = m_sums.data() + y * stride;
        int* here = above + stride;
        for (int x = 0; x < m_width; ++x) {
            rowSum += open[x];
            here[x + 1] = above[x + 1] + rowSum;
        }
    }
}

int GutterMap::openCount(const QRect& area) const
{
    // Parts outside the map count as nothing, and clipping keeps the table indices in range.
    const QRect inside = area.intersected(QRect(0, 0, m_width, m_height));
    if (inside.isEmpty())
        return 0;
    const int stride = m_width + 1;
    const int x0 = inside.left();
    const int y0 = inside.top();
    const int x1 = inside.right() + 1;
    const int y1 = inside.bottom() + 1;
    // The strip above and the strip to the left both contain the top-left corner, so it is
    // subtracted twice and added back once.
    return m_sums[y1 * stride + x1] - m_sums[y0 * stride + x1] - m_sums[y1 * stride + x0] + m_sums[y0 * stride + x0];
}

} // namespace strivela
