/*
 * Mirrors one comic's marked pages in memory, changing the copy only after the book has accepted
 * the change.
 */
#include "loading/ComicBookmarks.h"

#include <algorithm>

namespace strivela {

void ComicBookmarks::open(const QString& key)
{
    m_key = key;
    m_pages = isAvailable() ? m_book->bookmarks(key) : QVector<int>();
}

void ComicBookmarks::close()
{
    m_key.clear();
    m_pages.clear();
}

bool ComicBookmarks::toggle(int page)
{
    if (!isAvailable() || page < 0)
        return false;
    const bool marked = !isMarked(page);
    if (!m_book->setBookmark(m_key, page, marked))
        return false;
    // Inserting at the lower bound keeps the order: with 2 and 9 marked, 5 goes before 9.
    if (marked)
        m_pages.insert(std::lower_bound(m_pages.begin(), m_pages.end(), page), page);
    else
        m_pages.removeAll(page);
    return true;
}

} // namespace strivela
