/*
 * Checks the rules that turn keys into commands, step between pages and enable toolbar buttons, by
 * calling them directly with no window. Key rows give a key, its modifiers and the command
 * expected; an empty optional means that the key asks for nothing. One table compares the window
 * with full screen, another compares reading by pages with reading by panels. In the latter the
 * window's answer is passed on to the panel rules, which may keep, replace, add or drop a command.
 */
#include "app/Enablement.h"
#include "app/KeyBindings.h"
#include "app/PanelReading.h"

#include <QTest>

#include <optional>

using namespace strivela;
using MaybeCommand = std::optional<Command>;
// Test columns store their values through Qt's meta-type system, so the optional is registered for
// addColumn and QFETCH. The macro has to stand at global scope, outside the namespace below.
Q_DECLARE_METATYPE(MaybeCommand)

namespace strivela {

// Failures name the command by its key.
char* toString(const MaybeCommand& command)
{
    // QTest frees the text with delete[], so it must be a copy on the heap; the qPrintable buffer
    // dies at the end of this statement. The function is found by argument lookup, since Command,
    // the optional's parameter, belongs to this namespace.
    return qstrdup(command ? qPrintable(CommandTable::of(*command).key) : "(none)");
}

} // namespace strivela

// Holds no state, so the tests can run in any order or singly.
class tst_KeyBindings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void panelKeys_data();
    void panelKeys();
    void turning_data();
    void turning();
    void toolbarRules();
};

// Modifiers travel as plain int, 0 for none, and are turned back into flags in keys().
void tst_KeyBindings::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<MaybeCommand>("window");
    QTest::addColumn<MaybeCommand>("fullScreen");
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const MaybeCommand none;
    using C = Command;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << MaybeCommand(C::Next) << MaybeCommand(C::Next);
    // An extra Ctrl does not stop PageDown from turning the page.
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << MaybeCommand(C::Next) << MaybeCommand(C::Next);
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << MaybeCommand(C::Prev) << MaybeCommand(C::Prev);
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << MaybeCommand(C::About) << MaybeCommand(C::About);
    // The window's Space, arrows, Home and End are the reader-style scrolling's, which the
    // window answers to only while it is on; full screen keeps its own.
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << MaybeCommand(C::ScreenDown) << MaybeCommand(C::Next);
    // Shift reverses Space in the window only. Full screen ignores modifiers on Space, so this row
    // and the next still go forward there.
    QTest::newRow("Shift+Space") << int(Qt::Key_Space) << int(Qt::ShiftModifier) << MaybeCommand(C::ScreenUp)
                                 << MaybeCommand(C::Next);
    QTest::newRow("Ctrl+Space") << int(Qt::Key_Space) << ctrl << none << MaybeCommand(C::Next);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << none << MaybeCommand(C::Prev);
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << MaybeCommand(C::Open) << none;
    // Letter shortcuts need exactly Ctrl: with Shift or Alt added, or with no modifier, they give
    // nothing in either mode.
    QTest::newRow("Ctrl+Shift+O") << int(Qt::Key_O) << (ctrl | int(Qt::ShiftModifier)) << none << none;
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << ctrl << MaybeCommand(C::OpenFolder) << none;
    // Empty in full screen, so Ctrl+F only enters; Alt+Enter below has a command in both columns
    // and works as a switch.
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << MaybeCommand(C::FullScreen) << none;
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << MaybeCommand(C::Quit) << MaybeCommand(C::Quit);
    QTest::newRow("Ctrl+Shift+Q") << int(Qt::Key_Q) << (ctrl | int(Qt::ShiftModifier)) << none << none;
    QTest::newRow("Q alone") << int(Qt::Key_Q) << 0 << none << none;
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl << MaybeCommand(C::SavePic) << MaybeCommand(C::SavePic);
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << MaybeCommand(C::SaveAs) << MaybeCommand(C::SaveAs);
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << MaybeCommand(C::Print) << MaybeCommand(C::Print);
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << MaybeCommand(C::Copy) << MaybeCommand(C::Copy);
    // A second key for the same command as Ctrl+C.
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << MaybeCommand(C::Copy) << MaybeCommand(C::Copy);
    QTest::newRow("Ctrl+Alt+C") << int(Qt::Key_C) << (ctrl | alt) << none << none;
    QTest::newRow("C alone") << int(Qt::Key_C) << 0 << none << none;
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << alt << MaybeCommand(C::FullScreen)
                               << MaybeCommand(C::LeaveFullScreen);
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << none << none;
    // In the window Esc goes from the page to the shelf; full screen keeps its own.
    QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << MaybeCommand(C::Library) << MaybeCommand(C::LeaveFullScreen);
    QTest::newRow("Ctrl+L") << int(Qt::Key_L) << int(Qt::ControlModifier) << MaybeCommand(C::Library) << none;
    QTest::newRow("Down") << int(Qt::Key_Down) << 0 << MaybeCommand(C::ScrollDown) << none;
    QTest::newRow("Up") << int(Qt::Key_Up) << 0 << MaybeCommand(C::ScrollUp) << none;
    // The arrow scrolls only without Shift.
    QTest::newRow("Shift+Down") << int(Qt::Key_Down) << int(Qt::ShiftModifier) << none << none;
    // Home and End scroll as in other readers in the window, and go to the first and last panel
    // while reading by panels (in full screen only that).
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << MaybeCommand(C::FirstPage) << MaybeCommand(C::FirstPanel);
    QTest::newRow("End") << int(Qt::Key_End) << 0 << MaybeCommand(C::LastPage) << MaybeCommand(C::LastPanel);
    QTest::newRow("G") << int(Qt::Key_G) << 0 << MaybeCommand(C::Panels) << MaybeCommand(C::Panels);
}

void tst_KeyBindings::panelKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("panelsOn");
    QTest::addColumn<MaybeCommand>("command");
    using C = Command;
    const MaybeCommand none;
    const int shift = Qt::ShiftModifier;
    // Each key is listed once and gets a row for both modes. The mode starts the row's name, as in
    // "by panels: Space", which keeps the names unique.
    for (const bool on : {false, true}) {
        const char* mode = on ? "by panels" : "by pages";
        // The return type is spelled out because the row must come back by reference: the values
        // are streamed into the row QTest keeps, not into a copy.
        const auto row = [mode](const char* what) -> QTestData& { return QTest::addRow("%s: %s", mode, what); };
        // The reader's own keys answer as they do in page mode.
        row("PageDown") << int(Qt::Key_PageDown) << 0 << on << MaybeCommand(C::Next);
        row("PageUp") << int(Qt::Key_PageUp) << 0 << on << MaybeCommand(C::Prev);
        row("Ctrl+Right") << int(Qt::Key_Right) << int(Qt::ControlModifier) << on << MaybeCommand(C::NextComic);
        row("G") << int(Qt::Key_G) << 0 << on << MaybeCommand(C::Panels);
        // By pages they are the scrolling of "Прокрутка как в читалках", which acts only while
        // that is on; by panels they read on by panel.
        row("Space") << int(Qt::Key_Space) << 0 << on << MaybeCommand(on ? C::Next : C::ScreenDown);
        // In panel mode Shift+Space steps back, the opposite of Space, whereas in full screen it
        // goes forward.
        row("Shift+Space") << int(Qt::Key_Space) << shift << on << MaybeCommand(on ? C::Prev : C::ScreenUp);
        // windowKey has no command for a plain arrow, so the panel rules must add one. Both
        // branches are MaybeCommand because a conditional needs a common type.
        row("Right") << int(Qt::Key_Right) << 0 << on << (on ? MaybeCommand(C::Next) : none);
        row("Left") << int(Qt::Key_Left) << 0 << on << (on ? MaybeCommand(C::Prev) : none);
        row("Backspace") << int(Qt::Key_Backspace) << 0 << on << (on ? MaybeCommand(C::Prev) : none);
        row("Home") << int(Qt::Key_Home) << 0 << on << MaybeCommand(on ? C::FirstPanel : C::FirstPage);
        row("End") << int(Qt::Key_End) << 0 << on << MaybeCommand(on ? C::LastPanel : C::LastPage);
        // Arrows on the keypad arrive with KeypadModifier, which must not count as a held
        // modifier.
        row("keypad Right") << int(Qt::Key_Right) << int(Qt::KeypadModifier) << on << (on ? MaybeCommand(C::Next) : none);
        row("Shift+Right selects, it does not read on") << int(Qt::Key_Right) << shift << on << none;
        // The reverse case: windowKey answers ScrollDown, and panel mode has to take it away.
        row("Down") << int(Qt::Key_Down) << 0 << on << (on ? none : MaybeCommand(C::ScrollDown));
    }
}

// What a key asks for in the window, page mode or panel mode.
void tst_KeyBindings::panelKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, panelsOn);
    QFETCH(MaybeCommand, command);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    // The first argument is the window's own answer. For Space that is ScreenDown, which comes
    // back unchanged by pages and as Next by panels.
    QCOMPARE(PanelReading::keyCommand(windowKey(key, mods), key, mods, panelsOn), command);
}

void tst_KeyBindings::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(MaybeCommand, window);
    QFETCH(MaybeCommand, fullScreen);
    // Both lookups get the same key and modifiers, so a row fails if either mode answers wrongly.
    QCOMPARE(windowKey(key, Qt::KeyboardModifiers(modifiers)), window);
    QCOMPARE(fullScreenKey(key, Qt::KeyboardModifiers(modifiers)), fullScreen);
}

// Indexes count from zero, so the last of ten is 9. At either end the step that is not allowed
// leaves the index where it is.
void tst_KeyBindings::turning_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("prev");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("afterPrev");
    QTest::addColumn<int>("afterNext");
    QTest::newRow("first of ten") << 0 << 10 << false << true << 0 << 1;
    QTest::newRow("middle") << 4 << 10 << true << true << 3 << 5;
    QTest::newRow("last") << 9 << 10 << true << false << 8 << 9;
    QTest::newRow("single page") << 0 << 1 << false << false << 0 << 0;
}

void tst_KeyBindings::turning()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, prev);
    QFETCH(bool, next);
    QFETCH(int, afterPrev);
    QFETCH(int, afterNext);
    // The flags and the resulting index come from separate functions, and the rows hold them
    // together: from 4 of 10 both directions are allowed and lead to 3 and 5, while from 0 of 10
    // there is no way back and -1 stays at 0.
    const PageTurning t = CheckNextPrev(index, count);
    QCOMPARE(t.prev, prev);
    QCOMPARE(t.next, next);
    QCOMPARE(turnedPage(index, count, -1), afterPrev);
    QCOMPARE(turnedPage(index, count, +1), afterNext);
}

void tst_KeyBindings::toolbarRules()
{
    // An entry without a command keeps its place in the result and is false throughout, so
    // positions in the result match positions in the rules.
    const QVector<ButtonRule> main = {
        {Command::Open, true}, {std::nullopt, false}, {Command::Copy, false}, {Command::SlideStop, false},
        {Command::About, true}};
    // With the second argument false, only the rules marked true are enabled.
    QCOMPARE(mainToolbarEnabled(main, false), QVector<bool>({true, false, false, false, true}));
    // Copy joins them when the argument is true, but SlideStop stays off although its rule carries
    // the same flag, so the flag alone does not decide.
    QCOMPARE(mainToolbarEnabled(main, true), QVector<bool>({true, false, true, false, true}));
    const QVector<ButtonRule> page = {{Command::Prev, false}, {std::nullopt, false}, {Command::RotateLeft, false}};
    // On the page toolbar the entries with a command follow the argument together, on here and off
    // in the next line.
    QCOMPARE(pageToolbarEnabled(page, true), QVector<bool>({true, false, true}));
    QCOMPARE(pageToolbarEnabled(page, false), QVector<bool>({false, false, false}));
}

// No widget is created, so a QCoreApplication is enough and the test runs without a display.
QTEST_GUILESS_MAIN(tst_KeyBindings)
#include "tst_KeyBindings.moc"
