#pragma once

#include "reading/ReadingPosition.h"
#include "reading/SpreadLayout.h"

#include <QSize>
#include <QVector>

namespace strivela {

// How the open comic's pages are set out for the way it is read: a page at a time, two side
// by side with the cover and wide pages alone, or wide pages split into their halves. Which
// pages are wide comes from their headers as they are read; a page not read yet counts as a
// portrait page, and the layout is made again once a page turns out otherwise.
class PageArrangement {
public:
    struct Way {
        bool spreads = false;
        bool shifted = false;
        bool splitSpreads = false;
        bool continuous = false;
        QVector<int> frontCovers;
        QVector<int> doublePages;
    };

    // A comic of pageCount pages, none of whose sizes is known.
    void reset(int pageCount);
    int pageCount() const { return int(m_kinds.size()); }
    // Whether reading this way depends on which pages are wide.
    static bool needsKinds(const Way& way);
    // The header of page gave size; true when that changes what the page is.
    bool setSize(int page, QSize size);
    bool isKnown(int page) const;
    // The pages among first..last whose size is not known yet.
    QVector<int> unknownBetween(int first, int last) const;
    ReadingLayout layout(const Way& way) const;

private:
    QVector<PageKind> m_kinds;
};

} // namespace strivela
