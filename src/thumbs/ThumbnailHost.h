#pragma once

#include <QString>

namespace strivela {

struct PageList;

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
    // True once the comic's source path is set, i.e. after the first page has been selected.
    virtual bool isComicOpen() const = 0;
    // The page file on screen; empty when none.
    virtual QString currentPageFile() const = 0;
    // Sets the page box's selected index. The box's selection handler is expected to call
    // ThumbnailPanel::GotoThumb(index) before returning.
    virtual void selectPageBoxIndex(int index) = 0;
    // Loads and draws a page; may throw strivela::Error, which the strip ignores because the
    // previous page simply stays on screen.
    virtual void ShowPic(const QString& path) = 0;
};

} // namespace strivela
