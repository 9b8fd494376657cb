#pragma once

#include <QPoint>
#include <QRectF>
#include <QSize>
#include <QSizeF>

// The arithmetic of showing one region of a page, such as a panel, fitted into the viewport:
// how large the page is drawn and where it stands. Kept apart from the widgets so that it can
// be checked without a window.
namespace strivela {

// The page drawn at size (logical pixels), its top-left corner at offset in the viewport; the
// offset is negative where the page runs on past the viewport's edge.
struct PageFraming {
    QSize size;
    QPoint offset;
    double scale = 0;   // logical pixels per page pixel

    bool operator==(const PageFraming& other) const { return size == other.size && offset == other.offset; }
    bool operator!=(const PageFraming& other) const { return !(*this == other); }
};

// Room left around a framed region: a small share of the viewport's shorter side, so the
// region's edge never touches the screen's.
int framingMargin(QSize viewport);

// The page of pageSize (its pixels as drawn) sized so that region (page pixels) fits in the
// viewport within margin on every side, and placed with the region's centre at the viewport's.
// The scale stays at or below maxScale, so that a tiny region is not blown up into a blur. An
// empty region stands for the whole page.
PageFraming frameRegion(QSizeF pageSize, QRectF region, QSize viewport, int margin, double maxScale);

// The way from one region to another, at t from 0 to 1: both corners moved in a straight line.
QRectF regionBetween(const QRectF& from, const QRectF& to, double t);

} // namespace strivela
