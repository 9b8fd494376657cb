#pragma once

#include "loading/PlaceBook.h"

#include <QString>
#include <QVector>

#include <memory>

namespace strivela {

// The bookmarks of the open comic: the pages the reader marked, kept in the book beside the
// reading places by the comic's content key, so that a renamed or moved comic keeps them.
// Without a book or a key (a comic that cannot be known, a reading not to be remembered)
// nothing can be marked.
class ComicBookmarks {
public:
    void setBook(std::shared_ptr<PlaceBook> book) { m_book = std::move(book); }

    // The comic known by key is open now; an empty key opens none.
    void open(const QString& key);
    void close();

    bool isAvailable() const { return m_book && !m_key.isEmpty(); }
    // The marked pages (from 0), in order.
    const QVector<int>& pages() const { return m_pages; }
    bool isMarked(int page) const { return m_pages.contains(page); }
    // Marks the page, or takes the mark of a marked one away. False when the book could not
    // keep the change; the pages are as before then.
    bool toggle(int page);

private:
    std::shared_ptr<PlaceBook> m_book;
    QString m_key;
    QVector<int> m_pages;
};

} // namespace strivela
