/*
 * Works out where one scrolling step leaves a page, or that it turns the page. The public steps
 * differ only in the distance and the right to turn that they pass to step(); no state is kept.
 */
#include "view/ReaderScroll.h"

#include <algorithm>

namespace strivela {

int ReaderScroll::tenth(int viewHeight)
{
    return std::max(1, viewHeight / 10);
}

ScrollStep ReaderScroll::line(int value, int max, int viewHeight, int direction)
{
    return step(value, max, tenth(viewHeight), direction, false);
}

ScrollStep ReaderScroll::screen(int value, int max, int viewHeight, int direction)
{
    return step(value, max, std::max(1, viewHeight), direction, true);
}

ScrollStep ReaderScroll::notch(int value, int max, int viewHeight, int direction)
{
    return step(value, max, tenth(viewHeight), direction, true);
}

ScrollStep ReaderScroll::step(int value, int max, int distance, int direction, bool turns)
{
    max = std::max(max, 0);
    value = std::clamp(value, 0, max);
    // A direction of 0 counts as up. From 950 of 1000, a screen of 800 down stops at 1000 without
    // turning; only the next one gives Next.
    const bool atEnd = direction > 0 ? value >= max : value <= 0;
    if (atEnd)
        return {value, turns ? (direction > 0 ? ScrollTurn::Next : ScrollTurn::Previous) : ScrollTurn::None};
    return {std::clamp(value + (direction > 0 ? distance : -distance), 0, max), ScrollTurn::None};
}

} // namespace strivela
