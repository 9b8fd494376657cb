/*
 * Makes an icon's disabled grey copy pixel by pixel, or its shape in one colour. The pixmap
 * overload of greyed goes through the image one, where greyPixel settles each pixel in
 * whole-number arithmetic.
 */
#include "chrome/IconGreying.h"
#include "common/NumberParsing.h"

#include <QBitmap>

namespace strivela {

namespace {

// numerator / denominator to the nearest whole number, halves to even; both positive.
int roundHalfEven(int numerator, int denominator)
{
    const int quotient = numerator / denominator;
    const int twiceRest = 2 * (numerator % denominator);
    // An exact half goes up only from an odd quotient: 5/2 gives 2, 7/2 gives 4.
    if (twiceRest > denominator || (twiceRest == denominator && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

bool isKeptGrey(int red, int green, int blue)
{
    if (red != green || green != blue)
        return false;
    return red == 0xFF || (red % 0x10 == 0 && red != 0x90);
}

QRgb greyPixel(QRgb pixel)
{
    const int red = qRed(pixel);
    const int green = qGreen(pixel);
    const int blue = qBlue(pixel);
    if (isKeptGrey(red, green, blue))
        return pixel;
    // Brightness weighted as 0.59 G + 0.33 R + 0.11 B, in whole hundredths so that halves
    // round the same way on every machine.
    const int brightness = roundHalfEven(59 * green + 33 * red + 11 * blue, 100);
    // This is 0.8 x brightness + 40: pure red has brightness 84 and becomes 107. The weights add
    // up to 1.03, yet nothing passes 250, so no clamp is needed.
    const int grey = roundHalfEven(4 * brightness + 200, 5);
    return qRgba(grey, grey, grey, qAlpha(pixel));
}

} // namespace

QImage IconGreying::greyed(const QImage& icon)
{
    if (icon.isNull())
        return {};
    // Unpremultiplied, so colours can be replaced without touching alpha; scanLine then detaches
    // the copy from the caller's image.
    QImage copy = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < copy.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            line[x] = greyPixel(line[x]);
    }
    return copy;
}

QPixmap IconGreying::greyed(const QPixmap& icon)
{
    return QPixmap::fromImage(greyed(icon.toImage()));
}

QPixmap IconGreying::silhouette(const QPixmap& icon, const QColor& colour)
{
    QPixmap shape(icon.size());
    shape.fill(colour);
    // The mask has one bit per pixel, so soft edges become hard.
    shape.setMask(icon.mask());
    shape.setDevicePixelRatio(icon.devicePixelRatio());
    return shape;
}

} // namespace strivela
