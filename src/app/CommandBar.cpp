#include "app/CommandBar.h"

#include "chrome/IconSet.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>

namespace strivela {

CommandBar::CommandBar(const QString& name, const IconSet& icons, QWidget* parent)
    : QToolBar(name, parent)
    , m_icons(icons)
{
    setObjectName(name);
    setMovable(false);
    setFloatable(false);
    setIconSize(QSize(16, 16));
    setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Right clicks stop here instead of passing to the parent, so a main window's menu for hiding
    // toolbars does not open over the bar.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

QAction* CommandBar::addCommand(Command command)
{
    const CommandRow& row = CommandTable::of(command);
    auto* action = new QAction(m_icons.icon(row.icon), row.tooltip, this);
    action->setObjectName(row.key);
    action->setToolTip(row.tooltip);
    if (row.style == Style::Check) {
        action->setCheckable(true);
        action->setChecked(row.pressed);
    }
    addAction(action);
    if (row.style == Style::DropDown) {
        if (auto* tb = qobject_cast<QToolButton*>(widgetForAction(action))) {
            tb->setPopupMode(QToolButton::MenuButtonPopup);
            // The arrow asks the owner to refresh and show the menu itself. The button still pops
            // up its own empty menu, and it can only be closed once it is on screen: left open,
            // that invisible popup would keep the keyboard after the owner's menu has gone.
            auto* placeholder = new QMenu(tb);
            tb->setMenu(placeholder);
            connect(placeholder, &QMenu::aboutToShow, this, [this, command, placeholder] {
                QMetaObject::invokeMethod(placeholder, &QMenu::close, Qt::QueuedConnection);
                QMetaObject::invokeMethod(this, [this, command] { Q_EMIT dropDownRequested(command); },
                                          Qt::QueuedConnection);
            });
        }
    }
    // A click on a check button has already flipped its state when the dispatcher sees it.
    connect(action, &QAction::triggered, this, [this, command] { Q_EMIT buttonClicked(command); });
    m_buttons.push_back({command, row.key, row.style, row.availableWithoutComic, action, true});
    return action;
}

QAction* CommandBar::addKeyedSeparator(const QString& key)
{
    QAction* action = addSeparator();
    action->setObjectName(key);
    m_buttons.push_back({std::nullopt, key, Style::Separator, false, action, false});
    return action;
}

QAction* CommandBar::addSpacerWidget(QWidget* widget)
{
    QAction* action = addWidget(widget);
    m_buttons.push_back({std::nullopt, {}, Style::Spacer, false, action, false});
    return action;
}

int CommandBar::positionOf(Command command) const
{
    // Separators and spacers hold no command, and an empty optional equals no command, so they are
    // passed over.
    for (int i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons.at(i).command == command)
            return i;
    }
    return -1;
}

QAction* CommandBar::button(Command command) const
{
    const int at = positionOf(command);
    return at < 0 ? nullptr : m_buttons.at(at).action;
}

QToolButton* CommandBar::toolButton(Command command) const
{
    QAction* action = button(command);
    return action ? qobject_cast<QToolButton*>(widgetForAction(action)) : nullptr;
}

QAction* CommandBar::separator(const QString& key) const
{
    for (const Button& b : m_buttons) {
        if (b.style == Style::Separator && b.key == key)
            return b.action;
    }
    return nullptr;
}

bool CommandBar::isEnabled(Command command) const
{
    // Reads the record, not the action, so a hidden button still reports the state it will have
    // when shown.
    const int at = positionOf(command);
    return at >= 0 && m_buttons.at(at).enabled;
}

bool CommandBar::isPressed(Command command) const
{
    QAction* action = button(command);
    return action && action->isChecked();
}

void CommandBar::setPressed(Command command, bool pressed)
{
    // setChecked does not emit triggered, so setting the state from code sends no buttonClicked.
    if (QAction* action = button(command))
        action->setChecked(pressed);
}

void CommandBar::setButtonEnabled(Command command, bool enabled)
{
    const int at = positionOf(command);
    if (at >= 0)
        setButtonEnabledAt(at, enabled);
}

void CommandBar::setButtonEnabledAt(int position, bool enabled)
{
    // The position is an index into buttons() and must be in range; it is not checked here.
    Button& b = m_buttons[position];
    b.enabled = enabled;
    b.action->setEnabled(enabled);
}

void CommandBar::setSpacerVisible(const Button& spacer, bool visible)
{
    // Qt hands a widget action's enabled flag to its widget on every change of the action,
    // and hiding an action disables it. The widget keeps the state its owner gave it.
    QWidget* widget = widgetForAction(spacer.action);
    const bool enabled = widget && !widget->testAttribute(Qt::WA_Disabled);
    spacer.action->setEnabled(enabled);
    spacer.action->setVisible(visible);
    if (widget)
        widget->setEnabled(enabled);
}

void CommandBar::setRangeVisible(Command first, Command end, bool visible)
{
    const int from = positionOf(first);
    const int to = positionOf(end);
    if (from < 0)
        return;
    // An end command without a button means up to the end of the bar. With a button, a separator
    // and a second button at 0, 1 and 2, a range from the first to the second covers 0 and 1.
    for (int i = from; i < (to < 0 ? m_buttons.size() : to); ++i) {
        const Button& b = m_buttons.at(i);
        if (b.style == Style::Spacer) {
            setSpacerVisible(b, visible);
        } else {
            b.action->setVisible(visible);
            // Showing the action could leave it enabled against the record, so the recorded flag
            // is put back.
            if (visible)
                b.action->setEnabled(b.enabled);
        }
    }
}

} // namespace strivela
