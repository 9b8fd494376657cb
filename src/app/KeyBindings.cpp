/*
 * Both lookups read the same command table and differ only in the full-screen flag they pass.
 */
#include "app/KeyBindings.h"

namespace strivela {

std::optional<Command> windowKey(int key, Qt::KeyboardModifiers modifiers)
{
    return CommandTable::forKey(key, modifiers, false);
}

std::optional<Command> fullScreenKey(int key, Qt::KeyboardModifiers modifiers)
{
    return CommandTable::forKey(key, modifiers, true);
}

} // namespace strivela
