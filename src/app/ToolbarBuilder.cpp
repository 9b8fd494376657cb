/*
 * Builds the window's two toolbars, one per row, and returns their widgets and actions together.
 * The buttons and their order come from the command table; the three combo boxes are made first
 * because the walk through the table places each one behind a certain command. Each bar ends in a
 * small nested toolbar after a stretch, a link on the first and the page caption on the second.
 */
#include "app/ToolbarBuilder.h"

#include "app/CommandBar.h"
#include "app/Options.h"
#include "chrome/IconSet.h"
#include "view/RenderMath.h"

#include <QAction>
#include <QComboBox>
#include <QMainWindow>
#include <QToolButton>

namespace strivela {

namespace {

void addStretch(CommandBar* bar)
{
    auto* stretch = new QWidget;
    // Expanding takes the spare width and so pushes what follows to the right end.
    // PageCaption::room() skips widgets with this policy when it measures the width in use; with
    // another policy the stretch would count as used and shorten the caption.
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(stretch);
}

} // namespace

Toolbars ToolbarBuilder::build(QMainWindow& window, const IconSet& icons)
{
    Toolbars t;
    t.pageBox = makeBox(QStringLiteral("Combo1"), QStringLiteral("Текущая страница"), 96);
    t.zoomBox = makeBox(QStringLiteral("Combo2"), QStringLiteral("Масштаб"), 96);
    t.intervalBox = makeBox(QStringLiteral("Combo3"), QStringLiteral("Интервал слайдшоу"), 88);
    t.zoomBox->addItems(zoomEntries());
    t.intervalBox->addItems(intervalEntries());
    // Index 3 can be chosen only once the entries are in; it equals the default intervalIndex in
    // Options.
    t.intervalBox->setCurrentIndex(3);

    t.main = new CommandBar(QStringLiteral("Toolbar1"), icons, &window);
    addCommands(t.main, Toolbar::Main, t);
    window.addToolBar(Qt::TopToolBarArea, t.main);
    addLink(t.main, icons, t);
    // The break must come between the two addToolBar calls, or both bars would share a row.
    window.addToolBarBreak();

    t.page = new CommandBar(QStringLiteral("Toolbar2"), icons, &window);
    addCommands(t.page, Toolbar::Page, t);
    window.addToolBar(Qt::TopToolBarArea, t.page);
    addCaption(t.page, t);
    return t;
}

void ToolbarBuilder::addCommands(CommandBar* bar, Toolbar which, const Toolbars& boxes)
{
    for (const CommandRow& row : CommandTable::rows()) {
        if (row.bar != which)
            continue;
        if (row.separatorBefore)
            bar->addKeyedSeparator(*row.separatorBefore);
        bar->addCommand(row.command);
        layBoxesAfter(row.command, bar, boxes);
    }
}

void ToolbarBuilder::layBoxesAfter(Command command, CommandBar* bar, const Toolbars& boxes)
{
    switch (command) {
    case Command::SlideStop:
        bar->addSpacerWidget(boxes.intervalBox);
        break;
    case Command::Prev:
        bar->addSpacerWidget(boxes.pageBox);
        break;
    case Command::Next:
        bar->addKeyedSeparator(QStringLiteral("sep"));
        bar->addSpacerWidget(boxes.zoomBox);
        break;
    default:
        break;
    }
}

QComboBox* ToolbarBuilder::makeBox(const QString& name, const QString& tooltip, int width)
{
    auto* box = new QComboBox;
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // An editable box comes with a completer that would fill in a list entry over a half-typed
    // number. It belongs to the line edit that setEditable(true) creates, so it is removed after
    // that call.
    box->setCompleter(nullptr);
    box->setToolTip(tooltip);
    box->setFixedWidth(width);
    return box;
}

void ToolbarBuilder::addLink(CommandBar* bar, const IconSet& icons, Toolbars& toolbars)
{
    addStretch(bar);
    auto* linkBar = new QToolBar(QStringLiteral("Toolbar4"), bar);
    linkBar->setIconSize(QSize(16, 16));
    toolbars.link = linkBar->addAction(icons.icon(QStringLiteral("lt")), QString());
    toolbars.link->setToolTip(QString());
    bar->addWidget(linkBar);
}

void ToolbarBuilder::addCaption(CommandBar* bar, Toolbars& toolbars)
{
    addStretch(bar);
    auto* captionBar = new QToolBar(QStringLiteral("Toolbar5"), bar);
    toolbars.caption = new QToolButton(captionBar);
    toolbars.caption->setToolButtonStyle(Qt::ToolButtonTextOnly);
    toolbars.caption->setAutoRaise(true);
    captionBar->addWidget(toolbars.caption);
    // This action stands for the nested bar, so hiding it takes away the button and the bar around
    // it together.
    toolbars.captionAction = bar->addWidget(captionBar);
}

} // namespace strivela
