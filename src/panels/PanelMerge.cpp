#include "panels/PanelMerge.h"

namespace strivela {

namespace {

// Below these a piece is not read as a panel of its own.
constexpr double kMinWidthShare = 0.08;
constexpr double kMinHeightShare = 0.045;
constexpr double kMinAreaShare = 0.008;
// Panels covering less than this of the printed area mean the gutters cut text, not panels: a
// page of text, or an advertisement whose strip of pictures sits among its columns of text,
// is read as one page. On a page of comics the panels fill nearly all of the print.
constexpr double kMinCoverShare = 0.6;
// A narrow strip over a panel of its width is that panel's caption: a gutter often runs
// between the two in print, but they are read together.
constexpr double kCaptionHeightShare = 0.11;
constexpr double kCaptionAspect = 2.5;
constexpr double kCaptionGapShare = 0.02;
constexpr double kCaptionOverlap = 0.85;
// A piece this much inside a larger panel belongs to it.
constexpr double kNestedShare = 0.8;

qint64 areaOf(const QRect& rect)
{
    return qint64(rect.width()) * rect.height();
}

} // namespace

bool PanelMerge::isPanelSized(const QRect& piece, QSize page)
{
    return piece.width() >= kMinWidthShare * page.width() && piece.height() >= kMinHeightShare * page.height()
        && areaOf(piece) >= kMinAreaShare * page.width() * page.height();
}

// The panel sharing most with the piece once each panel is grown by reach, or -1.
int PanelMerge::touchingPanel(const QVector<QRect>& panels, const QRect& piece, int reach)
{
    int best = -1;
    qint64 bestShared = 0;
    for (int i = 0; i < panels.size(); ++i) {
        const qint64 shared = areaOf(panels[i].adjusted(-reach, -reach, reach, reach).intersected(piece));
        if (shared > bestShared) {
            bestShared = shared;
            best = i;
        }
    }
    return best;
}

QRect PanelMerge::unionOf(const QVector<QRect>& rects)
{
    QRect all;
    for (const QRect& rect : rects)
        all = all.united(rect);
    return all;
}

QVector<QRect> PanelMerge::panels(const QVector<QRect>& pieces, QSize page)
{
    if (pieces.isEmpty())
        return {QRect(QPoint(0, 0), page)};
    QVector<QRect> found;
    QVector<QRect> small;
    for (const QRect& piece : pieces)
        (isPanelSized(piece, page) ? found : small).append(piece);
    const QRect printed = unionOf(pieces);
    qint64 covered = 0;
    for (const QRect& panel : found)
        covered += areaOf(panel);
    if (found.isEmpty() || covered < kMinCoverShare * areaOf(printed))
        return {QRect(QPoint(0, 0), page)};
    const int reach = qMax(1, qMax(page.width(), page.height()) / 100);
    for (const QRect& piece : small) {
        const int into = touchingPanel(found, piece, reach);
        if (into >= 0)
            found[into] = found[into].united(piece);
    }
    return withCaptionsJoined(withNestedJoined(found), page);
}

// A strip over or under a panel of its width, close to it: the gap from the strip to the panel
// is measured downwards when the strip is over it.
bool PanelMerge::isCaptionBeside(const QRect& strip, const QRect& panel, QSize page)
{
    if (strip.height() > kCaptionHeightShare * page.height() || strip.width() < kCaptionAspect * strip.height())
        return false;
    const int gap = strip.top() > panel.bottom() ? strip.top() - panel.bottom() : panel.top() - strip.bottom();
    const int overlap = qMin(strip.right(), panel.right()) - qMax(strip.left(), panel.left());
    return gap >= 0 && gap <= kCaptionGapShare * page.height() && overlap >= kCaptionOverlap * strip.width()
        && overlap >= kCaptionOverlap * panel.width();
}

// A caption is read with the panel after it when it stands over that panel, and with the panel
// before it when it stands under it (the line that ends a panel's story).
QVector<QRect> PanelMerge::withCaptionsJoined(const QVector<QRect>& panels, QSize page)
{
    QVector<QRect> joined;
    for (int i = 0; i < panels.size(); ++i) {
        const QRect& panel = panels[i];
        const bool overNext = i + 1 < panels.size() && panel.bottom() < panels[i + 1].top()
            && isCaptionBeside(panel, panels[i + 1], page);
        if (overNext) {
            joined.append(panel.united(panels[i + 1]));
            ++i;
        } else if (!joined.isEmpty() && panel.top() > joined.last().bottom()
                   && isCaptionBeside(panel, joined.last(), page)) {
            joined.last() = joined.last().united(panel);
        } else {
            joined.append(panel);
        }
    }
    return joined;
}

// A panel-sized piece lying mostly inside another panel (a boxed corner of an advertisement,
// an inset drawn over the art) is read with it: panels are side by side, not one in another.
QVector<QRect> PanelMerge::withNestedJoined(QVector<QRect> panels)
{
    for (int i = 0; i < panels.size();) {
        int into = -1;
        for (int j = 0; j < panels.size() && into < 0; ++j) {
            if (j != i && areaOf(panels[j]) > areaOf(panels[i])
                && areaOf(panels[j].intersected(panels[i])) >= kNestedShare * areaOf(panels[i]))
                into = j;
        }
        if (into < 0) {
            ++i;
            continue;
        }
        panels[into] = panels[into].united(panels[i]);
        panels.removeAt(i);
    }
    return panels;
}

} // namespace strivela
