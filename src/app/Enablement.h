#pragma once

#include "app/CommandTable.h"

#include <QString>
#include <QVector>

#include <optional>

// Which commands are available, as plain functions of the buttons' commands and flags.
namespace strivela {

struct ButtonRule {
    std::optional<Command> command;    // none: a blank button (a separator or a spacer)
    bool availableWithoutComic = false;
};

// AllEnabled for the main toolbar: every button follows en, blank ones are disabled, the ones
// available without a comic enabled, and "slidestop" is disabled.
QVector<bool> mainToolbarEnabled(const QVector<ButtonRule>& buttons, bool en);
// AllEnabled for the page toolbar: every button follows en, blank ones are disabled.
QVector<bool> pageToolbarEnabled(const QVector<ButtonRule>& buttons, bool en);

// The page-turning commands from the current position.
struct PageTurning {
    bool prev = false;
    bool next = false;
};
PageTurning CheckNextPrev(int selectedIndex, int pageCount);

// "prev" / "next": the neighbouring index, clamped to the pages.
int turnedPage(int selectedIndex, int pageCount, int step);

// The commands a slideshow switches off (FSMenuEn) on the toolbars.
QVector<Command> slideshowSwitchedCommands();

} // namespace strivela
