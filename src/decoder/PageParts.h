#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

// How a page far larger than the screen is drawn without ever holding it whole: the sizes,
// the parts to decode and where a cropped page lies on its full drawing. Plain arithmetic on
// sizes in device pixels, kept apart from the widgets so it can be checked without a window.
namespace strivela {

// Whole: decoded as it is and resampled for the screen, as any ordinary comic page.
// Scaled: decoded straight at the size drawn (shrink-on-load), that drawing alone kept.
// Parts: the drawing is far larger than the screen: a small copy stands in for it while the
// part on screen is decoded at the size drawn.
enum class PageDrawing { Whole, Scaled, Parts };

// What a page may cost before it is no longer drawn whole: a few screens, and never less than
// an ordinary scanned page, so that ordinary pages turn as quickly as ever.
constexpr qint64 kOrdinaryPagePixels = 8'000'000;
qint64 drawingBudget(QSize viewport);
// A page larger than kOrdinaryPagePixels that must be held in memory (copied, saved, printed,
// turned, corrected) is held at this many: a copy for the clipboard and a turned copy come on
// top of it.
constexpr qint64 kHeldPagePixels = 4'000'000;

// The drawing for a page of source pixels drawn at drawn, in a viewport.
PageDrawing choosePageDrawing(QSize source, QSize drawn, QSize viewport);

// size brought down, its proportions kept, to no more than maxPixels; unchanged when it has
// no more already.
QSize sizeWithin(QSize size, qint64 maxPixels);

// The small copy that stands in for a drawing in parts: the drawing's proportions, no more
// pixels than the viewport has and never larger than the drawing.
QSize standInSize(QSize drawn, QSize viewport);

// The part of the drawing to decode around the visible rectangle: half a screen above and
// below, a quarter to each side (scrolling goes mostly down), clipped to the drawing.
QRect partAround(const QRect& visible, QSize drawn);
// Whether the part decoded (or on its way) no longer covers what is visible with a quarter of
// a screen to spare on the sides where the drawing goes on.
bool needsNewPart(const QRect& visible, const QRect& part, QSize drawn);

// A page whose margins are cropped is drawn at drawn; its uncropped drawing is larger by the
// margins at the same scale. Parts of the cropped drawing are decoded as parts of that one.
QSize croppedSize(QSize source, const QMargins& crop);
QSize uncroppedDrawing(QSize drawn, QSize source, const QMargins& crop);
QRect onUncroppedDrawing(const QRect& part, QSize drawn, QSize source, const QMargins& crop);

} // namespace strivela
