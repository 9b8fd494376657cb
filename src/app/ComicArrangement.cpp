/*
 * Learns page sizes from picture headers and gives the reader a new layout as they come in.
 * layOut() reads the headers nearest the place itself and sends the rest to m_sizes, whose answers
 * return through onSizesRead(). reset() has to come first for each comic, so that sizes and marks
 * fit its page count.
 */
#include "app/ComicArrangement.h"

#include "engine/PictureHeader.h"
#include "reading/Reader.h"

#include <algorithm>

namespace strivela {

namespace {

// The pages before and after the place to show whose headers are read at once when it is
// laid out; a few dozen microseconds each.
constexpr int kReadAtOnce = 3;

} // namespace

ComicArrangement::ComicArrangement(Reader& reader, WayNow way, QObject* parent)
    : QObject(parent)
    , m_reader(reader)
    , m_way(std::move(way))
{
    connect(&m_sizes, &PageSizeReader::sizesRead, this, &ComicArrangement::onSizesRead);
}

void ComicArrangement::reset(int pageCount)
{
    // Comes first: sizes still being read belong to the earlier comic, whose page numbers mean
    // other pages in the new one.
    m_sizes.cancel();
    m_arrangement.reset(pageCount);
    m_asked.fill(false, pageCount);
}

void ComicArrangement::layOut(int around)
{
    const PageArrangement::Way way = m_way();
    if (PageArrangement::needsKinds(way))
        readSizes(around < 0 ? std::max(0, m_reader.currentPage()) : around);
    m_reader.setLayout(m_arrangement.layout(way));
}

void ComicArrangement::pageReady(int page)
{
    if (PageArrangement::needsKinds(m_way()) && !m_arrangement.isKnown(page))
        layOut();
}

void ComicArrangement::readSizes(int around)
{
    // Around page 10 this covers pages 7 to 13; those not unpacked yet stay unknown.
    for (const int page : m_arrangement.unknownBetween(around - kReadAtOnce, around + kReadAtOnce)) {
        if (m_reader.isPageReady(page))
            m_arrangement.setSize(page, PictureHeader::sizeOf(m_reader.pageFile(page)));
    }
    QVector<int> pages;
    QStringList files;
    for (const int page : m_arrangement.unknownBetween(0, m_arrangement.pageCount() - 1)) {
        // The mark keeps a page from being sent to the worker again by the next layOut().
        if (m_reader.isPageReady(page) && !m_asked.value(page)) {
            m_asked[page] = true;
            pages.push_back(page);
            files << m_reader.pageFile(page);
        }
    }
    if (!pages.isEmpty())
        m_sizes.read(pages, files, around);
}

void ComicArrangement::onSizesRead(const QVector<PageSize>& sizes)
{
    bool changed = false;
    // setSize() stands before the ||, so that each size is stored even after an earlier one has
    // set changed.
    for (const PageSize& size : sizes)
        changed = m_arrangement.setSize(size.page, size.size) || changed;
    if (changed && PageArrangement::needsKinds(m_way()))
        m_reader.setLayout(m_arrangement.layout(m_way()));
}

} // namespace strivela
