#pragma once

#include "app/CommandTable.h"

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

#include <optional>

class QSettings;

namespace strivela {

// The keys the reader gave the commands, over the table's own. A command the reader never
// changed keeps its table keys exactly, modifiers and places included; a changed one answers
// to its listed keys alone: a new one with exactly its modifiers, in the window and in full
// screen, one kept from the table with the table's rules for it.
class KeyMap {
public:
    // The command a key asks for, in table order, as CommandTable::forKey answers.
    std::optional<Command> forKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen) const;

    // The keys a command answers to, as the options file and the key window write them.
    QList<QKeySequence> keysOf(Command command) const;
    QString keysText(Command command) const;
    bool isChanged(Command command) const { return m_own.contains(command); }

    // Gives a command these keys; a key another command answers to refuses the whole change,
    // with the reader's message naming that command.
    std::optional<QString> setKeys(Command command, const QList<QKeySequence>& keys);
    // The table's keys again, for one command or for all.
    void restore(Command command) { m_own.remove(command); }
    void restoreAll() { m_own.clear(); }

    // "Keys\<command identifier>=J, Right" in the program's group; an empty value is a
    // command left without keys. Entries naming no command or keys already taken are skipped.
    void read(QSettings& settings);
    void write(QSettings& settings) const;

    // The name the reader knows a command by.
    static QString commandName(Command command);
    static QList<QKeySequence> parseKeys(const QString& text);
    static QString keysToText(const QList<QKeySequence>& keys);

private:
    std::optional<Command> ownerOf(const QKeySequence& key, Command except) const;

    QHash<Command, QList<QKeySequence>> m_own;
};

} // namespace strivela
