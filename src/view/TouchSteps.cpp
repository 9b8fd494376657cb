/*
 * Turns finger movements into a zoom percentage, a scroll position or a page turn, without keeping
 * state between calls.
 */
#include "view/TouchSteps.h"

#include <algorithm>
#include <cmath>

namespace strivela {

int TouchSteps::pinchedPercent(double startPercent, double scale)
{
    // Negated so that a NaN scale is caught too; the starting zoom is then kept, within 5..300.
    if (!(scale > 0) || !(startPercent > 0))
        return std::clamp(int(std::lround(startPercent)), 5, 300);
    return std::clamp(int(std::lround(startPercent * scale)), 5, 300);
}

int TouchSteps::anchoredScroll(double fraction, int length, int inView)
{
    // Half of 2000 under 300 gives 700; the upper end isn't limited here.
    return std::max(0, int(std::lround(fraction * length)) - inView);
}

ScrollTurn TouchSteps::swipeTurn(double dx, double dy, double minimum, bool mangaOrder)
{
    // With dx -120, a dy of 50 can turn the page but 60 can't.
    if (std::abs(dx) < minimum || std::abs(dx) <= 2 * std::abs(dy))
        return ScrollTurn::None;
    const bool forwards = (dx < 0) != mangaOrder;
    return forwards ? ScrollTurn::Next : ScrollTurn::Previous;
}

} // namespace strivela
