#pragma once

#include <QImage>

#include <functional>

namespace strivela {

// Resamples an 8-bit RGB picture (three bytes a pixel) to a size near its own (any
// enlargement, or a reduction to no less than 90 %) with bilinear filtering, taking its rows
// one at a time from the top: a page decoded on the fly is never held whole. That is the
// common case of a page fitted to a wide screen, where a lanczos3 kernel spanning seven source
// pixels is three to five times slower for a difference hardly visible so near the page's
// own size.
class NearSizeScaler {
public:
    // The source's row y (width * 3 bytes), valid until the next call. Rows are asked for in
    // increasing order, each once. Throws to stop the drawing.
    using RowSource = std::function<const uchar*(int y)>;

    // Whether resample() takes a picture of this size to that one.
    static bool handles(int sourceWidth, int sourceHeight, int width, int height);

    // Packed RGB (Format_RGB888); a null picture when there is no memory for it, or when
    // stop() says the drawing is not wanted any more (asked between bands of rows).
    static QImage resample(int sourceWidth, int sourceHeight, const RowSource& rows, int width, int height,
                           const std::function<bool()>& stop = {});
};

} // namespace strivela
