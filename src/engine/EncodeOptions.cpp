/*
 * Builds the settings for writing a picture and rejects values out of range. Each factory starts
 * from the defaults, sets its format and that format's one setting if it has one, and hands the
 * result out only after check() has passed it; a bad value leaves as an Error instead.
 */
#include "engine/EncodeOptions.h"

#include "engine/EngineErrors.h"

#include <QString>

namespace strivela {

namespace {
constexpr int kErrorArgument = EngineErrors::Argument;
} // namespace

EncodeOptions EncodeOptions::jpeg(int quality)
{
    EncodeOptions options;
    options.format = Format::Jpeg;
    options.jpegQuality = quality;
    options.check();
    return options;
}

EncodeOptions EncodeOptions::png(int level)
{
    EncodeOptions options;
    options.format = Format::Png;
    options.pngCompression = level;
    options.check();
    return options;
}

EncodeOptions EncodeOptions::gif()
{
    // No check() is needed: besides the format, the defaults stay, and they are all within range.
    EncodeOptions options;
    options.format = Format::Gif;
    return options;
}

EncodeOptions EncodeOptions::tiff(TiffCompression compression)
{
    EncodeOptions options;
    options.format = Format::Tiff;
    options.tiffCompression = compression;
    options.check();
    return options;
}

void EncodeOptions::check() const
{
    switch (format) {
    case Format::Jpeg:
    case Format::Gif:
    case Format::Png:
    case Format::Tiff:
        break;
    // An enum class can hold a number cast to it that has no enumerator, such as 4 here.
    default:
        throw Error(kErrorArgument, QStringLiteral("Неизвестный формат сохранения %1.").arg(int(format)));
    }
    // The settings are checked whatever the format is: PNG options filled in by hand with a
    // jpegQuality of 0 are refused too.
    if (jpegQuality < 10 || jpegQuality > 100)
        throw Error(kErrorArgument, QStringLiteral("Качество JPEG задаётся от 10 до 100, а не %1.").arg(jpegQuality));
    if (pngCompression < 1 || pngCompression > 7)
        throw Error(kErrorArgument, QStringLiteral("Сжатие PNG задаётся от 1 до 7, а не %1.").arg(pngCompression));
    switch (tiffCompression) {
    case TiffCompression::None:
    case TiffCompression::Lzw:
    case TiffCompression::Zip:
        break;
    // The numbering has a gap here as well: 1 cast to this type ends up in this branch.
    default:
        throw Error(kErrorArgument, QStringLiteral("Неизвестное сжатие TIFF %1.").arg(int(tiffCompression)));
    }
}

} // namespace strivela
