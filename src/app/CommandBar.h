#pragma once

#include "app/CommandTable.h"

#include <QToolBar>
#include <QVector>

class QAction;
class QMenu;
class QToolButton;

namespace strivela {

class IconSet;

// A toolbar whose buttons carry commands, each button made from the command's row of the
// table. The buttons' enabled, pressed and visible flags are the whole command state;
// nothing else keeps a copy. Buttons are found by command or by key; separators have keys.
class CommandBar : public QToolBar {
    Q_OBJECT
public:
    using Style = ButtonStyle;

    struct Button {
        QString key;
        std::optional<Command> command;   // none for separators and spacers
        Style style = Style::Plain;
        QString tag;
        QAction* action = nullptr;
        bool enabled = true;   // kept apart from the action, which Qt disables while hidden
    };

    CommandBar(const QString& name, const IconSet& icons, QWidget* parent = nullptr);

    QAction* addCommand(Command command);
    QAction* addKeyedSeparator(const QString& key = {});
    // A widget laid where the original design had blank spacers (the combo boxes).
    QAction* addSpacerWidget(QWidget* widget);

    const QVector<Button>& buttons() const { return m_buttons; }
    QAction* button(const QString& key) const;
    QToolButton* toolButton(const QString& key) const;
    bool isEnabled(const QString& key) const;
    bool isPressed(const QString& key) const;
    void setPressed(const QString& key, bool pressed);
    void setButtonEnabled(const QString& key, bool enabled);
    void setButtonEnabledAt(int position, bool enabled);
    // Shows or hides every button from first to last key, both included, by position.
    void setRangeVisible(const QString& firstKey, const QString& lastKey, bool visible);

    QAction* button(Command command) const { return button(CommandTable::of(command).key); }
    QToolButton* toolButton(Command command) const { return toolButton(CommandTable::of(command).key); }
    bool isEnabled(Command command) const { return isEnabled(CommandTable::of(command).key); }
    bool isPressed(Command command) const { return isPressed(CommandTable::of(command).key); }
    void setPressed(Command command, bool pressed) { setPressed(CommandTable::of(command).key, pressed); }
    void setButtonEnabled(Command command, bool enabled) { setButtonEnabled(CommandTable::of(command).key, enabled); }

Q_SIGNALS:
    void buttonClicked(strivela::Command command);
    void dropDownRequested(strivela::Command command);

private:
    void setSpacerVisible(const Button& spacer, bool visible);

    const IconSet& m_icons;
    QVector<Button> m_buttons;
};

} // namespace strivela
