#include "app/ClickZones.h"

namespace strivela {

std::optional<Command> clickTurn(int x, int width, bool mangaOrder)
{
    if (width <= 0 || x < 0 || x >= width)
        return std::nullopt;
    // Compared in whole pixels times three, so that no third is a pixel short.
    const bool left = 3 * x < width;
    const bool right = 3 * x >= 2 * width;
    if (!left && !right)
        return std::nullopt;
    const bool forwards = right != mangaOrder;
    return forwards ? Command::Next : Command::Prev;
}

} // namespace strivela
