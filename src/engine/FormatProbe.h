#pragma once

#include "common/Error.h"
#include "engine/EngineErrors.h"

#include <QByteArray>

#include <optional>

namespace strivela {

// What a picture file's first bytes say, before any decoder sees the file: its format, the
// size its header declares, and for run-length BMPs whether the stream stays inside the
// picture. Pure functions of bytes; a check that fails throws Error.
class FormatProbe {
public:
    enum class Kind { Unknown, Jpeg, Png, Gif, Bmp, Tiff, Psd, Webp, Heif, Jxl };

    static constexpr int ErrorUnsupported = EngineErrors::Unsupported;
    static constexpr int ErrorTooLarge = EngineErrors::TooLarge;
    static constexpr int ErrorDecode = EngineErrors::Decode;
    static constexpr int ErrorCutShort = EngineErrors::CutShort;

    // Pictures whose header declares more than this are refused before pixels are decoded: a
    // side beyond what libvips addresses (its VIPS_MAX_COORD), or more than 2^31 pixels. Up to
    // that, a page is shown through decodes at the size drawn or of the part on screen.
    static constexpr int MaxSide = 10'000'000;
    static constexpr qint64 MaxPixels = qint64(1) << 31;
    // A picture decoded whole at its own size (to turn it, correct it, save or print it, or for
    // a format whose decoder gives nothing less than the whole picture) takes three or four
    // bytes a pixel at once; beyond this many pixels it is refused.
    static constexpr qint64 MaxWholePixels = 300'000'000;

    // Enough for every signature and header field read here.
    static constexpr qint64 HeadSize = 64;

    struct BmpHeader {
        qint64 width = 0;
        qint64 height = 0;   // always positive; topDown says how rows are stored
        bool topDown = false;
        int bitsPerPixel = 0;
        quint32 compression = 0;
        qint64 dataOffset = 0;
        quint32 infoSize = 0;
    };

    static Kind sniff(const QByteArray& head);
    static std::optional<BmpHeader> parseBmpHeader(const QByteArray& head);

    // Refuses a size of nothing (ErrorDecode) or beyond MaxSide and MaxPixels (ErrorTooLarge).
    static void checkDeclaredSize(qint64 width, qint64 height);
    // The same, and refuses more than MaxWholePixels (ErrorTooLarge).
    static void checkWholeSize(qint64 width, qint64 height);
    // The size check for the formats whose size sits at a fixed place in the first bytes; with
    // whole, for a picture to be decoded whole whatever its format.
    static void checkHeadSize(Kind kind, const QByteArray& head, bool whole = false);
    // Whether a PNG's header says its rows are interlaced: such a picture cannot be read a band
    // of rows at a time, only whole.
    static bool isInterlacedPng(const QByteArray& head);
    // The whole file of an RLE4 or RLE8 BMP: every run, move and row inside the picture.
    static void checkRunLengths(const BmpHeader& header, const QByteArray& file);
    static Error damagedBmp(const char* what);
    static Error cutShort();
};

} // namespace strivela
