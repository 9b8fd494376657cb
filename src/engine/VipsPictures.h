#pragma once

#include "engine/ImageEngine.h"

#include <vips/vips8>

namespace strivela {

// An engine's picture as libvips holds it, and a libvips picture put into an engine: for the
// tests and benchmarks that build pictures with the library or look at its bands and formats.
class VipsPictures {
public:
    // An independent picture (a light reader's is handed to the library first); an empty
    // VImage while the engine has none.
    static vips::VImage picture(const ImageEngine& engine);
    // The engine then holds picture at its own size; an empty VImage() clears it.
    static void setPicture(ImageEngine& engine, const vips::VImage& picture);
};

} // namespace strivela
