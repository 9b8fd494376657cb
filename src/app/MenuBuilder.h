#pragma once

#include "app/CommandTable.h"

#include <QStringList>

#include <functional>

class QMenu;
class QWidget;

namespace strivela {

class IconSet;
class ViewMenu;

struct Menus {
    QMenu* open = nullptr;       // mnuOpenMenu: the pop-up of the "open" button
    ViewMenu* view = nullptr;    // mnuFullScreenMenu: the context menu of the page
    QMenu* recent = nullptr;     // mnuResents: "Последние открытые" in the open menu
};

// Builds the open menu and the view menu; every command item of either reports its command
// to chosen.
class MenuBuilder {
public:
    static Menus build(QWidget* parent, const IconSet& icons, const std::function<void(Command)>& chosen);
    // The recent submenu again: one item per entry, or "Пусто" disabled when there is none;
    // an item reports its path to chosen.
    static void fillRecentMenu(QMenu* recent, const QStringList& entries,
                               const std::function<void(const QString&)>& chosen);

private:
    static QMenu* buildOpenMenu(QWidget* parent, const IconSet& icons, const std::function<void(Command)>& chosen);
};

} // namespace strivela
