#pragma once

#include <QString>

namespace strivela {

// Whether a JPEG's coded data runs out before the picture its header declares: libjpeg then
// only warns and fills the missing rows with grey, so a strict reading fails on it as on any
// other warning. This tells the two apart from libjpeg's own message codes, kept for this
// reading alone (libvips's error text is one buffer for the whole process, which a failure
// on another thread can take or add to). The picture is decoded at an eighth of its size:
// all of its coded data is read, little is drawn.
class JpegDataCheck {
public:
    static bool endsBeforeItsPicture(const QString& path);
};

} // namespace strivela
