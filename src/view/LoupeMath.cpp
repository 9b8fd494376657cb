/*
 * Works out the loupe's look and what it shows, keeping no state. Wheel turns become bounded
 * looks; a point on the drawing is traced back through the joined picture to one page's file, and
 * a square of file pixels is laid around such a point.
 */
#include "view/LoupeMath.h"

#include "decoder/PageFile.h"

#include <algorithm>
#include <cmath>

namespace strivela {

LoupeLook LoupeLook::withPowerStepped(int notches) const
{
    return bounded(power + notches, size);
}

LoupeLook LoupeLook::withSizeStepped(int notches) const
{
    return bounded(power, size + notches * SizeStep);
}

LoupeLook LoupeLook::bounded(int power, int size)
{
    return LoupeLook{std::clamp(power, MinPower, MaxPower), std::clamp(size, MinSize, MaxSize)};
}

std::optional<LoupeLook> LoupeLook::afterWheel(Qt::KeyboardModifiers held, QPoint angleDelta) const
{
    // Other modifiers are ignored, but Ctrl with Shift, or either with Alt, matches neither case
    // and gives none.
    const Qt::KeyboardModifiers keys = held & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (keys != Qt::ControlModifier && keys != Qt::ShiftModifier)
        return std::nullopt;
    // Some systems turn a wheel held with Shift into a sideways one.
    const int eighths = angleDelta.y() != 0 ? angleDelta.y() : angleDelta.x();
    // Only the direction counts: a delta of 240 is one notch, like 120, and a zero delta gives the
    // look back unchanged.
    const int notches = eighths > 0 ? 1 : eighths < 0 ? -1 : 0;
    return keys == Qt::ControlModifier ? withPowerStepped(notches) : withSizeStepped(notches);
}

std::optional<LoupeTarget> loupeTarget(QPointF point, QSize drawn, QSize left, std::optional<QSize> right)
{
    if (drawn.isEmpty() || left.isEmpty() || (right && right->isEmpty()))
        return std::nullopt;
    // The far edges are exclusive: in a drawing 500 wide, x 500 is already off the page.
    if (point.x() < 0 || point.y() < 0 || point.x() >= drawn.width() || point.y() >= drawn.height())
        return std::nullopt;
    // The joined picture the drawing is a scaling of: the single page's file itself, or the
    // two pages at the shorter one's height.
    const QSize joined = right ? spreadSize(left, *right) : left;
    const QPointF onJoined(point.x() * joined.width() / drawn.width(), point.y() * joined.height() / drawn.height());
    if (!right)
        return LoupeTarget{0, onJoined};
    // The left page's width at the joined height, as spreadSize gives it.
    const int height = joined.height();
    const double leftScale = double(left.height()) / height;
    const int leftWidth = left.height() == height
                              ? left.width()
                              : std::max(1, int(std::lround(double(left.width()) * height / left.height())));
    if (onJoined.x() < leftWidth)
        return LoupeTarget{0, QPointF(onJoined.x() * leftScale, onJoined.y() * leftScale)};
    // For pages of 800x1200 and 1000x1500 joined at height 1200, joined x 900 is 100 into the
    // right page, so 125 in its file.
    const double rightScale = double(right->height()) / height;
    return LoupeTarget{1, QPointF((onJoined.x() - leftWidth) * rightScale, onJoined.y() * rightScale)};
}

QRect loupeFileRect(QPointF centre, int devicePixels, int power)
{
    // Rounding up leaves no gap at the rim: 500 device pixels at power 3 take 167 file pixels.
    const int side = std::max(1, int(std::ceil(double(devicePixels) / std::max(1, power))));
    // Floor keeps rounding the same way left of the page: -0.5 becomes -1, where a plain cast
    // would give 0.
    const int x = int(std::floor(centre.x() - side / 2.0));
    const int y = int(std::floor(centre.y() - side / 2.0));
    return QRect(x, y, side, side);
}

} // namespace strivela
