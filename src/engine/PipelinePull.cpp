#include "engine/PipelinePull.h"

#include "engine/VipsCalls.h"

#include <algorithm>

namespace strivela {

namespace {
// Rows asked for at once: enough that each request's set-up is lost in its work, few enough
// that a wide page's band stays small.
constexpr int kBandRows = 128;

struct ImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};

// The metadata (orientation, colour profile) goes along with the pixels.
void* copyField(VipsImage* from, const char* name, GValue* value, void* to)
{
    (void)from;
    vips_image_set(static_cast<VipsImage*>(to), name, value);
    return nullptr;
}
} // namespace

vips::VImage PipelinePull::intoMemory(const vips::VImage& picture)
{
    VipsImage* in = picture.get_image();
    std::unique_ptr<VipsImage, ImageUnref> out(vips_image_new_memory());
    if (!out)
        throw vips::VError();
    vips_image_init_fields(out.get(), in->Xsize, in->Ysize, in->Bands, in->BandFmt, in->Coding, in->Type, in->Xres,
                           in->Yres);
    vips_image_map(in, copyField, out.get());
    if (vips_image_write_prepare(out.get()) != 0)
        throw vips::VError();
    const RegionPtr region(vips_region_new(in));
    if (!region)
        throw vips::VError();
    const int width = picture.width();
    const int height = picture.height();
    for (int top = 0; top < height; top += kBandRows) {
        VipsRect band{0, top, width, std::min(kBandRows, height - top)};
        if (vips_region_prepare(region.get(), &band) != 0)
            throw vips::VError();
        for (int y = band.top; y < band.top + band.height; ++y) {
            if (vips_image_write_line(out.get(), y, reinterpret_cast<VipsPel*>(VIPS_REGION_ADDR(region.get(), 0, y))) != 0)
                throw vips::VError();
        }
    }
    return vips::VImage(out.release());
}

} // namespace strivela
