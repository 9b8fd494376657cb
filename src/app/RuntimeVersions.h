#pragma once

#include "chrome/AboutInfo.h"

#include <QVector>

namespace strivela {

// The libraries the program runs on, with the versions the running process reports: Qt,
// libvips and libarchive ask the loaded library; DjVuLibre has no call that names its release,
// so its version is the one the program was built against; ImageMagick, which libvips loads
// for PSD and BMP, is asked only when libvips has already loaded it.
QVector<AboutInfo::Library> runtimeLibraries();

} // namespace strivela
