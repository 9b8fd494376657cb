#pragma once

#include "engine/FormatProbe.h"

#include <QByteArrayView>
#include <QString>

namespace strivela {

// Whether a page file was cut short: its coded data stops before the structure it declares
// is complete. A JPEG must reach its end-of-image marker; in a PNG no chunk may run past the
// end of the file. The answer comes from the file's bytes alone, before any pixel is decoded,
// so every way of drawing a page (whole, reduced, only the part on screen) refuses a cut file
// alike, and a part of it that happens to be whole is not shown as if the page were.
// Formats not listed here are decoded whole, and their decoder's own result decides.
class TruncationCheck {
public:
    static bool isCutShort(FormatProbe::Kind kind, const QString& path);

    static bool jpegIsCutShort(QByteArrayView file);
    static bool pngIsCutShort(QByteArrayView file);
};

} // namespace strivela
