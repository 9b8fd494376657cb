#include "panels/GutterSplit.h"

#include "panels/GutterMap.h"
#include "panels/InkRegions.h"

#include <algorithm>

namespace strivela {

namespace {

// A line mostly open runs between panels. The part of a gutter that runs only beside a tall
// panel is open for the rest of the line, rarely more than two thirds of it.
constexpr double kGutterOpenShare = 0.75;
// A balloon or caption that sticks out of its panel closes a short stretch in the middle of a
// gutter line, whose ends stay open; a line that runs into a panel beside it is closed along
// that panel's width, and at one end.
constexpr double kCrossedGutterOpenShare = 0.5;
constexpr double kCrossingShare = 0.3;
// A balloon is drawn to the page's scale, not the column's: in a narrow column it closes more
// of the line, up to this share of the page's side.
constexpr double kBalloonPageShare = 0.2;
// Beside a balloon across a gutter the open space is the gutter itself, a few pixels deep; beside
// a panel it is the gutter along the panel's side, as long as the panel. A line as open that
// runs through a tall panel between two stacks whose gutters line up must not cut that panel.
constexpr double kBalloonSideShare = 0.06;
// The open stretch at each end, as a share of the line: a frame drawn faintly at the page's
// edge must not pass for an open end.
constexpr double kLineEndShare = 0.03;
// Print dust and JPEG noise in the margins do not stop the trim.
constexpr double kEmptyLineNoise = 0.01;
// Rows of rows of columns: real pages need four or five levels; the cap only bounds the work
// on pages of text, where every line would be a row.
constexpr int kMaxDepth = 12;
// Ink regions this large, as a share of the page, may be panels of their own.
constexpr double kRegionShare = 0.02;
// Only a stretch this large, as a share of the page, is looked into: a panel seldom is.
constexpr double kUncutShare = 0.3;

int lineLength(const QRect& area, Qt::Orientation across)
{
    return across == Qt::Horizontal ? area.width() : area.height();
}

int openOnLine(const GutterMap& map, const QRect& area, Qt::Orientation across, int line)
{
    return across == Qt::Horizontal ? map.openInRow(line, area.left(), area.right() + 1)
                                    : map.openInColumn(line, area.top(), area.bottom() + 1);
}

} // namespace

GutterSplit::GutterSplit(const GutterMap& map, Columns columns)
    : m_map(map)
    , m_columns(columns)
    , m_minGutter(qMax(2, qMin(map.width(), map.height()) / 200))
{
    split(QRect(0, 0, map.width(), map.height()), 0);
}

GutterSplit::GutterSplit(const GutterMap& map, Columns columns, const QRect& area, int depth)
    : m_map(map)
    , m_columns(columns)
    , m_minGutter(qMax(2, qMin(map.width(), map.height()) / 200))
{
    split(area, depth);
}

bool GutterSplit::isGutterLine(const QRect& area, Qt::Orientation across, int line) const
{
    const int length = lineLength(area, across);
    const int open = openOnLine(m_map, area, across, line);
    if (open == length)
        return true;
    const bool mostlyOpen = open >= kGutterOpenShare * length;
    if (!mostlyOpen && (open < kCrossedGutterOpenShare * length || !endsOpen(area, across, line)))
        return false;
    const int pageSide = across == Qt::Horizontal ? m_map.width() : m_map.height();
    const double crossing = qMax(kCrossingShare * length, kBalloonPageShare * pageSide);
    int runStart = 0;
    const int run = longestClosedRun(area, across, line, runStart);
    return (mostlyOpen || run <= crossing) && isBalloonCrossing(across, line, runStart, run);
}

// The open run through a pixel, along the other direction than the line, as far as a balloon's
// side could reach.
int GutterSplit::openAcross(Qt::Orientation across, int line, int at, int reach) const
{
    const bool rows = across == Qt::Horizontal;
    auto open = [&](int i) {
        return rows ? (i >= 0 && i < m_map.height() && m_map.isOpen(at, i))
                    : (i >= 0 && i < m_map.width() && m_map.isOpen(i, at));
    };
    if (!open(line))
        return 0;
    int length = 1;
    for (int i = line - 1; length <= reach && open(i); --i)
        ++length;
    for (int i = line + 1; length <= reach && open(i); ++i)
        ++length;
    return length;
}

bool GutterSplit::isBalloonCrossing(Qt::Orientation across, int line, int runStart, int run) const
{
    if (run == 0)
        return true;
    const int pageSide = across == Qt::Horizontal ? m_map.height() : m_map.width();
    const int reach = qMax(3, int(kBalloonSideShare * pageSide));
    return openAcross(across, line, runStart - 1, reach) <= reach
        || openAcross(across, line, runStart + run, reach) <= reach;
}

int GutterSplit::longestClosedRun(const QRect& area, Qt::Orientation across, int line, int& start) const
{
    const bool rows = across == Qt::Horizontal;
    const int first = rows ? area.left() : area.top();
    const int last = rows ? area.right() : area.bottom();
    int longest = 0;
    int run = 0;
    start = first;
    for (int i = first; i <= last; ++i) {
        const bool open = rows ? m_map.isOpen(i, line) : m_map.isOpen(line, i);
        run = open ? 0 : run + 1;
        if (run > longest) {
            longest = run;
            start = i - run + 1;
        }
    }
    return longest;
}

bool GutterSplit::endsOpen(const QRect& area, Qt::Orientation across, int line) const
{
    const int length = lineLength(area, across);
    const int depth = qMin(qMax(3, int(kLineEndShare * length)), length / 2);
    if (across == Qt::Horizontal) {
        return m_map.openInRow(line, area.left(), area.left() + depth) == depth
            && m_map.openInRow(line, area.right() + 1 - depth, area.right() + 1) == depth;
    }
    return m_map.openInColumn(line, area.top(), area.top() + depth) == depth
        && m_map.openInColumn(line, area.bottom() + 1 - depth, area.bottom() + 1) == depth;
}

bool GutterSplit::isEmptyLine(const QRect& area, Qt::Orientation across, int line) const
{
    const int length = lineLength(area, across);
    const int closed = length - openOnLine(m_map, area, across, line);
    return closed <= qMax(1.0, kEmptyLineNoise * length);
}

QRect GutterSplit::trimmed(const QRect& area) const
{
    int top = area.top();
    int bottom = area.bottom();
    while (top <= bottom && isEmptyLine(area, Qt::Horizontal, top))
        ++top;
    while (bottom >= top && isEmptyLine(area, Qt::Horizontal, bottom))
        --bottom;
    if (top > bottom)
        return {};
    QRect rows(area.left(), top, area.width(), bottom - top + 1);
    int left = rows.left();
    int right = rows.right();
    while (left <= right && isEmptyLine(rows, Qt::Vertical, left))
        ++left;
    while (right >= left && isEmptyLine(rows, Qt::Vertical, right))
        --right;
    if (left > right)
        return {};
    return QRect(left, top, right - left + 1, bottom - top + 1);
}

// The stretches between gutters at least m_minGutter lines thick. Horizontal lines give rows,
// vertical lines give columns.
QVector<GutterSplit::Span> GutterSplit::bands(const QRect& area, Qt::Orientation across) const
{
    const int first = across == Qt::Horizontal ? area.top() : area.left();
    const int last = across == Qt::Horizontal ? area.bottom() : area.right();
    QVector<Span> result;
    int bandStart = first;
    int line = first;
    while (line <= last) {
        if (!isGutterLine(area, across, line)) {
            ++line;
            continue;
        }
        int gutterEnd = line;
        while (gutterEnd <= last && isGutterLine(area, across, gutterEnd))
            ++gutterEnd;
        if (gutterEnd - line >= m_minGutter && line > bandStart) {
            result.append({bandStart, line});
            bandStart = gutterEnd;
        } else if (line == bandStart) {
            bandStart = gutterEnd;
        }
        line = gutterEnd;
    }
    if (bandStart <= last)
        result.append({bandStart, last + 1});
    return result;
}

void GutterSplit::split(const QRect& whole, int depth)
{
    const QRect area = trimmed(whole);
    if (area.isEmpty())
        return;
    if (depth < kMaxDepth) {
        const QVector<Span> rows = bands(area, Qt::Horizontal);
        if (rows.size() > 1) {
            for (const Span& row : rows)
                split(QRect(area.left(), row.begin, area.width(), row.end - row.begin), depth + 1);
            return;
        }
        QVector<Span> columns = bands(area, Qt::Vertical);
        if (columns.size() > 1) {
            if (m_columns == Columns::RightToLeft)
                std::reverse(columns.begin(), columns.end());
            for (const Span& column : columns)
                split(QRect(column.begin, area.top(), column.end - column.begin, area.height()), depth + 1);
            return;
        }
    }
    m_pieces += uncutPieces(area, depth);
}

// A stretch no gutter cuts straight across may still hold panels apart, one reaching into the
// row above another: its ink regions of panel size are then the pieces. A region may still be
// two panels that a balloon across their gutter joins; cut on its own, without its neighbours'
// ink in the way, its gutter runs straight across it.
QVector<QRect> GutterSplit::uncutPieces(const QRect& area, int depth) const
{
    const qint64 page = qint64(m_map.width()) * m_map.height();
    if (qint64(area.width()) * area.height() < kUncutShare * page)
        return {area};
    const int minArea = int(kRegionShare * page);
    const QVector<QRect> regions = InkRegions::find(
        m_map, area, minArea,
        m_columns == Columns::RightToLeft ? InkRegions::Columns::RightToLeft : InkRegions::Columns::LeftToRight);
    if (regions.size() < 2)
        return {area};
    if (depth >= kMaxDepth)
        return regions;
    QVector<QRect> pieces;
    for (const QRect& region : regions) {
        const GutterMap alone = InkRegions::alone(m_map, region);
        pieces += GutterSplit(alone, m_columns, region, depth + 1).pieces();
    }
    return pieces;
}

} // namespace strivela
