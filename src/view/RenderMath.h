#pragma once

#include <QSize>
#include <QSizeF>
#include <QString>

#include <optional>

// The arithmetic of sizing and placing a page, kept apart from the widgets so it can be
// checked without a window.
namespace strivela {

enum class ZoomMode { FitWidth, WholePage, Factor };

// The zoom box's entries, in order.
QStringList zoomEntries();
constexpr int zoomEntryCount = 9;

// Zoom factor in fixed point with four decimals (1.0 = 10000); fit modes have none.
struct Zoom {
    ZoomMode mode = ZoomMode::FitWidth;
    qint64 factor4 = -10000;    // -1 for the fit modes
    double factor() const { return factor4 / 10000.0; }
};

// The zoom the box stands for: index 0 and 1 are the fit modes, anything else (a listed
// percentage or a typed value, index -1) is the leading number of the text / 100.
Zoom zoomFromBox(int selectedIndex, const QString& text);

// A typed zoom must be a whole number from 5 to 300.
bool typedZoomAcceptable(const QString& text);

enum class DrawMethod { Unscaled, Smooth, PlainStretch };
// factor1: the zoom is exactly 100 %. belowOne: a fit mode or a factor below 1.
DrawMethod chooseDrawMethod(const Zoom& zoom, bool fastResize, bool smoothScaling);

// Fit width: the width the page gets (full viewport width - 2 - scroll bar width) and the
// height that keeps its proportions.
QSizeF fitWidthCandidate(int viewportFullWidth, int scrollBarWidth, int pageWidth, int pageHeight);
bool fitsWithoutScrolling(const QSizeF& candidate, int innerWidth, int innerHeight);
// Whole page: the largest size with the page's proportions inside inner width x height.
QSizeF wholePageSize(int innerWidth, int innerHeight, int pageWidth, int pageHeight);
// A percentage: the page size times the fixed-point factor, as single-precision reals.
QSizeF factorSize(int pageWidth, int pageHeight, const Zoom& zoom);

// Sizes on screens of more than one device pixel per logical pixel (ratio 2 on a 2x screen).
// Widgets are laid out in logical pixels; pages are drawn in device pixels, so one pixel of a
// page at 100 % is one pixel of the screen and a 1-pixel line stays 1 pixel wide.
// The logical size of a page at a percentage: the page's pixels times the factor, per ratio.
QSizeF factorSizeOnScreen(int pageWidth, int pageHeight, const Zoom& zoom, double ratio);
// The device pixels that a drawing laid out at a logical size fills.
QSize devicePixels(const QSizeF& logical, double ratio);

// What decides the size a page is drawn at, read off the viewport at one moment so that a
// page decoded ahead can be drawn ahead at the size it will get.
struct ViewGeometry {
    Zoom zoom;
    int fullWidth = 0;      // the viewport, scroll bars included
    int fullHeight = 0;
    int innerWidth = 0;     // without the scroll bars shown now
    int innerHeight = 0;
    int scrollBarWidth = 0;
    bool smoothScaling = false;
    double devicePixelRatio = 1.0;
};
// The size in device pixels of the final, smooth drawing of a page of pageWidth x pageHeight;
// none when its final drawing is not a smooth resample (100 %, above 100 %, smooth scaling off).
std::optional<QSize> smoothDrawingSize(const ViewGeometry& view, int pageWidth, int pageHeight);

// Offset that centres length in space, or 0 when it does not fit.
int centredOffset(int space, int length);

// Vertical and horizontal scroll range for a page larger than the viewport.
struct ScrollRange {
    bool visible = false;
    int max = 0;
    int largeChange = 0;
};
// One bar's range for a page of pageLength in a viewport of innerLength, either way:
// max = page - inner (rounded); page step = max div (max div inner + 1), a little less than
// the viewport, so that the thumb shows about the share of the page in view.
ScrollRange scrollRange(double pageLength, double innerLength);

// Whole pixels for a single-precision length, halves to the even neighbour.
int roundPixels(double value);

} // namespace strivela
