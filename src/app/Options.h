#pragma once

#include "app/WindowPlacement.h"

#include <QString>
#include <QStringList>

class QSettings;

namespace strivela {

// The options kept between runs, in the form the settings store holds them.
struct Options {
    bool thumbs = true;
    bool smoothScaling = true;      // "int"
    bool colourCorrection = false;  // "corr"
    int zoomIndex = 0;              // -1: a typed value in zoomText
    QString zoomText;
    int intervalIndex = 3;          // -1: a typed value in intervalText
    QString intervalText;
    bool navPanel = true;
    // Reading, beyond the toolbars.
    bool resumeReading = true;      // "resumereading": a comic opens where it was left
    bool privateReading = false;    // "private": comics opened leave no recent entry, place or bookmark
    bool pageSpread = false;        // "pagespread": two pages side by side
    bool mangaOrder = false;        // "mangaorder": a spread's later page on the left
    bool continuous = false;        // "continuous": pages one under the other
    int continuousGap = 8;          // "continuousgap": pixels between them, 0..200
    bool cropMargins = false;       // "cropmargins"
    bool splitSpreads = false;      // "splitspreads": a wide page read as its two halves
    bool panels = false;            // "panels": read a panel at a time
    int loupePower = 2;             // "loupepower": screen pixels per pixel of the page's file, 1..6
    int loupeSize = 240;            // "loupesize": the loupe's diameter in pixels, 120..600
    bool clickTurn = false;         // "clickturn": a click on the page's outer thirds turns it
    bool keyScroll = false;         // "keyscroll": the arrows, Space, Home, End and the wheel as in other readers
    WindowPlacement window;         // "windowx", "windowy", "windowwidth", "windowheight", "windowmaximized"
};

QStringList intervalEntries();

// Reads the options; missing values, values that are not numbers and indexes outside the
// lists fall back to the defaults. A typed zoom outside 5..300 or a typed interval outside
// 3..180 falls back to the first zoom entry or the fourth interval entry.
Options readOptions(QSettings& settings);
void writeOptions(QSettings& settings, const Options& options);

// The settings store of the program: organisation "Halvik_Programming", group "Strivela".
QString settingsOrganization();
QString settingsApplication();
QString settingsGroup();
// The program's settings store in the user's config folder.
QSettings openSettings();

} // namespace strivela
