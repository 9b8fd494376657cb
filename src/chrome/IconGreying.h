#pragma once

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QRgb>

namespace strivela {

// The flat grey copy of an icon that disabled buttons show instead of the toolkit's embossed
// one. Greys the artwork already uses (black, white, silver and the steps of 0x10 but 0x90)
// stay as they are; every other colour becomes a light grey from its brightness, between 40
// and 250, so a disabled icon keeps its shape but loses its colour.
class IconGreying {
public:
    // Transparency is kept as it is; a null image gives a null image.
    static QImage greyed(const QImage& icon);
    static QPixmap greyed(const QPixmap& icon);
    // The icon's shape alone, in one colour, at the icon's own device pixel ratio: a 2x icon
    // gives a 2x shape of the same logical size, not one twice as large.
    static QPixmap silhouette(const QPixmap& icon, const QColor& colour);
};

} // namespace strivela
