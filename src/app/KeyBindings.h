#pragma once

#include <Qt>
#include <QString>

namespace strivela {

// What a keystroke asks for. Empty: the key is not a command here.
struct KeyCommand {
    QString command;   // a command identifier ("next", "copy"...), or one of the extra names below

    static inline const QString openFolder = QStringLiteral("#openfolder");
    static inline const QString leaveFullScreen = QStringLiteral("#leavefull");
};

// Keys seen by the main window before any of its controls, outside full screen.
KeyCommand windowKey(int key, Qt::KeyboardModifiers modifiers);
// Keys of the viewport, the page picture and the full-screen window while in full screen.
KeyCommand fullScreenKey(int key, Qt::KeyboardModifiers modifiers);

} // namespace strivela
