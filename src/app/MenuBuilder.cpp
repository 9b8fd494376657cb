/*
 * Makes the open menu and the view menu and wires both to one callback that takes a Command. The
 * recent submenu starts with a disabled placeholder; fillRecentMenu empties and refills that same
 * QMenu, so the pointer build returned for it stays valid.
 */
#include "app/MenuBuilder.h"

#include "app/ViewMenu.h"
#include "chrome/IconSet.h"

#include <QAction>
#include <QMenu>

namespace strivela {

Menus MenuBuilder::build(QWidget* parent, const IconSet& icons, const std::function<void(Command)>& chosen)
{
    Menus menus;
    menus.open = buildOpenMenu(parent, icons, chosen);
    // Looked up by the object name buildOpenMenu sets: the two strings must stay equal, or recent
    // comes back null.
    menus.recent = menus.open->findChild<QMenu*>(QStringLiteral("mnuResents"));
    menus.view = new ViewMenu(icons, parent);
    QObject::connect(menus.view, &ViewMenu::commandChosen, menus.view, chosen);
    return menus;
}

QMenu* MenuBuilder::buildOpenMenu(QWidget* parent, const IconSet& icons, const std::function<void(Command)>& chosen)
{
    auto* menu = new QMenu(parent);
    for (const Command command : {Command::Open, Command::OpenFolder, Command::Library}) {
        const QString caption = CommandTable::menuCaption(command);
        QAction* item = menu->addAction(icons.iconForCaption(caption), caption);
        // chosen is captured by value, so an item can still call it after build has returned.
        QObject::connect(item, &QAction::triggered, menu, [chosen, command] { chosen(command); });
    }
    menu->addSeparator();
    QMenu* recent = menu->addMenu(QStringLiteral("Последние открытые"));
    recent->setObjectName(QStringLiteral("mnuResents"));
    recent->addAction(QStringLiteral("<Пусто>"))->setEnabled(false);
    return menu;
}

void MenuBuilder::fillRecentMenu(QMenu* recent, const QStringList& entries,
                                 const std::function<void(const QString&)>& chosen)
{
    recent->clear();
    if (entries.isEmpty()) {
        recent->addAction(QStringLiteral("Пусто"))->setEnabled(false);
        return;
    }
    for (const QString& path : entries) {
        // The caption is shown as it is: an "&" in a file name is no mnemonic.
        QAction* item = recent->addAction(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The path is captured rather than read back from the caption, where "A&B.cbz" has become
        // "A&&B.cbz".
        QObject::connect(item, &QAction::triggered, recent, [chosen, path] { chosen(path); });
    }
}

} // namespace strivela
