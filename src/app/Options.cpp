/*
 * Turns the settings store into an Options value and back, with all keys inside one group. Reading
 * checks each option by itself, so a bad value costs that option alone, except that the window's
 * four numbers stand or fall together. Writing stores numbers and toggles as text in the forms the
 * read helpers accept, so a key or format changed on one side must be changed on the other.
 */
#include "app/Options.h"

#include "common/NumberParsing.h"
#include "common/PathHelpers.h"
#include "view/RenderMath.h"

#include <QSettings>

#include <optional>

namespace strivela {

namespace {

// Goes through text, so a value stored as a string or as a number reads alike: " 12 " gives 12.
// "12px", or a number too large for an int, gives nothing, just as a missing key does.
std::optional<int> readInt(QSettings& settings, const QString& key)
{
    if (!settings.contains(key))
        return std::nullopt;
    bool ok = false;
    const int value = settings.value(key).toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

// Only 0 and 1 count; a stored 2 gives the fallback, not true.
bool readToggle(QSettings& settings, const QString& key, bool fallback)
{
    const std::optional<int> value = readInt(settings, key);
    if (!value || (*value != 0 && *value != 1))
        return fallback;
    return *value == 1;
}

// For the option kept as the words True and False. A missing key reads as empty text, matches
// neither word and gives the fallback, and so does "1".
bool readCheck(QSettings& settings, const QString& key, bool fallback)
{
    const QString text = settings.value(key).toString().trimmed();
    if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    return fallback;
}

// A list selection: index 0..count-1, or -1 with a typed value that must lie in min..max.
struct SelectionRule {
    QString indexKey;
    QString textKey;
    // Number of list entries; valid indexes stop one below it.
    int count;
    int fallbackIndex;        // missing, unreadable or out-of-range values select it
    QString missingText;      // the typed value when its key is missing
    // Both limits are accepted values.
    int min;
    int max;
    QString suffix;
};

// Leaves index and text as a matching pair: a list index with empty text, or -1 with a typed
// value.
void readSelection(QSettings& settings, const SelectionRule& rule, int& index, QString& text)
{
    // The fallback is set before anything is checked, so each early return below leaves a usable
    // selection. A typed zoom of 400, for example, is over 300 and leaves index 0 with empty text.
    index = rule.fallbackIndex;
    text.clear();
    const std::optional<int> stored = readInt(settings, rule.indexKey);
    if (!stored || *stored < -1 || *stored >= rule.count)
        return;
    if (*stored != -1) {
        index = *stored;
        return;
    }
    // An index of -1 whose text key is missing still gives a typed value: for the interval,
    // missingText "3" ends as "3 сек.".
    const QString storedText = settings.value(rule.textKey, rule.missingText).toString();
    const qint64 n = roundHalfEven(leadingNumber(storedText));
    if (n < rule.min || n > rule.max)
        return;
    index = -1;
    // Built again from the checked number, so whatever followed the number in the store is
    // replaced by the standard suffix.
    text = QString::number(n) + rule.suffix;
}

// The counterpart of readToggle.
QString toggleText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A frame is used only when all four numbers are there and it has a size.
WindowPlacement readPlacement(QSettings& settings)
{
    WindowPlacement placement;
    const auto x = readInt(settings, QStringLiteral("windowx"));
    const auto y = readInt(settings, QStringLiteral("windowy"));
    const auto w = readInt(settings, QStringLiteral("windowwidth"));
    const auto h = readInt(settings, QStringLiteral("windowheight"));
    // Negative x and y are let through, since a screen can lie left of or above the main one. If
    // any number fails, normal keeps its default.
    if (x && y && w && h && *w > 0 && *h > 0 && *w <= 100000 && *h <= 100000)
        placement.normal = QRect(*x, *y, *w, *h);
    placement.maximized = readToggle(settings, QStringLiteral("windowmaximized"), false);
    return placement;
}

} // namespace

// The order matters to stored settings: "interval" holds a position in this list, so inserting or
// moving an entry changes what a kept index selects. The default index 3 is "10 сек.".
QStringList intervalEntries()
{
    return {QStringLiteral("3 сек."),  QStringLiteral("5 сек."),  QStringLiteral("7 сек."),
            QStringLiteral("10 сек."), QStringLiteral("15 сек."), QStringLiteral("20 сек."),
            QStringLiteral("25 сек."), QStringLiteral("30 сек."), QStringLiteral("1 мин."),
            QStringLiteral("1,5 мин."), QStringLiteral("2 мин."), QStringLiteral("3 мин.")};
}

// These names locate the store and the keys in it; with any of them changed, options saved earlier
// are no longer found.
QString settingsOrganization() { return QStringLiteral("Halvik_Programming"); }
QString settingsApplication() { return QStringLiteral("Strivela"); }
QString settingsGroup() { return QStringLiteral("Strivela"); }

// QSettings cannot be copied, so this relies on the returned temporary being built directly in the
// caller's variable.
QSettings openSettings()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, settingsOrganization(), settingsApplication());
}

Options readOptions(QSettings& settings)
{
    Options o;
    settings.beginGroup(settingsGroup());
    o.thumbs = readToggle(settings, QStringLiteral("thumbs"), true);
    o.smoothScaling = readToggle(settings, QStringLiteral("int"), true);
    o.colourCorrection = readToggle(settings, QStringLiteral("corr"), false);
    // First entry as the fallback, typed values from 5 to 300.
    const SelectionRule zoom{QStringLiteral("zoom"), QStringLiteral("zoomvalue"), zoomEntryCount, 0,
                             QStringLiteral("100"), 5, 300, QStringLiteral(" %")};
    readSelection(settings, zoom, o.zoomIndex, o.zoomText);
    // Typed values are in seconds, up to 180, the same length as the last entry, "3 мин.".
    const SelectionRule interval{QStringLiteral("interval"), QStringLiteral("intervalue"),
                                 int(intervalEntries().size()), 3, QStringLiteral("3"), 3, 180,
                                 QStringLiteral(" сек.")};
    readSelection(settings, interval, o.intervalIndex, o.intervalText);
    o.navPanel = readCheck(settings, QStringLiteral("navpanel"), true);
    o.resumeReading = readToggle(settings, QStringLiteral("resumereading"), true);
    o.privateReading = readToggle(settings, QStringLiteral("private"), false);
    o.pageSpread = readToggle(settings, QStringLiteral("pagespread"), false);
    o.mangaOrder = readToggle(settings, QStringLiteral("mangaorder"), false);
    o.continuous = readToggle(settings, QStringLiteral("continuous"), false);
    // Out-of-range numbers are dropped, not clamped: 201 leaves the default of 8. The loupe's two
    // numbers below work the same way.
    const std::optional<int> gap = readInt(settings, QStringLiteral("continuousgap"));
    if (gap && *gap >= 0 && *gap <= 200)
        o.continuousGap = *gap;
    o.cropMargins = readToggle(settings, QStringLiteral("cropmargins"), false);
    o.splitSpreads = readToggle(settings, QStringLiteral("splitspreads"), false);
    o.panels = readToggle(settings, QStringLiteral("panels"), false);
    const std::optional<int> power = readInt(settings, QStringLiteral("loupepower"));
    if (power && *power >= 1 && *power <= 6)
        o.loupePower = *power;
    const std::optional<int> loupeSize = readInt(settings, QStringLiteral("loupesize"));
    if (loupeSize && *loupeSize >= 120 && *loupeSize <= 600)
        o.loupeSize = *loupeSize;
    o.clickTurn = readToggle(settings, QStringLiteral("clickturn"), false);
    o.keyScroll = readToggle(settings, QStringLiteral("keyscroll"), false);
    // Has to come before endGroup, as its keys are relative to the group.
    o.window = readPlacement(settings);
    settings.endGroup();
    return o;
}

void writeOptions(QSettings& settings, const Options& o)
{
    settings.beginGroup(settingsGroup());
    settings.setValue(QStringLiteral("thumbs"), o.thumbs ? QStringLiteral("1") : QStringLiteral("0"));
    settings.setValue(QStringLiteral("int"), o.smoothScaling ? QStringLiteral("1") : QStringLiteral("0"));
    settings.setValue(QStringLiteral("corr"), o.colourCorrection ? QStringLiteral("1") : QStringLiteral("0"));
    settings.setValue(QStringLiteral("zoom"), QString::number(o.zoomIndex));
    settings.setValue(QStringLiteral("zoomvalue"), o.zoomText);
    settings.setValue(QStringLiteral("interval"), QString::number(o.intervalIndex));
    settings.setValue(QStringLiteral("intervalue"), o.intervalText);
    // Written as words because readCheck does not accept "1" or "0".
    settings.setValue(QStringLiteral("navpanel"), o.navPanel ? QStringLiteral("True") : QStringLiteral("False"));
    settings.setValue(QStringLiteral("resumereading"), toggleText(o.resumeReading));
    settings.setValue(QStringLiteral("private"), toggleText(o.privateReading));
    settings.setValue(QStringLiteral("pagespread"), toggleText(o.pageSpread));
    settings.setValue(QStringLiteral("mangaorder"), toggleText(o.mangaOrder));
    settings.setValue(QStringLiteral("continuous"), toggleText(o.continuous));
    settings.setValue(QStringLiteral("continuousgap"), QString::number(o.continuousGap));
    settings.setValue(QStringLiteral("cropmargins"), toggleText(o.cropMargins));
    settings.setValue(QStringLiteral("splitspreads"), toggleText(o.splitSpreads));
    settings.setValue(QStringLiteral("panels"), toggleText(o.panels));
    settings.setValue(QStringLiteral("loupepower"), QString::number(o.loupePower));
    settings.setValue(QStringLiteral("loupesize"), QString::number(o.loupeSize));
    settings.setValue(QStringLiteral("clickturn"), toggleText(o.clickTurn));
    settings.setValue(QStringLiteral("keyscroll"), toggleText(o.keyScroll));
    // Without a valid frame the window keys are not touched, so the placement stored earlier
    // stays, its maximized flag included.
    if (o.window.normal.isValid()) {
        settings.setValue(QStringLiteral("windowx"), QString::number(o.window.normal.x()));
        settings.setValue(QStringLiteral("windowy"), QString::number(o.window.normal.y()));
        settings.setValue(QStringLiteral("windowwidth"), QString::number(o.window.normal.width()));
        settings.setValue(QStringLiteral("windowheight"), QString::number(o.window.normal.height()));
        settings.setValue(QStringLiteral("windowmaximized"), toggleText(o.window.maximized));
    }
    settings.endGroup();
    // Writes the changes out now instead of leaving them to a later event loop pass or the
    // destructor.
    settings.sync();
}

} // namespace strivela
