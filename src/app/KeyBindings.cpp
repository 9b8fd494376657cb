#include "app/KeyBindings.h"

namespace strivela {

namespace {

// Only Ctrl counts; the keypad flag says nothing about the user's intent.
bool ctrlAlone(Qt::KeyboardModifiers m)
{
    return (m & ~Qt::KeypadModifier) == Qt::ControlModifier;
}

bool altAlone(Qt::KeyboardModifiers m)
{
    return (m & ~Qt::KeypadModifier) == Qt::AltModifier;
}

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

KeyCommand make(const QString& command)
{
    return KeyCommand{command};
}

// Ctrl with a letter; opening and full screen are not offered from inside full screen.
KeyCommand ctrlCommand(int key, bool inFullScreen)
{
    switch (key) {
    case Qt::Key_I:
        return make(QStringLiteral("savepic"));
    case Qt::Key_S:
        return make(QStringLiteral("saveas"));
    case Qt::Key_P:
        return make(QStringLiteral("print"));
    case Qt::Key_C:
    case Qt::Key_Insert:
        return make(QStringLiteral("copy"));
    default:
        break;
    }
    if (inFullScreen)
        return {};
    switch (key) {
    case Qt::Key_O:
        return make(QStringLiteral("open"));
    case Qt::Key_B:
        return make(KeyCommand::openFolder);
    case Qt::Key_F:
        return make(QStringLiteral("full"));
    default:
        return {};
    }
}

} // namespace

KeyCommand windowKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_PageDown:
        return make(QStringLiteral("next"));
    case Qt::Key_PageUp:
        return make(QStringLiteral("prev"));
    case Qt::Key_F1:
        return make(QStringLiteral("about"));
    default:
        break;
    }
    if (ctrlAlone(modifiers)) {
        const KeyCommand command = ctrlCommand(key, false);
        if (!command.command.isEmpty())
            return command;
    }
    if (isEnter(key) && altAlone(modifiers))
        return make(QStringLiteral("full"));
    return {};
}

KeyCommand fullScreenKey(int key, Qt::KeyboardModifiers modifiers)
{
    switch (key) {
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return make(QStringLiteral("next"));
    case Qt::Key_PageUp:
    case Qt::Key_Backspace:
        return make(QStringLiteral("prev"));
    case Qt::Key_F1:
        return make(QStringLiteral("about"));
    case Qt::Key_Escape:
        return make(KeyCommand::leaveFullScreen);
    default:
        break;
    }
    if (ctrlAlone(modifiers)) {
        const KeyCommand command = ctrlCommand(key, true);
        if (!command.command.isEmpty())
            return command;
    }
    if (isEnter(key) && altAlone(modifiers))
        return make(KeyCommand::leaveFullScreen);
    return {};
}

} // namespace strivela
