#pragma once

#include <QSize>
#include <QString>

#include <optional>

#include <vips/vips8>

namespace strivela {

// Reads a page file into a picture: the format is decided from the file's content and the
// declared size checked before any pixels are decoded. libvips decodes what it reads itself
// (JPEG, PNG, GIF, TIFF, WebP, HEIF and AVIF, JPEG XL), Qt decodes BMP (and the TIFF layouts
// libtiff refuses), PsdComposite the merged picture of a PSD or PSB.
// Failures throw Error with the image engine's numbers.
class PictureLoader {
public:
    struct Loaded {
        vips::VImage image;
        int sourceWidth = 0;    // the file's own size, turned as its orientation says
        int sourceHeight = 0;
    };

    // The whole file decoded into memory, or, when box is given, a copy no larger than the
    // box made with the decoder's own shrinking where the format has one. Streamed reads only
    // the header of a format libvips reads itself; its pixels follow when first drawn.
    static Loaded load(const QString& path, std::optional<QSize> box, bool streamed = false);
    // Page formats this engine reads, decided from the file's content.
    static bool isSupportedImage(const QString& path);
};

} // namespace strivela
