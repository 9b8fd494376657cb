#include "engine/NearSizeScaler.h"

#include "engine/PictureMemory.h"

#include <algorithm>
#include <cmath>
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

// The last two source rows resampled across, so that each is read and done once: the rows
// asked for only ever move down.
class AcrossRows {
public:
    AcrossRows(const std::vector<Tap>& columns, const NearSizeScaler::RowSource& source)
        : m_columns(columns)
        , m_source(source)
    {
        for (auto& row : m_rows)
            row.resize(columns.size() * kBands);
    }

    const quint16* row(int y)
    {
        for (int i = 0; i < 2; ++i) {
            if (m_y[i] == y)
                return m_rows[i].data();
        }
        const int slot = m_y[0] < m_y[1] ? 0 : 1;   // the older one goes
        resampleAcross(m_source(y), m_columns, m_rows[slot].data());
        m_y[slot] = y;
        return m_rows[slot].data();
    }

private:
    const std::vector<Tap>& m_columns;
    const NearSizeScaler::RowSource& m_source;
    std::vector<quint16> m_rows[2];
    int m_y[2] = {-1, -1};
};

} // namespace

bool NearSizeScaler::handles(int sourceWidth, int sourceHeight, int width, int height)
{
    // Below 90 % a bilinear filter starts to drop source pixels: fine lines and screen tones
    // would shimmer.
    const bool near = qint64(width) * 10 >= qint64(sourceWidth) * 9 && qint64(height) * 10 >= qint64(sourceHeight) * 9;
    // A picture one pixel wide or high has no neighbour to blend with.
    const bool blendable = sourceWidth >= 2 && sourceHeight >= 2;
    return blendable && near && width >= 1 && height >= 1 && (width != sourceWidth || height != sourceHeight);
}

QImage NearSizeScaler::resample(int sourceWidth, int sourceHeight, const RowSource& rows, int width, int height,
                                const std::function<bool()>& stop)
{
    QImage out = PictureMemory::newImage(width, height, QImage::Format_RGB888);
    if (out.isNull())
        return out;
    const std::vector<Tap> columns = tapsFor(sourceWidth, width, kBands);
    const std::vector<Tap> down = tapsFor(sourceHeight, height, 1);
    AcrossRows across(columns, rows);
    const int count = width * kBands;
    for (int y = 0; y < height; ++y) {
        if (y % kOutputRowsPerBand == 0 && stop && stop())
            return QImage();
        const Tap& tap = down[size_t(y)];
        const quint16* upper = across.row(tap.offset);
        const quint16* lower = across.row(tap.offset + 1);
        blendDown(upper, lower, tap.weight, count, out.scanLine(y));
    }
    return out;
}

} // namespace strivela
