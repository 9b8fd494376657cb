/*
 * Makes a page's thumbnail by the first of three routes that fits: a page the open document knows
 * is drawn by that document, a strip gets only its top decoded, and any other page is shrunk whole
 * into the box. Both file routes normalize the colour depth before the picture becomes a QImage.
 */
#include "decoder/PageThumbnail.h"

#include "engine/ImageEngine.h"
#include "loading/PageSource.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace strivela {

namespace {

std::optional<QSize> headerSize(const QString& path)
{
    try {
        return ImageEngine::ReadSize(path);
    } catch (...) {
        // Read whole below, which says what is wrong with the page.
        return std::nullopt;
    }
}

} // namespace

QImage PageThumbnail::make(const QString& path, const QSize& box, PageSource* source)
{
    if (const int page = source ? source->pageOf(path) : -1; page >= 0)
        return source->renderThumbnail(page, box);
    const std::optional<QSize> size = headerSize(path);
    // The width test comes first because it guards the division. At 800x3200 the ratio is exactly
    // 4.0, so the page is still shrunk whole.
    if (size && size->width() > 0 && double(size->height()) / size->width() > kStripAspect)
        return topOfStrip(path, *size, box);
    ImageEngine engine;
    engine.LoadThumbnail(path, box.width(), box.height());
    engine.NormalizeColorDepth();
    return engine.toQImage();
}

QImage PageThumbnail::topOfStrip(const QString& path, const QSize& pageSize, const QSize& box)
{
    // Only the rows at the top are decoded, however long the strip.
    const int drawnHeight = std::max(1, int(std::lround(double(pageSize.height()) * box.width() / pageSize.width())));
    ImageEngine engine;
    // For an 800x20000 page and a 160x240 box the drawing is 160x4000, of which rows 0 to 239 are
    // read. A box taller than the drawing gets the drawing's height, so the area never runs past
    // it.
    engine.LoadRegion(path, QSize(box.width(), drawnHeight), QRect(0, 0, box.width(), std::min(box.height(), drawnHeight)));
    engine.NormalizeColorDepth();
    return engine.toQImage();
}

} // namespace strivela
