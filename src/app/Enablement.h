#pragma once

#include "app/CommandTable.h"

#include <QString>
#include <QVector>

// Which commands are available, as plain functions of the buttons' keys and tags.
namespace strivela {

struct ButtonRule {
    QString key;
    QString tag;    // "en": stays enabled while no comic is open
};

// AllEnabled for the main toolbar: every button follows en, blank ones are disabled, "en"
// ones enabled, and "slidestop" is disabled.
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
