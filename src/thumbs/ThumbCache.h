#pragma once

#include <QHash>
#include <QImage>
#include <QString>

#include <list>
#include <utility>

namespace strivela {

// The thumbnails made so far, keyed by the file a slot shows. Bounded: a long comic scrolled
// end to end would otherwise keep every thumbnail in memory, so the oldest entry makes room.
class ThumbCache {
public:
    static constexpr int DefaultCapacity = 1000;

    explicit ThumbCache(int capacity = DefaultCapacity);

    bool contains(const QString& key) const;
    // A null image when the key is not held.
    QImage value(const QString& key) const;
    // Adding a key already held replaces its picture and makes it the newest entry.
    void add(const QString& key, const QImage& image);
    void clear();
    int count() const;

    int capacity() const { return m_capacity; }
    // Shrinking drops the oldest entries at once so the bound always holds.
    void setCapacity(int capacity);

private:
    using Entry = std::pair<QString, QImage>;
    using Entries = std::list<Entry>;

    void dropOldestUntil(int size);

    Entries m_entries;   // oldest first
    QHash<QString, Entries::iterator> m_index;
    int m_capacity;
};

} // namespace strivela
