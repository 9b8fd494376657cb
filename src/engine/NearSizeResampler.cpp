#include "engine/NearSizeResampler.h"

#include "engine/NearSizeScaler.h"
#include "engine/VipsCalls.h"

#include <algorithm>

namespace strivela {

namespace {
// Source rows asked of the library at once: enough that each request's set-up is lost in its
// work, few enough that a wide page's band stays small.
constexpr int kBandRows = 64;
} // namespace

bool NearSizeResampler::handles(const vips::VImage& picture, int width, int height)
{
    return picture.format() == VIPS_FORMAT_UCHAR && picture.bands() == 3
        && picture.interpretation() == VIPS_INTERPRETATION_sRGB
        && NearSizeScaler::handles(picture.width(), picture.height(), width, height);
}

QImage NearSizeResampler::resample(const vips::VImage& srgb8, int width, int height, const std::function<bool()>& stop)
{
    const RegionPtr region(vips_region_new(srgb8.get_image()));
    VipsRect prepared{0, 0, 0, 0};
    // Rows come down the picture, a band at a time, as a page decoded on the fly gives them.
    const auto rowAt = [&](int y) {
        if (y < prepared.top || y >= prepared.top + prepared.height) {
            prepared = VipsRect{0, y, srgb8.width(), std::min(kBandRows, srgb8.height() - y)};
            if (vips_region_prepare(region.get(), &prepared) != 0)
                throw vips::VError();
        }
        return reinterpret_cast<const uchar*>(VIPS_REGION_ADDR(region.get(), 0, y));
    };
    return NearSizeScaler::resample(srgb8.width(), srgb8.height(), rowAt, width, height, stop);
}

} // namespace strivela
