/*
 * Hands a libvips picture out of or into an ImageEngine; an empty VImage stands for no picture
 * both ways, and a streamed one is read into memory before it is handed out.
 */
#include "engine/VipsPictures.h"

#include "engine/VipsPicture.h"

namespace strivela {

vips::VImage VipsPictures::picture(const ImageEngine& engine)
{
    const auto* held = dynamic_cast<const VipsPicture*>(engine.libraryPicture());
    return held ? held->image() : vips::VImage();
}

void VipsPictures::setPicture(ImageEngine& engine, const vips::VImage& picture)
{
    if (picture.is_null())
        engine.clear();
    else
        engine.adoptLibraryPicture(std::make_unique<VipsPicture>(picture));
}

} // namespace strivela
