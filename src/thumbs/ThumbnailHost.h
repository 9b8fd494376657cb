#pragma once

#include <QString>

#include <memory>

namespace strivela {

struct PageList;
class PageSource;

// What the thumbnail strip needs from the window that owns it. Kept narrow so the strip can
// be driven without a main window.
class ThumbnailHost {
public:
    virtual ~ThumbnailHost() = default;

    virtual const PageList& pages() const = 0;
    virtual bool isExtendedFormat() const = 0;
    // False while the page's file is still being unpacked: its thumbnail waits for
    // ThumbnailPanel::pageReady.
    virtual bool isPageReady(int page) const = 0;
    // True while a comic with pages is open.
    virtual bool isComicOpen() const = 0;
    // What draws the pages that are not read from their files (a DjVu book's): their
    // thumbnails are drawn small by it, straight from the document. None by default.
    virtual std::shared_ptr<PageSource> pageSource() const { return nullptr; }
};

} // namespace strivela
