#include "engine/PictureConversion.h"

#include "engine/PictureMemory.h"
#include "engine/VipsCalls.h"

#include <vector>

namespace strivela {

using vips::VError;
using vips::VImage;

bool PictureConversion::isDisplayReady(const VImage& image)
{
    return image.format() == VIPS_FORMAT_UCHAR && image.interpretation() == VIPS_INTERPRETATION_sRGB
        && (image.bands() == 3 || image.bands() == 4);
}

VImage PictureConversion::toSrgb8(const VImage& in)
{
    if (isDisplayReady(in))
        return in;
    VImage out = in;
    VipsInterpretation interpretation = in.guess_interpretation();
    switch (interpretation) {
    case VIPS_INTERPRETATION_MULTIBAND:
    case VIPS_INTERPRETATION_HISTOGRAM:
    case VIPS_INTERPRETATION_FOURIER:
    case VIPS_INTERPRETATION_MATRIX: {
        // Bands without a stated meaning: read one or two as grey (+ alpha), more as RGB (+ alpha).
        const bool wide = in.format() == VIPS_FORMAT_USHORT;
        if (in.bands() < 3)
            interpretation = wide ? VIPS_INTERPRETATION_GREY16 : VIPS_INTERPRETATION_B_W;
        else
            interpretation = wide ? VIPS_INTERPRETATION_RGB16 : VIPS_INTERPRETATION_sRGB;
        out = out.copy(VImage::option()->set("interpretation", interpretation));
        break;
    }
    default:
        break;
    }
    if (interpretation != VIPS_INTERPRETATION_sRGB)
        out = out.colourspace(VIPS_INTERPRETATION_sRGB);
    if (out.format() == VIPS_FORMAT_USHORT)
        out = out.cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
    else if (out.format() != VIPS_FORMAT_UCHAR)
        out = out.cast(VIPS_FORMAT_UCHAR);
    if (out.bands() < 3) {
        const VImage grey = out.extract_band(0);
        VImage rgb = VImage::bandjoin({ grey, grey, grey });
        if (out.bands() == 2)
            rgb = rgb.bandjoin(out.extract_band(1));
        out = rgb;
    } else if (out.bands() > 4) {
        out = out.extract_band(0, VImage::option()->set("n", 4));
    }
    return out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

// An 8-bit sRGB picture as a QImage in the layout the raster painter draws fastest (RGB32 /
// ARGB32: one 32-bit word per pixel, blue in the lowest byte on little-endian machines).
QImage PictureConversion::toQImage(const VImage& srgb8)
{
    if (srgb8.bands() == 3) {
        // Three bytes a pixel, as libvips holds it: a screen-size page costs a quarter less
        // than in 32-bit words, and the painter converts only the part on screen.
        size_t size = 0;
        void* data = srgb8.write_to_memory(&size);
        const int width = srgb8.width();
        return QImage(static_cast<uchar*>(data), width, srgb8.height(), qsizetype(width) * 3, QImage::Format_RGB888,
                      g_free, data);
    }
    const bool alpha = srgb8.bands() == 4;
    const VImage r = srgb8.extract_band(0), g = srgb8.extract_band(1), b = srgb8.extract_band(2);
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const VImage words = alpha ? VImage::bandjoin({ b, g, r, srgb8.extract_band(3) })
                               : VImage::bandjoin({ b, g, r }).bandjoin_const({ 255 });
#else
    const VImage opaque = r.new_from_image(std::vector<double>{ 255 }).cast(VIPS_FORMAT_UCHAR);
    const VImage words = VImage::bandjoin({ alpha ? srgb8.extract_band(3) : opaque, r, g, b });
#endif
    size_t size = 0;
    void* data = words.write_to_memory(&size);
    const int width = words.width();
    return QImage(static_cast<uchar*>(data), width, words.height(), width * 4,
                  alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32, g_free, data);
}

// Plain sampling straight from the decoded pixels into the screen layout: one source pixel
// per target pixel, taken at its centre. Turning a page draws through here, so it avoids
// building a resampling pipeline for what is a table lookup.
QImage PictureConversion::sampled(const VImage& srgb8, int width, int height)
{
    VipsImage* raw = srgb8.get_image();
    const auto* pixels = static_cast<const uchar*>(vips_image_get_data(raw));
    if (!pixels)
        throw VError();
    const int bands = srgb8.bands();
    const size_t line = VIPS_IMAGE_SIZEOF_LINE(raw);
    QImage out = PictureMemory::newImage(width, height, bands == 4 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (out.isNull())
        throw noMemoryForPicture();
    const qint64 sw = srgb8.width();
    const qint64 sh = srgb8.height();
    std::vector<size_t> columns(static_cast<size_t>(width));
    for (int x = 0; x < width; ++x)
        columns[size_t(x)] = size_t((2 * qint64(x) + 1) * sw / (2 * qint64(width))) * size_t(bands);
    for (int y = 0; y < height; ++y) {
        const uchar* row = pixels + size_t((2 * qint64(y) + 1) * sh / (2 * qint64(height))) * line;
        auto* target = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (bands == 4) {
            for (int x = 0; x < width; ++x) {
                const uchar* p = row + columns[size_t(x)];
                target[x] = qRgba(p[0], p[1], p[2], p[3]);
            }
        } else {
            for (int x = 0; x < width; ++x) {
                const uchar* p = row + columns[size_t(x)];
                target[x] = qRgb(p[0], p[1], p[2]);
            }
        }
    }
    return out;
}

} // namespace strivela
