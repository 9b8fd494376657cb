/*
 * Finds panels on a reduced drawing of the page and maps them back to the page's full size. The
 * page is read without cropping, so the rectangles count from the file's own corner, trimmed
 * borders included.
 */
#include "decoder/PanelFinder.h"

#include "decoder/PageFile.h"
#include "decoder/PageParts.h"

#include <cmath>

namespace strivela {

QVector<QRect> PanelFinder::find(const QString& path, const std::shared_ptr<PageSource>& document,
                                 PanelDetector::Order order)
{
    const PageFile page = PageFile::read(path, false, document);
    const QSize small = sizeWithin(page.size, AnalysedPixels);
    const QImage picture = page.loadDrawn(small);
    if (picture.isNull())
        return {};
    // The scale is taken from the picture that came back, not from the size asked for, so the
    // panels still land right if the two differ.
    return scaledTo(PanelDetector::detect(picture, order), picture.size(), page.size);
}

QVector<QRect> PanelFinder::scaledTo(const QVector<QRect>& panels, QSize small, QSize size)
{
    // An empty size would make the scales below divide by zero or collapse every panel.
    if (small.isEmpty() || size.isEmpty())
        return {};
    const double sx = double(size.width()) / small.width();
    const double sy = double(size.height()) / small.height();
    const QRect page(QPoint(0, 0), size);
    QVector<QRect> scaled;
    scaled.reserve(panels.size());
    for (const QRect& panel : panels) {
        // Edges, not corners' pixels, are scaled: a panel to the copy's edge stays at the page's.
        const int left = int(std::floor(panel.x() * sx));
        const int top = int(std::floor(panel.y() * sy));
        const int right = int(std::ceil((panel.x() + panel.width()) * sx));
        const int bottom = int(std::ceil((panel.y() + panel.height()) * sy));
        // From a copy 800 wide to a page 2000 wide the scale is 2.5: a panel at x 101, 50 wide,
        // gets left 252 (from 252.5) and right 378 (from 377.5). Rounding outwards never cuts into
        // a panel, and the intersection keeps the result on the page.
        scaled << (QRect(left, top, right - left, bottom - top) & page);
    }
    return scaled;
}

} // namespace strivela
