/*
 * Works out where each page of a vertical strip stands and how large it is drawn, from the pages'
 * own sizes, a zoom and a gap. relayout turns these inputs into two parallel arrays, drawn sizes
 * and tops, which the queries then read or search. Tops and bottoms grow down the strip, so pages
 * are found by binary search. Each setter takes an anchor from the old layout, changes one input,
 * rebuilds both arrays and turns the anchor back into a scroll offset, in that order.
 */
#include "reading/StripLayout.h"

#include <algorithm>
#include <cmath>

namespace strivela {

namespace {

// The floor of 1 keeps a very thin page visible and keeps anchorAt from dividing by a zero height:
// a 1000 x 2 page at width 100 comes to 0.2, which rounds to 0 and is raised to 1.
int atLeastOne(double value)
{
    return std::max(1, int(std::lround(value)));
}

bool isKnown(const QSize& size)
{
    return size.width() > 0 && size.height() > 0;
}

} // namespace

StripLayout::StripLayout(const QVector<QSize>& headerSizes, const StripZoom& zoom, int gap)
    : m_sizes(headerSizes)
    , m_zoom(zoom)
    , m_gap(std::max(0, gap))
{
    relayout();
}

// Both sides of own must be positive, since the fit modes divide by them; relayout replaces an
// unknown size before it calls this.
QSize StripLayout::drawnSize(const QSize& own) const
{
    switch (m_zoom.mode) {
    case StripZoom::Mode::FitWidth: {
        const int width = std::max(1, m_zoom.width);
        return QSize(width, atLeastOne(double(width) * own.height() / own.width()));
    }
    case StripZoom::Mode::WholePage: {
        const int width = std::max(1, m_zoom.width), height = std::max(1, m_zoom.height);
        // A page wider in proportion than the viewport is limited by the width, any other by the
        // height. A 1000 x 1500 page in 900 x 600 compares 0.67 with 1.5, so the height limits it
        // and it is drawn at 400 x 600.
        if (double(own.width()) / own.height() > double(width) / height)
            return QSize(width, atLeastOne(double(width) * own.height() / own.width()));
        return QSize(atLeastOne(double(height) * own.width() / own.height()), height);
    }
    case StripZoom::Mode::Factor:
        return QSize(atLeastOne(own.width() * m_zoom.factor), atLeastOne(own.height() * m_zoom.factor));
    }
    return own;
}

// An unknown page is as wide as the nearest known page before it (the pages of a comic are
// mostly of one width), or else the first known one, at a comic page's aspect.
void StripLayout::relayout()
{
    m_drawn.resize(m_sizes.size());
    m_tops.resize(m_sizes.size());
    const auto firstKnown = std::find_if(m_sizes.cbegin(), m_sizes.cend(), isKnown);
    // Own sizes of unknown, 800 x 1200, unknown lay out the first and third pages as 800 x 1200
    // too.
    int knownWidth = firstKnown == m_sizes.cend() ? kDefaultWidth : firstKnown->width();
    qint64 top = 0;
    for (int page = 0; page < pageCount(); ++page) {
        QSize own = m_sizes.at(page);
        if (isKnown(own))
            knownWidth = own.width();
        else
            own = QSize(knownWidth, atLeastOne(knownWidth * kDefaultAspect));
        m_drawn[page] = drawnSize(own);
        // Drawn heights 300, 200 and 100 with a gap of 10 give tops 0, 310 and 520.
        m_tops[page] = top;
        top += m_drawn[page].height() + m_gap;
    }
}

qint64 StripLayout::totalHeight() const
{
    if (m_tops.isEmpty())
        return 0;
    // No gap follows the last page: the heights above with their two gaps make 620.
    return m_tops.last() + m_drawn.last().height();
}

int StripLayout::stripWidth() const
{
    int widest = 0;
    for (const QSize& size : m_drawn)
        widest = std::max(widest, size.width());
    return widest;
}

int StripLayout::pageLeft(int page, int viewportWidth) const
{
    return std::max(0, (std::max(viewportWidth, stripWidth()) - m_drawn.at(page).width()) / 2);
}

int StripLayout::pageAt(qint64 y) const
{
    if (m_tops.isEmpty())
        return -1;
    // The last page whose top is at or above y.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end(), std::max<qint64>(0, y));
    return std::max(0, int(after - m_tops.begin()) - 1);
}

int StripLayout::middlePage(qint64 scrollTop, int viewportHeight) const
{
    return pageAt(scrollTop + viewportHeight / 2);
}

StripLayout::PageRange StripLayout::pagesMeeting(qint64 scrollTop, int viewportHeight, int margin) const
{
    if (m_tops.isEmpty())
        return {};
    const qint64 from = scrollTop - std::max(0, margin);
    const qint64 to = scrollTop + std::max(0, viewportHeight) + std::max(0, margin);   // not included
    // The first page whose bottom is below from; bottoms grow down the strip as tops do.
    int first = 0, end = pageCount();
    // Pages before first end at or above from, and pages at or after end reach below it. A stretch
    // from 300 to 310 that lies wholly in the gap between pages 0 and 1 yields first 1 and last 0,
    // the empty range.
    while (first < end) {
        const int middle = (first + end) / 2;
        if (m_tops.at(middle) + m_drawn.at(middle).height() <= from)
            first = middle + 1;
        else
            end = middle;
    }
    // The last page whose top is above to.
    const int last = int(std::lower_bound(m_tops.begin(), m_tops.end(), to) - m_tops.begin()) - 1;
    return { first, last };
}

qint64 StripLayout::maxScroll(int viewportHeight) const
{
    return std::max<qint64>(0, totalHeight() - viewportHeight);
}

qint64 StripLayout::scrollToPage(int page, int viewportHeight) const
{
    if (page < 0 || page >= pageCount())
        return 0;
    return std::clamp<qint64>(m_tops.at(page), 0, maxScroll(viewportHeight));
}

qint64 StripLayout::nextScreen(qint64 scrollTop, int viewportHeight) const
{
    const qint64 end = maxScroll(viewportHeight);
    // At least one pixel, so that a viewport without height still advances. With tops 0, 310 and
    // 520 and a viewport of 200, the stops from 0 are 200, then 310 instead of 400.
    qint64 target = scrollTop + std::max(1, viewportHeight);
    const int page = pageAt(scrollTop);
    if (page >= 0 && page + 1 < pageCount() && m_tops.at(page + 1) > scrollTop)
        target = std::min(target, m_tops.at(page + 1));
    return std::clamp<qint64>(target, 0, end);
}

StripLayout::Anchor StripLayout::anchorAt(qint64 scrollTop) const
{
    const int page = pageAt(scrollTop);
    if (page < 0)
        return {};
    // A place on the page is kept as a fraction, so it survives a change of drawn height; a place
    // in the gap is kept in pixels, as the gap does not scale with the zoom. On a page 300 high,
    // 150 becomes 0.5, and 305 becomes 1.0 with 5 into the gap.
    const qint64 into = std::max<qint64>(0, scrollTop - m_tops.at(page));
    const int height = m_drawn.at(page).height();
    if (into < height)
        return { page, double(into) / height, 0 };
    return { page, 1.0, int(into - height) };
}

qint64 StripLayout::scrollFor(const Anchor& anchor, int viewportHeight) const
{
    if (anchor.page < 0 || anchor.page >= pageCount())
        return 0;
    // The gap may have shrunk since the anchor was taken: 8 pixels into a gap that is now 4 stops
    // at the next page's top instead of running into that page.
    const qint64 y = m_tops.at(anchor.page) + std::llround(anchor.fraction * m_drawn.at(anchor.page).height())
        + std::min(anchor.intoGap, m_gap);
    return std::clamp<qint64>(y, 0, maxScroll(viewportHeight));
}

qint64 StripLayout::setHeaderSize(int page, const QSize& size, qint64 scrollTop, int viewportHeight)
{
    if (page < 0 || page >= pageCount())
        return scrollTop;
    // Taken before the size changes, because it reads the old tops. The whole strip is rebuilt
    // afterwards, since unknown pages may borrow their width from this one.
    const Anchor anchor = anchorAt(scrollTop);
    m_sizes[page] = size;
    relayout();
    return scrollFor(anchor, viewportHeight);
}

qint64 StripLayout::setZoom(const StripZoom& zoom, qint64 scrollTop, int viewportHeight)
{
    const Anchor anchor = anchorAt(scrollTop);
    m_zoom = zoom;
    relayout();
    return scrollFor(anchor, viewportHeight);
}

qint64 StripLayout::setGap(int gap, qint64 scrollTop, int viewportHeight)
{
    const Anchor anchor = anchorAt(scrollTop);
    // A negative gap could make the tops run backwards, which would break the binary searches.
    m_gap = std::max(0, gap);
    relayout();
    return scrollFor(anchor, viewportHeight);
}

} // namespace strivela
