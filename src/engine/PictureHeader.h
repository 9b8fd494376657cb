#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QIODevice;

namespace strivela {

// A page's pixel size as its file's header declares it, without decoding any pixels: what
// two-page reading needs to know of every page while the comic is listed or unpacked. JPEG,
// PNG, GIF, BMP, WebP, PSD and TIFF are read; JPEG and TIFF sizes are turned as their
// orientation tag says, as the loader turns the picture. Reads are bounded (a few hundred
// KiB at most, whatever the file claims) and every field is checked, so a hostile file only
// gives an unknown size.
class PictureHeader {
public:
    // An invalid QSize when the size cannot be known from the header: another format (HEIF,
    // AVIF, JPEG XL), a damaged or cut-off header, or a file that cannot be read. Pipes and
    // devices are not opened.
    static QSize sizeOf(const QString& path);
    // The same for bytes read from the device's start; it must be able to seek.
    static QSize sizeOf(QIODevice& device);
    // The orientation tag (1 to 8) of a JPEG's EXIF block, given as its APP1 segment's data
    // ("Exif\0\0" and what follows); 1 when it has none or cannot be read.
    static int exifOrientation(const QByteArray& app1);
};

} // namespace strivela
