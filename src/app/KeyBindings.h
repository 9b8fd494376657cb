#pragma once

#include "app/CommandTable.h"

#include <Qt>

#include <optional>

namespace strivela {

// Keys seen by the main window before any of its controls, outside full screen.
std::optional<Command> windowKey(int key, Qt::KeyboardModifiers modifiers);
// Keys of the viewport, the page picture and the full-screen window while in full screen.
std::optional<Command> fullScreenKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace strivela
