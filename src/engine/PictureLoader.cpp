#include "engine/PictureLoader.h"

#include "common/ByteOrder.h"
#include "engine/FormatProbe.h"
#include "engine/ImageEngine.h"
#include "engine/JpegDataCheck.h"
#include "engine/LoaderModules.h"
#include "engine/PipelinePull.h"
#include "engine/PsdComposite.h"
#include "engine/TruncationCheck.h"
#include "engine/VipsModule.h"
#include "engine/VipsCalls.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace strivela {

namespace {

using vips::VError;
using vips::VImage;
using vips::VSource;

using FileKind = FormatProbe::Kind;
using BmpHeader = FormatProbe::BmpHeader;

// The system's reason follows the file's name, as the user knows it.
Error cannotRead(const QString& path, const QFile& file)
{
    return Error(ImageEngine::ErrorDecode,
                 QStringLiteral("Не удалось прочитать файл %1: %2").arg(path, file.errorString()));
}

QByteArray readHead(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotRead(path, file);
    return file.read(FormatProbe::HeadSize);
}

VImage fromQImage(const QImage& decoded)
{
    const bool alpha = decoded.hasAlphaChannel();
    // 32-bit rows carry no padding, so the pixels are one block vips can copy.
    const QImage rgba = decoded.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    if (rgba.isNull())
        throw noMemoryForPicture();
    VipsImage* raw = vips_image_new_from_memory_copy(rgba.constBits(), size_t(rgba.sizeInBytes()), rgba.width(),
                                                     rgba.height(), 4, VIPS_FORMAT_UCHAR);
    if (!raw)
        throw VError();
    raw->Type = VIPS_INTERPRETATION_sRGB;
    VImage image(raw);
    return alpha ? image : image.extract_band(0, VImage::option()->set("n", 3)).copy_memory();
}

VImage decodeWithQt(QIODevice* device, const QByteArray& format)
{
    QImageReader reader(device, format);
    reader.setAutoTransform(true);
    const QSize declared = reader.size();
    if (declared.width() != -1 || declared.height() != -1)
        FormatProbe::checkWholeSize(std::abs(declared.width()), std::abs(declared.height()));
    QImage image;
    if (!reader.read(&image))
        throw Error(ImageEngine::ErrorDecode, QStringLiteral("Изображение не декодируется: %1").arg(reader.errorString()));
    return guarded(ImageEngine::ErrorDecode, [&] { return fromQImage(image); });
}


VImage decodeBmp(const QString& path, const QByteArray& head)
{
    const BmpHeader h = *FormatProbe::parseBmpHeader(head);
    const bool runLengths = h.compression == 1 || h.compression == 2;
    const bool plain = h.compression == 0 || ((h.compression == 3 || h.compression == 6) && h.infoSize != 64);
    if (!plain && !runLengths)
        throw Error(ImageEngine::ErrorUnsupported, QStringLiteral("Такой вид сжатия BMP не поддерживается."));
    if ((h.compression == 1 && h.bitsPerPixel != 8) || (h.compression == 2 && h.bitsPerPixel != 4)
        || (runLengths && h.topDown))
        throw FormatProbe::damagedBmp("сжатие не подходит к глубине цвета");

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotRead(path, file);
    // Bounded by the largest picture allowed at 32 bits a pixel plus headers and palette.
    if (file.size() > ImageEngine::MaxWholePixels * 4 + (1 << 20))
        throw Error(ImageEngine::ErrorTooLarge, QStringLiteral("Файл BMP слишком велик."));
    const QByteArray bytes = file.readAll();
    if (h.dataOffset < 26 || h.dataOffset >= bytes.size())
        throw FormatProbe::damagedBmp("нет данных изображения");
    if (runLengths) {
        FormatProbe::checkRunLengths(h, bytes);
    } else {
        const qint64 stride = (h.width * h.bitsPerPixel + 31) / 32 * 4;
        if (h.dataOffset + stride * h.height > bytes.size())
            throw FormatProbe::damagedBmp("файл обрезан");
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return decodeWithQt(&buffer, "bmp");
}

// The colour bands of a PSD's merged picture as 8-bit sRGB.
VImage psdColourAsSrgb(const VImage& bands, PsdComposite::Colour colour, PsdComposite::Sample sample)
{
    using Colour = PsdComposite::Colour;
    using Sample = PsdComposite::Sample;
    const auto as = [](const VImage& image, VipsInterpretation interpretation) {
        return image.copy(VImage::option()->set("interpretation", interpretation));
    };
    VImage in = bands;
    if (colour == Colour::Lab) {
        // Stored as L from 0 to the top of the range and a, b offset by half of it.
        const double top = sample == Sample::U16 ? 65535.0 : 255.0;
        const double unit = sample == Sample::U16 ? 1.0 / 257.0 : 1.0;
        return as(in.linear({ 100.0 / top, unit, unit }, { 0.0, -128.0, -128.0 }), VIPS_INTERPRETATION_LAB)
            .colourspace(VIPS_INTERPRETATION_sRGB);
    }
    if (colour == Colour::Grey)
        in = VImage::bandjoin({ in, in, in });
    if (sample == Sample::F32)   // linear light
        return as(in, VIPS_INTERPRETATION_scRGB).colourspace(VIPS_INTERPRETATION_sRGB);
    if (sample == Sample::U16)
        in = in.cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
    if (colour == Colour::Cmyk)
        return as(in, VIPS_INTERPRETATION_CMYK).colourspace(VIPS_INTERPRETATION_sRGB);
    return as(in, VIPS_INTERPRETATION_sRGB);
}

VImage fromPsdComposite(const PsdComposite::Picture& picture)
{
    static const VipsBandFormat formats[] = { VIPS_FORMAT_UCHAR, VIPS_FORMAT_USHORT, VIPS_FORMAT_FLOAT };
    VipsImage* raw = vips_image_new_from_memory_copy(picture.pixels.data(), picture.pixels.size(), picture.width,
                                                     picture.height, picture.bands, formats[int(picture.sample)]);
    if (!raw)
        throw VError();
    const VImage all(raw);
    const int colourBands = picture.bands - (picture.alpha ? 1 : 0);
    VImage out = psdColourAsSrgb(all.extract_band(0, VImage::option()->set("n", colourBands)), picture.colour,
                                 picture.sample);
    if (picture.alpha) {
        VImage alpha = all.extract_band(colourBands);
        if (picture.sample == PsdComposite::Sample::F32)
            alpha = (alpha * 255.0).cast(VIPS_FORMAT_UCHAR);
        else if (picture.sample == PsdComposite::Sample::U16)
            alpha = alpha.cast(VIPS_FORMAT_UCHAR, VImage::option()->set("shift", true));
        out = out.bandjoin(alpha);
    }
    return out.cast(VIPS_FORMAT_UCHAR).copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
        .copy_memory();
}

// Only the merged picture is read: the layers may hold what no reader here decodes (ZIP
// channels, adjustment data) while the picture the file carries for readers is intact.
VImage decodePsd(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw cannotRead(path, file);
    // Raw 32-bit RGBA at the largest size allowed, plus room for layers.
    if (file.size() > ImageEngine::MaxWholePixels * 16 + (64 << 20))
        throw Error(ImageEngine::ErrorTooLarge, QStringLiteral("Файл PSD слишком велик."));
    PsdComposite::Picture picture;
    {
        const QByteArray bytes = file.readAll();
        if (bytes.size() != file.size())
            throw cannotRead(path, file);
        picture = PsdComposite::read(bytes);
    }
    return guarded(ImageEngine::ErrorDecode, [&] { return fromPsdComposite(picture); });
}

// Opens a format libvips reads itself: only the header is read until pixels are asked for.
// With reduce above 1, JPEG and WebP decode straight to a smaller size (by up to that factor).
// Strict fails on a decoder's warnings too.
VImage openNative(FileKind kind, const QByteArray& fileName, double reduce = 1.0, bool strict = false)
{
    const VSource source = VSource::new_from_file(fileName.constData());
    const auto options = [strict] {
        // Sequential: the pixels are read once, top to bottom, straight into memory.
        return VImage::option()
            ->set("access", VIPS_ACCESS_SEQUENTIAL)
            ->set("fail_on", strict ? VIPS_FAIL_ON_WARNING : VIPS_FAIL_ON_ERROR);
    };
    switch (kind) {
    case FileKind::Jpeg: {
        const int shrink = reduce >= 8 ? 8 : reduce >= 4 ? 4 : reduce >= 2 ? 2 : 1;
        return VImage::jpegload_source(source, options()->set("shrink", shrink));
    }
    case FileKind::Png: return VImage::pngload_source(source, options());
    case FileKind::Gif: return VImage::gifload_source(source, options());
    case FileKind::Tiff: return VImage::tiffload_source(source, options());
    case FileKind::Webp: return VImage::webpload_source(source, options()->set("scale", 1.0 / std::max(1.0, reduce)));
    case FileKind::Heif: return VImage::heifload_source(source, options());
    case FileKind::Jxl: return VImage::jxlload_source(source, options());
    default: throw Error(ImageEngine::ErrorUnsupported, QStringLiteral("Программа не читает изображения этого формата."));
    }
}

// libjpeg only warns when the coded data ends before the picture does (a marker where rows
// should be, as when a header claims a larger picture than its data holds) and fills the rest
// with grey. A JPEG is therefore read strictly first. When that fails, libjpeg itself is asked
// whether the data ran out (an error), or whether it only warned of something else, after
// which the file is read as before.
template <typename Read>
auto readingJpegStrictly(FileKind kind, const QString& path, Read&& read) -> decltype(read(false))
{
    if (kind != FileKind::Jpeg)
        return read(false);
    try {
        return read(true);
    } catch (const VError&) {
        vips_error_clear();
        if (JpegDataCheck::endsBeforeItsPicture(path))
            throw FormatProbe::cutShort();
    }
    return read(false);
}

bool turnsSideways(const VImage& header)
{
    if (header.get_typeof(VIPS_META_ORIENTATION) != G_TYPE_INT)
        return false;
    return header.get_int(VIPS_META_ORIENTATION) >= 5 && header.get_int(VIPS_META_ORIENTATION) <= 8;
}

bool isTurned(const VImage& header)
{
    return header.get_typeof(VIPS_META_ORIENTATION) == G_TYPE_INT && header.get_int(VIPS_META_ORIENTATION) > 1;
}

FileKind sniffed(const QByteArray& head)
{
    const FileKind kind = FormatProbe::sniff(head);
    if (kind == FileKind::Unknown)
        throw Error(ImageEngine::ErrorUnsupported, QStringLiteral("Файл не является изображением в формате, который читает программа."));
    return kind;
}

// The checks every reading of a file starts with: a format this engine reads, a size it may
// hold, and coded data that was not cut short.
FileKind checkedKind(const QString& path, const QByteArray& head, bool whole)
{
    const FileKind kind = sniffed(head);
    FormatProbe::checkHeadSize(kind, head, whole);
    if (TruncationCheck::isCutShort(kind, path))
        throw FormatProbe::cutShort();
    LoaderModules::ensureFor(kind);
    return kind;
}

// Whether the format's decoder gives only the whole picture, whatever part of it is asked for.
bool decodesWhole(FileKind kind, const QByteArray& head)
{
    switch (kind) {
    case FileKind::Jpeg:
    case FileKind::Tiff:
        return false;
    case FileKind::Png:
        return FormatProbe::isInterlacedPng(head);
    default:
        return true;
    }
}

// libtiff through libvips refuses a few layouts (tiled planes, old-style JPEG) that Qt's TIFF
// reader still draws; nothing when Qt cannot read the file either.
std::optional<VImage> tiffThroughQt(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        return decodeWithQt(&file, "tiff");
    } catch (const Error& fallback) {
        if (fallback.number == ImageEngine::ErrorTooLarge)
            throw;
    }
    return std::nullopt;
}

// A page opened to be drawn at some size.
struct OpenedPage {
    VImage image;           // at the decoder's reduction, turned as the file says
    int sourceWidth = 0;    // the file's own size, turned
    int sourceHeight = 0;
    bool held = false;      // any row may be asked for at any time: held whole in memory
};

OpenedPage heldWhole(const VImage& image)
{
    return OpenedPage{ image, image.width(), image.height(), true };
}

// Only the header is read here. The decoder reduces by the largest step that keeps the
// picture at least as large as size.
OpenedPage openNativeFor(FileKind kind, const QByteArray& head, const QByteArray& fileName, QSize size, bool strict)
{
    const VImage header = openNative(kind, fileName, 1.0, strict);
    FormatProbe::checkDeclaredSize(header.width(), header.height());
    const bool sideways = turnsSideways(header);
    OpenedPage page;
    page.sourceWidth = sideways ? header.height() : header.width();
    page.sourceHeight = sideways ? header.width() : header.height();
    const double reduce = std::min(double(page.sourceWidth) / size.width(), double(page.sourceHeight) / size.height());
    const bool decoderReduces = kind == FileKind::Jpeg || kind == FileKind::Webp;
    VImage image = decoderReduces && reduce >= 2 ? openNative(kind, fileName, reduce, strict) : header;
    const bool turned = isTurned(header);
    if (turned || decodesWhole(kind, head)) {
        FormatProbe::checkWholeSize(image.width(), image.height());
        // Turning needs the pixels in any order.
        if (turned)
            image = PipelinePull::intoMemory(image).autorot();
        page.held = true;
    }
    page.image = image;
    return page;
}

// The first source row that drawing the page from drawnTop down may read: resampling kernels
// reach a few rows above the row a drawn row stands for, more when the page is reduced.
int firstSourceRow(int drawnTop, int sourceHeight, int drawnHeight)
{
    const double rowsPerDrawnRow = double(sourceHeight) / drawnHeight;
    const int reach = int(std::ceil(8 * std::max(1.0, rowsPerDrawnRow))) + 8;
    return std::max(0, int(std::floor(drawnTop * rowsPerDrawnRow)) - reach);
}

// A decoder read top to bottom gives each row once. Asked for a part far down, libvips would
// keep every row on the way there; read here a band at a time, they are dropped as they pass.
void skipRowsAbove(const VImage& image, int row)
{
    constexpr int kBandRows = 64;
    if (row <= 0)
        return;
    const RegionPtr region(vips_region_new(image.get_image()));
    for (int top = 0; top < row; top += kBandRows) {
        VipsRect band{ 0, top, image.width(), std::min(kBandRows, row - top) };
        if (vips_region_prepare(region.get(), &band) != 0)
            throw VError();
    }
}

PictureLoader::Loaded drawPart(const OpenedPage& page, QSize pageSize, const QRect& part)
{
    const VImage& source = page.image;
    const bool scaled = source.width() != pageSize.width() || source.height() != pageSize.height();
    const VImage drawn = scaled ? resampled(source, pageSize.width(), pageSize.height(), VIPS_KERNEL_LANCZOS3) : source;
    if (!page.held)
        skipRowsAbove(source, firstSourceRow(part.top(), source.height(), pageSize.height()));
    const bool whole = part == QRect(QPoint(0, 0), pageSize);
    const VImage image = whole ? drawn : drawn.extract_area(part.x(), part.y(), part.width(), part.height());
    return PictureLoader::Loaded{ PipelinePull::intoMemory(image), page.sourceWidth, page.sourceHeight };
}

void checkPart(QSize pageSize, const QRect& part)
{
    if (pageSize.width() < 1 || pageSize.height() < 1 || pageSize.width() > ImageEngine::MaxSide
        || pageSize.height() > ImageEngine::MaxSide || qint64(pageSize.width()) * pageSize.height() > ImageEngine::MaxPixels)
        throw Error(ImageEngine::ErrorArgument, QStringLiteral("Нельзя нарисовать страницу размером %1 x %2 пикселей.")
                                                    .arg(pageSize.width())
                                                    .arg(pageSize.height()));
    if (part.isEmpty())
        throw Error(ImageEngine::ErrorArgument, QStringLiteral("Запрошенная часть лежит за пределами страницы."));
    if (qint64(part.width()) * part.height() > ImageEngine::MaxWholePixels)
        throw Error(ImageEngine::ErrorArgument, QStringLiteral("Нельзя создать изображение размером %1 x %2 пикселей.")
                                                    .arg(part.width())
                                                    .arg(part.height()));
}

} // namespace

PictureLoader::Loaded PictureLoader::load(const QString& path, std::optional<QSize> box, bool streamed, bool strict)
{
    VipsModule::startLibrary("strivela");
    const QByteArray head = readHead(path);
    const FileKind kind = checkedKind(path, head, !box);

    const auto fit = [&box](const VImage& full) {
        return PipelinePull::intoMemory(full.thumbnail_image(
            box->width(), VImage::option()->set("height", box->height())->set("size", VIPS_SIZE_DOWN)));
    };
    const auto fromFull = [&](const VImage& full) {
        const VImage image = guarded(ImageEngine::ErrorDecode, [&] { return box ? fit(full) : full; });
        return Loaded{ image, full.width(), full.height() };
    };

    // These two decode outside the catch below; what libvips throws on their way out must
    // still leave here as an Error.
    if (kind == FileKind::Bmp)
        return guarded(ImageEngine::ErrorDecode, [&] { return fromFull(decodeBmp(path, head)); });
    if (kind == FileKind::Psd)
        return guarded(ImageEngine::ErrorDecode, [&] { return fromFull(decodePsd(path)); });

    const QByteArray fileName = QFile::encodeName(path);
    try {
        const VImage header = openNative(kind, fileName);
        if (box)
            FormatProbe::checkDeclaredSize(header.width(), header.height());
        else
            FormatProbe::checkWholeSize(header.width(), header.height());
        const bool sideways = turnsSideways(header);
        Loaded loaded;
        loaded.sourceWidth = sideways ? header.height() : header.width();
        loaded.sourceHeight = sideways ? header.width() : header.height();
        if (box) {
            // libvips's own thumbnail call shrinks on load too, but lets a truncated file through
            // with a warning; the loader opened here fails on it instead.
            const double reduce = std::max(double(loaded.sourceWidth) / box->width(),
                                           double(loaded.sourceHeight) / box->height());
            loaded.image = readingJpegStrictly(kind, path, [&](bool strict) {
                const VImage reduced = openNative(kind, fileName, reduce, strict);
                if (isTurned(header) || decodesWhole(kind, head))
                    FormatProbe::checkWholeSize(reduced.width(), reduced.height());
                return fit(reduced);
            });
        } else {
            const bool turned = isTurned(header);
            // Turning needs the pixels in any order, so a turned picture is always decoded whole.
            // A streamed picture's pixels are read when it is drawn, as the file allows.
            if (streamed && !turned) {
                loaded.strict = strict && kind == FileKind::Jpeg;
                loaded.image = loaded.strict ? openNative(kind, fileName, 1.0, true) : header;
            } else {
                loaded.image = readingJpegStrictly(kind, path, [&](bool strict) {
                    const VImage whole = PipelinePull::intoMemory(strict ? openNative(kind, fileName, 1.0, true) : header);
                    return turned ? whole.autorot().copy_memory() : whole;
                });
            }
        }
        return loaded;
    } catch (const VError& error) {
        const QString text = vipsText(error);
        if (kind == FileKind::Tiff) {
            if (const std::optional<VImage> fallback = tiffThroughQt(path))
                return fromFull(*fallback);
        }
        throw Error(ImageEngine::ErrorDecode, text);
    }
}

QSize PictureLoader::readSize(const QString& path)
{
    VipsModule::startLibrary("strivela");
    const QByteArray head = readHead(path);
    const FileKind kind = sniffed(head);
    FormatProbe::checkHeadSize(kind, head);
    if (kind == FileKind::Bmp) {
        const BmpHeader h = *FormatProbe::parseBmpHeader(head);
        return QSize(int(h.width), int(h.height));
    }
    if (kind == FileKind::Psd)
        return QSize(int(be32(head, 18)), int(be32(head, 14)));
    LoaderModules::ensureFor(kind);
    try {
        const VImage header = openNative(kind, QFile::encodeName(path));
        FormatProbe::checkDeclaredSize(header.width(), header.height());
        return turnsSideways(header) ? QSize(header.height(), header.width()) : QSize(header.width(), header.height());
    } catch (const VError& error) {
        const QString text = vipsText(error);
        if (kind == FileKind::Tiff) {
            QImageReader reader(path, "tiff");
            QSize size = reader.size();
            if (size.isValid()) {
                FormatProbe::checkWholeSize(size.width(), size.height());
                if (reader.transformation() & QImageIOHandler::TransformationRotate90)
                    size.transpose();
                return size;
            }
        }
        throw Error(ImageEngine::ErrorDecode, QStringLiteral("Изображение не декодируется: %1").arg(text));
    }
}

PictureLoader::Loaded PictureLoader::loadScaled(const QString& path, QSize size)
{
    return loadRegion(path, size, QRect(QPoint(0, 0), size));
}

PictureLoader::Loaded PictureLoader::loadRegion(const QString& path, QSize pageSize, const QRect& area)
{
    const QRect part = area & QRect(QPoint(0, 0), pageSize);
    checkPart(pageSize, part);
    VipsModule::startLibrary("strivela");
    const QByteArray head = readHead(path);
    const FileKind kind = checkedKind(path, head, false);

    if (kind == FileKind::Bmp)
        return guarded(ImageEngine::ErrorDecode, [&] { return drawPart(heldWhole(decodeBmp(path, head)), pageSize, part); });
    if (kind == FileKind::Psd)
        return guarded(ImageEngine::ErrorDecode, [&] { return drawPart(heldWhole(decodePsd(path)), pageSize, part); });
    try {
        const QByteArray fileName = QFile::encodeName(path);
        return readingJpegStrictly(kind, path, [&](bool strict) {
            return drawPart(openNativeFor(kind, head, fileName, pageSize, strict), pageSize, part);
        });
    } catch (const VError& error) {
        const QString text = vipsText(error);
        if (kind == FileKind::Tiff) {
            if (const std::optional<VImage> fallback = tiffThroughQt(path))
                return guarded(ImageEngine::ErrorDecode, [&] { return drawPart(heldWhole(*fallback), pageSize, part); });
        }
        throw Error(ImageEngine::ErrorDecode, text);
    }
}


bool PictureLoader::isSupportedImage(const QString& path)
{
    try {
        return FormatProbe::sniff(readHead(path)) != FileKind::Unknown;
    } catch (const Error&) {
        return false;
    }
}

} // namespace strivela
