#pragma once

#include "thumbs/ThumbnailFeed.h"

#include <QIcon>
#include <QObject>

namespace strivela {

class PageDecoder;
class Reader;

// The small pictures of the bookmarks menu, made by the page decoder while the menu is open:
// the menu lists the pages at once, and each picture comes in as it is made. A page that
// cannot be decoded is listed by its number alone.
class BookmarkPictures : public QObject {
    Q_OBJECT
public:
    BookmarkPictures(PageDecoder& decoder, const Reader& reader, QObject* parent = nullptr);

    // The pictures of pages are wanted now (the menu opened); none when empty (it closed).
    void want(const QVector<int>& pages, qreal devicePixelRatio);
    // The picture of page when it is made already; asked for by want().
    QIcon pictureOf(int page) const;
    // The comic closed.
    void clear() { m_feed.clear(); }

Q_SIGNALS:
    void pictureMade(int page, const QIcon& picture);

private:
    QString fileOf(int page) const;

    const Reader& m_reader;
    ThumbnailFeed m_feed;
    QVector<int> m_pages;
    qreal m_ratio = 1;
};

} // namespace strivela
