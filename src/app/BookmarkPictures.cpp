/*
 * Turns page numbers into menu icons by way of thumbnails kept by page file. want() stores the
 * pages and the pixel ratio and gives the feed one wish for each page that is ready. A thumbnail
 * comes back by file name, so it is matched against the stored pages before pictureMade goes out.
 */
#include "app/BookmarkPictures.h"

#include "reading/Reader.h"

#include <QPixmap>

#include <cmath>

namespace strivela {

namespace {
// As large as a menu item's picture, in logical pixels.
constexpr int kPictureWidth = 48;
constexpr int kPictureHeight = 64;

QIcon iconOf(const QImage& picture, qreal ratio)
{
    if (picture.isNull())
        return {};
    QPixmap pixmap = QPixmap::fromImage(picture);
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}
} // namespace

BookmarkPictures::BookmarkPictures(PageDecoder& decoder, const Reader& reader, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_feed(decoder)
{
    connect(&m_feed, &ThumbnailFeed::thumbnailMade, this, [this](const QString& file, const QImage& picture) {
        // The loop goes on after a match, so wanted pages that share a file each get their signal.
        for (const int page : std::as_const(m_pages)) {
            if (fileOf(page) == file && !picture.isNull())
                Q_EMIT pictureMade(page, iconOf(picture, m_ratio));
        }
    });
}

QString BookmarkPictures::fileOf(int page) const
{
    return m_reader.isPageReady(page) ? m_reader.pages().pathOf(page) : QString();
}

void BookmarkPictures::want(const QVector<int>& pages, qreal devicePixelRatio)
{
    m_pages = pages;
    m_ratio = devicePixelRatio;
    QVector<ThumbnailFeed::Wish> wishes;
    for (const int page : pages) {
        const QString file = fileOf(page);
        // A page not ready yet gets no wish, and needs another want() once it is.
        if (file.isEmpty())
            continue;
        DecodeKey key;
        key.kind = DecodeKind::Thumbnail;
        key.page = page;
        key.file = file;
        // At a ratio of 1.5 this asks for 72 by 96 device pixels, which iconOf() shows as 48 by 64
        // logical ones.
        key.drawnSize = QSize(int(std::lround(kPictureWidth * devicePixelRatio)),
                              int(std::lround(kPictureHeight * devicePixelRatio)));
        key.look.document = m_reader.pageSource();
        wishes.push_back({file, key});
    }
    m_feed.want(wishes);
}

QIcon BookmarkPictures::pictureOf(int page) const
{
    const QString file = fileOf(page);
    if (file.isEmpty() || !m_feed.cache().contains(file))
        return {};
    return iconOf(m_feed.cache().value(file), m_ratio);
}

} // namespace strivela
