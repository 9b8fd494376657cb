#pragma once

#include "reading/ReadingPosition.h"

#include <QRect>
#include <QSize>
#include <QVector>

namespace strivela {

// What a page's header size says about its place in a spread. A page whose size is not known
// yet counts as a portrait page, so that pairs do not move once it is.
enum class PageKind { Unknown, Portrait, Wide };

// Left to right, or the manga order: right to left.
enum class ReadingDirection { LeftToRight, RightToLeft };

struct SpreadOptions {
    // The cover stands alone: the pages named by frontCovers, or page 0 when it names none
    // that the comic has.
    bool coverAlone = true;
    QVector<int> frontCovers;
    // Pages known to be two-page pictures (ComicInfo's DoublePage): alone, as wide pages are.
    QVector<int> doublePages;
    // The user's shift by one page, for comics whose pairs come out offset: the first page
    // that could pair stands alone instead, and every pair after it until the next page that
    // stands alone moves on by one.
    bool shifted = false;
};

// Where the two pages of a spread are drawn when both are scaled to one height.
struct SpreadPlacement {
    QSize size;        // the spread as a whole
    QRect leftPage;    // inside size; empty when that side has no page
    QRect rightPage;
};

// Two-page reading: which pages are shown together, and how. Pure functions of page kinds
// and options, so that the reader model, the page box, the strip and the caption all agree.
class SpreadLayout {
public:
    // Wider than tall: wide. No size: unknown.
    static PageKind kindOf(const QSize& headerSize);

    // The places of a comic read two pages at a time, in page order: the cover, wide pages
    // and double pages alone, every other page paired with the next one that can pair, a
    // page left without a partner alone.
    static ReadingLayout build(const QVector<PageKind>& kinds, const SpreadOptions& options);
    // The places of a comic read a page at a time with wide pages split: each wide page
    // gives its two halves, one after the other, every other page one place.
    static ReadingLayout splitWide(const QVector<PageKind>& kinds);
    // The part of a page of size that a half shows (1 or 2, in reading order): the left half
    // first, or in the manga order the right one. The right half takes an odd column.
    static QRect halfOf(const QSize& size, int half, ReadingDirection direction);

    // The page drawn on the left and on the right of a place (-1 for none): the earlier page
    // on the left, or in the manga order the later one. A single page is on the left.
    static int leftPage(const ReadingPosition& position, ReadingDirection direction);
    static int rightPage(const ReadingPosition& position, ReadingDirection direction);

    // Both pages scaled to the taller one's height and set side by side; the whole is shrunk
    // to stay within maxSide on either axis. A side whose size is empty gets no room.
    static SpreadPlacement placeSideBySide(const QSize& left, const QSize& right, int maxSide);
};

} // namespace strivela
