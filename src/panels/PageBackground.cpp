#include "panels/PageBackground.h"

#include "panels/GreyPage.h"

#include <QtGlobal>

#include <array>
#include <cstdlib>

namespace strivela {

namespace {

using Histogram = std::array<int, 256>;

// Paper, even old paper in a scan, keeps most of its border within this many levels of its
// commonest level; a painted border (a sky running from light to dark) does not.
constexpr int kPaperSpread = 16;
// Paper this light or gutters this dark have ink on one side only.
constexpr int kLightPaper = 170;
constexpr int kDarkGutter = 70;
constexpr double kInkSideReach = 1.5;

// The band along the four edges, a few per cent of each side deep.
Histogram borderHistogram(const GreyPage& page)
{
    Histogram counts{};
    const int bandX = qMax(2, page.width() / 40);
    const int bandY = qMax(2, page.height() / 40);
    for (int y = 0; y < page.height(); ++y) {
        const bool inBand = y < bandY || y >= page.height() - bandY;
        const uchar* line = page.row(y);
        for (int x = 0; x < page.width(); ++x) {
            if (inBand || x < bandX || x >= page.width() - bandX)
                ++counts[line[x]];
        }
    }
    return counts;
}

// The level with the most pixels within a few levels of it, so grain that spreads the paper
// over neighbouring levels still counts as one colour.
int peakLevel(const Histogram& counts)
{
    int best = 0;
    long bestSum = -1;
    for (int level = 0; level < 256; ++level) {
        long sum = 0;
        for (int v = qMax(0, level - 4); v <= qMin(255, level + 4); ++v)
            sum += counts[v];
        if (sum > bestSum) {
            bestSum = sum;
            best = level;
        }
    }
    return best;
}

// Mean distance from the peak of the pixels near it: the paper's grain.
int grainAround(const Histogram& counts, int peak)
{
    long weighted = 0;
    long total = 0;
    for (int v = qMax(0, peak - 20); v <= qMin(255, peak + 20); ++v) {
        weighted += long(counts[v]) * std::abs(v - peak);
        total += counts[v];
    }
    return total > 0 ? int(weighted / total) : 0;
}

} // namespace

bool PageBackground::matches(int grey) const
{
    if (level >= kLightPaper)
        return grey >= level - kInkSideReach * tolerance;
    if (level <= kDarkGutter)
        return grey <= level + kInkSideReach * tolerance;
    return grey >= level - tolerance && grey <= level + tolerance;
}

PageBackground PageBackground::estimate(const GreyPage& page)
{
    PageBackground background;
    if (page.isEmpty())
        return background;
    const Histogram counts = borderHistogram(page);
    background.level = peakLevel(counts);
    background.tolerance = qBound(14, 3 * grainAround(counts, background.level) + 8, 40);
    long inside = 0;
    long total = 0;
    for (int v = 0; v < 256; ++v) {
        total += counts[v];
        if (std::abs(v - background.level) <= kPaperSpread)
            inside += counts[v];
    }
    background.share = total > 0 ? double(inside) / double(total) : 0.0;
    return background;
}

} // namespace strivela
