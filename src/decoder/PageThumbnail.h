#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace strivela {

class PageSource;

// The thumbnail of a page, for the strip: the page at the largest size within box that keeps its
// aspect. A page far taller than a page is (a strip of a web comic) would be a line a pixel or
// two wide at that size, so its top is shown instead, at the box's width.
class PageThumbnail {
public:
    // Height over width past which a page counts as a strip.
    static constexpr double kStripAspect = 4.0;

    // A page of source (an open document) is drawn by it; any other is read from its file.
    // Throws Error when the page cannot be read.
    static QImage make(const QString& path, const QSize& box, PageSource* source = nullptr);

private:
    static QImage topOfStrip(const QString& path, const QSize& pageSize, const QSize& box);
};

} // namespace strivela
