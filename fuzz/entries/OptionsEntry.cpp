#include "FuzzEntries.h"
#include "FuzzScratch.h"

#include "app/Options.h"
#include "view/RenderMath.h"

#include <QSettings>

namespace strivela::fuzz {

namespace {

// A typed value must come with index -1 and stay inside its range; a listed one comes alone.
QStringList selectionFaults(const char* what, int index, const QString& text, int count, int min, int max)
{
    const QString name = QLatin1String(what);
    if (index < -1 || index >= count)
        return {name + QStringLiteral(" index %1 outside the list").arg(index)};
    if (index != -1)
        return text.isEmpty() ? QStringList() : QStringList{name + QStringLiteral(" text beside a listed entry: ") + text};
    bool ok = false;
    const int typed = text.section(QLatin1Char(' '), 0, 0).toInt(&ok);
    if (!ok || typed < min || typed > max)
        return {name + QStringLiteral(" typed value out of range: ") + text};
    return {};
}

} // namespace

QStringList readOptionsFile(const QByteArray& input)
{
    FuzzScratch scratch(QStringLiteral("Strivela.conf"), input);
    if (!scratch.isReady())
        return {QStringLiteral("the scratch folder could not be made")};
    QSettings settings(scratch.inputPath(), QSettings::IniFormat);
    const Options options = readOptions(settings);
    return selectionFaults("zoom", options.zoomIndex, options.zoomText, zoomEntryCount, 5, 300)
        + selectionFaults("interval", options.intervalIndex, options.intervalText, int(intervalEntries().size()), 3, 180);
}

} // namespace strivela::fuzz
