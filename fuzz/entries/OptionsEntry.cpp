#include "FuzzEntries.h"

#include "app/Options.h"
#include "view/RenderMath.h"

#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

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

// The one settings file every input is read from, as the program reads its own. QSettings keeps
// each file it parsed in a process-wide cache, by path: a fresh path per input filled that
// cache, so nearly every input ended with more memory held than freed and the fuzzer stopped
// to look for a leak each time. A cached file is parsed again only when its size or time
// changed, so each input is given a time of its own.
class SettingsFile {
public:
    SettingsFile() = default;
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // The path written, or empty when the input could not be.
    QString write(const QByteArray& input)
    {
        if (!m_folder.isValid())
            return {};
        const QString path = m_folder.filePath(QStringLiteral("Strivela.conf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(input) != input.size())
            return {};
        ++m_written;
        if (!file.setFileTime(QDateTime::fromSecsSinceEpoch(m_written, Qt::UTC), QFileDevice::FileModificationTime))
            return {};
        return path;
    }

private:
    QTemporaryDir m_folder;
    qint64 m_written = 0;
};

} // namespace

QStringList readOptionsFile(const QByteArray& input)
{
    static SettingsFile file;
    const QString path = file.write(input);
    if (path.isEmpty())
        return {QStringLiteral("the settings file could not be written")};
    QSettings settings(path, QSettings::IniFormat);
    const Options options = readOptions(settings);
    return selectionFaults("zoom", options.zoomIndex, options.zoomText, zoomEntryCount, 5, 300)
        + selectionFaults("interval", options.intervalIndex, options.intervalText, int(intervalEntries().size()), 3, 180);
}

} // namespace strivela::fuzz
