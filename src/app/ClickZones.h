#pragma once

#include "common/Command.h"

#include <optional>

namespace strivela {

// "Листать щелчком по краю": a click on the outer thirds of the view turns the page, the
// right third forwards; in manga order the pages run the other way and so do the thirds.
// The middle third is left to panning.
std::optional<Command> clickTurn(int x, int width, bool mangaOrder);

} // namespace strivela
