#pragma once

#include "common/Error.h"

#include <QImage>

#include <optional>

class QPrinter;

namespace strivela {

// Puts one picture on paper: resampled once to the size it has on the printer's printable
// area at the printer's resolution, then drawn centred on one sheet per copy.
class PagePrinter {
public:
    // What went wrong, if anything; the printer is left ready for another try.
    static std::optional<Error> print(QPrinter& printer, const QImage& picture, int copies);
    // The picture's size on the printable area, in the printer's pixels.
    static QSize printSize(const QPrinter& printer, const QSize& picture);
};

} // namespace strivela
