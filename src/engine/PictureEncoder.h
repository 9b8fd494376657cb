#pragma once

#include "engine/EncodeOptions.h"

#include <QString>

#include <vips/vips8>

namespace strivela {

// Writes a picture to a file as options say. The picture is encoded in memory first, so a
// failure (Error, EngineErrors::Encode) leaves a file already at path as it was.
class PictureEncoder {
public:
    static void save(const vips::VImage& picture, const EncodeOptions& options, const QString& path);
};

} // namespace strivela
