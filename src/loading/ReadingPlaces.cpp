/*
 * Keeps the page each comic was left on in one small JSON file and works out the page to reopen it
 * at. comicKey() turns a path into a key, under which remember() stores a place and pageToOpen()
 * looks it up. Without a book, both start from a fresh read(); remember() then stamps its entry,
 * trims the table with dropOldest() and hands all of it to write(). Once setBook() has supplied a
 * PlaceBook, both go to it and leave the file alone. Failures come back as an empty key, page 0 or
 * false.
 */
#include "loading/ReadingPlaces.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace strivela {

namespace {

constexpr int kFormatVersion = 1;
constexpr qint64 kFingerprintWindow = 64 * 1024;
// A thousand places with long folder paths stay far below this; anything larger is not ours.
constexpr qint64 kMaxStateFileSize = 16 * 1024 * 1024;

QString stateFileName()
{
    return QStringLiteral("reading-places.json");
}

// Below 128 KiB the two windows overlap: in a file of 100 KiB the tail starts at 36 KiB, so 28 KiB
// are hashed twice. That does no harm, since equal content still gives an equal key. An empty file
// gets a key too, made from its size alone.
QString fileKey(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // A fixed byte order makes the key the same on every machine; changing it would orphan the
    // places already stored.
    const quint64 sizeLe = qToLittleEndian(quint64(size));
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(&sizeLe), sizeof sizeLe));
    const QByteArray head = file.read(std::min(size, kFingerprintWindow));
    // A short read gives an empty key rather than a hash of part of the file; remember() refuses
    // such a key and pageToOpen() answers 0 for it.
    if (head.size() != std::min(size, kFingerprintWindow))
        return {};
    hash.addData(head);
    const qint64 tailStart = std::max<qint64>(size - kFingerprintWindow, 0);
    if (!file.seek(tailStart))
        return {};
    const QByteArray tail = file.read(size - tailStart);
    if (tail.size() != size - tailStart)
        return {};
    hash.addData(tail);
    return QStringLiteral("file:%1:%2").arg(size).arg(QString::fromLatin1(hash.result().toHex()));
}

// The canonical path resolves links, so a folder reached through a link and directly shares one
// key. The cleaned absolute path stands in when no canonical one can be had.
QString folderKey(const QFileInfo& info)
{
    QString path = info.canonicalFilePath();
    if (path.isEmpty())
        path = QDir::cleanPath(info.absoluteFilePath());
    return QStringLiteral("folder:") + path;
}

} // namespace

QString ReadingPlaces::defaultFolder()
{
    // XDG state folders are absolute; a relative value is ignored, as desktop programs do.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    const QString base =
        !state.isEmpty() && QDir::isAbsolutePath(state) ? state : QDir::homePath() + QStringLiteral("/.local/state");
    return base + QStringLiteral("/strivela");
}

// At least one place is kept, because dropOldest() indexes with m_capacity - 1.
ReadingPlaces::ReadingPlaces(const QString& folder, int capacity)
    : m_folder(folder)
    , m_capacity(std::max(capacity, 1))
{
}

QString ReadingPlaces::filePath() const
{
    return m_folder + QLatin1Char('/') + stateFileName();
}

QString ReadingPlaces::comicKey(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isDir())
        return folderKey(info);
    // A pipe or a device would block the read or never end.
    if (!info.isFile())
        return {};
    return fileKey(path);
}

int ReadingPlaces::pageToOpen(const QString& key, int pageCount) const
{
    if (key.isEmpty())
        return 0;
    Place place;
    if (m_book) {
        const std::optional<PlaceBook::Place> kept = m_book->place(key);
        if (!kept)
            return 0;
        place.page = kept->page;
        place.pageCount = kept->pageCount;
    } else {
        const Places places = read();
        const auto it = places.constFind(key);
        if (it == places.cend())
            return 0;
        place = *it;
    }
    // Finished is judged by the page count stored with the place, the range by the count now. Page
    // 19 of 20 reopens at 0 even if the comic has since grown to 25 pages; page 12 of 20 reopens
    // at 0 if only 10 are left.
    const bool finished = place.page >= place.pageCount - 1;
    if (finished || place.page < 0 || place.page >= pageCount)
        return 0;
    return place.page;
}

bool ReadingPlaces::remember(const QString& key, int page, int pageCount)
{
    if (key.isEmpty() || page < 0 || page >= pageCount)
        return false;
    if (m_book)
        return m_book->keep(key, page, pageCount);
    Places places = read();
    // Stamps are a running number, not a clock, so changes of the system time cannot upset the
    // order. With 4 and 9 stored, the comic left now gets 10; its earlier entry, if any, is
    // replaced.
    qint64 latest = 0;
    for (const Place& place : std::as_const(places))
        latest = std::max(latest, place.used);
    places.insert(key, Place{page, pageCount, latest + 1});
    dropOldest(places);
    return write(places);
}

void ReadingPlaces::dropOldest(Places& places) const
{
    if (places.size() <= m_capacity)
        return;
    // With capacity 3 and stamps 9, 4, 7, 2, the third largest is 4, so only the entry stamped 2
    // goes.
    std::vector<qint64> used;
    used.reserve(size_t(places.size()));
    for (const Place& place : std::as_const(places))
        used.push_back(place.used);
    // Everything older than the capacity-th most recent goes.
    std::nth_element(used.begin(), used.begin() + (m_capacity - 1), used.end(), std::greater<qint64>());
    const qint64 oldestKept = used[size_t(m_capacity - 1)];
    for (auto it = places.begin(); it != places.end();)
        it = it->used < oldestKept ? places.erase(it) : std::next(it);
    // Equal stamps only come from a hand-edited file; cut the rest in key order.
    if (places.size() > m_capacity) {
        // Reached when several entries share the oldest kept stamp: capacity 2 with stamps 5, 3, 3
        // leaves all three after the pass above. Sorting by stamp, then key, makes the choice
        // independent of the hash's own order.
        QStringList keys = places.keys();
        std::sort(keys.begin(), keys.end(), [&places](const QString& a, const QString& b) {
            return places.value(a).used != places.value(b).used ? places.value(a).used > places.value(b).used : a < b;
        });
        for (int i = m_capacity; i < keys.size(); ++i)
            places.remove(keys.at(i));
    }
}

ReadingPlaces::Places ReadingPlaces::read() const
{
    QFile file(filePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStateFileSize)
        return {};
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.read(kMaxStateFileSize), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject root = document.object();
    // A newer program may mean something else by the same fields.
    if (root.value(QStringLiteral("version")).toInt(-1) != kFormatVersion)
        return {};
    Places places;
    const QJsonArray list = root.value(QStringLiteral("places")).toArray();
    for (const QJsonValue& value : list) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(QStringLiteral("key")).toString();
        const int page = entry.value(QStringLiteral("page")).toInt(-1);
        const int pageCount = entry.value(QStringLiteral("pages")).toInt(-1);
        const qint64 used = qint64(entry.value(QStringLiteral("used")).toDouble(-1));
        // Missing or mistyped numbers were read as -1 and fail here, so a bad entry is dropped
        // alone and the others survive. Of two entries with the same key, the later one wins.
        if (key.isEmpty() || page < 0 || pageCount <= page || used < 0)
            continue;
        places.insert(key, Place{page, pageCount, used});
    }
    return places;
}

bool ReadingPlaces::write(const Places& places) const
{
    // Missing parents get the default permissions and only the last folder is made private. A
    // folder that already exists keeps the permissions it has.
    const QDir folder(m_folder);
    if (!folder.exists()) {
        // XDG state folders are the user's alone: owner-only permissions.
        if (!QDir().mkpath(QFileInfo(m_folder).absolutePath())
            || !QDir().mkdir(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
    }
    QJsonArray list;
    for (auto it = places.cbegin(); it != places.cend(); ++it) {
        list.append(QJsonObject{{QStringLiteral("key"), it.key()},
                                {QStringLiteral("page"), it->page},
                                {QStringLiteral("pages"), it->pageCount},
                                {QStringLiteral("used"), double(it->used)}});
    }
    const QJsonObject root{{QStringLiteral("version"), kFormatVersion}, {QStringLiteral("places"), list}};
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = QJsonDocument(root).toJson(QJsonDocument::Compact);
    // After a short write the temporary file is discarded and the previous state file stays as it
    // was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace strivela
