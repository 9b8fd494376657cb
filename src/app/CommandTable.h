#pragma once

#include "common/Command.h"

#include <Qt>
#include <QString>
#include <QVector>

#include <optional>

namespace strivela {

enum class ButtonStyle { Plain, DropDown, Check, Separator, Spacer };
// The toolbar that carries a command's button.
enum class Toolbar { None, Main, Page };

// A key that asks for a command: with any modifiers, with Ctrl, Alt or Shift alone held, or
// with none.
struct KeyChord {
    enum class Held { Any, CtrlAlone, AltAlone, ShiftAlone, Bare };
    enum class Where { Window, FullScreen, Both };
    int key = 0;             // Qt::Key_Return stands for both Enter keys
    Held held = Held::Any;
    Where where = Where::Both;
};

// One row of the command table.
struct CommandRow {
    Command command;
    QString key;            // the command's identifier, the key of its button ("open")
    QString icon;           // key in the icon set
    QString tooltip;
    bool availableWithoutComic = false;   // stays available while no comic is open
    QString menuText;       // caption in the menus
    QString shortcut;       // label shown after a tab in the menus ("Ctrl+O")
    Toolbar bar = Toolbar::None;
    ButtonStyle style = ButtonStyle::Plain;
    bool pressed = false;   // a check button's state before the options are applied
    std::optional<QString> separatorBefore;   // a separator, keyed when the text is not empty
    bool slideshowOff = false;                // disabled while a slideshow runs
    QVector<KeyChord> keys;
};

// The commands in toolbar order: the main toolbar's buttons, then the page toolbar's, then
// the commands that have no button. Toolbars, menus, keys and enablement all read it; it is
// data only. A new command is a row here and its case in CommandHandlers::run.
class CommandTable {
public:
    static const QVector<CommandRow>& rows();
    static const CommandRow& of(Command command);
    static std::optional<Command> byKey(const QString& key);
    // The menu caption followed by a tab and the shortcut label when there is one.
    static QString menuCaption(Command command);
    // The command a key asks for in the window or in full screen; none when it asks for none.
    static std::optional<Command> forKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen);
    static bool chordMatches(const KeyChord& chord, int key, Qt::KeyboardModifiers modifiers, bool fullScreen);
};

} // namespace strivela
