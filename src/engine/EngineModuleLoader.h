#pragma once

#include "engine/EngineModule.h"

namespace strivela {

// Finds the image library's module and loads it once per process, on first use: a program
// that links the module already (the tests, the thumbnailer) uses that copy; the viewer loads
// it from beside its executable (as it stands in the build tree) or from the installed module
// folder. The libraries it brings along are loaded with it, not at the program's start.
class EngineModuleLoader {
public:
    static constexpr const char* FileName = "libstrivela_vips.so";

    // The module; safe from any thread. Throws Error (EngineErrors::Decode) when it cannot be
    // loaded, every time it is asked.
    static EngineModule& module();
    static bool isLoaded();
};

} // namespace strivela
