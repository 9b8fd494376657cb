#pragma once

#include "engine/ImageEngine.h"
#include "loading/PageSource.h"

#include <QImage>
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace strivela {

// A page file as it is drawn: its size, the borders trimmed from it, and how its pixels are
// read at the size shown, in part, or whole. A page of an open document (a DjVu book) is
// drawn by the document at the size shown and never cropped. Any thread; failures are thrown
// as Error.
struct PageFile {
    QString path;
    QSize size;          // the file's own, turned as its orientation says
    QMargins crop;
    std::shared_ptr<PageSource> document;
    int documentPage = -1;

    QSize shown() const;
    bool isDrawnByDocument() const { return documentPage >= 0; }

    // The header's size (and, with crop, the borders found on a small copy); no pixels.
    static PageFile read(const QString& path, bool crop, const std::shared_ptr<PageSource>& document);
    // The borders of a page of size, looked for on a small copy of it.
    static QMargins findCrop(const QString& path, QSize size);

    // The page whole and cropped, with its corrections; a page too large to be held at its own
    // size is read at the largest size allowed.
    ImageEngine loadWhole(bool correct, bool sharpen,
                          ImageEngine::Loading loading = ImageEngine::Loading::Streamed) const;
    // Its smooth drawing at size; a null picture once stop() says it is not wanted any more.
    QImage drawSmoothly(bool correct, bool sharpen, QSize size, const std::function<bool()>& stop = {}) const;
    // Decoded straight at drawn, or only part of that drawing.
    QImage loadDrawn(QSize drawn) const;
    QImage loadPart(QSize drawn, const QRect& part) const;
};

// Two pages side by side, left and right as they stand on screen.
using SpreadFiles = std::pair<PageFile, PageFile>;
// Both pages whole, joined at the shorter one's height.
ImageEngine joinSpread(const SpreadFiles& spread, bool correct, bool sharpen);
// The size joinSpread gives two pages of these sizes.
QSize spreadSize(QSize left, QSize right);

// The page on screen whole, as it is copied, saved, printed and turned: a spread joined, a
// single page read with its corrections, in memory.
ImageEngine loadWholePage(const PageFile& page, const std::optional<SpreadFiles>& spread, bool correct,
                          bool sharpen);

} // namespace strivela
