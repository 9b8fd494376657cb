#include "decoder/PageFile.h"

#include "common/Error.h"
#include "decoder/PageParts.h"
#include "engine/CropMargins.h"

#include <algorithm>
#include <cmath>

namespace strivela {

namespace {
// The small copy of a page its borders are looked for on: enough to tell a border from a
// picture, and quick to decode with the decoders' own shrinking.
constexpr qint64 kCropProbePixels = 160'000;
} // namespace

QSize PageFile::shown() const
{
    return croppedSize(size, crop);
}

PageFile PageFile::read(const QString& path, bool crop, const std::shared_ptr<PageSource>& document)
{
    if (const int drawn = document ? document->pageOf(path) : -1; drawn >= 0)
        return PageFile{path, document->pageSize(drawn), QMargins(), document, drawn};
    PageFile page{path, ImageEngine::ReadSize(path), QMargins(), nullptr, -1};
    if (crop)
        page.crop = findCrop(path, page.size);
    return page;
}

QMargins PageFile::findCrop(const QString& path, QSize size)
{
    const QSize probe = sizeWithin(size, kCropProbePixels);
    ImageEngine small;
    small.LoadThumbnail(path, probe.width(), probe.height());
    const QImage picture = small.toQImage();
    return CropMargins::scaled(CropMargins::find(picture), picture.size(), size);
}

ImageEngine PageFile::loadWhole(bool correct, bool sharpen, ImageEngine::Loading loading) const
{
    ImageEngine page;
    const QSize shown = this->shown();
    const QSize held = qint64(shown.width()) * shown.height() > kOrdinaryPagePixels ? sizeWithin(shown, kHeldPagePixels)
                                                                                   : shown;
    if (isDrawnByDocument()) {
        page.LoadDrawn(document->renderAt(documentPage, held), size);
    } else if (held != shown) {
        // Held whole at its own size it would take more memory than the program may: read at
        // the largest size allowed.
        page.LoadRegion(path, uncroppedDrawing(held, size, crop), onUncroppedDrawing(QRect(QPoint(0, 0), held), held, size, crop));
    } else {
        // Corrections look at the whole picture before they change it, so they need it in memory.
        page.LoadFile(path, correct || sharpen ? ImageEngine::Loading::InMemory : loading);
        if (!crop.isNull())
            page.Crop(QRect(QPoint(crop.left(), crop.top()), shown));
    }
    page.NormalizeColorDepth();
    if (correct)
        page.AutoCorrectColors();
    if (sharpen)
        page.Sharpen(70);
    return page;
}

QImage PageFile::drawSmoothly(bool correct, bool sharpen, QSize size, const std::function<bool()>& stop) const
{
    // Read strictly first, so that a JPEG whose data ends early is not shown filled with grey;
    // a file that only makes its decoder warn of something else is read again as it always was.
    try {
        return loadWhole(correct, sharpen, ImageEngine::Loading::StreamedStrictly)
            .toQImageScaled(size.width(), size.height(), true, stop);
    } catch (const Error& e) {
        if (e.number != ImageEngine::ErrorStrictOnly)
            throw;
    }
    return loadWhole(correct, sharpen).toQImageScaled(size.width(), size.height(), true, stop);
}

QImage PageFile::loadDrawn(QSize drawn) const
{
    return loadPart(drawn, QRect(QPoint(0, 0), drawn));
}

QImage PageFile::loadPart(QSize drawn, const QRect& part) const
{
    if (isDrawnByDocument())
        return document->renderPart(documentPage, drawn, part);
    ImageEngine image;
    image.LoadRegion(path, uncroppedDrawing(drawn, size, crop), onUncroppedDrawing(part, drawn, size, crop));
    image.NormalizeColorDepth();
    return image.toQImage();
}

ImageEngine joinSpread(const SpreadFiles& spread, bool correct, bool sharpen)
{
    return ImageEngine::sideBySide(spread.first.loadWhole(correct, sharpen, ImageEngine::Loading::InMemory),
                                   spread.second.loadWhole(correct, sharpen, ImageEngine::Loading::InMemory));
}

QSize spreadSize(QSize left, QSize right)
{
    const int height = std::min(left.height(), right.height());
    const auto widthAt = [height](QSize page) {
        return page.height() == height ? page.width()
                                       : std::max(1, int(std::lround(double(page.width()) * height / page.height())));
    };
    return QSize(widthAt(left) + widthAt(right), height);
}

ImageEngine loadWholePage(const PageFile& page, const std::optional<SpreadFiles>& spread, bool correct, bool sharpen)
{
    return spread ? joinSpread(*spread, correct, sharpen)
                  : page.loadWhole(correct, sharpen, ImageEngine::Loading::InMemory);
}

} // namespace strivela
