#include "app/WindowPlacement.h"

#include <algorithm>

namespace strivela {

namespace {
// As much of the top edge as a hand on the mouse needs to take the window and move it.
constexpr int graspWidth = 100;
constexpr int graspHeight = 30;
} // namespace

std::optional<QRect> usableWindowFrame(const QRect& saved, const QList<QRect>& screens, QSize minimum)
{
    if (!saved.isValid() || saved.isEmpty())
        return std::nullopt;
    QRect frame = saved;
    frame.setSize(frame.size().expandedTo(minimum));
    const QRect titleBar(frame.left(), frame.top(), frame.width(), graspHeight);
    for (const QRect& screen : screens) {
        const QRect reachable = screen.intersected(titleBar);
        if (reachable.width() >= std::min(graspWidth, frame.width()) && reachable.height() >= graspHeight)
            return frame;
    }
    return std::nullopt;
}

} // namespace strivela
