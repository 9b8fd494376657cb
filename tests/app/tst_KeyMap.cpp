/*
 * Checks key lookup with a KeyMap, from the untouched state in which it answers as CommandTable
 * does, through keys given to a command with setKeys, to the return to the table's keys. A change
 * either takes effect whole or comes back as a refusal text that names the command holding the
 * key. The same rules are then tried through a settings file, written by the map or by hand, and
 * through KeyEditor, which works on a map of its own.
 */
#include "app/KeyEditor.h"
#include "app/KeyMap.h"
#include "app/Options.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace strivela;
using MaybeCommand = std::optional<Command>;
Q_DECLARE_METATYPE(MaybeCommand)

namespace strivela {

// QCOMPARE finds this through the namespace of Command and frees the result with delete[], hence
// the qstrdup copy. A command is printed as its key in the table, even where the test has given it
// other keys.
char* toString(const MaybeCommand& command)
{
    return qstrdup(command ? qPrintable(CommandTable::of(*command).key) : "(none)");
}

} // namespace strivela

namespace {

QKeySequence keyOf(const QString& text)
{
    // Portable text keeps the key names in these tests the same under any locale and platform.
    return QKeySequence::fromString(text, QKeySequence::PortableText);
}

} // namespace

// Each test makes its own map, so the tests share only the temporary folder, where the two file
// tests use different file names.
class tst_KeyMap : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void untouchedKeysAreTheTables_data();
    void untouchedKeysAreTheTables();
    void ownKeysReplaceTheTables();
    void takenKeyIsRefused_data();
    void takenKeyIsRefused();
    void optionsFile();
    void handWrittenFile();
    void restoring();
    void editorRefusesAndRestores();

private:
    QString file(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir m_dir;
};

void tst_KeyMap::untouchedKeysAreTheTables_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("fullScreen");
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    // Modifiers travel as plain ints and become Qt::KeyboardModifiers again in the test. Some keys
    // come twice, in the window and in full screen, because the lookup takes that state as an
    // argument.
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << false;
    QTest::newRow("Shift+PageDown") << int(Qt::Key_PageDown) << int(Qt::ShiftModifier) << false;
    QTest::newRow("Space in window") << int(Qt::Key_Space) << 0 << false;
    QTest::newRow("Space in full screen") << int(Qt::Key_Space) << 0 << true;
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << false;
    QTest::newRow("Ctrl+Shift+O") << int(Qt::Key_O) << (ctrl | int(Qt::ShiftModifier)) << false;
    // Key_Enter is the keypad's key; the main one is Key_Return.
    QTest::newRow("Alt+Enter") << int(Qt::Key_Enter) << alt << false;
    QTest::newRow("Alt+Enter in full screen") << int(Qt::Key_Enter) << alt << true;
    QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << false;
    QTest::newRow("Esc in full screen") << int(Qt::Key_Escape) << 0 << true;
    QTest::newRow("J") << int(Qt::Key_J) << 0 << false;
}

void tst_KeyMap::untouchedKeysAreTheTables()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, fullScreen);
    const KeyMap keys;
    // The expected value is asked from the table, so the rows hold no commands and needn't change
    // when the table does.
    QCOMPARE(keys.forKey(key, Qt::KeyboardModifiers(modifiers), fullScreen),
             CommandTable::forKey(key, Qt::KeyboardModifiers(modifiers), fullScreen));
}

void tst_KeyMap::ownKeysReplaceTheTables()
{
    KeyMap keys;
    // The list replaces all the keys of the command, and nullopt means that the change was
    // accepted.
    QCOMPARE(keys.setKeys(Command::Next, {keyOf("J"), keyOf("Right")}), std::nullopt);
    QCOMPARE(keys.forKey(Qt::Key_J, {}, false), MaybeCommand(Command::Next));
    QCOMPARE(keys.forKey(Qt::Key_Right, {}, true), MaybeCommand(Command::Next));
    // The table's keys are let go, and the listed ones hold their modifiers exactly.
    QCOMPARE(keys.forKey(Qt::Key_PageDown, {}, false), MaybeCommand());
    QCOMPARE(keys.forKey(Qt::Key_Space, {}, true), MaybeCommand());
    QCOMPARE(keys.forKey(Qt::Key_J, Qt::ShiftModifier, false), MaybeCommand());
    // Ctrl+Right stays the next comic's.
    QCOMPARE(keys.forKey(Qt::Key_Right, Qt::ControlModifier, false), MaybeCommand(Command::NextComic));
    // A key kept from the table keeps its rules: Backspace stays the line edits' in the
    // window, and PageUp turns back with Shift held as before.
    QCOMPARE(keys.setKeys(Command::Prev, {keyOf("PgUp"), keyOf("Backspace"), keyOf("K")}), std::nullopt);
    QCOMPARE(keys.forKey(Qt::Key_Backspace, {}, false), MaybeCommand());
    QCOMPARE(keys.forKey(Qt::Key_Backspace, {}, true), MaybeCommand(Command::Prev));
    QCOMPARE(keys.forKey(Qt::Key_PageUp, Qt::ShiftModifier, false), MaybeCommand(Command::Prev));
    QCOMPARE(keys.forKey(Qt::Key_K, {}, true), MaybeCommand(Command::Prev));
    // The text keeps the order in which the keys were given.
    QCOMPARE(keys.keysText(Command::Next), QStringLiteral("J, Right"));
    // A freed table key may go to another command.
    QCOMPARE(keys.setKeys(Command::Copy, {keyOf("PgDown")}), std::nullopt);
    // PgDown is free here only because Next gave it up at the start of the test.
    QCOMPARE(keys.forKey(Qt::Key_PageDown, {}, false), MaybeCommand(Command::Copy));
}

void tst_KeyMap::takenKeyIsRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("owner");
    QTest::newRow("plain key of a table row") << "F1" << "О программе";
    // The clash check follows what the lookup would answer, not the spelling: PageUp turns back
    // with Shift held too, so Shift+PgUp is taken.
    QTest::newRow("held any way") << "Shift+PgUp" << "Предыдущая страница";
    // Backspace turns back only in full screen, yet that is enough to refuse it.
    QTest::newRow("full-screen key") << "Backspace" << "Предыдущая страница";
    QTest::newRow("row with no caption at all") << "Ctrl+Q" << "Выход из программы";
    QTest::newRow("row without a menu text") << "Ctrl+S" << "Сохранить как комикс";
}

void tst_KeyMap::takenKeyIsRefused()
{
    QFETCH(QString, key);
    QFETCH(QString, owner);
    KeyMap keys;
    // J is free and comes first in the list, so finding it unassigned afterwards shows that a
    // refusal drops the good keys as well.
    const std::optional<QString> refused = keys.setKeys(Command::Next, {keyOf("J"), keyOf(key)});
    QVERIFY(refused);
    QVERIFY2(refused->contains(QStringLiteral("«") + owner + QStringLiteral("»")), qPrintable(*refused));
    // Nothing of a refused change is kept.
    QVERIFY(!keys.isChanged(Command::Next));
    QCOMPARE(keys.forKey(Qt::Key_J, {}, false), MaybeCommand());
    // The same key stays free for the command that owns it.
    const std::optional<Command> ownerCommand = keys.forKey(keyOf(key)[0].key(), keyOf(key)[0].keyboardModifiers(),
                                                            key == QLatin1String("Backspace"));
    // The owner is found by looking the key up: Shift+PgUp splits into PageUp and Shift and gives
    // Prev. Backspace has to be looked up as in full screen, since in the window it gives no
    // command.
    QVERIFY(ownerCommand);
    QCOMPARE(keys.setKeys(*ownerCommand, {keyOf(key)}), std::nullopt);
}

void tst_KeyMap::optionsFile()
{
    {
        KeyMap keys;
        QVERIFY(!keys.setKeys(Command::Next, {keyOf("J"), keyOf("Right")}));
        // An empty list is a choice too: it must be stored, or F1 would come back to About after
        // reading.
        QVERIFY(!keys.setKeys(Command::About, {}));
        // A key with a comma in it must not be split where the list is separated.
        QVERIFY(!keys.setKeys(Command::Copy, {keyOf("Ctrl+,")}));
        QSettings s(file("keys.conf"), QSettings::IniFormat);
        keys.write(s);
        // write() enters the settings group by itself, so the group is opened here only for the
        // checks.
        s.beginGroup(settingsGroup());
        QCOMPARE(s.value(QStringLiteral("Keys/next")).toStringList().join(QStringLiteral(", ")),
                 QStringLiteral("J, Right"));
        // Only changed commands are written; the others go on following the table.
        QVERIFY(!s.contains(QStringLiteral("Keys/prev")));
    }
    // The first QSettings is gone by now, so its contents are on disk, and the new map knows only
    // what it reads.
    QSettings s(file("keys.conf"), QSettings::IniFormat);
    KeyMap keys;
    keys.read(s);
    QCOMPARE(keys.forKey(Qt::Key_J, {}, false), MaybeCommand(Command::Next));
    QCOMPARE(keys.forKey(Qt::Key_F1, {}, false), MaybeCommand());
    QCOMPARE(keys.forKey(Qt::Key_Comma, Qt::ControlModifier, false), MaybeCommand(Command::Copy));
    QCOMPARE(keys.forKey(Qt::Key_PageUp, {}, false), MaybeCommand(Command::Prev));
    QVERIFY(!keys.isChanged(Command::Prev));
}

void tst_KeyMap::handWrittenFile()
{
    {
        // The inner block closes the file before QSettings opens it. In the INI format the
        // backslash in a name stands for the slash in Keys/prev.
        QFile text(file("hand.conf"));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // Keys moved from one command to another, in any order; a key nobody knows and a
        // command nobody knows are left out, and a key already taken is not given twice.
        text.write("[Strivela]\n"
                   "Keys\\prev=PgDown\n"
                   "Keys\\next=J, Right, Frobnicate\n"
                   "Keys\\nosuch=K\n"
                   "Keys\\copy=J, Ctrl+C\n");
    }
    QSettings s(file("hand.conf"), QSettings::IniFormat);
    KeyMap keys;
    keys.read(s);
    // In the table PgDown belongs to Next, and the file gives it to Prev on an earlier line than
    // the one that frees it. Reading must therefore not check each line against the table's keys
    // of commands still to come.
    QCOMPARE(keys.forKey(Qt::Key_PageDown, {}, false), MaybeCommand(Command::Prev));
    QCOMPARE(keys.forKey(Qt::Key_Right, {}, false), MaybeCommand(Command::Next));
    QCOMPARE(keys.forKey(Qt::Key_K, {}, false), MaybeCommand());
    QCOMPARE(keys.forKey(Qt::Key_C, Qt::ControlModifier, false), MaybeCommand(Command::Copy));
    // A list from the file replaces the table's keys just as setKeys does, so Prev no longer has
    // PageUp.
    QCOMPARE(keys.forKey(Qt::Key_PageUp, {}, false), MaybeCommand());
    const QList<QKeySequence> copyKeys = keys.keysOf(Command::Copy);
    const QList<QKeySequence> nextKeys = keys.keysOf(Command::Next);
    // The two bools add up to 1 when exactly one command got J; which one is left open.
    QCOMPARE(copyKeys.contains(keyOf("J")) + nextKeys.contains(keyOf("J")), 1);
}

void tst_KeyMap::restoring()
{
    KeyMap keys;
    QVERIFY(!keys.setKeys(Command::Next, {keyOf("J")}));
    QVERIFY(!keys.setKeys(Command::Prev, {keyOf("K")}));
    // Restoring one command leaves the others alone: Prev still has K until restoreAll().
    keys.restore(Command::Next);
    QCOMPARE(keys.forKey(Qt::Key_PageDown, {}, false), MaybeCommand(Command::Next));
    QCOMPARE(keys.forKey(Qt::Key_K, {}, false), MaybeCommand(Command::Prev));
    keys.restoreAll();
    QCOMPARE(keys.forKey(Qt::Key_K, {}, false), MaybeCommand());
    QCOMPARE(keys.forKey(Qt::Key_PageUp, {}, false), MaybeCommand(Command::Prev));
    QCOMPARE(keys.keysText(Command::FullScreen), QStringLiteral("Ctrl+F, Alt+Return"));
}

void tst_KeyMap::editorRefusesAndRestores()
{
    // The braces matter: with parentheses this would declare a function.
    KeyEditor editor{KeyMap()};
    editor.choose(Command::Next);
    // With true the key is added to those the chosen command has, with false it replaces them. So
    // J joins PageDown below, and K then pushes J out.
    QVERIFY(!editor.assign(keyOf("PgUp"), true));
    QVERIFY(editor.refusal().contains(QStringLiteral("«Предыдущая страница»")));
    QCOMPARE(editor.keys().forKey(Qt::Key_PageDown, {}, false), MaybeCommand(Command::Next));
    QVERIFY(editor.assign(keyOf("J"), true));
    // An accepted key also clears the refusal left by the one before.
    QVERIFY(editor.refusal().isEmpty());
    QCOMPARE(editor.keys().forKey(Qt::Key_J, {}, false), MaybeCommand(Command::Next));
    QCOMPARE(editor.keys().forKey(Qt::Key_PageDown, {}, false), MaybeCommand(Command::Next));
    QVERIFY(editor.assign(keyOf("K"), false));
    QCOMPARE(editor.keys().forKey(Qt::Key_J, {}, false), MaybeCommand());
    editor.clearChosen();
    QCOMPARE(editor.keys().forKey(Qt::Key_K, {}, false), MaybeCommand());
    // Clearing leaves the command with no keys, not with the table's; those return only with
    // restoreDefaults().
    QVERIFY(editor.keys().keysOf(Command::Next).isEmpty());
    editor.restoreDefaults();
    QCOMPARE(editor.keys().forKey(Qt::Key_PageDown, {}, false), MaybeCommand(Command::Next));
    QVERIFY(!editor.keys().isChanged(Command::Next));
}

QTEST_MAIN(tst_KeyMap)
#include "tst_KeyMap.moc"
