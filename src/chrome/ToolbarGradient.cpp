#include "chrome/ToolbarGradient.h"

#include <algorithm>

namespace strivela {

namespace {

// (hundredths / 100) to the nearest whole number, halves to even.
int roundHundredths(int hundredths)
{
    const int whole = hundredths / 100;
    const int rest = hundredths % 100;
    if (rest > 50 || (rest == 50 && whole % 2 == 1))
        return whole + 1;
    return whole;
}

// Each step adds i / 100 to the running value, which is then kept as a whole number: below
// i = 50 the addition rounds away again, above it every step adds one.
int nextLevel(int level, int step)
{
    return std::min(255, roundHundredths(level * 100 + step));
}

} // namespace

QImage ToolbarGradient::draw(const QColor& base, const QSize& size)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(base);
    int red = base.red();
    int green = base.green();
    int blue = base.blue();
    for (int i = 0; i <= size.height(); ++i) {
        red = nextLevel(red, i);
        green = nextLevel(green, i);
        blue = nextLevel(blue, i);
        const int y = size.height() - i;
        if (y < 0 || y >= size.height())
            continue;
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        std::fill(line, line + size.width(), qRgb(red, green, blue));
    }
    return picture;
}

} // namespace strivela
