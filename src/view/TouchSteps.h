#pragma once

#include "view/ReaderScroll.h"

namespace strivela {

// The arithmetic of pinching and swiping over the page, apart from the events that carry them.
class TouchSteps {
public:
    // The zoom, in per cent of the page's pixels, after a pinch that scaled the fingers'
    // distance by scale from startPercent; within the zoom box's 5..300.
    static int pinchedPercent(double startPercent, double scale);
    // The scroll that puts the point at fraction (0..1) of a picture of length under inView.
    static int anchoredScroll(double fraction, int length, int inView);
    // A swipe moved the fingers by dx, dy: mostly across and far enough, it turns the page, the
    // fingers going left to the next page, or in the manga order to the page before.
    static ScrollTurn swipeTurn(double dx, double dy, double minimum, bool mangaOrder);
};

} // namespace strivela
