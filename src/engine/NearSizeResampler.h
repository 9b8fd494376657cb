#pragma once

#include <QImage>

#include <functional>

#include <vips/vips8>

namespace strivela {

// NearSizeScaler over a libvips picture (8-bit, three-band sRGB), read a band of rows at a time.
// There libvips either enlarges through its general affine path or reduces with a lanczos3
// kernel: three to five times slower so near the picture's own size. A page read whole first
// would hold another full-size copy in memory.
class NearSizeResampler {
public:
    // A null picture when there is no memory for the result, or when stop() says the drawing
    // is not wanted any more (asked between bands of rows); throws vips::VError when the
    // picture cannot be read.
    static QImage resample(const vips::VImage& srgb8, int width, int height,
                           const std::function<bool()>& stop = {});

    // Whether resample() takes this picture to this size.
    static bool handles(const vips::VImage& picture, int width, int height);
};

} // namespace strivela
