/*
 * Computes the rectangles of the strip and the viewport from the client size alone, without
 * touching a widget.
 */
#include "app/WindowLayout.h"

namespace strivela {

WindowLayout computeWindowLayout(const QSize& client, bool thumbsVisible)
{
    WindowLayout l;
    const int frameHeight = client.height() - contentTop - 1;
    l.thumbFrame = QRect(thumbFrameLeft, contentTop, thumbFrameWidth, frameHeight);
    l.thumbPanel = QRect(l.thumbFrame.left() + 1, l.thumbFrame.top() + 1, thumbFrameWidth - 2, frameHeight - 2);
    // In a client 800 wide the viewport starts at 139 and is 659 wide; with the strip hidden it
    // starts at 3 and is 795 wide.
    const int viewportLeft = thumbsVisible ? thumbFrameLeft + thumbFrameWidth + 5 : 3;
    const int viewportTop = l.thumbPanel.top();
    l.viewport = QRect(viewportLeft, viewportTop, client.width() - viewportLeft - 2, client.height() - viewportTop - 2);
    l.viewportFrame = l.viewport.adjusted(-1, -1, 1, 1);
    return l;
}

} // namespace strivela
