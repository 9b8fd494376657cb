#include "engine/PictureEncoder.h"

#include "engine/EngineErrors.h"
#include "engine/PictureConversion.h"
#include "engine/VipsCalls.h"

#include <QSaveFile>

#include <cmath>
#include <vector>

namespace strivela {

namespace {

using vips::VImage;

// Writes all of data. A disk that fills up first takes part of a write and then refuses the
// rest; Qt reports the short write without a reason, so the rest is written again until the
// system says why it fails ("No space left on device"). A flush before the commit does the
// same for what is still buffered, where the commit itself would say "Unknown error".
bool writeWhole(QSaveFile& file, const char* data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

} // namespace

void PictureEncoder::save(const VImage& picture, const EncodeOptions& options, const QString& path)
{
    // Encoded in memory first, so that a failure leaves an existing file as it was.
    options.check();
    const BlobPtr encoded = guarded(EngineErrors::Encode, [&] {
        const VImage image = PictureConversion::toSrgb8(picture);
        switch (options.format) {
        case EncodeOptions::Format::Jpeg: {
            const VImage opaque = image.bands() == 4
                ? image.flatten(VImage::option()->set("background", std::vector<double>{ 255, 255, 255 })).cast(VIPS_FORMAT_UCHAR)
                : image;
            return BlobPtr(opaque.jpegsave_buffer(VImage::option()
                                                      ->set("Q", options.jpegQuality)
                                                      ->set("optimize_coding", true)
                                                      ->set("strip", true)));
        }
        case EncodeOptions::Format::Png:
            // Our 1..7 spread over zlib's 1..9.
            return BlobPtr(image.pngsave_buffer(VImage::option()
                                                    ->set("compression", int(std::lround(1 + (options.pngCompression - 1) * 8 / 6.0)))
                                                    ->set("strip", true)));
        case EncodeOptions::Format::Tiff: {
            const VipsForeignTiffCompression compression = options.tiffCompression == EncodeOptions::TiffCompression::Lzw
                ? VIPS_FOREIGN_TIFF_COMPRESSION_LZW
                : options.tiffCompression == EncodeOptions::TiffCompression::Zip ? VIPS_FOREIGN_TIFF_COMPRESSION_DEFLATE
                                                            : VIPS_FOREIGN_TIFF_COMPRESSION_NONE;
            auto* tiffOptions = VImage::option()->set("compression", compression)->set("strip", true);
            if (compression != VIPS_FOREIGN_TIFF_COMPRESSION_NONE)
                tiffOptions->set("predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL);
            return BlobPtr(image.tiffsave_buffer(tiffOptions));
        }
        case EncodeOptions::Format::Gif:
            return BlobPtr(image.gifsave_buffer(VImage::option()->set("strip", true)));
        }
        throw Error(EngineErrors::Argument, QStringLiteral("Неизвестный формат сохранения."));
    });

    QSaveFile file(path);
    const auto* area = VIPS_AREA(encoded.get());
    if (!file.open(QIODevice::WriteOnly) || !writeWhole(file, static_cast<const char*>(area->data), qint64(area->length))
        || !file.flush() || !file.commit())
        throw Error(EngineErrors::Encode, QStringLiteral("Не удалось записать изображение в файл %1: %2").arg(path, file.errorString()));
}

} // namespace strivela
