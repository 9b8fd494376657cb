#pragma once

#include <QRect>
#include <QSize>

namespace strivela {

// Where the thumbnail strip and the viewport go in the client area below the toolbars.
struct WindowLayout {
    QRect thumbFrame;
    QRect thumbPanel;
    QRect viewport;
    QRect viewportFrame;
};

constexpr int thumbFrameLeft = 1;
constexpr int thumbFrameWidth = 133;
// The strip and the viewport start this far below the toolbars.
constexpr int contentTop = 3;

WindowLayout computeWindowLayout(const QSize& client, bool thumbsVisible);

} // namespace strivela
