#pragma once

#include "engine/FormatProbe.h"

namespace strivela {

// libvips keeps its HEIF/AVIF and JPEG XL loaders in modules, beside ImageMagick, PDF and
// OpenSlide ones this program never uses, and loads them all at start-up with every library
// they pull in (several megabytes and part of the start). The program starts libvips without
// them and loads the one a page needs when it first meets such a page.
class LoaderModules {
public:
    // Called before libvips starts: keeps it from loading its modules itself. A VIPSHOME set by
    // the user is left alone (libvips then loads them as usual).
    static void keepFromStartup();
    // Makes the loader of kind available; kinds that libvips reads itself need nothing.
    // Throws Error when the module cannot be loaded. Safe from any thread.
    static void ensureFor(FormatProbe::Kind kind);
    // Which loaders may run: those libvips marks untrusted (ImageMagick's among them) decode
    // far more formats than a comic holds and are blocked; JPEG XL's is marked so too, and its
    // source loader alone stays open (it is handed only files whose first bytes say JPEG XL).
    // Applied again after every module, whose loaders start unblocked.
    static void applyPolicy();
};

} // namespace strivela
