#pragma once

#include "app/CommandTable.h"

class QAction;
class QComboBox;
class QMainWindow;
class QString;
class QToolBar;
class QToolButton;

namespace strivela {

class CommandBar;
class IconSet;

// What the two toolbar rows hold besides their command buttons.
struct Toolbars {
    CommandBar* main = nullptr;        // Toolbar1
    CommandBar* page = nullptr;        // Toolbar2
    QComboBox* pageBox = nullptr;      // Combo1
    QComboBox* zoomBox = nullptr;      // Combo2
    QComboBox* intervalBox = nullptr;  // Combo3
    QAction* link = nullptr;           // the link button (Toolbar4)
    QToolButton* caption = nullptr;    // the page caption (Toolbar5)
    QAction* captionAction = nullptr;  // shows and hides the caption on its toolbar
};

// Builds the main and the page toolbar from the command table, with the combo boxes laid
// where the original design had blank spacers, the link button at the right end of the first
// row and the page caption at the right end of the second.
class ToolbarBuilder {
public:
    static Toolbars build(QMainWindow& window, const IconSet& icons);

private:
    static void addCommands(CommandBar* bar, Toolbar which, const Toolbars& boxes);
    static void layBoxesAfter(Command command, CommandBar* bar, const Toolbars& boxes);
    static QComboBox* makeBox(const QString& name, const QString& tooltip, int width);
    static void addLink(CommandBar* bar, const IconSet& icons, Toolbars& toolbars);
    static void addCaption(CommandBar* bar, Toolbars& toolbars);
};

} // namespace strivela
