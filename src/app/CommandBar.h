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
// nothing else keeps a copy. Buttons are found by their command; separators by their key.
class CommandBar : public QToolBar {
    Q_OBJECT
public:
    using Style = ButtonStyle;

    struct Button {
        std::optional<Command> command;   // none for separators and spacers
        QString key;                      // a separator's key ("slidesep"), or the command's
        Style style = Style::Plain;
        bool availableWithoutComic = false;
        QAction* action = nullptr;
        bool enabled = true;   // kept apart from the action, which Qt disables while hidden
    };

    CommandBar(const QString& name, const IconSet& icons, QWidget* parent = nullptr);

    QAction* addCommand(Command command);
    QAction* addKeyedSeparator(const QString& key = {});
    // A widget laid where the original design had blank spacers (the combo boxes).
    QAction* addSpacerWidget(QWidget* widget);

    const QVector<Button>& buttons() const { return m_buttons; }
    // Null when the command has no button on this bar.
    QAction* button(Command command) const;
    QToolButton* toolButton(Command command) const;
    QAction* separator(const QString& key) const;
    bool isEnabled(Command command) const;
    bool isPressed(Command command) const;
    void setPressed(Command command, bool pressed);
    void setButtonEnabled(Command command, bool enabled);
    void setButtonEnabledAt(int position, bool enabled);
    // Shows or hides every button from first's up to end's, end's own button excluded (the
    // separator in front of it included), by position.
    void setRangeVisible(Command first, Command end, bool visible);

Q_SIGNALS:
    void buttonClicked(strivela::Command command);
    void dropDownRequested(strivela::Command command);

private:
    int positionOf(Command command) const;
    void setSpacerVisible(const Button& spacer, bool visible);

    const IconSet& m_icons;
    QVector<Button> m_buttons;
};

} // namespace strivela
