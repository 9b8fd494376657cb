#pragma once

#include "chrome/AboutInfo.h"

#include <QVector>

namespace strivela {

// The libraries the program runs on, with the versions the running process reports: Qt,
// libvips and libarchive ask the loaded library; DjVuLibre and unarr have no call that names
// their release, so theirs are the versions the program was built against.
QVector<AboutInfo::Library> runtimeLibraries();

} // namespace strivela
