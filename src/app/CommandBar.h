#pragma once

#include <QToolBar>
#include <QVector>

class QAction;
class QMenu;
class QToolButton;

namespace strivela {

class IconSet;

// A toolbar whose buttons carry command identifiers. The buttons' enabled, pressed and
// visible flags are the whole command state; nothing else keeps a copy.
class CommandBar : public QToolBar {
    Q_OBJECT
public:
    enum class Style { Plain, DropDown, Check, Separator, Spacer };

    struct Button {
        QString key;
        Style style = Style::Plain;
        QString tag;
        QAction* action = nullptr;
        bool enabled = true;   // kept apart from the action, which Qt disables while hidden
    };

    CommandBar(const QString& name, const IconSet& icons, QWidget* parent = nullptr);

    QAction* addButton(const QString& key, Style style, const QString& tooltip, const QString& iconKey,
                       const QString& tag = {}, bool pressed = false);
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

Q_SIGNALS:
    void buttonClicked(const QString& key);
    void dropDownRequested(const QString& key);

private:
    void setSpacerVisible(const Button& spacer, bool visible);

    const IconSet& m_icons;
    QVector<Button> m_buttons;
};

} // namespace strivela
