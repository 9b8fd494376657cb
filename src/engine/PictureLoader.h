#pragma once

#include <QRect>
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
        // Streamed and read strictly: a drawing that fails may only have met a decoder's warning.
        bool strict = false;
    };

    // The whole file decoded into memory, or, when box is given, a copy no larger than the
    // box made with the decoder's own shrinking where the format has one. Streamed reads only
    // the header of a format libvips reads itself; its pixels follow when first drawn. A JPEG
    // streamed strictly fails its drawing on any decoder warning (and says so in strict).
    // A file cut short is refused before any pixel is decoded, with ErrorCutShort.
    static Loaded load(const QString& path, std::optional<QSize> box, bool streamed = false, bool strict = false);

    // The page's size as its header gives it, turned as its orientation says; no pixel is
    // decoded.
    static QSize readSize(const QString& path);

    // The whole page drawn at size (each side scaled on its own: the caller keeps the aspect).
    // Same as loadRegion() with the whole page as the area.
    static Loaded loadScaled(const QString& path, QSize size);

    // Only area (clipped to the page) of the page drawn at pageSize. The picture at its own
    // size is never held unless pageSize is that size and area the whole page: JPEG and WebP
    // decode straight to the reduction nearest above the scale, and JPEG, PNG and TIFF are
    // read a band of rows at a time, resized on the way, with the rows above the area read
    // and dropped. The formats whose decoders give only the whole picture (GIF, interlaced
    // PNG, WebP, HEIF and AVIF, JPEG XL, BMP, PSD, and any picture turned by its orientation)
    // are decoded whole, at the reduction where there is one, within MaxWholePixels.
    static Loaded loadRegion(const QString& path, QSize pageSize, const QRect& area);
    // Page formats this engine reads, decided from the file's content.
    static bool isSupportedImage(const QString& path);
};

} // namespace strivela
