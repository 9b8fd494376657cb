#include "engine/VipsModule.h"

#include "engine/EngineErrors.h"
#include "engine/FormatProbe.h"
#include "engine/LoaderModules.h"
#include "engine/PictureLoader.h"
#include "engine/VipsCalls.h"
#include "engine/VipsPicture.h"

#include <QImageReader>
#include <QThread>

#include <algorithm>
#include <mutex>
#include <vector>

namespace strivela {

static_assert(FormatProbe::MaxSide <= VIPS_MAX_COORD, "libvips addresses no picture wider or higher");

namespace {

constexpr int kMostVipsWorkers = 4;

using vips::VError;
using vips::VImage;

LoadedPicture loaded(const PictureLoader::Loaded& picture, bool streamed = false, const QString& strictPath = QString())
{
    return LoadedPicture{std::make_unique<VipsPicture>(picture.image, streamed, strictPath), picture.sourceWidth,
                         picture.sourceHeight};
}

const VipsPicture& ofLibrary(const PictureBackend& picture)
{
    return dynamic_cast<const VipsPicture&>(picture);
}

// A copy of the rows without QImage's padding, bands bytes a pixel.
std::vector<uchar> packedRows(const QImage& picture, int bands)
{
    const size_t rowBytes = size_t(picture.width()) * size_t(bands);
    std::vector<uchar> pixels(rowBytes * size_t(picture.height()));
    for (int y = 0; y < picture.height(); ++y)
        std::copy_n(picture.constScanLine(y), rowBytes, pixels.data() + rowBytes * size_t(y));
    return pixels;
}

} // namespace

void VipsModule::startLibrary(const char* argv0)
{
    static std::once_flag started;
    std::call_once(started, [argv0] {
        LoaderModules::keepFromStartup();
        if (VIPS_INIT(argv0 ? argv0 : "strivela") != 0) {
            const QString text = QString::fromUtf8(vips_error_buffer()).trimmed();
            vips_error_clear();
            throw Error(EngineErrors::Decode, QStringLiteral("Не удалось запустить библиотеку изображений: %1").arg(text));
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
        QImageReader::setAllocationLimit(int(FormatProbe::MaxWholePixels * 4 / (1 << 20)) + 1);
    });
}

void VipsModule::start(const char* argv0)
{
    startLibrary(argv0);
}

LoadedPicture VipsModule::loadFile(const QString& path, PictureLoading loading)
{
    const bool streamed = loading != PictureLoading::InMemory;
    const PictureLoader::Loaded picture =
        PictureLoader::load(path, std::nullopt, streamed, loading == PictureLoading::StreamedStrictly);
    return loaded(picture, streamed, picture.strict ? path : QString());
}

LoadedPicture VipsModule::loadThumbnail(const QString& path, QSize box)
{
    return loaded(PictureLoader::load(path, box));
}

LoadedPicture VipsModule::loadRegion(const QString& path, QSize pageSize, const QRect& area)
{
    return loaded(PictureLoader::loadRegion(path, pageSize, area));
}

QSize VipsModule::readSize(const QString& path)
{
    return PictureLoader::readSize(path);
}

std::unique_ptr<PictureBackend> VipsModule::fromQImage(const QImage& given)
{
    startLibrary("strivela");
    const bool grey = given.format() == QImage::Format_Grayscale8;
    const bool alpha = !grey && given.hasAlphaChannel();
    const QImage picture = grey ? given : given.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (picture.isNull())
        throw noMemoryForPicture();
    const int bands = grey ? 1 : alpha ? 4 : 3;
    const std::vector<uchar> pixels = packedRows(picture, bands);
    const VImage image = guarded(EngineErrors::Decode, [&] {
        VipsImage* raw = vips_image_new_from_memory_copy(pixels.data(), pixels.size(), picture.width(),
                                                         picture.height(), bands, VIPS_FORMAT_UCHAR);
        if (!raw)
            throw VError();
        raw->Type = grey ? VIPS_INTERPRETATION_B_W : VIPS_INTERPRETATION_sRGB;
        return VImage(raw);
    });
    return std::make_unique<VipsPicture>(image);
}

std::unique_ptr<PictureBackend> VipsModule::sideBySide(const PictureBackend& left, const PictureBackend& right)
{
    return std::make_unique<VipsPicture>(VipsPicture::sideBySide(ofLibrary(left), ofLibrary(right)));
}

QByteArray VipsModule::encodePng(const QImage& picture, int compression, bool bilevel)
{
    startLibrary("strivela");
    const bool grey = picture.format() == QImage::Format_Grayscale8;
    const QImage rows = grey ? picture : picture.convertToFormat(QImage::Format_RGB888);
    const int bands = grey ? 1 : 3;
    const std::vector<uchar> pixels = packedRows(rows, bands);
    try {
        const VImage image = VImage::new_from_memory(const_cast<uchar*>(pixels.data()), pixels.size(), rows.width(),
                                                     rows.height(), bands, VIPS_FORMAT_UCHAR);
        // Filters pay for shaded pictures; for black and white they only cost time.
        const BlobPtr blob(image.pngsave_buffer(VImage::option()
                                                    ->set("compression", compression)
                                                    ->set("bitdepth", bilevel ? 1 : 8)
                                                    ->set("filter", bilevel ? VIPS_FOREIGN_PNG_FILTER_NONE
                                                                            : VIPS_FOREIGN_PNG_FILTER_ALL)
                                                    ->set("strip", true)));
        const auto* area = VIPS_AREA(blob.get());
        return QByteArray(static_cast<const char*>(area->data), qsizetype(area->length));
    } catch (const VError& error) {
        const QString text = QString::fromUtf8(error.what()).trimmed();
        vips_error_clear();
        throw Error(EngineErrors::Encode, text);
    }
}

QString VipsModule::libraryVersion() const
{
    return QString::fromUtf8(vips_version_string());
}

} // namespace strivela

extern "C" __attribute__((visibility("default"))) strivela::EngineModule* strivela_engine_module()
{
    static strivela::VipsModule module;
    return &module;
}
