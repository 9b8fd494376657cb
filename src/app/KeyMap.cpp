#include "app/KeyMap.h"

#include "app/Options.h"

#include <QSettings>
#include <QStringList>

namespace strivela {

namespace {

const QString keysGroup = QStringLiteral("Keys");

// Both Enter keys are one key to the reader, and the keypad flag says nothing of intent.
int normalKey(int key)
{
    return key == Qt::Key_Enter ? Qt::Key_Return : key;
}

QKeyCombination combination(int key, Qt::KeyboardModifiers modifiers)
{
    return QKeyCombination(modifiers & ~Qt::KeypadModifier, Qt::Key(normalKey(key)));
}

bool sequenceIs(const QKeySequence& sequence, QKeyCombination pressed)
{
    if (sequence.count() != 1)
        return false;
    const QKeyCombination own = sequence[0];
    return combination(own.key(), own.keyboardModifiers()) == pressed;
}

QKeySequence chordSequence(const KeyChord& chord)
{
    Qt::KeyboardModifiers modifiers;
    if (chord.held == KeyChord::Held::CtrlAlone)
        modifiers = Qt::ControlModifier;
    else if (chord.held == KeyChord::Held::AltAlone)
        modifiers = Qt::AltModifier;
    else if (chord.held == KeyChord::Held::ShiftAlone)
        modifiers = Qt::ShiftModifier;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(chord.key)));
}

// A key the reader kept from the table keeps the table's rules with it (held with any
// modifiers, in full screen only), so that adding a key does not change what the others do.
bool ownKeyMatches(const CommandRow& row, const QKeySequence& own, int key, Qt::KeyboardModifiers modifiers,
                   bool fullScreen)
{
    for (const KeyChord& chord : row.keys) {
        if (chordSequence(chord) == own) {
            return CommandTable::chordMatches(chord, key, modifiers, fullScreen);
        }
    }
    return sequenceIs(own, combination(key, modifiers));
}

// Whether the command would answer to the key in the window, or in full screen: a key of its
// table row only where the row says, any other key in both.
bool actsIn(Command command, const QKeySequence& key, bool fullScreen)
{
    for (const KeyChord& chord : CommandTable::of(command).keys) {
        if (chordSequence(chord) == key)
            return chord.where == KeyChord::Where::Both || (chord.where == KeyChord::Where::FullScreen) == fullScreen;
    }
    return true;
}

} // namespace

std::optional<Command> KeyMap::forKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen) const
{
    for (const CommandRow& row : CommandTable::rows()) {
        const auto own = m_own.constFind(row.command);
        if (own == m_own.constEnd()) {
            if (CommandTable::forKey(key, modifiers, fullScreen) == row.command)
                return row.command;
            continue;
        }
        for (const QKeySequence& sequence : *own) {
            if (ownKeyMatches(row, sequence, key, modifiers, fullScreen))
                return row.command;
        }
    }
    return std::nullopt;
}

QList<QKeySequence> KeyMap::keysOf(Command command) const
{
    const auto own = m_own.constFind(command);
    if (own != m_own.constEnd())
        return *own;
    QList<QKeySequence> keys;
    for (const KeyChord& chord : CommandTable::of(command).keys) {
        const QKeySequence sequence = chordSequence(chord);
        if (!keys.contains(sequence))
            keys.push_back(sequence);
    }
    return keys;
}

QString KeyMap::keysText(Command command) const
{
    return keysToText(keysOf(command));
}

std::optional<Command> KeyMap::ownerOf(const QKeySequence& key, Command except) const
{
    if (key.count() != 1)
        return std::nullopt;
    const QKeyCombination pressed = key[0];
    for (const bool fullScreen : {false, true}) {
        // Space turns the page in full screen and scrolls it in the window: each keeps its place.
        if (!actsIn(except, key, fullScreen))
            continue;
        const std::optional<Command> owner = forKey(pressed.key(), pressed.keyboardModifiers(), fullScreen);
        if (owner && *owner != except)
            return owner;
    }
    return std::nullopt;
}

std::optional<QString> KeyMap::setKeys(Command command, const QList<QKeySequence>& keys)
{
    QList<QKeySequence> kept;
    for (const QKeySequence& key : keys) {
        if (key.isEmpty() || kept.contains(key))
            continue;
        if (key.count() != 1)
            return QStringLiteral("Сочетание %1 состоит из нескольких нажатий; назначьте одно нажатие.")
                .arg(key.toString(QKeySequence::NativeText));
        if (const std::optional<Command> owner = ownerOf(key, command))
            return QStringLiteral("Клавиша %1 уже назначена команде «%2».")
                .arg(key.toString(QKeySequence::NativeText), commandName(*owner));
        kept.push_back(key);
    }
    m_own.insert(command, kept);
    return std::nullopt;
}

void KeyMap::read(QSettings& settings)
{
    m_own.clear();
    settings.beginGroup(settingsGroup());
    settings.beginGroup(keysGroup);
    const QStringList names = settings.childKeys();
    QList<std::pair<Command, QList<QKeySequence>>> wanted;
    for (const QString& name : names) {
        const std::optional<Command> command = CommandTable::byKey(name);
        if (!command)
            continue;
        // An unquoted "J, Right" comes back from the file as a list of its parts.
        const QString text = settings.value(name).toStringList().join(QStringLiteral(", "));
        wanted.push_back({*command, parseKeys(text)});
    }
    settings.endGroup();
    settings.endGroup();
    // Every changed command first lets go of the table keys, so that keys moved from one
    // command to another are not refused for the order the file lists them in.
    for (const auto& [command, keys] : wanted)
        m_own.insert(command, {});
    for (const auto& [command, keys] : wanted) {
        QList<QKeySequence> kept;
        for (const QKeySequence& key : keys) {
            if (!ownerOf(key, command) && !kept.contains(key))
                kept.push_back(key);
        }
        m_own.insert(command, kept);
    }
}

void KeyMap::write(QSettings& settings) const
{
    settings.beginGroup(settingsGroup());
    settings.remove(keysGroup);
    settings.beginGroup(keysGroup);
    for (auto own = m_own.constBegin(); own != m_own.constEnd(); ++own)
        settings.setValue(CommandTable::of(own.key()).key, keysToText(own.value()));
    settings.endGroup();
    settings.endGroup();
}

QString KeyMap::commandName(Command command)
{
    // Ending the program has no caption of its own anywhere: it is only a key.
    if (command == Command::Quit)
        return QStringLiteral("Выход из программы");
    const CommandRow& row = CommandTable::of(command);
    return row.menuText.isEmpty() ? row.tooltip.section(QStringLiteral(" ("), 0, 0) : row.menuText;
}

QList<QKeySequence> KeyMap::parseKeys(const QString& text)
{
    QList<QKeySequence> keys;
    // ", " parts the keys, so that the comma key itself ("Ctrl+,") survives.
    for (const QString& part : text.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        const QKeySequence key = QKeySequence::fromString(part.trimmed(), QKeySequence::PortableText);
        if (key.count() == 1 && key[0].key() != Qt::Key_unknown)
            keys.push_back(key);
    }
    return keys;
}

QString KeyMap::keysToText(const QList<QKeySequence>& keys)
{
    QStringList parts;
    for (const QKeySequence& key : keys)
        parts.push_back(key.toString(QKeySequence::PortableText));
    return parts.join(QStringLiteral(", "));
}

} // namespace strivela
