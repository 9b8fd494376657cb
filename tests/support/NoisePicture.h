#pragma once

// A picture of noise for the damaged-page tests: nothing in it compresses away, so a file cut
// in half really lacks half of its rows.

#include <vips/vips8>

namespace fixtures {

inline vips::VImage noisePicture(int width, int height)
{
    using vips::VImage;
    const VImage grey = VImage::gaussnoise(width, height, VImage::option()->set("mean", 128.0)->set("sigma", 50.0))
                            .cast(VIPS_FORMAT_UCHAR);
    return VImage::bandjoin({ grey, grey.flip(VIPS_DIRECTION_HORIZONTAL), grey.flip(VIPS_DIRECTION_VERTICAL) })
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

} // namespace fixtures
