#pragma once

#include "chrome/AboutInfo.h"

#include <QVector>

namespace strivela {

// The libraries the program runs on, with the versions the running process reports: Qt,
// libvips and libarchive ask the loaded library; DjVuLibre has no call that names its release,
// so its version is the one the program was built against. PSD and PSB pages are read by the
// program's own reader, so ImageMagick has no part in it.
QVector<AboutInfo::Library> runtimeLibraries();

} // namespace strivela
