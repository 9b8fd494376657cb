#include "panels/PanelOrder.h"

#include <algorithm>
#include <climits>
#include <numeric>

namespace strivela {

namespace {

// Two panels share a row (or a column) when they overlap across it by more than this share of
// the shorter (or narrower) one: a panel that reaches a little into the next row overlaps that
// row by much less.
constexpr double kSharedShare = 0.5;

bool shareBand(const QRect& a, const QRect& b, Qt::Orientation across)
{
    const bool rows = across == Qt::Horizontal;
    const int aBegin = rows ? a.top() : a.left();
    const int aEnd = rows ? a.bottom() + 1 : a.right() + 1;
    const int bBegin = rows ? b.top() : b.left();
    const int bEnd = rows ? b.bottom() + 1 : b.right() + 1;
    const int overlap = std::min(aEnd, bEnd) - std::max(aBegin, bBegin);
    return overlap > kSharedShare * std::min(aEnd - aBegin, bEnd - bBegin);
}

int rootOf(QVector<int>& parent, int i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

Qt::Orientation otherThan(Qt::Orientation o)
{
    return o == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
}

} // namespace

QVector<QRect> PanelOrder::inReadingOrder(const QVector<QRect>& panels, Columns columns)
{
    Group all(panels.size());
    std::iota(all.begin(), all.end(), 0);
    Group ordered;
    order(panels, all, Qt::Horizontal, columns, false, ordered);
    QVector<QRect> result;
    for (int i : ordered)
        result.append(panels[i]);
    return result;
}

// Panels linked, directly or through others, by sharing a band; each band keeps the given
// order of its panels.
QVector<PanelOrder::Group> PanelOrder::bands(const QVector<QRect>& panels, const Group& group, Qt::Orientation across)
{
    QVector<int> parent(group.size());
    std::iota(parent.begin(), parent.end(), 0);
    for (int i = 0; i < group.size(); ++i) {
        for (int j = i + 1; j < group.size(); ++j) {
            if (shareBand(panels[group[i]], panels[group[j]], across))
                parent[rootOf(parent, j)] = rootOf(parent, i);
        }
    }
    QVector<Group> result;
    QVector<int> bandOfRoot(group.size(), -1);
    for (int i = 0; i < group.size(); ++i) {
        const int root = rootOf(parent, i);
        if (bandOfRoot[root] < 0) {
            bandOfRoot[root] = result.size();
            result.append(Group());
        }
        result[bandOfRoot[root]].append(group[i]);
    }
    return result;
}

void PanelOrder::order(const QVector<QRect>& panels, const Group& group, Qt::Orientation across, Columns columns,
                       bool triedOther, Group& out)
{
    if (group.size() <= 1) {
        out += group;
        return;
    }
    QVector<Group> parts = bands(panels, group, across);
    if (parts.size() == 1) {
        if (triedOther)
            out += group;
        else
            order(panels, group, otherThan(across), columns, true, out);
        return;
    }
    // Where a band starts: rows by their top, columns by their left (or right) edge.
    auto startOf = [&](const Group& band) {
        int start = across == Qt::Horizontal || columns == Columns::LeftToRight ? INT_MAX : INT_MIN;
        for (int i : band) {
            const QRect& r = panels[i];
            if (across == Qt::Horizontal)
                start = std::min(start, r.top());
            else if (columns == Columns::LeftToRight)
                start = std::min(start, r.left());
            else
                start = std::max(start, r.right());
        }
        return across == Qt::Vertical && columns == Columns::RightToLeft ? -start : start;
    };
    std::stable_sort(parts.begin(), parts.end(),
                     [&](const Group& a, const Group& b) { return startOf(a) < startOf(b); });
    for (const Group& part : parts)
        order(panels, part, otherThan(across), columns, false, out);
}

} // namespace strivela
