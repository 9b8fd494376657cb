/*
 * Looks up and stores reading settings by key, either through the PlaceBook, once one is set, or
 * in a JSON file. Without a book nothing is cached: settings() parses the file on each call, and
 * keep() reads it, rebuilds the list and writes it whole. Entries carry a "used" number that
 * orders them by last change and decides which ones go when the list is over capacity. An empty
 * key is refused before either store is touched.
 */
#include "loading/SettingsPerComic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>

namespace strivela {

namespace {

constexpr int kFormatVersion = 1;
// A thousand entries with long folder paths stay far below this; anything larger is not ours.
constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;

// A missing field or one that is not a boolean leaves the setting unset, so "never chosen" stays
// distinct from false.
void readToggle(const QJsonObject& entry, const char* name, std::optional<bool>& setting)
{
    const QJsonValue value = entry.value(QLatin1String(name));
    if (value.isBool())
        setting = value.toBool();
}

ComicSettings fromJson(const QJsonObject& entry)
{
    ComicSettings s;
    readToggle(entry, "spreads", s.spreads);
    readToggle(entry, "shifted", s.shifted);
    readToggle(entry, "manga", s.mangaOrder);
    readToggle(entry, "continuous", s.continuous);
    const QJsonValue zoom = entry.value(QStringLiteral("zoom"));
    // toInt(-2) yields -2 for a number that is not a whole int, so 1.5 fails the test just as -5
    // does, while -1 and above pass.
    if (zoom.isDouble() && zoom.toInt(-2) >= -1)
        s.zoom = ZoomChoice{zoom.toInt(), entry.value(QStringLiteral("zoomtext")).toString()};
    return s;
}

QJsonObject toJson(const QString& key, const ComicSettings& s, qint64 used)
{
    QJsonObject entry{{QStringLiteral("key"), key}, {QStringLiteral("used"), double(used)}};
    // Unset toggles are left out of the entry, which is what readToggle() takes as unset when
    // reading back.
    const auto put = [&entry](const char* name, const std::optional<bool>& setting) {
        if (setting)
            entry.insert(QLatin1String(name), *setting);
    };
    put("spreads", s.spreads);
    put("shifted", s.shifted);
    put("manga", s.mangaOrder);
    put("continuous", s.continuous);
    if (s.zoom) {
        entry.insert(QStringLiteral("zoom"), s.zoom->index);
        entry.insert(QStringLiteral("zoomtext"), s.zoom->text);
    }
    return entry;
}

QJsonArray readEntries(const QString& path)
{
    QFile file(path);
    // A failed open and an oversized file both give an empty array, which callers treat as having
    // no entries.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileSize)
        return {};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxFileSize));
    // A newer program may mean something else by the same fields.
    if (!document.isObject() || document.object().value(QStringLiteral("version")).toInt(-1) != kFormatVersion)
        return {};
    return document.object().value(QStringLiteral("settings")).toArray();
}

} // namespace

// A capacity below 1 becomes 1, so trimming in keep() cannot drop the entry it has just put on
// top.
SettingsPerComic::SettingsPerComic(const QString& folder, int capacity)
    : m_folder(folder)
    , m_capacity(std::max(capacity, 1))
{
}

QString SettingsPerComic::filePath() const
{
    return m_folder + QStringLiteral("/comic-settings.json");
}

QString SettingsPerComic::folderKey(const QString& comicPath)
{
    if (comicPath.isEmpty())
        return {};
    // The key comes from the parent folder: /comics/Saga/01.cbz gives "series:/comics/Saga",
    // shared by the comics directly in that folder.
    const QFileInfo info(QFileInfo(comicPath).absolutePath());
    // Resolving symbolic links gives one key for a folder reached by different routes. The result
    // is empty when the folder does not exist; the absolute path, tidied as text only, then stands
    // in.
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    return QStringLiteral("series:") + path;
}

ComicSettings SettingsPerComic::settings(const QString& key) const
{
    if (key.isEmpty())
        return {};
    if (m_book)
        return m_book->settings(key);
    // The first entry with the key wins; keep() drops every earlier entry for a key it writes, so
    // it leaves no duplicates of it.
    for (const QJsonValue& value : readEntries(filePath())) {
        const QJsonObject entry = value.toObject();
        if (entry.value(QStringLiteral("key")).toString() == key)
            return fromJson(entry);
    }
    return {};
}

bool SettingsPerComic::keep(const QString& key, const ComicSettings& settings)
{
    if (key.isEmpty())
        return false;
    if (m_book)
        return m_book->keepSettings(key, settings);
    // The other entries, most recently changed first, then this one on top.
    QList<QJsonObject> entries;
    // The stamps are a counter, not a clock: the new entry gets the highest kept stamp plus one.
    // With stamps 7 and 4 and a capacity of 2, the new entry gets 8 and the one with 4 is dropped.
    qint64 latest = 0;
    for (const QJsonValue& value : readEntries(filePath())) {
        const QJsonObject entry = value.toObject();
        const QString other = entry.value(QStringLiteral("key")).toString();
        // Leaves out entries without a key, the one being replaced and those with no usable
        // setting. The rest are carried over as their original JSON objects, so fields unknown
        // here survive the rewrite.
        if (other.isEmpty() || other == key || fromJson(entry).isEmpty())
            continue;
        latest = std::max(latest, qint64(entry.value(QStringLiteral("used")).toDouble()));
        entries.push_back(entry);
    }
    // A missing stamp reads as 0 and sinks to the end; equal stamps keep their order in the file.
    std::stable_sort(entries.begin(), entries.end(), [](const QJsonObject& a, const QJsonObject& b) {
        return a.value(QStringLiteral("used")).toDouble() > b.value(QStringLiteral("used")).toDouble();
    });
    if (!settings.isEmpty())
        entries.prepend(toJson(key, settings, latest + 1));
    while (entries.size() > m_capacity)
        entries.removeLast();
    // Missing parent folders are made first with default permissions; the owner-only ones apply to
    // the last folder alone.
    if (!QDir(m_folder).exists()) {
        // XDG state folders are the user's alone: owner-only permissions.
        if (!QDir().mkpath(QFileInfo(m_folder).absolutePath())
            || !QDir().mkdir(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
    }
    QJsonArray list;
    for (const QJsonObject& entry : entries)
        list.append(entry);
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes =
        QJsonDocument(QJsonObject{{QStringLiteral("version"), kFormatVersion}, {QStringLiteral("settings"), list}})
            .toJson(QJsonDocument::Compact);
    // After a short write the temporary file is discarded, so the previous settings file stays in
    // place.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace strivela
