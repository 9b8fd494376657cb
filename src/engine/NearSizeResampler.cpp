#include "engine/NearSizeResampler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace strivela {

namespace {

constexpr int kBands = 3;
constexpr int kOutputRowsPerBand = 64;
// Weights in 1/256 steps.
constexpr int kWeightOne = 256;

// Where an output pixel's centre falls between two source pixels, and how near the second.
struct Tap {
    int first = 0;
    int second = 0;
    int weight = 0;   // of the second, out of kWeightOne
};

std::vector<Tap> tapsFor(int sourceSize, int targetSize)
{
    std::vector<Tap> taps(static_cast<size_t>(targetSize));
    const double scale = double(sourceSize) / targetSize;
    for (int i = 0; i < targetSize; ++i) {
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(sourceSize - 1));
        Tap& tap = taps[size_t(i)];
        tap.first = int(centre);
        tap.second = std::min(tap.first + 1, sourceSize - 1);
        tap.weight = int(std::lround((centre - tap.first) * kWeightOne));
    }
    return taps;
}

// One source row resampled across: values times kWeightOne, which fit in 16 bits.
void resampleAcross(const uchar* source, const std::vector<Tap>& columns, quint16* out)
{
    for (const Tap& tap : columns) {
        const uchar* a = source + tap.first * kBands;
        const uchar* b = source + tap.second * kBands;
        const int left = kWeightOne - tap.weight;
        for (int k = 0; k < kBands; ++k)
            *out++ = quint16(a[k] * left + b[k] * tap.weight);
    }
}

// Two rows resampled across, blended down into one output row.
void blendDown(const quint16* upper, const quint16* lower, int lowerWeight, int count, uchar* out)
{
    const unsigned upperWeight = unsigned(kWeightOne - lowerWeight);
    const unsigned weight = unsigned(lowerWeight);
    for (int i = 0; i < count; ++i)
        out[i] = uchar((upper[i] * upperWeight + lower[i] * weight + kWeightOne * kWeightOne / 2) >> 16);
}

// The last two source rows resampled across, so that each is done once.
class AcrossRows {
public:
    AcrossRows(const std::vector<Tap>& columns)
        : m_columns(columns)
    {
        for (auto& row : m_rows)
            row.resize(columns.size() * kBands);
    }

    const quint16* row(VipsRegion* region, int y)
    {
        for (int i = 0; i < 2; ++i) {
            if (m_y[i] == y)
                return m_rows[i].data();
        }
        const int slot = m_y[0] < m_y[1] ? 0 : 1;   // the older one goes
        resampleAcross(reinterpret_cast<const uchar*>(VIPS_REGION_ADDR(region, 0, y)), m_columns, m_rows[slot].data());
        m_y[slot] = y;
        return m_rows[slot].data();
    }

private:
    const std::vector<Tap>& m_columns;
    std::vector<quint16> m_rows[2];
    int m_y[2] = {-1, -1};
};

struct RegionUnref {
    void operator()(VipsRegion* region) const { g_object_unref(region); }
};

} // namespace

bool NearSizeResampler::handles(const vips::VImage& picture, int width, int height)
{
    // Below 90 % a bilinear filter starts to drop source pixels: fine lines and screen tones
    // would shimmer.
    const bool near = width * 10 >= picture.width() * 9 && height * 10 >= picture.height() * 9;
    return picture.format() == VIPS_FORMAT_UCHAR && picture.bands() == kBands
        && picture.interpretation() == VIPS_INTERPRETATION_sRGB && near
        && (width != picture.width() || height != picture.height());
}

QImage NearSizeResampler::resample(const vips::VImage& srgb8, int width, int height)
{
    QImage out(width, height, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    const std::vector<Tap> columns = tapsFor(srgb8.width(), width);
    const std::vector<Tap> rows = tapsFor(srgb8.height(), height);
    const std::unique_ptr<VipsRegion, RegionUnref> region(vips_region_new(srgb8.get_image()));
    AcrossRows across(columns);
    const int count = width * kBands;
    // Rows are asked for top to bottom, as a page decoded on the fly can give them.
    for (int y = 0; y < height; y += kOutputRowsPerBand) {
        const int last = std::min(y + kOutputRowsPerBand, height) - 1;
        const int top = rows[size_t(y)].first;
        VipsRect wanted{0, top, srgb8.width(), rows[size_t(last)].second - top + 1};
        if (vips_region_prepare(region.get(), &wanted) != 0)
            throw vips::VError();
        for (int row = y; row <= last; ++row) {
            const Tap& tap = rows[size_t(row)];
            const quint16* upper = across.row(region.get(), tap.first);
            const quint16* lower = across.row(region.get(), tap.second);
            blendDown(upper, lower, tap.weight, count, out.scanLine(row));
        }
    }
    return out;
}

} // namespace strivela
