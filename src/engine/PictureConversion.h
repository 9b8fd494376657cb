#pragma once

#include <QImage>

#include <vips/vips8>

namespace strivela {

// libvips pictures as the rest of the viewer takes them: 8-bit sRGB with three bands (four
// with alpha), and QImages in the layouts the raster painter draws fastest. The picture
// given must be in memory where a function reads its pixels directly.
class PictureConversion {
public:
    // Already 8-bit sRGB with three or four bands.
    static bool isDisplayReady(const vips::VImage& image);
    // Any decoded picture as 8-bit sRGB with three bands, or four when it has alpha.
    static vips::VImage toSrgb8(const vips::VImage& in);
    // An 8-bit sRGB picture as a QImage: packed RGB for three bands, 32-bit words for four.
    static QImage toQImage(const vips::VImage& srgb8);
    // Plain sampling straight from the decoded pixels (in memory) into a 32-bit QImage.
    static QImage sampled(const vips::VImage& srgb8, int width, int height);
};

} // namespace strivela
