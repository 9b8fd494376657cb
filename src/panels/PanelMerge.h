#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

namespace strivela {

// Turns the pieces the gutters left into panels: a piece too small to be a panel (a page
// number, a balloon or caption that sits across a gutter, dust) joins the panel it touches, or
// is dropped when it touches none; a caption strip joins the panel under or over it, and a
// piece inside a larger panel joins that panel. A page where no panel-sized piece is left, or where panels
// cover little of what is printed (a page of text cut into its lines), is one panel, the
// whole page.
class PanelMerge {
public:
    // Sizes and rectangles in the same (map) pixels; pieces in reading order.
    static QVector<QRect> panels(const QVector<QRect>& pieces, QSize page);

private:
    static bool isPanelSized(const QRect& piece, QSize page);
    static int touchingPanel(const QVector<QRect>& panels, const QRect& piece, int reach);
    static bool isCaptionBeside(const QRect& strip, const QRect& panel, QSize page);
    static QVector<QRect> withCaptionsJoined(const QVector<QRect>& panels, QSize page);
    static QVector<QRect> withNestedJoined(QVector<QRect> panels);
    static QRect unionOf(const QVector<QRect>& rects);
};

} // namespace strivela
