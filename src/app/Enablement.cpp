/*
 * Computes button states and page positions from plain values, with no access to the controls
 * themselves.
 */
#include "app/Enablement.h"

namespace strivela {

QVector<bool> mainToolbarEnabled(const QVector<ButtonRule>& buttons, bool en)
{
    QVector<bool> enabled;
    enabled.reserve(buttons.size());
    for (const ButtonRule& b : buttons) {
        // Later rules override earlier ones, so SlideStop ends up disabled whatever en and its
        // flag say.
        bool state = en;
        if (!b.command)
            state = false;
        if (b.availableWithoutComic)
            state = true;
        if (b.command == Command::SlideStop)
            state = false;
        enabled.push_back(state);
    }
    return enabled;
}

QVector<bool> pageToolbarEnabled(const QVector<ButtonRule>& buttons, bool en)
{
    QVector<bool> enabled;
    enabled.reserve(buttons.size());
    for (const ButtonRule& b : buttons)
        enabled.push_back(b.command ? en : false);
    return enabled;
}

PageTurning CheckNextPrev(int selectedIndex, int pageCount)
{
    // With 5 pages, index 0 allows only next and index 4 only prev; with 1 page neither is
    // allowed.
    return PageTurning{selectedIndex != 0, selectedIndex < pageCount - 1};
}

int turnedPage(int selectedIndex, int pageCount, int step)
{
    int i = selectedIndex + step;
    if (i < 0)
        i = 0;
    // Clamped last, so with no pages the result is -1, no selection.
    if (i >= pageCount)
        i = pageCount - 1;
    return i;
}

QVector<Command> slideshowSwitchedCommands()
{
    QVector<Command> commands;
    for (const CommandRow& row : CommandTable::rows()) {
        if (row.slideshowOff)
            commands.push_back(row.command);
    }
    return commands;
}

} // namespace strivela
