/*
 * Remembers for each page whether it is wide, and builds the reading layout from that on request.
 * reset comes first, since setSize refuses pages outside the current count. Sizes then arrive in
 * any order, and a true result from setSize tells the caller to ask for layout again.
 */
#include "reading/PageArrangement.h"

#include <algorithm>

namespace strivela {

void PageArrangement::reset(int pageCount)
{
    m_kinds.fill(PageKind::Unknown, std::max(0, pageCount));
}

bool PageArrangement::needsKinds(const Way& way)
{
    return !way.continuous && (way.spreads || way.splitSpreads);
}

bool PageArrangement::setSize(int page, QSize size)
{
    if (page < 0 || page >= pageCount())
        return false;
    const PageKind kind = SpreadLayout::kindOf(size);
    // A size that gives no kind leaves what was known before untouched.
    if (kind == PageKind::Unknown || m_kinds.at(page) == kind)
        return false;
    // A page that was counted as portrait and is one changes nothing laid out.
    const bool changes = kind == PageKind::Wide;
    // Stored even when the result is false, so that a portrait page also stops being reported by
    // unknownBetween.
    m_kinds[page] = kind;
    return changes;
}

bool PageArrangement::isKnown(int page) const
{
    return page >= 0 && page < pageCount() && m_kinds.at(page) != PageKind::Unknown;
}

QVector<int> PageArrangement::unknownBetween(int first, int last) const
{
    QVector<int> pages;
    // The range may reach past either end: in a comic of 10 pages, 8 to 12 looks at pages 8 and 9.
    for (int page = std::max(0, first); page <= std::min(last, pageCount() - 1); ++page) {
        if (!isKnown(page))
            pages.push_back(page);
    }
    return pages;
}

ReadingLayout PageArrangement::layout(const Way& way) const
{
    // Two pages side by side and the continuous strip show wide pages whole.
    if (way.splitSpreads && !way.spreads && !way.continuous)
        return SpreadLayout::splitWide(m_kinds);
    if (!way.spreads || way.continuous)
        return singlePageLayout(pageCount());
    SpreadOptions options;
    options.frontCovers = way.frontCovers;
    options.doublePages = way.doublePages;
    options.shifted = way.shifted;
    return SpreadLayout::build(m_kinds, options);
}

} // namespace strivela
