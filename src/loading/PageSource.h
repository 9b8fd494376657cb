#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace strivela {

// Pages that are drawn from an open document rather than read from their files: the page box
// and the strip ask it for a page at the size they show it, so a page is never made larger
// than it is seen, and a page is there before any file of it is written. Safe from any thread;
// failures are thrown as Error.
class PageSource {
public:
    virtual ~PageSource() = default;

    // The page (from 0) that this page file stands for, or -1 when the file is none of ours.
    virtual int pageOf(const QString& path) const = 0;
    // The page's own size, without drawing it.
    virtual QSize pageSize(int page) = 0;
    // The page drawn at size (the caller keeps the aspect); at its own size when size is
    // not valid.
    virtual QImage renderAt(int page, const QSize& size) = 0;
    // Only the part area of the page drawn at size: what a view many screens large shows.
    virtual QImage renderPart(int page, const QSize& size, const QRect& area) = 0;
    // The page at the largest size within box that keeps its aspect.
    virtual QImage renderThumbnail(int page, const QSize& box) = 0;
    // The document is closing: drawings under way end at once, later ones fail.
    virtual void close() = 0;
};

} // namespace strivela
