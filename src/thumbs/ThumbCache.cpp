/*
 * Keeps images in a list in order of insertion, with a hash from each key to its list node. List
 * iterators stay valid while other nodes come and go, so the hash can hold them, but both
 * containers must change together. Reading does not renew an entry.
 */
#include "thumbs/ThumbCache.h"

#include <QtGlobal>

namespace strivela {

ThumbCache::ThumbCache(int capacity)
    : m_capacity(qMax(1, capacity))
{
}

bool ThumbCache::contains(const QString& key) const
{
    return m_index.contains(key);
}

// A held null image looks the same as a missing key; contains tells them apart.
QImage ThumbCache::value(const QString& key) const
{
    const auto it = m_index.constFind(key);
    return it == m_index.constEnd() ? QImage() : it.value()->second;
}

void ThumbCache::add(const QString& key, const QImage& image)
{
    const auto held = m_index.find(key);
    if (held != m_index.end()) {
        m_entries.erase(held.value());
        m_index.erase(held);
    }
    // Room is made before the insertion, so the count does not pass the capacity even briefly.
    dropOldestUntil(m_capacity - 1);
    m_entries.emplace_back(key, image);
    m_index.insert(key, std::prev(m_entries.end()));
}

void ThumbCache::clear()
{
    m_entries.clear();
    m_index.clear();
}

int ThumbCache::count() const
{
    return int(m_entries.size());
}

void ThumbCache::setCapacity(int capacity)
{
    m_capacity = qMax(1, capacity);
    dropOldestUntil(m_capacity);
}

void ThumbCache::dropOldestUntil(int size)
{
    while (count() > size) {
        m_index.remove(m_entries.front().first);
        m_entries.pop_front();
    }
}

} // namespace strivela
