#include "engine/ImageEngine.h"

#include "engine/JpegDataCheck.h"
#include "engine/LoaderModules.h"
#include "engine/NearSizeResampler.h"
#include "engine/PictureConversion.h"
#include "engine/PictureEncoder.h"
#include "engine/PictureLoader.h"
#include "engine/PictureMemory.h"
#include "engine/PipelinePull.h"
#include "engine/VipsCalls.h"

#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace strivela {
namespace {

constexpr int kMostVipsWorkers = 4;

using vips::VError;
using vips::VImage;

void checkTargetSize(int width, int height)
{
    if (width < 1 || height < 1 || width > ImageEngine::MaxSide || height > ImageEngine::MaxSide
        || qint64(width) * height > ImageEngine::MaxWholePixels)
        throw Error(ImageEngine::ErrorArgument, QStringLiteral("Нельзя создать изображение размером %1 x %2 пикселей.").arg(width).arg(height));
}


} // namespace

// The library starts with the first picture read, not with the engine: the program's window
// comes up while it starts on another thread.
ImageEngine::ImageEngine() = default;

void ImageEngine::LoadFile(const QString& path, Loading loading)
{
    const bool streamed = loading != Loading::InMemory;
    const PictureLoader::Loaded loaded =
        PictureLoader::load(path, std::nullopt, streamed, loading == Loading::StreamedStrictly);
    m_image = loaded.image;
    m_hasImage = true;
    m_streamed = streamed;
    m_strictPath = loaded.strict ? path : QString();
    m_sourceWidth = loaded.sourceWidth;
    m_sourceHeight = loaded.sourceHeight;
}

template <typename F>
auto ImageEngine::decoding(F&& work) const -> decltype(work())
{
    try {
        return work();
    } catch (const VError& error) {
        if (m_strictPath.isEmpty())
            throw Error(ErrorDecode, QStringLiteral("Сбой в библиотеке изображений: %1").arg(vipsText(error)));
        vips_error_clear();
        if (JpegDataCheck::endsBeforeItsPicture(m_strictPath))
            throw FormatProbe::cutShort();
        throw Error(ErrorStrictOnly, QStringLiteral("Декодер предупредил при строгом чтении изображения."));
    }
}

void ImageEngine::materialize() const
{
    // Every operation but one drawing reads the pixels more than once, or out of order.
    if (m_streamed && m_hasImage) {
        m_image = decoding([this] { return PipelinePull::intoMemory(m_image); });
        m_streamed = false;
    }
}

void ImageEngine::computeInMemory()
{
    requirePicture();
    m_image = decoding([this] { return PipelinePull::intoMemory(m_image); });
    m_streamed = false;
}

void ImageEngine::LoadThumbnail(const QString& path, int width, int height)
{
    m_streamed = false;
    m_strictPath.clear();
    checkTargetSize(width, height);
    const PictureLoader::Loaded loaded = PictureLoader::load(path, QSize(width, height));
    m_image = loaded.image;
    m_hasImage = true;
    m_sourceWidth = loaded.sourceWidth;
    m_sourceHeight = loaded.sourceHeight;
}

void ImageEngine::LoadDrawn(const QImage& drawn, const QSize& sourceSize)
{
    // Grey pages stay one band; anything else becomes packed RGB, whose rows libvips takes
    // without QImage's padding.
    const bool grey = drawn.format() == QImage::Format_Grayscale8;
    const QImage picture = grey ? drawn : drawn.convertToFormat(QImage::Format_RGB888);
    if (picture.isNull())
        throw Error(ErrorNoPicture, QStringLiteral("Нет изображения."));
    const int bands = grey ? 1 : 3;
    const size_t rowBytes = size_t(picture.width()) * size_t(bands);
    std::vector<uchar> pixels(rowBytes * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(picture.constScanLine(y), rowBytes, pixels.data() + rowBytes * size_t(y));
    const VImage image = guarded(ErrorDecode, [&] {
        VipsImage* raw = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), picture.width(),
                                                         picture.height(), bands, VIPS_FORMAT_UCHAR);
        if (!raw)
            throw VError();
        raw->Type = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
        return VImage(raw);
    });
    takeLoaded(image, sourceSize.width(), sourceSize.height());
}

void ImageEngine::LoadScaled(const QString& path, int width, int height)
{
    const PictureLoader::Loaded loaded = PictureLoader::loadScaled(path, QSize(width, height));
    takeLoaded(loaded.image, loaded.sourceWidth, loaded.sourceHeight);
}

void ImageEngine::LoadRegion(const QString& path, const QSize& pageSize, const QRect& area)
{
    const PictureLoader::Loaded loaded = PictureLoader::loadRegion(path, pageSize, area);
    takeLoaded(loaded.image, loaded.sourceWidth, loaded.sourceHeight);
}

QSize ImageEngine::ReadSize(const QString& path)
{
    return PictureLoader::readSize(path);
}

void ImageEngine::takeLoaded(const vips::VImage& image, int sourceWidth, int sourceHeight)
{
    m_image = image;
    m_hasImage = true;
    m_streamed = false;
    m_strictPath.clear();
    m_sourceWidth = sourceWidth;
    m_sourceHeight = sourceHeight;
}

// Every picture is brought to the one layout the rest of the viewer draws, corrects and saves.
void ImageEngine::NormalizeColorDepth()
{
    requirePicture();
    if (PictureConversion::isDisplayReady(m_image))
        return;
    m_image = guarded(ErrorDecode, [this] { return m_streamed ? PictureConversion::toSrgb8(m_image) : PictureConversion::toSrgb8(m_image).copy_memory(); });
}

// Levels per colour band: the darkest and brightest 0.5 % are let go so that a few stray pixels
// (scanner dust, a white margin) do not hold the stretch back.
void ImageEngine::AutoCorrectColors()
{
    materialize();
    requirePicture();
    m_image = guarded(ErrorDecode, [this] {
        const VImage image = PictureConversion::toSrgb8(m_image);
        const VImage colour = image.extract_band(0, VImage::option()->set("n", 3));
        const VImage histogram = colour.hist_find().cast(VIPS_FORMAT_UINT);
        size_t size = 0;
        std::unique_ptr<void, decltype(&g_free)> counts(histogram.write_to_memory(&size), g_free);
        const auto* bins = static_cast<const quint32*>(counts.get());
        const double total = double(image.width()) * image.height();
        std::vector<double> scale(3, 1.0), offset(3, 0.0);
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
            if (low >= 0 && high > low) {
                scale[band] = 255.0 / (high - low);
                offset[band] = -low * scale[band];
            }
        }
        VImage out = colour.linear(scale, offset, VImage::option()->set("uchar", true));
        if (image.bands() == 4)
            out = out.bandjoin(image.extract_band(3));
        return out.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB)).copy_memory();
    });
}

void ImageEngine::Sharpen(int amount)
{
    materialize();
    requirePicture();
    if (amount < 0 || amount > 100)
        throw Error(ErrorArgument, QStringLiteral("Резкость задаётся от 0 до 100, а не %1.").arg(amount));
    if (amount == 0)
        return;
    // libvips's defaults (slope 3, brighten 10, darken 20) stand for an amount of 50.
    const double strength = amount / 50.0;
    m_image = guarded(ErrorDecode, [&] {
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

void ImageEngine::Rotate(double angle, quint32 background)
{
    materialize();
    requirePicture();
    if (!std::isfinite(angle))
        throw Error(ErrorArgument, QStringLiteral("Угол поворота не является числом."));
    double turn = std::fmod(angle, 360.0);
    if (turn < 0)
        turn += 360.0;
    const auto isTurn = [turn](double whole) { return std::abs(turn - whole) < 1e-9; };
    if (isTurn(0) || isTurn(360))
        return;
    m_image = guarded(ErrorDecode, [&] {
        // Positive angles turn to the left; libvips turns to the right.
        if (isTurn(90))
            return m_image.rot(VIPS_ANGLE_D270).copy_memory();
        if (isTurn(180))
            return m_image.rot(VIPS_ANGLE_D180).copy_memory();
        if (isTurn(270))
            return m_image.rot(VIPS_ANGLE_D90).copy_memory();
        const VImage image = PictureConversion::toSrgb8(m_image);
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

void ImageEngine::FlipHorizontal()
{
    materialize();
    requirePicture();
    m_image = guarded(ErrorDecode, [this] { return m_image.flip(VIPS_DIRECTION_HORIZONTAL).copy_memory(); });
}

void ImageEngine::FlipVertical()
{
    materialize();
    requirePicture();
    m_image = guarded(ErrorDecode, [this] { return m_image.flip(VIPS_DIRECTION_VERTICAL).copy_memory(); });
}

void ImageEngine::Resize(int width, int height)
{
    materialize();
    requirePicture();
    checkTargetSize(width, height);
    if (width == m_image.width() && height == m_image.height())
        return;
    m_image = guarded(ErrorDecode, [&] { return resampled(m_image, width, height, VIPS_KERNEL_LANCZOS3).copy_memory(); });
}

void ImageEngine::Crop(const QRect& area)
{
    requirePicture();
    const QRect kept = area & QRect(0, 0, m_image.width(), m_image.height());
    if (kept.isEmpty())
        throw Error(ErrorArgument, QStringLiteral("Область обрезки лежит за пределами изображения."));
    if (kept.size() == QSize(m_image.width(), m_image.height()))
        return;
    m_image = guarded(ErrorDecode, [&] { return m_image.extract_area(kept.x(), kept.y(), kept.width(), kept.height()); });
}

ImageEngine ImageEngine::sideBySide(const ImageEngine& left, const ImageEngine& right)
{
    left.materialize();
    right.materialize();
    left.requirePicture();
    right.requirePicture();
    ImageEngine joined;
    joined.m_image = guarded(ErrorDecode, [&] {
        // The two pages stand at the shorter one's height, so neither is enlarged.
        const int height = std::min(left.m_image.height(), right.m_image.height());
        const auto atHeight = [height](const VImage& page) {
            const VImage rgb = PictureConversion::toSrgb8(page);
            const VImage flat = rgb.bands() == 4 ? rgb.flatten(VImage::option()->set("background", 255.0)) : rgb;
            if (flat.height() == height)
                return flat;
            const int width = std::max(1, int(std::lround(double(flat.width()) * height / flat.height())));
            return resampled(flat, width, height, VIPS_KERNEL_LANCZOS3);
        };
        return atHeight(left.m_image).join(atHeight(right.m_image), VIPS_DIRECTION_HORIZONTAL).copy_memory();
    });
    joined.m_hasImage = true;
    joined.m_sourceWidth = joined.m_image.width();
    joined.m_sourceHeight = joined.m_image.height();
    return joined;
}

void ImageEngine::requirePicture() const
{
    if (!m_hasImage)
        throw Error(ErrorNoPicture, QStringLiteral("Нет изображения."));
}

int ImageEngine::Width() const { return m_hasImage ? m_image.width() : 0; }
int ImageEngine::Height() const { return m_hasImage ? m_image.height() : 0; }
int ImageEngine::SourceWidth() const { return m_hasImage ? m_sourceWidth : 0; }
int ImageEngine::SourceHeight() const { return m_hasImage ? m_sourceHeight : 0; }
bool ImageEngine::isEmpty() const { return !m_hasImage; }

// libvips images never change once built and every operation here builds a new one, so
// handing out the handle is as good as a copy.
vips::VImage ImageEngine::GetPicture() const
{
    materialize();
    return m_hasImage ? m_image : VImage();
}

void ImageEngine::SetPicture(const vips::VImage& picture)
{
    if (picture.is_null()) {
        clear();
        return;
    }
    m_image = picture;
    m_hasImage = true;
    m_streamed = false;
    m_strictPath.clear();
    m_sourceWidth = picture.width();
    m_sourceHeight = picture.height();
}

void ImageEngine::clear()
{
    m_image = VImage();
    m_hasImage = false;
    m_streamed = false;
    m_strictPath.clear();
    m_sourceWidth = 0;
    m_sourceHeight = 0;
}

QImage ImageEngine::toQImage() const
{
    if (!m_hasImage)
        return QImage();
    materialize();
    return guarded(ErrorDecode, [this] {
        if (PictureConversion::isDisplayReady(m_image))
            return PictureConversion::sampled(m_image, m_image.width(), m_image.height());
        return PictureConversion::toQImage(PictureConversion::toSrgb8(m_image));
    });
}

QImage ImageEngine::toQImageScaled(int width, int height, bool smooth, const std::function<bool()>& stop) const
{
    if (!m_hasImage)
        return QImage();
    checkTargetSize(width, height);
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

void ImageEngine::SaveFile(const QString& path, const EncodeOptions& options) const
{
    materialize();
    requirePicture();
    PictureEncoder::save(m_image, options, path);
}

bool ImageEngine::isSupportedImage(const QString& path)
{
    return PictureLoader::isSupportedImage(path);
}

void initImageEngine(const char* argv0)
{
    static std::once_flag started;
    std::call_once(started, [argv0] {
        LoaderModules::keepFromStartup();
        if (VIPS_INIT(argv0 ? argv0 : "strivela") != 0) {
            const QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
            vips_error_clear();
            throw Error(ImageEngine::ErrorDecode, QStringLiteral("Не удалось запустить библиотеку изображений: %1").arg(text));
        }
        LoaderModules::applyPolicy();
        // Every picture is decoded into memory at once, so cached operations would gain
        // nothing; they would only keep earlier pages alive and could hand back a file's old
        // contents after it was rewritten.
        vips_cache_set_max(0);
        // libvips would start a worker per core. Pages are read on this program's own decoder
        // threads, row by row (PipelinePull); the library's workers only share the work on a
        // picture already in memory (sharpening, turning, saving). Measured on an 1800x2700
        // page with bench/VipsThreads.cpp (2 cores), at 1, 2, 4, 8 and 16 workers: sharpening
        // took 330, 197, 129, 108 and 97 ms, a quarter turn 91, 76, 66, 68 and 75 ms, while
        // the process's peak memory was 56, 59, 66, 91 and 116 MiB; reading and fitting a page
        // took 48-52 ms at every count. Four keeps most of the speed at a bounded cost on any
        // machine. VIPS_CONCURRENCY, when set, still decides.
        if (qEnvironmentVariableIsEmpty("VIPS_CONCURRENCY"))
            vips_concurrency_set(std::clamp(QThread::idealThreadCount(), 1, kMostVipsWorkers));
        // Qt refuses pictures over 256 MB by default; BMPs get the same limit as the rest.
        QImageReader::setAllocationLimit(int(ImageEngine::MaxWholePixels * 4 / (1 << 20)) + 1);
    });
}

} // namespace strivela
