/*
 * Keeps the comics in a flat list with a hash from path to index, and arranges them into groups of
 * indexes for a query. Each entry is stored with its sorting key and its joined search text,
 * worked out once in put(), so that arrange() only filters, sorts and groups. The order of the
 * list means nothing, and remove() may move an entry to another index, so groups made earlier hold
 * only until the next removal or reload.
 */
#include "shelf/ShelfModel.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>

namespace strivela {

namespace {

// Digits a number is padded to in a sorting key; a longer number is kept whole.
constexpr int kNumberWidth = 12;

} // namespace

QString ShelfModel::nameKey(const QString& title)
{
    const QString lower = title.toLower();
    QString key;
    key.reserve(lower.size() + 16);
    for (int i = 0; i < lower.size();) {
        if (!lower.at(i).isDigit()) {
            key += lower.at(i++);
            continue;
        }
        int end = i;
        while (end < lower.size() && lower.at(end).isDigit())
            ++end;
        // Leading zeros do not make a number larger.
        int start = i;
        // Stops before the last digit so that a run of zeros still leaves one. "007" and "7" get
        // the same key, and sortItems() then decides by path.
        while (start < end - 1 && lower.at(start) == QLatin1Char('0'))
            ++start;
        const int digits = end - start;
        if (digits < kNumberWidth)
            key += QString(kNumberWidth - digits, QLatin1Char('0'));
        key += QStringView(lower).mid(start, digits);
        i = end;
    }
    return key;
}

bool ShelfModel::matches(const ComicEntry& comic, const QString& text)
{
    if (text.isEmpty())
        return true;
    return comic.title().contains(text, Qt::CaseInsensitive) || comic.series.contains(text, Qt::CaseInsensitive)
        || comic.infoTitle.contains(text, Qt::CaseInsensitive) || comic.fileName().contains(text, Qt::CaseInsensitive);
}

void ShelfModel::setEntries(const ComicEntries& comics)
{
    m_entries.clear();
    m_byPath.clear();
    put(comics);
}

void ShelfModel::put(const ComicEntries& comics)
{
    for (const ComicEntry& comic : comics) {
        const int index = indexOf(comic.path);
        // Keeps a search from matching across the end of one text and the start of the next.
        const QChar gap(QChar::LineFeed);
        Kept kept{comic, nameKey(comic.title()),
                  comic.title() + gap + comic.series + gap + comic.infoTitle + gap + comic.fileName()};
        if (index >= 0) {
            m_entries[index] = std::move(kept);
        } else {
            // The index is entered before the entry is appended, while the size is still its
            // position. A path given twice in one list therefore updates the entry just added.
            m_byPath.insert(comic.path, int(m_entries.size()));
            m_entries.push_back(std::move(kept));
        }
    }
}

void ShelfModel::remove(const QStringList& paths)
{
    for (const QString& path : paths) {
        const int index = indexOf(path);
        if (index < 0)
            continue;
        // The last one takes its place: indexes are not an order.
        const int last = int(m_entries.size()) - 1;
        // Removing index 1 of 5 puts entry 4 at index 1, and the hash has to follow it. The last
        // entry itself needs only to be dropped.
        if (index != last) {
            m_entries[index] = std::move(m_entries[last]);
            m_byPath.insert(m_entries.at(index).comic.path, index);
        }
        m_entries.pop_back();
        m_byPath.remove(path);
    }
}

void ShelfModel::setPlace(const QString& key, int page, qint64 lastRead)
{
    // Goes through the whole list because several paths may share one key, and each of them gets
    // the place.
    for (Kept& kept : m_entries) {
        if (kept.comic.key == key) {
            kept.comic.page = page;
            kept.comic.lastRead = lastRead;
        }
    }
}

void ShelfModel::setFolderAvailable(const QString& folder, bool available)
{
    for (Kept& kept : m_entries) {
        if (kept.comic.folder == folder)
            kept.comic.available = available;
    }
}

void ShelfModel::sortItems(QVector<int>& items, ShelfSort sort) const
{
    const auto byName = [this](int a, int b) {
        const int order = m_entries.at(a).nameKey.compare(m_entries.at(b).nameKey);
        // Paths are unique here, so no two comics tie and the result doesn't depend on the order
        // of the list, which removals shuffle.
        return order != 0 ? order < 0 : m_entries.at(a).comic.path < m_entries.at(b).comic.path;
    };
    switch (sort) {
    case ShelfSort::Name: std::sort(items.begin(), items.end(), byName); break;
    case ShelfSort::Added:
        std::sort(items.begin(), items.end(), [&](int a, int b) {
            const qint64 x = m_entries.at(a).comic.added;
            const qint64 y = m_entries.at(b).comic.added;
            return x != y ? x > y : byName(a, b);
        });
        break;
    case ShelfSort::LastRead:
        std::sort(items.begin(), items.end(), [&](int a, int b) {
            const qint64 x = m_entries.at(a).comic.lastRead;
            const qint64 y = m_entries.at(b).comic.lastRead;
            return x != y ? x > y : byName(a, b);
        });
        break;
    }
}

QString ShelfModel::groupOf(const ComicEntry& comic, ShelfGrouping grouping) const
{
    if (grouping == ShelfGrouping::Series)
        return comic.series;
    // The folder holding the comic, named from its library folder down.
    const QString parent = QFileInfo(comic.path).path();
    // With the library folder /c/Books, /c/Books/A/B/1.cbz comes under "Books/A/B", and a comic
    // directly in the folder under "Books".
    const QString relative = QDir(comic.folder).relativeFilePath(parent);
    const QString root = QFileInfo(comic.folder).fileName();
    return relative == QLatin1String(".") ? root : root + QLatin1Char('/') + relative;
}

QVector<ShelfGroup> ShelfModel::arrange(const ShelfQuery& query) const
{
    QVector<int> shown;
    shown.reserve(size());
    QVector<int> begun;
    for (int i = 0; i < size(); ++i) {
        const ComicEntry& comic = entry(i);
        if (!query.text.isEmpty() && !m_entries.at(i).searched.contains(query.text, Qt::CaseInsensitive))
            continue;
        shown.push_back(i);
        // A comic begun is listed in both places, in the row at the top and in its usual group
        // below; the search text narrows both.
        if (comic.isBegun())
            begun.push_back(i);
    }
    QVector<ShelfGroup> groups;
    if (!begun.isEmpty()) {
        sortItems(begun, ShelfSort::LastRead);
        groups.push_back({continueTitle(), begun, true});
    }
    sortItems(shown, query.sort);
    if (query.grouping == ShelfGrouping::None) {
        // The empty title is what makes the view leave out the header. This group is added even
        // when nothing matches.
        groups.push_back({QString(), shown, false});
        return groups;
    }
    // Groups in name order, the comics without a series last.
    QMap<QString, ShelfGroup> byKey;
    for (int item : std::as_const(shown)) {
        const QString title = groupOf(entry(item), query.grouping);
        const QString key = title.isEmpty() ? QStringLiteral("\xffff") : nameKey(title);
        // Titles that differ only in case or leading zeros share a key and so a group, headed by
        // the title of its last comic. The items were sorted before, and each group keeps that
        // order.
        ShelfGroup& group = byKey[key];
        group.title = title.isEmpty() ? noSeriesTitle() : title;
        group.items.push_back(item);
    }
    for (const ShelfGroup& group : std::as_const(byKey))
        groups.push_back(group);
    return groups;
}

} // namespace strivela
