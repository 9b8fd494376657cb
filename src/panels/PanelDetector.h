#pragma once

#include <QImage>
#include <QRect>
#include <QVector>

namespace strivela {

// Finds a page's panels in its pixels, the classical way that suits printed comics: the page
// reduced to about a megapixel of grey, its background colour read from the border, the open
// space reached from the edges, a recursive cut along gutters that run right across (which
// also gives the reading order), and small pieces merged into their panels.
class PanelDetector {
public:
    enum class Order { LeftToRight, RightToLeft };

    // Panels in page pixels, in reading order: rows top to bottom, each row left to right, or
    // right to left for manga. A page without gutters (a splash, a painted page, a cover) is
    // one panel, the whole page. A null picture has no panels.
    static QVector<QRect> detect(const QImage& page, Order order);
};

} // namespace strivela
