#pragma once

#include <QSize>
#include <QVector>

namespace strivela {

// How pages are sized in a continuous strip, after the zoom mode.
struct StripZoom {
    enum class Mode { FitWidth, WholePage, Factor };
    Mode mode = Mode::FitWidth;
    int width = 1;         // FitWidth: the width every page is drawn at; WholePage: the viewport's
    int height = 1;        // WholePage: the viewport's height, each page fitted whole inside
    double factor = 1.0;   // Factor: of each page's own size

    static StripZoom fitWidth(int width) { return { Mode::FitWidth, width, 1, 1.0 }; }
    static StripZoom wholePage(int width, int height) { return { Mode::WholePage, width, height, 1.0 }; }
    static StripZoom scaledBy(double factor) { return { Mode::Factor, 1, 1, factor }; }
};

// Pages standing one under the other, with a gap between neighbours, in drawn pixels from the
// strip's top. Each page's place comes from its size as its header gives it (an unknown size
// takes a comic page's aspect), so that nothing moves when a page's pixels arrive; when a
// size does change, an anchor keeps what is on screen where it was. Plain arithmetic: the
// view draws what this returns.
class StripLayout {
public:
    // Height over width of a page whose size is not known yet: a comic page's.
    static constexpr double kDefaultAspect = 1.5;
    // The width of a page whose size is not known, drawn at a factor, while no page's is known.
    static constexpr int kDefaultWidth = 1000;

    // Pages meeting a stretch of the strip, first to last; empty when last < first.
    struct PageRange {
        int first = 0;
        int last = -1;
        bool isEmpty() const { return last < first; }
        bool contains(int page) const { return page >= first && page <= last; }
        bool operator==(const PageRange& other) const { return first == other.first && last == other.last; }
    };

    // A place in the strip held by page: fraction of its height, or, past its bottom, the
    // pixels into the gap below it.
    struct Anchor {
        int page = -1;
        double fraction = 0.0;
        int intoGap = 0;
    };

    StripLayout() = default;
    // headerSizes: each page's own size, an invalid or empty size where it is not known.
    StripLayout(const QVector<QSize>& headerSizes, const StripZoom& zoom, int gap);

    int pageCount() const { return int(m_sizes.size()); }
    int gap() const { return m_gap; }
    const StripZoom& zoom() const { return m_zoom; }
    qint64 totalHeight() const;
    // The widest page drawn.
    int stripWidth() const;
    qint64 pageTop(int page) const { return m_tops.at(page); }
    // The size page is drawn at.
    QSize pageSize(int page) const { return m_drawn.at(page); }
    // Where page's left edge stands in a viewport that wide: narrower pages are centred.
    int pageLeft(int page, int viewportWidth) const;

    // The page holding offset y (clamped to the strip); a gap belongs to the page above it.
    // -1 when there are no pages.
    int pageAt(qint64 y) const;
    // The page at the middle of a viewport scrolled to scrollTop: the page the caption, the
    // page box and the thumbnail strip follow.
    int middlePage(qint64 scrollTop, int viewportHeight) const;
    // The pages meeting the viewport widened by margin above and below: what to decode.
    PageRange pagesMeeting(qint64 scrollTop, int viewportHeight, int margin) const;
    qint64 maxScroll(int viewportHeight) const;
    // The scroll offset that puts page's top at the viewport's top, within the scroll range.
    qint64 scrollToPage(int page, int viewportHeight) const;
    // Where a slideshow goes from scrollTop: a screen further down, but no further than the
    // top of the next page, so that each page starts at the top of a screen as a reader would
    // turn to it. scrollTop itself at the strip's end.
    qint64 nextScreen(qint64 scrollTop, int viewportHeight) const;

    Anchor anchorAt(qint64 scrollTop) const;
    qint64 scrollFor(const Anchor& anchor, int viewportHeight) const;

    // A page's own size became known or changed, or the zoom or gap changed: each returns the
    // scroll offset that keeps at the viewport's top what stood there at scrollTop.
    qint64 setHeaderSize(int page, const QSize& size, qint64 scrollTop, int viewportHeight);
    qint64 setZoom(const StripZoom& zoom, qint64 scrollTop, int viewportHeight);
    qint64 setGap(int gap, qint64 scrollTop, int viewportHeight);

private:
    void relayout();
    QSize drawnSize(const QSize& own) const;

    QVector<QSize> m_sizes;    // as the headers give them
    QVector<QSize> m_drawn;
    QVector<qint64> m_tops;
    StripZoom m_zoom;
    int m_gap = 0;
};

} // namespace strivela
