#pragma once

#include "chrome/AboutInfo.h"

#include <QVector>

namespace strivela {

// The program's version as the window's caption and the About box show it: major, minor and
// revision from the build, then a blank and the release's comment (empty in this release).
QString programVersion();

// The libraries the program runs on, with the versions the running process reports: Qt,
// libvips and libarchive ask the loaded library; DjVuLibre and unarr have no call that names
// their release, so theirs are the versions the program was built against.
QVector<AboutInfo::Library> runtimeLibraries();

} // namespace strivela
