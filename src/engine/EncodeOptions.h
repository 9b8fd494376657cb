#pragma once

#include "common/Error.h"

namespace strivela {

// How a picture is written: its format and that format's setting. A value handed to
// saving, checked where it is made, so that no half-set encoder state lives on a picture.
struct EncodeOptions {
    enum class Format { Jpeg = 1, Gif = 2, Png = 3, Tiff = 5 };
    enum class TiffCompression { None = 0, Lzw = 2, Zip = 3 };

    Format format = Format::Jpeg;
    int jpegQuality = 90;       // 10..100
    int pngCompression = 6;     // 1..7
    TiffCompression tiffCompression = TiffCompression::None;

    // Each throws Error (ImageEngine::ErrorArgument) for a value its format does not take.
    static EncodeOptions jpeg(int quality);
    static EncodeOptions png(int level);
    static EncodeOptions gif();
    static EncodeOptions tiff(TiffCompression compression);
    // The same checks for options put together field by field.
    void check() const;
};

} // namespace strivela
