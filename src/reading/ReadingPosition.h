#pragma once

#include <QString>
#include <QVector>

namespace strivela {

// What the reader stands on: one page, or two pages shown side by side as one place. Pages are
// indices into the comic's page list, in reading order; a spread holds two neighbours.
struct ReadingPosition {
    int page = -1;
    int pageCount = 0;
    // A wide page read as its two halves: 1 or 2, the first or second in reading order; 0
    // for a page shown whole.
    int half = 0;

    static ReadingPosition single(int page) { return {page, 1}; }
    static ReadingPosition spread(int first) { return {first, 2}; }
    static ReadingPosition halfOf(int page, int half) { return {page, 1, half}; }

    bool isValid() const { return page >= 0 && pageCount > 0; }
    int lastPage() const { return page + pageCount - 1; }
    bool contains(int index) const { return isValid() && index >= page && index <= lastPage(); }
    bool operator==(const ReadingPosition& other) const
    {
        return page == other.page && pageCount == other.pageCount && half == other.half;
    }
    bool operator!=(const ReadingPosition& other) const { return !(*this == other); }
};

// The places a comic is read through, in order; each page belongs to exactly one.
using ReadingLayout = QVector<ReadingPosition>;

// One place for each page: the layout of plain page-by-page reading.
ReadingLayout singlePageLayout(int pageCount);
// The place holding the page, or -1 when no place does.
int positionOfPage(const ReadingLayout& layout, int page);
// "Стр. 2", for a spread "Стр. 2-3", for a half "Стр. 2 (1/2)": pages counted from 1.
QString positionLabel(const ReadingPosition& position);

} // namespace strivela
