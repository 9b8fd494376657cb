/*
 * Fits a region of a page into a viewport and blends between two regions, as pure functions of
 * their arguments. The scale comes from the region, then sizes the whole page and places it.
 */
#include "view/PageFraming.h"

#include <algorithm>
#include <cmath>

namespace strivela {

int framingMargin(QSize viewport)
{
    return std::max(8, std::min(viewport.width(), viewport.height()) / 50);
}

PageFraming frameRegion(QSizeF pageSize, QRectF region, QSize viewport, int margin, double maxScale)
{
    PageFraming framing;
    // The caller gets a scale of 0 here, so nothing may divide by it unchecked.
    if (pageSize.isEmpty() || viewport.isEmpty())
        return framing;
    const QRectF page(QPointF(0, 0), pageSize);
    // A region wholly off the page falls back to the whole page, as an empty one does.
    region = region.isEmpty() ? page : region & page;
    if (region.isEmpty())
        region = page;
    // A viewport smaller than its margins still shows the region, edge to edge.
    const double room = std::max(1, viewport.width() - 2 * margin);
    const double roomDown = std::max(1, viewport.height() - 2 * margin);
    // The tighter side decides: a 400x300 region in an 800x600 viewport with margin 12 gives
    // min(1.94, 1.92).
    double scale = std::min(room / region.width(), roomDown / region.height());
    // A maxScale of zero or less sets no limit.
    if (maxScale > 0)
        scale = std::min(scale, maxScale);
    framing.scale = scale;
    framing.size = QSize(std::max(1, int(std::lround(pageSize.width() * scale))),
                         std::max(1, int(std::lround(pageSize.height() * scale))));
    const QPointF centre = region.center() * scale;
    framing.offset = QPoint(int(std::lround(viewport.width() / 2.0 - centre.x())),
                            int(std::lround(viewport.height() / 2.0 - centre.y())));
    return framing;
}

QRectF regionBetween(const QRectF& from, const QRectF& to, double t)
{
    const double s = std::clamp(t, 0.0, 1.0);
    const auto mix = [s](double a, double b) { return a + (b - a) * s; };
    const QPointF topLeft(mix(from.left(), to.left()), mix(from.top(), to.top()));
    const QPointF bottomRight(mix(from.right(), to.right()), mix(from.bottom(), to.bottom()));
    return QRectF(topLeft, bottomRight);
}

} // namespace strivela
