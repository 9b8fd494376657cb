#include "decoder/PageParts.h"

#include <algorithm>
#include <cmath>

namespace strivela {

namespace {
qint64 pixels(QSize size)
{
    return qint64(std::max(0, size.width())) * std::max(0, size.height());
}

// The scale of the drawing to the source along one side, as the cropped page is drawn.
double scaleAlong(int drawn, int croppedSource)
{
    return croppedSource > 0 ? double(drawn) / croppedSource : 1.0;
}
} // namespace

qint64 drawingBudget(QSize viewport)
{
    return std::max(4 * pixels(viewport), kOrdinaryPagePixels);
}

PageDrawing choosePageDrawing(QSize source, QSize drawn, QSize viewport)
{
    const qint64 budget = drawingBudget(viewport);
    // Checked before the source: a huge page that is also drawn huge has to go in parts, since one
    // scaled drawing would itself exceed the budget.
    if (pixels(drawn) > budget)
        return PageDrawing::Parts;
    if (pixels(source) > budget)
        return PageDrawing::Scaled;
    return PageDrawing::Whole;
}

QSize sizeWithin(QSize size, qint64 maxPixels)
{
    if (size.isEmpty() || pixels(size) <= maxPixels)
        return size;
    const qint64 bound = std::max<qint64>(1, maxPixels);
    // 4000x6000 held to 4,000,000 pixels gives a scale of about 0.408 and a result of 1632x2449.
    const double scale = std::sqrt(double(bound) / double(pixels(size)));
    const int width = std::max(1, int(std::floor(size.width() * scale)));
    // A side brought to one pixel cannot shrink further; the other then takes the rest.
    const qint64 height = std::min<qint64>(qint64(std::floor(size.height() * scale)), bound / width);
    return QSize(width, int(std::max<qint64>(1, height)));
}

QSize standInSize(QSize drawn, QSize viewport)
{
    return sizeWithin(drawn, std::max<qint64>(1, pixels(viewport)));
}

QRect partAround(const QRect& visible, QSize drawn)
{
    const int across = visible.width() / 4;
    const int down = visible.height() / 2;
    return visible.adjusted(-across, -down, across, down) & QRect(QPoint(0, 0), drawn);
}

bool needsNewPart(const QRect& visible, const QRect& part, QSize drawn)
{
    if (part.isEmpty())
        return true;
    const int across = visible.width() / 4;
    const int down = visible.height() / 4;
    // partAround() decodes half a screen above and below, but only a quarter is demanded here:
    // with 800 visible rows, a part lasts for 200 rows of vertical scrolling before a new one is
    // needed.
    const QRect wanted = visible.adjusted(-across, -down, across, down) & QRect(QPoint(0, 0), drawn);
    return !part.contains(wanted);
}

QSize croppedSize(QSize source, const QMargins& crop)
{
    return QSize(source.width() - crop.left() - crop.right(), source.height() - crop.top() - crop.bottom());
}

QSize uncroppedDrawing(QSize drawn, QSize source, const QMargins& crop)
{
    if (crop.isNull())
        return drawn;
    const QSize cropped = croppedSize(source, crop);
    // A 1000x1500 source losing 100 at each side and 150 at top and bottom is 800x1200; drawn at
    // 400x600 the scale is 0.5, so the full drawing is 500x750.
    return QSize(int(std::lround(source.width() * scaleAlong(drawn.width(), cropped.width()))),
                 int(std::lround(source.height() * scaleAlong(drawn.height(), cropped.height()))));
}

QRect onUncroppedDrawing(const QRect& part, QSize drawn, QSize source, const QMargins& crop)
{
    if (crop.isNull())
        return part;
    const QSize cropped = croppedSize(source, crop);
    const QSize full = uncroppedDrawing(drawn, source, crop);
    const int left = int(std::lround(crop.left() * scaleAlong(drawn.width(), cropped.width())));
    const int top = int(std::lround(crop.top() * scaleAlong(drawn.height(), cropped.height())));
    // Size and offset are rounded separately, so the shifted part may overshoot the full drawing
    // slightly; the intersection cuts that off.
    return part.translated(left, top) & QRect(QPoint(0, 0), full);
}

} // namespace strivela
