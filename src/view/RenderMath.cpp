/*
 * Turns the zoom box's choice into a zoom, and a zoom with the viewport and page sizes into
 * drawing sizes, a drawing method, offsets and scroll ranges. The functions keep no state.
 * smoothDrawingSize() chains the others to foretell the final size of a smooth drawing, so its
 * steps must agree with how the page is really laid out.
 */
#include "view/RenderMath.h"

#include "common/NumberParsing.h"
#include "common/PathHelpers.h"

#include <QStringList>

#include <cmath>

namespace strivela {

// The order matters: zoomFromBox() takes indexes 0 and 1 for the fit modes without reading their
// text. The number of entries must match zoomEntryCount.
QStringList zoomEntries()
{
    return {QStringLiteral("По ширине"), QStringLiteral("Целиком"), QStringLiteral("200 %"),
            QStringLiteral("150 %"),     QStringLiteral("100 %"),   QStringLiteral("75 %"),
            QStringLiteral("50 %"),      QStringLiteral("25 %"),    QStringLiteral("10 %")};
}

Zoom zoomFromBox(int selectedIndex, const QString& text)
{
    Zoom zoom;
    if (selectedIndex == 0 || selectedIndex == 1) {
        zoom.mode = selectedIndex == 0 ? ZoomMode::FitWidth : ZoomMode::WholePage;
        zoom.factor4 = -10000;
        return zoom;
    }
    zoom.mode = ZoomMode::Factor;
    // Four decimals of fixed point, as the percentage / 100 is held.
    zoom.factor4 = std::llround(leadingNumber(text) * 100.0);
    return zoom;
}

bool typedZoomAcceptable(const QString& text)
{
    // Rounded before the range is tested: a leading number of 300.5 becomes 300 and passes, while
    // 4.5 becomes 4 and is refused.
    const qint64 n = roundHalfEven(leadingNumber(text));
    return n >= 5 && n <= 300;
}

DrawMethod chooseDrawMethod(const Zoom& zoom, bool fastResize, bool smoothScaling)
{
    // Comes first, so 100 % is drawn unscaled even during a fast resize.
    if (zoom.mode == ZoomMode::Factor && zoom.factor4 == 10000)
        return DrawMethod::Unscaled;
    // The fit modes count as below one whatever scale they lead to, so they can be drawn smoothly
    // even where the page is enlarged.
    const bool belowOne = zoom.mode != ZoomMode::Factor || zoom.factor4 < 10000;
    if (belowOne && !fastResize && smoothScaling)
        return DrawMethod::Smooth;
    return DrawMethod::PlainStretch;
}

QSizeF fitWidthCandidate(int viewportFullWidth, int scrollBarWidth, int pageWidth, int pageHeight)
{
    // A viewport of 1019 with a bar of 17 leaves 1000; an 800 x 1200 page then gets a height of
    // 1500.
    const float width = float(viewportFullWidth - 2 - scrollBarWidth);
    const float height = pageWidth > 0 ? width * float(pageHeight) / float(pageWidth) : 0.0f;
    return QSizeF(width, height);
}

bool fitsWithoutScrolling(const QSizeF& candidate, int innerWidth, int innerHeight)
{
    return candidate.width() <= innerWidth && candidate.height() <= innerHeight;
}

QSizeF wholePageSize(int innerWidth, int innerHeight, int pageWidth, int pageHeight)
{
    if (innerWidth <= 0 || innerHeight <= 0 || pageWidth <= 0 || pageHeight <= 0)
        return QSizeF(0, 0);
    const double wi = innerWidth;
    const double hi = innerHeight;
    // The side with the larger ratio sets the scale. For 800 x 1200 in 1000 x 900, 0.8 is below
    // 1.33, so the height is 900 and the width 600.
    if (pageWidth / wi > pageHeight / hi)
        return QSizeF(wi, float(wi * pageHeight / pageWidth));
    return QSizeF(float(hi * pageWidth / pageHeight), hi);
}

QSizeF factorSize(int pageWidth, int pageHeight, const Zoom& zoom)
{
    // Only for ZoomMode::Factor: the -10000 of the fit modes would give negative sizes. The
    // product is taken in 64 bits, since 80000 x 30000 overflows an int.
    const float width = float(double(qint64(pageWidth) * zoom.factor4) / 10000.0);
    const float height = float(double(qint64(pageHeight) * zoom.factor4) / 10000.0);
    return QSizeF(width, height);
}

QSizeF factorSizeOnScreen(int pageWidth, int pageHeight, const Zoom& zoom, double ratio)
{
    const QSizeF pixels = factorSize(pageWidth, pageHeight, zoom);
    if (ratio <= 0)
        return pixels;
    // At 50 % and a ratio of 2, 1000 page pixels are 500 device pixels, laid out as 250 logical
    // ones.
    return QSizeF(pixels.width() / ratio, pixels.height() / ratio);
}

QSize devicePixels(const QSizeF& logical, double ratio)
{
    if (ratio <= 0)
        ratio = 1.0;
    return QSize(roundPixels(logical.width() * ratio), roundPixels(logical.height() * ratio));
}

std::optional<QSize> smoothDrawingSize(const ViewGeometry& view, int pageWidth, int pageHeight)
{
    // The fast flag is false because the size wanted is that of the final drawing, not of a quick
    // stretch during a resize.
    if (pageWidth <= 0 || pageHeight <= 0 || chooseDrawMethod(view.zoom, false, view.smoothScaling) != DrawMethod::Smooth)
        return std::nullopt;
    QSizeF size;
    if (view.zoom.mode == ZoomMode::Factor) {
        size = factorSizeOnScreen(pageWidth, pageHeight, view.zoom, view.devicePixelRatio);
    } else {
        const QSizeF candidate = fitWidthCandidate(view.fullWidth, view.scrollBarWidth, pageWidth, pageHeight);
        // Fit width also turns into whole page when the page at that width needs no scrolling.
        const bool whole = view.zoom.mode == ZoomMode::WholePage
            || fitsWithoutScrolling(candidate, view.innerWidth, view.innerHeight);
        // A whole page hides both scroll bars first, so it has the full viewport.
        size = whole ? wholePageSize(view.fullWidth, view.fullHeight, pageWidth, pageHeight) : candidate;
    }
    // The widget gets whole logical pixels; its drawing covers what they cover on the screen.
    const QSize pixels = devicePixels(QSizeF(roundPixels(size.width()), roundPixels(size.height())),
                                      view.devicePixelRatio);
    if (pixels.width() <= 0 || pixels.height() <= 0)
        return std::nullopt;
    return pixels;
}

int centredOffset(int space, int length)
{
    // An odd spare pixel goes after the page: 601 in 1000 starts at 199.
    return length < space ? (space - length) / 2 : 0;
}

int roundPixels(double value)
{
    return int(roundHalfEven(value));
}

ScrollRange scrollRange(double pageLength, double innerLength)
{
    ScrollRange range;
    const int max = roundPixels(pageLength - innerLength);
    if (max <= 0)
        return range;
    const int div = roundPixels(innerLength);
    // Also keeps the division below from dividing by zero.
    if (div <= 0)
        return range;
    // A page of 2500 in 900 has max 1600, so k is 1600 / 900 + 1 = 2 and the page step 800.
    const int k = max / div + 1;
    range.visible = true;
    range.max = max;
    range.largeChange = max / k;
    return range;
}

} // namespace strivela
