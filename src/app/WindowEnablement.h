#pragma once

#include "app/CommandTable.h"

class QComboBox;
class QWidget;

namespace strivela {

class CommandBar;
class ViewMenu;

// Switches the window's commands and controls on and off by the enablement rules: a command
// is available exactly when its button is enabled.
class WindowEnablement {
public:
    struct Controls {
        CommandBar* mainBar = nullptr;
        CommandBar* pageBar = nullptr;
        QComboBox* pageBox = nullptr;
        QComboBox* zoomBox = nullptr;
        QComboBox* intervalBox = nullptr;
        QWidget* thumbPanel = nullptr;
        ViewMenu* viewMenu = nullptr;
    };

    void setControls(const Controls& controls) { m_c = controls; }

    // The toolbar holding a command's button; null for a command without one.
    CommandBar* barOf(Command command) const;
    bool isAvailable(Command command) const;

    // Everything on or off as a comic is opened or closed; with no comic the "en" commands stay.
    void AllEnabled(bool en);
    // What a running slideshow switches off, and back on when it stops.
    void FSMenuEn(bool en);
    // "prev" and "next" from the page box's position.
    void CheckNextPrev();
    // "prev" and "next" as the reader can turn, which may go past the page box's ends.
    void setTurning(bool next, bool previous);
    // Turns and flips of the page shown; off in continuous reading, whose pages are drawn as they are.
    void setPageChanges(bool en);

private:
    Controls m_c;
};

} // namespace strivela
