/*
 * Turns page indices into places, finds places by page and words them for the reader.
 */
#include "reading/ReadingPosition.h"

#include <algorithm>

namespace strivela {

ReadingLayout singlePageLayout(int pageCount)
{
    ReadingLayout layout;
    layout.reserve(std::max(pageCount, 0));
    for (int page = 0; page < pageCount; ++page)
        layout << ReadingPosition::single(page);
    return layout;
}

int positionOfPage(const ReadingLayout& layout, int page)
{
    // Places are in page order, so the one holding the page is found by halving.
    const auto it = std::lower_bound(layout.begin(), layout.end(), page,
                                     [](const ReadingPosition& p, int wanted) { return p.lastPage() < wanted; });
    // The search stops at the first place ending at or after page: with places 0, 1-2, 3-4, page 4
    // gives index 2. Page 5 runs off the end, and a negative page stops at the first place, which
    // does not contain it.
    if (it == layout.end() || !it->contains(page))
        return -1;
    return int(it - layout.begin());
}

QString positionLabel(const ReadingPosition& position)
{
    QString label = QStringLiteral("Стр. ") + QString::number(position.page + 1);
    if (position.pageCount > 1)
        label += QLatin1Char('-') + QString::number(position.lastPage() + 1);
    if (position.half > 0)
        label += QStringLiteral(" (%1/2)").arg(position.half);
    return label;
}

} // namespace strivela
