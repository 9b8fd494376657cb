#pragma once

#include <stdexcept>

namespace strivela {

// Thrown by the light reader when a file is not one it reads as the image library would (a
// decoder warning, a layout it does not take): the engine then hands the work to the library,
// which decides about the file as it always has.
struct LeftToLibrary : std::runtime_error {
    LeftToLibrary()
        : std::runtime_error("left to the image library")
    {
    }
};

} // namespace strivela
