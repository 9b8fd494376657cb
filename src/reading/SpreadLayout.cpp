/*
 * Works out two-page and split-page reading from page kinds and sizes, keeping no state. kindOf()
 * classes a page by its header size, build() or splitWide() turns the classes into places in page
 * order, and leftPage(), rightPage(), placeSideBySide() and halfOf() say what of a place is drawn
 * where.
 */
#include "reading/SpreadLayout.h"

#include <algorithm>
#include <cmath>

namespace strivela {

namespace {

// Which pages of the comic stand alone as covers.
QVector<int> coversOf(int pageCount, const SpreadOptions& options)
{
    if (!options.coverAlone)
        return {};
    QVector<int> covers;
    for (int page : options.frontCovers) {
        if (page >= 0 && page < pageCount)
            covers << page;
    }
    // Cover pages the comic does not have are dropped above, and a list left empty falls back to
    // page 0.
    return covers.isEmpty() ? QVector<int>{0} : covers;
}

} // namespace

PageKind SpreadLayout::kindOf(const QSize& headerSize)
{
    if (headerSize.isEmpty())
        return PageKind::Unknown;
    return headerSize.width() > headerSize.height() ? PageKind::Wide : PageKind::Portrait;
}

ReadingLayout SpreadLayout::build(const QVector<PageKind>& kinds, const SpreadOptions& options)
{
    const int count = int(kinds.size());
    const QVector<int> covers = coversOf(count, options);
    const auto alone = [&](int page) {
        return kinds.at(page) == PageKind::Wide || options.doublePages.contains(page) || covers.contains(page);
    };
    ReadingLayout layout;
    // Spent on the first page that would not stand alone anyway. Six portrait pages with the cover
    // alone give 0, 1-2, 3-4, 5; shifted they give 0, 1, 2-3, 4-5.
    bool shiftPending = options.shifted;
    int page = 0;
    while (page < count) {
        if (alone(page)) {
            layout << ReadingPosition::single(page++);
        } else if (shiftPending) {
            shiftPending = false;
            layout << ReadingPosition::single(page++);
        } else if (page + 1 < count && !alone(page + 1)) {
            layout << ReadingPosition::spread(page);
            page += 2;
        } else {
            // The next page is missing or stands alone; pairing with a later one would break page
            // order.
            layout << ReadingPosition::single(page++);
        }
    }
    return layout;
}

int SpreadLayout::leftPage(const ReadingPosition& position, ReadingDirection direction)
{
    if (!position.isValid())
        return -1;
    return direction == ReadingDirection::RightToLeft ? position.lastPage() : position.page;
}

int SpreadLayout::rightPage(const ReadingPosition& position, ReadingDirection direction)
{
    if (!position.isValid() || position.pageCount < 2)
        return -1;
    return direction == ReadingDirection::RightToLeft ? position.page : position.lastPage();
}

SpreadPlacement SpreadLayout::placeSideBySide(const QSize& left, const QSize& right, int maxSide)
{
    const bool hasLeft = !left.isEmpty();
    const bool hasRight = !right.isEmpty();
    const double height = std::max(hasLeft ? left.height() : 0, hasRight ? right.height() : 0);
    if (height <= 0 || maxSide <= 0)
        return {};
    // Widths at the common height, in doubles: a page of 1 x 30000 beside one of 30000 x 30000
    // would overflow ints on the way.
    const double leftWidth = hasLeft ? double(left.width()) * height / left.height() : 0;
    const double rightWidth = hasRight ? double(right.width()) * height / right.height() : 0;
    // Capped at 1, so the spread is never enlarged past the taller page's height. 800 x 1200
    // beside 1000 x 2000 within 1000 becomes 1333 + 1000 wide at height 2000, shrinks by about
    // 0.43 and ends as 571 and 429 wide, 857 high.
    const double shrink = std::min(1.0, maxSide / std::max(height, leftWidth + rightWidth));
    const auto px = [shrink](double length) { return std::max(1, int(std::lround(length * shrink))); };
    SpreadPlacement placement;
    const int h = std::min(px(height), maxSide);
    int lw = hasLeft ? px(leftWidth) : 0;
    int rw = hasRight ? px(rightWidth) : 0;
    // Rounding may leave the two a pixel past the limit; the wider page gives it up.
    const int excess = lw + rw - maxSide;
    // Two 10 x 10 pages within 5 shrink to 2.5 each and round to 3 + 3; on a tie the right one
    // drops to 2.
    if (excess > 0)
        (lw > rw ? lw : rw) -= excess;
    placement.size = QSize(lw + rw, h);
    if (hasLeft)
        placement.leftPage = QRect(0, 0, lw, h);
    if (hasRight)
        placement.rightPage = QRect(lw, 0, rw, h);
    return placement;
}

ReadingLayout SpreadLayout::splitWide(const QVector<PageKind>& kinds)
{
    ReadingLayout layout;
    for (int page = 0; page < kinds.size(); ++page) {
        if (kinds[page] == PageKind::Wide) {
            // Both halves carry the same page number, so positionOfPage() finds the first; the
            // second is reached by its index.
            layout << ReadingPosition::halfOf(page, 1) << ReadingPosition::halfOf(page, 2);
        } else {
            layout << ReadingPosition::single(page);
        }
    }
    return layout;
}

QRect SpreadLayout::halfOf(const QSize& size, int half, ReadingDirection direction)
{
    // A width of 5 gives 2 columns to the left half and 3 to the right, so no column is lost.
    const int leftWidth = size.width() / 2;
    const QRect left(0, 0, leftWidth, size.height());
    const QRect right(leftWidth, 0, size.width() - leftWidth, size.height());
    const bool leftFirst = direction == ReadingDirection::LeftToRight;
    return (half == 1) == leftFirst ? left : right;
}

} // namespace strivela
