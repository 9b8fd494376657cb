#include "app/CommandTable.h"

namespace strivela {

namespace {

using C = Command;
using S = ButtonStyle;
using Held = KeyChord::Held;
using Where = KeyChord::Where;
constexpr Toolbar Main = Toolbar::Main;
constexpr Toolbar Page = Toolbar::Page;
constexpr Toolbar NoBar = Toolbar::None;
// Fills the separator column and means no separator at all; an empty text there means a separator
// without a key. A command without a toolbar has NoBar instead.
constexpr auto none = std::nullopt;

QVector<CommandRow> makeRows()
{
    // command, key, icon, tooltip, available without a comic, menu text, shortcut label,
    //     toolbar, style, pressed, separator before, off during a slideshow, keys
    return {
        {C::Open, "open", "op", "Открыть комикс / диафильм (Ctrl+O)", true, "Открыть комикс или диафильм", "Ctrl+O",
         Main, S::DropDown, false, none, false, {{Qt::Key_O, Held::CtrlAlone, Where::Window}}},
        {C::SavePic, "savepic", "sp", "Сохранить текущую страницу (Ctrl+I)", false, "Сохранить страницу", "Ctrl+I",
         Main, S::Plain, false, none, true, {{Qt::Key_I, Held::CtrlAlone}}},
        {C::SaveAs, "saveas", "sa", "Сохранить как комикс (Ctrl+S)", false, "", "Ctrl+S",
         Main, S::Plain, false, none, true, {{Qt::Key_S, Held::CtrlAlone}}},
        {C::Print, "print", "pr", "Печать (Ctrl+P)", false, "Печать", "Ctrl+P",
         Main, S::Plain, false, "", true, {{Qt::Key_P, Held::CtrlAlone}}},
        {C::Thumbs, "thumbs", "th", "Панель эскизов", true, "", "",
         Main, S::Check, true, "", false, {}},
        {C::SmoothScaling, "int", "in", "Сглаженное масштабтрование", false, "Сглаженное масштабирование", "",
         Main, S::Check, true, "", false, {}},
        {C::ColourCorrection, "corr", "au", "Автоматическая цветовая коррекция", false,
         "Автоматическая цветовая коррекция", "", Main, S::Check, false, none, false, {}},
        {C::Sharpening, "focus", "sh", "Автоматическое повышение четкости", false, "Автоматическое повышение четкости",
         "", Main, S::Check, false, none, false, {}},
        {C::FullScreen, "full", "fs", "На полный экран (Alt+Enter; Ctrl+F)", false, "Полноэкранный режим", "Ctrl+F",
         Main, S::Plain, false, "", false,
         {{Qt::Key_F, Held::CtrlAlone, Where::Window}, {Qt::Key_Return, Held::AltAlone, Where::Window}}},
        {C::Slides, "slides", "sld", "Слайдшоу", true, "Слайдшоу", "",
         Main, S::Check, false, none, false, {}},
        {C::SlideRun, "sliderun", "run", "Запустить слайдшоу", false, "Запустить слайдшоу", "",
         Main, S::Plain, false, "", false, {}},
        {C::SlideStop, "slidestop", "st", "Остановить слайдшоу", false, "Остановить слайдшоу", "",
         Main, S::Plain, false, none, false, {}},
        {C::Copy, "copy", "co", "Копировать в буфер обмена (Ctrl+C; Ctrl+Insert)", false, "Копировать в буфер", "Ctrl+C",
         Main, S::Plain, false, "slidesep", true,
         {{Qt::Key_C, Held::CtrlAlone}, {Qt::Key_Insert, Held::CtrlAlone}}},
        {C::About, "about", "ab", "О программе (F1)", true, "О программе", "F1",
         Main, S::Plain, false, "", false, {{Qt::Key_F1}}},

        {C::Prev, "prev", "bk", "Предыдущая страница", false, "Предыдущая страница", "PageUp",
         Page, S::Plain, false, none, false,
         {{Qt::Key_PageUp}, {Qt::Key_Backspace, Held::Any, Where::FullScreen}}},
        {C::Next, "next", "nx", "Следующая страница", false, "Следующая страница", "PageDown",
         Page, S::Plain, false, none, false,
         {{Qt::Key_PageDown}, {Qt::Key_Space, Held::Any, Where::FullScreen}}},
        {C::RotateLeft, "rotl", "rl", "Повернуть на 90° влево", false, "Повернуть на 90° влево", "",
         Page, S::Plain, false, "sep2", true, {}},
        {C::RotateRight, "rotr", "rr", "Повернуть на 90° вправо", false, "Повернуть на 90° вправо", "",
         Page, S::Plain, false, none, true, {}},
        {C::Rotate180, "rot180", "r180", "Повернуть на 180°", false, "Повернуть на 180°", "",
         Page, S::Plain, false, none, true, {}},
        {C::FlipHorizontal, "fliph", "fh", "Отразить горизонтально", false, "Отразить горизонтально", "",
         Page, S::Plain, false, none, true, {}},
        {C::FlipVertical, "flipv", "fv", "Отразить вертикально", false, "Отразить вертикально", "",
         Page, S::Plain, false, none, true, {}},

        {C::OpenFolder, "openfolder", "opf", "", false, "Открыть папку с изображениями", "Ctrl+B",
         NoBar, S::Plain, false, none, false, {{Qt::Key_B, Held::CtrlAlone, Where::Window}}},
        // The key of the navigation panel's button in full screen.
        {C::LeaveFullScreen, "inwin", "iw", "Выйти из полноэкранного режима", false, "Выйти из полноэкранного режима",
         "Esc", NoBar, S::Plain, false, none, false,
         {{Qt::Key_Escape, Held::Any, Where::FullScreen}, {Qt::Key_Return, Held::AltAlone, Where::FullScreen}}},
        // The comics beside the open one in its folder, in page order.
        {C::NextComic, "nextcomic", "", "", false, "Следующий комикс", "Ctrl+Right", NoBar, S::Plain, false, none,
         false, {{Qt::Key_Right, Held::CtrlAlone}}},
        {C::PreviousComic, "prevcomic", "", "", false, "Предыдущий комикс", "Ctrl+Left", NoBar, S::Plain, false, none,
         false, {{Qt::Key_Left, Held::CtrlAlone}}},
        // Ends the program as closing the window does, as in every desktop program here.
        {C::Quit, "quit", "", "", true, "", "Ctrl+Q", NoBar, S::Plain, false, none, false,
         {{Qt::Key_Q, Held::CtrlAlone}}},
        // The shelf from the page and back; Esc goes to the shelf only from the window, full
        // screen keeps its own Esc.
        {C::Library, "library", "", "", true, "Библиотека", "Ctrl+L", NoBar, S::Plain, false, none, false,
         {{Qt::Key_L, Held::CtrlAlone, Where::Window}, {Qt::Key_Escape, Held::Any, Where::Window}}},
        // Marks the page shown, or takes its mark away; "Закладки" in "Чтение" lists the marks.
        {C::Bookmark, "bookmark", "", "", false, "Закладка на странице", "Ctrl+D", NoBar, S::Plain, false, none, false,
         {{Qt::Key_D, Held::CtrlAlone}}},
        // The magnifier over the page, in the window and in full screen.
        {C::Loupe, "loupe", "", "", false, "Лупа", "Z", NoBar, S::Plain, false, none, false, {{Qt::Key_Z}}},
        // Scrolling as other readers do, over the page in the window; the window answers to
        // them only while "Прокрутка как в читалках" is on and the page has the keys.
        {C::ScrollDown, "scrolldown", "", "", false, "Прокрутить вниз", "Down", NoBar, S::Plain, false, none, false,
         {{Qt::Key_Down, Held::Bare, Where::Window}}},
        {C::ScrollUp, "scrollup", "", "", false, "Прокрутить вверх", "Up", NoBar, S::Plain, false, none, false,
         {{Qt::Key_Up, Held::Bare, Where::Window}}},
        {C::ScreenDown, "screendown", "", "", false, "Экран вниз, затем следующая страница", "Space", NoBar, S::Plain,
         false, none, false, {{Qt::Key_Space, Held::Bare, Where::Window}}},
        {C::ScreenUp, "screenup", "", "", false, "Экран вверх, затем предыдущая страница", "Shift+Space", NoBar,
         S::Plain, false, none, false, {{Qt::Key_Space, Held::ShiftAlone, Where::Window}}},
        {C::FirstPage, "firstpage", "", "", false, "Первая страница", "Home", NoBar, S::Plain, false, none, false,
         {{Qt::Key_Home, Held::Bare, Where::Window}}},
        {C::LastPage, "lastpage", "", "", false, "Последняя страница", "End", NoBar, S::Plain, false, none, false,
         {{Qt::Key_End, Held::Bare, Where::Window}}},
        // Reading a panel at a time, and its first and last panel of the page; Home and End
        // answer only while it is on, so the strip of pages and the boxes keep them otherwise.
        {C::Panels, "panels", "", "", false, "По кадрам", "G", NoBar, S::Plain, false, none, false, {{Qt::Key_G}}},
        {C::FirstPanel, "firstpanel", "", "", false, "Первый кадр страницы", "Home", NoBar, S::Plain, false, none,
         false, {{Qt::Key_Home}}},
        {C::LastPanel, "lastpanel", "", "", false, "Последний кадр страницы", "End", NoBar, S::Plain, false, none,
         false, {{Qt::Key_End}}},
    };
}

// The keypad flag says nothing about the user's intent.
bool heldMatches(KeyChord::Held held, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers m = modifiers & ~Qt::KeypadModifier;
    switch (held) {
    case Held::Any:
        return true;
    case Held::CtrlAlone:
        return m == Qt::ControlModifier;
    case Held::AltAlone:
        return m == Qt::AltModifier;
    case Held::ShiftAlone:
        return m == Qt::ShiftModifier;
    case Held::Bare:
        return m == Qt::NoModifier;
    }
    return false;
}

bool keyMatches(int chordKey, int key)
{
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter.
    if (chordKey == Qt::Key_Return)
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    return chordKey == key;
}

bool placeMatches(KeyChord::Where where, bool fullScreen)
{
    // Outside full screen, Window gives false == false and matches, while FullScreen gives true ==
    // false and does not. In full screen the two results are reversed.
    return where == Where::Both || (where == Where::FullScreen) == fullScreen;
}

} // namespace

const QVector<CommandRow>& CommandTable::rows()
{
    // Built at the first call and kept until the program ends, so references to its rows, such as
    // those of() returns, stay valid.
    static const QVector<CommandRow> table = makeRows();
    return table;
}

// The command must have a row, since there is no result for a missing one. Code that is unsure of
// its command starts from byKey(), which can answer with none.
const CommandRow& CommandTable::of(Command command)
{
    for (const CommandRow& row : rows()) {
        if (row.command == command)
            return row;
    }
    // Every command has its row; reaching here is a fault in the table itself.
    Q_UNREACHABLE();
}

std::optional<Command> CommandTable::byKey(const QString& key)
{
    for (const CommandRow& row : rows()) {
        // The comparison is exact, including the case of letters.
        if (row.key == key)
            return row.command;
    }
    return std::nullopt;
}

QString CommandTable::menuCaption(Command command)
{
    const CommandRow& row = of(command);
    // About gives its caption, a tab and "F1"; a Qt menu draws the text after the tab in the
    // shortcut column. The label is only text: the keys that work come from the row's keys, so the
    // two must be changed together.
    return row.shortcut.isEmpty() ? row.menuText : row.menuText + QLatin1Char('\t') + row.shortcut;
}

std::optional<Command> CommandTable::forKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen)
{
    for (const CommandRow& row : rows()) {
        for (const KeyChord& chord : row.keys) {
            if (chordMatches(chord, key, modifiers, fullScreen))
                return row.command;
        }
    }
    return std::nullopt;
}

bool CommandTable::chordMatches(const KeyChord& chord, int key, Qt::KeyboardModifiers modifiers, bool fullScreen)
{
    return keyMatches(chord.key, key) && heldMatches(chord.held, modifiers) && placeMatches(chord.where, fullScreen);
}

} // namespace strivela
