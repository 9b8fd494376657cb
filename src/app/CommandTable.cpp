#include "app/CommandTable.h"

#include "app/CommandHandlers.h"

namespace strivela {

namespace {

using C = Command;
using H = CommandHandlers;
using S = ButtonStyle;
using Held = KeyChord::Held;
using Where = KeyChord::Where;
constexpr Toolbar Main = Toolbar::Main;
constexpr Toolbar Page = Toolbar::Page;
constexpr Toolbar NoBar = Toolbar::None;
constexpr auto none = std::nullopt;

QVector<CommandRow> makeRows()
{
    // command, key, icon, tooltip, tag, menu text, shortcut label,
    //     toolbar, style, pressed, separator before, off during a slideshow, keys, handler
    return {
        {C::Open, "open", "op", "Открыть комикс / диафильм (Ctrl+O)", "en", "Открыть комикс или диафильм", "Ctrl+O",
         Main, S::DropDown, false, none, false, {{Qt::Key_O, Held::CtrlAlone, Where::Window}}, &H::OpenFile},
        {C::SavePic, "savepic", "sp", "Сохранить текущую страницу (Ctrl+I)", "", "Сохранить страницу", "Ctrl+I",
         Main, S::Plain, false, none, true, {{Qt::Key_I, Held::CtrlAlone}}, &H::savePic},
        {C::SaveAs, "saveas", "sa", "Сохранить как комикс (Ctrl+S)", "", "", "Ctrl+S",
         Main, S::Plain, false, none, true, {{Qt::Key_S, Held::CtrlAlone}}, &H::saveAs},
        {C::Print, "print", "pr", "Печать (Ctrl+P)", "", "Печать", "Ctrl+P",
         Main, S::Plain, false, "", true, {{Qt::Key_P, Held::CtrlAlone}}, &H::print},
        {C::Thumbs, "thumbs", "th", "Панель эскизов", "en", "", "",
         Main, S::Check, true, "", false, {}, &H::showThumbs},
        {C::SmoothScaling, "int", "in", "Сглаженное масштабтрование", "", "Сглаженное масштабирование", "",
         Main, S::Check, true, "", false, {}, &H::smoothScalingChanged},
        {C::ColourCorrection, "corr", "au", "Автоматическая цветовая коррекция", "",
         "Автоматическая цветовая коррекция", "", Main, S::Check, false, none, false, {}, &H::correctionsChanged},
        {C::Sharpening, "focus", "sh", "Автоматическое повышение четкости", "", "Автоматическое повышение четкости",
         "", Main, S::Check, false, none, false, {}, &H::correctionsChanged},
        {C::FullScreen, "full", "fs", "На полный экран (Alt+Enter; Ctrl+F)", "", "Полноэкранный режим", "Ctrl+F",
         Main, S::Plain, false, "", false,
         {{Qt::Key_F, Held::CtrlAlone, Where::Window}, {Qt::Key_Return, Held::AltAlone, Where::Window}},
         &H::enterFullScreen},
        {C::Slides, "slides", "sld", "Слайдшоу", "en", "Слайдшоу", "",
         Main, S::Check, false, none, false, {}, &H::showSlideshowGroup},
        {C::SlideRun, "sliderun", "run", "Запустить слайдшоу", "", "Запустить слайдшоу", "",
         Main, S::Plain, false, "", false, {}, &H::startSlideshow},
        {C::SlideStop, "slidestop", "st", "Остановить слайдшоу", "", "Остановить слайдшоу", "",
         Main, S::Plain, false, none, false, {}, &H::stopSlideshow},
        {C::Copy, "copy", "co", "Копировать в буфер обмена (Ctrl+C; Ctrl+Insert)", "", "Копировать в буфер", "Ctrl+C",
         Main, S::Plain, false, "slidesep", true,
         {{Qt::Key_C, Held::CtrlAlone}, {Qt::Key_Insert, Held::CtrlAlone}}, &H::copy},
        {C::About, "about", "ab", "О программе (F1)", "en", "О программе", "F1",
         Main, S::Plain, false, "", false, {{Qt::Key_F1}}, &H::about},

        {C::Prev, "prev", "bk", "Предыдущая страница", "", "Предыдущая страница", "PageUp",
         Page, S::Plain, false, none, false,
         {{Qt::Key_PageUp}, {Qt::Key_Backspace, Held::Any, Where::FullScreen}}, &H::previousPage},
        {C::Next, "next", "nx", "Следующая страница", "", "Следующая страница", "PageDown",
         Page, S::Plain, false, none, false,
         {{Qt::Key_PageDown}, {Qt::Key_Space, Held::Any, Where::FullScreen}}, &H::nextPage},
        {C::RotateLeft, "rotl", "rl", "Повернуть на 90° влево", "", "Повернуть на 90° влево", "",
         Page, S::Plain, false, "sep2", true, {}, &H::rotateLeft},
        {C::RotateRight, "rotr", "rr", "Повернуть на 90° вправо", "", "Повернуть на 90° вправо", "",
         Page, S::Plain, false, none, true, {}, &H::rotateRight},
        {C::Rotate180, "rot180", "r180", "Повернуть на 180°", "", "Повернуть на 180°", "",
         Page, S::Plain, false, none, true, {}, &H::rotate180},
        {C::FlipHorizontal, "fliph", "fh", "Отразить горизонтально", "", "Отразить горизонтально", "",
         Page, S::Plain, false, none, true, {}, &H::flipHorizontal},
        {C::FlipVertical, "flipv", "fv", "Отразить вертикально", "", "Отразить вертикально", "",
         Page, S::Plain, false, none, true, {}, &H::flipVertical},

        {C::OpenFolder, "openfolder", "opf", "", "", "Открыть папку с изображениями", "Ctrl+B",
         NoBar, S::Plain, false, none, false, {{Qt::Key_B, Held::CtrlAlone, Where::Window}}, &H::OpenFolder},
        // The key of the navigation panel's button in full screen.
        {C::LeaveFullScreen, "inwin", "iw", "Выйти из полноэкранного режима", "", "Выйти из полноэкранного режима",
         "Esc", NoBar, S::Plain, false, none, false,
         {{Qt::Key_Escape, Held::Any, Where::FullScreen}, {Qt::Key_Return, Held::AltAlone, Where::FullScreen}},
         &H::leaveFullScreen},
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
    }
    return false;
}

bool keyMatches(int chordKey, int key)
{
    if (chordKey == Qt::Key_Return)
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    return chordKey == key;
}

bool placeMatches(KeyChord::Where where, bool fullScreen)
{
    return where == Where::Both || (where == Where::FullScreen) == fullScreen;
}

} // namespace

const QVector<CommandRow>& CommandTable::rows()
{
    static const QVector<CommandRow> table = makeRows();
    return table;
}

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
        if (row.key == key)
            return row.command;
    }
    return std::nullopt;
}

QString CommandTable::menuCaption(Command command)
{
    const CommandRow& row = of(command);
    return row.shortcut.isEmpty() ? row.menuText : row.menuText + QLatin1Char('\t') + row.shortcut;
}

std::optional<Command> CommandTable::forKey(int key, Qt::KeyboardModifiers modifiers, bool fullScreen)
{
    for (const CommandRow& row : rows()) {
        for (const KeyChord& chord : row.keys) {
            if (keyMatches(chord.key, key) && heldMatches(chord.held, modifiers) && placeMatches(chord.where, fullScreen))
                return row.command;
        }
    }
    return std::nullopt;
}

} // namespace strivela
