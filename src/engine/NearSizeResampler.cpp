#include "engine/NearSizeResampler.h"

#include "engine/PictureMemory.h"
#include "engine/VipsCalls.h"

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

// Where an output pixel's centre falls: the source pixel at or before it, and how near the
// next one. Across a row the offset is where the pixel's values start (the next pixel's are
// kBands further); down a picture it is the row's number.
struct Tap {
    int offset = 0;
    int weight = 0;   // of the next pixel, out of kWeightOne
};

// Needs sourceSize >= 2. Centres past the last pixel take it whole, as the next of the one
// before it, so that every tap has a next pixel to read.
std::vector<Tap> tapsFor(int sourceSize, int targetSize, int stride)
{
    std::vector<Tap> taps(static_cast<size_t>(targetSize));
    const double scale = double(sourceSize) / targetSize;
    for (int i = 0; i < targetSize; ++i) {
        const double centre = std::clamp((i + 0.5) * scale - 0.5, 0.0, double(sourceSize - 1));
        const int first = std::min(int(centre), sourceSize - 2);
        taps[size_t(i)] = Tap{first * stride, int(std::lround((centre - first) * kWeightOne))};
    }
    return taps;
}

// One source row resampled across: values times kWeightOne, which fit in 16 bits. Written
// as a + (b - a) * w, one multiplication a value: this loop is most of a page's drawing.
void resampleAcross(const uchar* source, const std::vector<Tap>& columns, quint16* out)
{
    for (const Tap& tap : columns) {
        const uchar* a = source + tap.offset;
        const int w = tap.weight;
        out[0] = quint16(a[0] * kWeightOne + (a[kBands] - a[0]) * w);
        out[1] = quint16(a[1] * kWeightOne + (a[kBands + 1] - a[1]) * w);
        out[2] = quint16(a[2] * kWeightOne + (a[kBands + 2] - a[2]) * w);
        out += kBands;
    }
}

// Two rows resampled across, blended down into one output row.
void blendDown(const quint16* upper, const quint16* lower, int lowerWeight, int count, uchar* out)
{
    for (int i = 0; i < count; ++i) {
        const int top = upper[i];
        out[i] = uchar((top * kWeightOne + (int(lower[i]) - top) * lowerWeight + kWeightOne * kWeightOne / 2) >> 16);
    }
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

} // namespace

bool NearSizeResampler::handles(const vips::VImage& picture, int width, int height)
{
    // Below 90 % a bilinear filter starts to drop source pixels: fine lines and screen tones
    // would shimmer.
    const bool near = width * 10 >= picture.width() * 9 && height * 10 >= picture.height() * 9;
    // A picture one pixel wide or high has no neighbour to blend with; the library stretches it.
    const bool blendable = picture.width() >= 2 && picture.height() >= 2;
    return blendable && picture.format() == VIPS_FORMAT_UCHAR && picture.bands() == kBands
        && picture.interpretation() == VIPS_INTERPRETATION_sRGB && near
        && (width != picture.width() || height != picture.height());
}

QImage NearSizeResampler::resample(const vips::VImage& srgb8, int width, int height, const std::function<bool()>& stop)
{
    QImage out = PictureMemory::newImage(width, height, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    const std::vector<Tap> columns = tapsFor(srgb8.width(), width, kBands);
    const std::vector<Tap> rows = tapsFor(srgb8.height(), height, 1);
    const RegionPtr region(vips_region_new(srgb8.get_image()));
    AcrossRows across(columns);
    const int count = width * kBands;
    // Rows are asked for top to bottom, as a page decoded on the fly can give them.
    for (int y = 0; y < height; y += kOutputRowsPerBand) {
        if (stop && stop())
            return QImage();
        const int last = std::min(y + kOutputRowsPerBand, height) - 1;
        const int top = rows[size_t(y)].offset;
        VipsRect wanted{0, top, srgb8.width(), rows[size_t(last)].offset + 2 - top};
        if (vips_region_prepare(region.get(), &wanted) != 0)
            throw vips::VError();
        for (int row = y; row <= last; ++row) {
            const Tap& tap = rows[size_t(row)];
            const quint16* upper = across.row(region.get(), tap.offset);
            const quint16* lower = across.row(region.get(), tap.offset + 1);
            blendDown(upper, lower, tap.weight, count, out.scanLine(row));
        }
    }
    return out;
}

} // namespace strivela
