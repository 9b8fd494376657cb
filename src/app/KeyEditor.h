#pragma once

#include "app/KeyMap.h"

#include <QDialog>

class QKeySequenceEdit;
class QLabel;
class QTreeWidget;

namespace strivela {

// "Клавиши…": every command with its keys. The reader picks a command, presses a key in the
// field and sets it in place of the command's keys or beside them, or clears them; a key of
// another command is refused with a message naming it. The window works on its own copy.
class KeyEditor : public QDialog {
    Q_OBJECT
public:
    KeyEditor(const KeyMap& keys, QWidget* parent = nullptr);

    const KeyMap& keys() const { return m_keys; }

    // What the buttons do, on the command chosen in the list.
    bool assign(const QKeySequence& key, bool besideOthers);
    void clearChosen();
    void restoreDefaults();
    void choose(Command command);
    QString refusal() const;

private:
    std::optional<Command> chosen() const;
    QKeySequence firstPress() const;
    void fill();
    void setChosenKeys(const QList<QKeySequence>& keys);

    KeyMap m_keys;
    QTreeWidget* m_list = nullptr;
    QKeySequenceEdit* m_field = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace strivela
