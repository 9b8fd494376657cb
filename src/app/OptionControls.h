#pragma once

#include "app/Options.h"

class QComboBox;
class QWidget;

namespace strivela {

class CommandBar;
class ViewMenu;

// The controls the kept options are shown in (the toolbars' toggles, the zoom and interval boxes,
// the view menu's check items), which stay the only copy of them while the program runs.
class OptionControls {
public:
    struct Controls {
        CommandBar* mainBar = nullptr;
        QComboBox* zoomBox = nullptr;
        QComboBox* intervalBox = nullptr;
        ViewMenu* viewMenu = nullptr;
    };

    explicit OptionControls(const Controls& controls) : m_c(controls) {}

    // Shows the options. The reading items change without telling their listeners: the owner
    // applies them once, after everything is shown.
    void show(const Options& options) const;
    // The options as the controls show them, over base for what they do not show.
    Options read(Options base) const;

    // Puts the window where it last stood, when that is still on a screen.
    static void placeWindow(QWidget& window, const WindowPlacement& placement);

private:
    Controls m_c;
};

} // namespace strivela
