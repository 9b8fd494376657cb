/*
 * Holds one libvips picture and edits it by swapping the handle for the result of each operation.
 * A streamed picture's rows come from its file once, so work that needs them again or out of order
 * calls materialize() first; crop, normalizeColorDepth and smooth scaling can leave it streamed.
 * Failures of libvips leave as Error, through decoding() where pixels are pulled from a possibly
 * streamed picture and through guarded() elsewhere. The handle is assigned only after that work
 * has returned, so a failed edit keeps the previous picture.
 */
#include "engine/VipsPicture.h"

#include "engine/EngineErrors.h"
#include "engine/FormatProbe.h"

#include "engine/JpegDataCheck.h"
#include "engine/NearSizeResampler.h"
#include "engine/PictureConversion.h"
#include "engine/PictureEncoder.h"
#include "engine/PictureMemory.h"
#include "engine/PipelinePull.h"
#include "engine/VipsCalls.h"


#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace strivela {
namespace {

using vips::VError;
using vips::VImage;

} // namespace

VipsPicture::VipsPicture(vips::VImage image, bool streamed, QString strictPath)
    : m_image(std::move(image))
    , m_streamed(streamed)
    , m_strictPath(std::move(strictPath))
{
}

std::unique_ptr<PictureBackend> VipsPicture::clone() const
{
    return std::make_unique<VipsPicture>(*this);
}

// Only VError is translated; an Error thrown inside work, such as noMemoryForPicture() in
// toQImageScaled, passes through unchanged.
template <typename F>
auto VipsPicture::decoding(F&& work) const -> decltype(work())
{
    try {
        return work();
    } catch (const VError& error) {
        // An empty m_strictPath means the picture was not read strictly, and libvips's own text is
        // reported. Otherwise that text is dropped, so the buffer is cleared by hand here, and the
        // file itself is asked: an early end becomes cutShort(), anything else StrictOnly.
        if (m_strictPath.isEmpty())
            throw Error(EngineErrors::Decode, QStringLiteral("Сбой в библиотеке изображений: %1").arg(vipsText(error)));
        vips_error_clear();
        if (JpegDataCheck::endsBeforeItsPicture(m_strictPath))
            throw FormatProbe::cutShort();
        throw Error(EngineErrors::StrictOnly, QStringLiteral("Декодер предупредил при строгом чтении изображения."));
    }
}

// Const because it changes only where the pixels are held. The flag is dropped after the read
// succeeds, so a failed read leaves the picture marked as streamed.
void VipsPicture::materialize() const
{
    // Every operation but one drawing reads the pixels more than once, or out of order.
    if (m_streamed) {
        m_image = decoding([this] { return PipelinePull::intoMemory(m_image); });
        m_streamed = false;
    }
}

// Unlike materialize(), this also runs for a picture that is not streamed, so work libvips has put
// off, such as a crop, is computed now and not at the next drawing.
void VipsPicture::computeInMemory()
{
    m_image = decoding([this] { return PipelinePull::intoMemory(m_image); });
    m_streamed = false;
}

// Every picture is brought to the one layout the rest of the viewer draws, corrects and saves.
void VipsPicture::normalizeColorDepth()
{
    if (PictureConversion::isDisplayReady(m_image))
        return;
    // copy_memory() would read a streamed picture's whole file, so there the conversion only joins
    // the pipeline and m_streamed stays set.
    m_image = guarded(EngineErrors::Decode, [this] { return m_streamed ? PictureConversion::toSrgb8(m_image) : PictureConversion::toSrgb8(m_image).copy_memory(); });
}

// Levels per colour band: the darkest and brightest 0.5 % are let go so that a few stray pixels
// (scanner dust, a white margin) do not hold the stretch back.
void VipsPicture::autoCorrectColors()
{
    materialize();
    m_image = guarded(EngineErrors::Decode, [this] {
        const VImage image = PictureConversion::toSrgb8(m_image);
        const VImage colour = image.extract_band(0, VImage::option()->set("n", 3));
        // An 8-bit histogram has 256 entries with the three bands' counts side by side, hence
        // bins[value * 3 + band]; the cast guarantees the quint32 that bins reads.
        const VImage histogram = colour.hist_find().cast(VIPS_FORMAT_UINT);
        size_t size = 0;
        std::unique_ptr<void, decltype(&g_free)> counts(histogram.write_to_memory(&size), g_free);
        const auto* bins = static_cast<const quint32*>(counts.get());
        const double total = double(image.width()) * image.height();
        std::vector<double> scale(3, 1.0), offset(3, 0.0);
        // In a 1000 x 1000 picture low is the first value whose running count passes 5000, and
        // high the first whose count reaches 995000.
        for (int band = 0; band < 3; ++band) {
            double seen = 0;
            int low = -1, high = 255;
            for (int value = 0; value < 256; ++value) {
                seen += bins[value * 3 + band];
                if (low < 0 && seen > total * 0.005)
                    low = value;
                if (seen >= total * 0.995) {
                    high = value;
                    break;
                }
            }
            // With low 20 and high 220 the scale is 255 / 200 = 1.275 and the offset -25.5, so 20
            // goes to 0 and 220 to 255. A band of one single value has high equal to low and keeps
            // scale 1 and offset 0, which avoids dividing by zero.
            if (low >= 0 && high > low) {
                scale[band] = 255.0 / (high - low);
                offset[band] = -low * scale[band];
            }
        }
        VImage out = colour.linear(scale, offset, VImage::option()->set("uchar", true));
        // Transparency takes no part in the stretch; the fourth band is put back as it was.
        if (image.bands() == 4)
            out = out.bandjoin(image.extract_band(3));
        return out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).copy_memory();
    });
}

void VipsPicture::sharpen(int amount)
{
    materialize();
    if (amount < 0 || amount > 100)
        throw Error(EngineErrors::Argument, QStringLiteral("Резкость задаётся от 0 до 100, а не %1.").arg(amount));
    if (amount == 0)
        return;
    // libvips's defaults (slope 3, brighten 10, darken 20) stand for an amount of 50.
    const double strength = amount / 50.0;
    // An amount of 100 gives strength 2, so m2 is 6, y2 is 20 and y3 is 40; sigma stays the same
    // for every amount.
    m_image = guarded(EngineErrors::Decode, [&] {
        return PictureConversion::toSrgb8(m_image)
            .sharpen(VImage::option()
                         ->set("sigma", 1.0)
                         ->set("m2", 3.0 * strength)
                         ->set("y2", 10.0 * strength)
                         ->set("y3", 20.0 * strength))
            .cast(VIPS_FORMAT_UCHAR)
            .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
            .copy_memory();
    });
}

void VipsPicture::rotate(double angle, quint32 background)
{
    materialize();
    if (!std::isfinite(angle))
        throw Error(EngineErrors::Argument, QStringLiteral("Угол поворота не является числом."));
    // fmod keeps the sign, so -90 becomes 270 and 450 becomes 90. A tiny negative angle ends up
    // next to 360, which is why 360 counts as no turn as well as 0.
    double turn = std::fmod(angle, 360.0);
    if (turn < 0)
        turn += 360.0;
    const auto isTurn = [turn](double whole) { return std::abs(turn - whole) < 1e-9; };
    if (isTurn(0) || isTurn(360))
        return;
    m_image = guarded(EngineErrors::Decode, [&] {
        // Positive angles turn to the left; libvips turns to the right.
        if (isTurn(90))
            return m_image.rot(VIPS_ANGLE_D270).copy_memory();
        if (isTurn(180))
            return m_image.rot(VIPS_ANGLE_D180).copy_memory();
        if (isTurn(270))
            return m_image.rot(VIPS_ANGLE_D90).copy_memory();
        const VImage image = PictureConversion::toSrgb8(m_image);
        // background is read as 0xRRGGBB. With an alpha band the corners uncovered by the turn are
        // filled opaque.
        std::vector<double> fill = { double((background >> 16) & 0xFF), double((background >> 8) & 0xFF),
                                     double(background & 0xFF) };
        if (image.bands() == 4)
            fill.push_back(255);
        return image
            .rotate(-turn, VImage::option()
                               ->set("background", fill)
                               ->set("interpolate", vips::VInterpolate::new_from_name("bilinear")))
            .cast(VIPS_FORMAT_UCHAR)
            .copy_memory();
    });
}

void VipsPicture::flipHorizontal()
{
    materialize();
    m_image = guarded(EngineErrors::Decode, [this] { return m_image.flip(VIPS_DIRECTION_HORIZONTAL).copy_memory(); });
}

void VipsPicture::flipVertical()
{
    materialize();
    m_image = guarded(EngineErrors::Decode, [this] { return m_image.flip(VIPS_DIRECTION_VERTICAL).copy_memory(); });
}

void VipsPicture::resize(int width, int height)
{
    materialize();
    if (width == m_image.width() && height == m_image.height())
        return;
    m_image = guarded(EngineErrors::Decode, [&] { return resampled(m_image, width, height, VIPS_KERNEL_LANCZOS3).copy_memory(); });
}

void VipsPicture::crop(const QRect& area)
{
    // extract_area copies no pixels and keeps the rows in order, so a streamed picture can stay
    // streamed. An area that reaches outside the picture makes libvips fail, which arrives as
    // Error.
    m_image = guarded(EngineErrors::Decode, [&] { return m_image.extract_area(area.x(), area.y(), area.width(), area.height()); });
}

vips::VImage VipsPicture::sideBySide(const VipsPicture& left, const VipsPicture& right)
{
    left.materialize();
    right.materialize();
    return guarded(EngineErrors::Decode, [&] {
        // The two pages stand at the shorter one's height, so neither is enlarged.
        const int height = std::min(left.m_image.height(), right.m_image.height());
        const auto atHeight = [height](const VImage& page) {
            const VImage rgb = PictureConversion::toSrgb8(page);
            const VImage flat = rgb.bands() == 4 ? rgb.flatten(VImage::option()->set("background", 255.0)) : rgb;
            if (flat.height() == height)
                return flat;
            // Pages of 800 x 1200 and 1000 x 1500 meet at height 1200: the second becomes 800 wide
            // and the spread 1600 x 1200. The lower bound of 1 keeps a very narrow page from
            // rounding to no width.
            const int width = std::max(1, int(std::lround(double(flat.width()) * height / flat.height())));
            return resampled(flat, width, height, VIPS_KERNEL_LANCZOS3);
        };
        return atHeight(left.m_image).join(atHeight(right.m_image), VIPS_DIRECTION_HORIZONTAL).copy_memory();
    });
}

int VipsPicture::width() const { return m_image.width(); }
int VipsPicture::height() const { return m_image.height(); }

vips::VImage VipsPicture::image() const
{
    materialize();
    return m_image;
}

QImage VipsPicture::toQImage() const
{
    materialize();
    return guarded(EngineErrors::Decode, [this] {
        if (PictureConversion::isDisplayReady(m_image))
            return PictureConversion::sampled(m_image, m_image.width(), m_image.height());
        return PictureConversion::toQImage(PictureConversion::toSrgb8(m_image));
    });
}

QImage VipsPicture::toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop) const
{
    if (!smooth)
        materialize();
    return decoding([&] {
        VImage image = m_image;
        if (!smooth && PictureConversion::isDisplayReady(image))
            return PictureConversion::sampled(image, width, height);
        if (smooth) {
            const VImage srgb8 = PictureConversion::toSrgb8(image);
            if (NearSizeResampler::handles(srgb8, width, height)) {
                const QImage resampled = NearSizeResampler::resample(srgb8, width, height, stop);
                // A null image has two meanings: if stop asks to end, it goes back to the caller
                // as an abandoned drawing; otherwise it is reported as lack of memory.
                if (resampled.isNull() && !(stop && stop()))
                    throw noMemoryForPicture();
                return resampled;
            }
        }
        if (width != image.width() || height != image.height())
            image = resampled(image, width, height, smooth ? VIPS_KERNEL_LANCZOS3 : VIPS_KERNEL_NEAREST);
        image = PictureConversion::toSrgb8(image);
        // A streamed picture's rows still come from its file.
        return PictureConversion::toQImage(m_streamed ? PipelinePull::intoMemory(image) : image);
    });
}

void VipsPicture::save(const QString& path, const EncodeOptions& options) const
{
    materialize();
    PictureEncoder::save(m_image, options, path);
}

} // namespace strivela
