/*
 * Finds the plain white or black frame around a picture by testing lines of pixels from each edge
 * inward, then carries the margins over to other sizes. find() tries white first and black second
 * and returns the first frame that closes all four sides. Its result is in the pixels of the
 * picture given, so scaled() has to follow when the page has another size. forSpread() then evens
 * out the margins of two pages, comparing them as shares because the pages may differ in size.
 */
#include "engine/CropMargins.h"

#include <algorithm>
#include <cmath>

namespace strivela {

namespace {

enum class Border { White, Black };

// The worst channel decides: white needs all three at 215 or more, black all three at 40 or less.
// A yellowish 255, 255, 200 is therefore not white.
bool isBorderPixel(QRgb pixel, Border border)
{
    if (border == Border::White)
        return std::min({ qRed(pixel), qGreen(pixel), qBlue(pixel) }) >= 255 - CropMargins::kTolerance;
    return std::max({ qRed(pixel), qGreen(pixel), qBlue(pixel) }) <= CropMargins::kTolerance;
}

// Walks lines from one edge inward while each is border: rows (x fixed per row) or columns.
class BorderScan {
public:
    BorderScan(const QImage& rgb, Border border)
        : m_rgb(rgb)
        , m_border(border)
    {
    }

    bool rowIsBorder(int y, int left, int right) const
    {
        const auto* row = reinterpret_cast<const QRgb*>(m_rgb.constScanLine(y));
        int stray = 0;
        // Integer division: a row of 400 pixels may hold 2 strays and fails at the third, while
        // one shorter than 200 may hold none.
        const int allowed = (right - left) / CropMargins::kStrayEvery;
        for (int x = left; x < right; ++x) {
            if (!isBorderPixel(row[x], m_border) && ++stray > allowed)
                return false;
        }
        return true;
    }

    bool columnIsBorder(int x, int top, int bottom) const
    {
        int stray = 0;
        const int allowed = (bottom - top) / CropMargins::kStrayEvery;
        for (int y = top; y < bottom; ++y) {
            const QRgb pixel = reinterpret_cast<const QRgb*>(m_rgb.constScanLine(y))[x];
            if (!isBorderPixel(pixel, m_border) && ++stray > allowed)
                return false;
        }
        return true;
    }

    // Each side's count of border lines; the sides across are scanned between the rows kept.
    QMargins margins() const
    {
        const int width = m_rgb.width(), height = m_rgb.height();
        int top = 0;
        while (top < height && rowIsBorder(top, 0, width))
            ++top;
        // Left equal to the full width makes find() reject this result as having nothing to fit
        // to.
        if (top == height)
            return QMargins(width, height, 0, 0);   // the whole picture is border
        int bottom = 0;
        // Needs no bound of its own: the row at top has just failed the same test, so the count
        // stops there at the latest.
        while (rowIsBorder(height - 1 - bottom, 0, width))
            ++bottom;
        // Border rows left in would lengthen each column and so raise the number of strays it is
        // allowed.
        const int keptBottom = height - bottom;
        int left = 0;
        while (left < width && columnIsBorder(left, top, keptBottom))
            ++left;
        int right = 0;
        // Stopping at the columns already counted from the left keeps left and right together
        // within the width.
        while (right < width - left && columnIsBorder(width - 1 - right, top, keptBottom))
            ++right;
        return QMargins(left, top, right, bottom);
    }

private:
    // Held by reference, so the image must outlive the scan, and its pixels must be 32-bit for the
    // casts to QRgb.
    const QImage& m_rgb;
    Border m_border;
};

bool bordersEverySide(const QMargins& m)
{
    return m.left() > 0 && m.top() > 0 && m.right() > 0 && m.bottom() > 0;
}

// The share of a side, a fraction of the page's size across it.
double share(int margin, int size)
{
    return size > 0 ? double(margin) / size : 0.0;
}

int fromShare(double part, int size)
{
    // A share multiplied back can land just under a whole number: 29 of 100 returns as 28.999...,
    // which would lose a pixel without the small addition.
    return int(std::floor(part * size + 1e-9));
}

} // namespace

QMargins CropMargins::find(const QImage& picture)
{
    if (picture.isNull())
        return {};
    // One QRgb per pixel is what the scan's row pointers rely on, whatever format the picture came
    // in.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const int width = rgb.width(), height = rgb.height();
    for (const Border border : { Border::White, Border::Black }) {
        QMargins m = BorderScan(rgb, border).margins();
        // A page all of one colour has nothing to fit to; a picture running to an edge is
        // not framed by a border, whatever lies along its other edges.
        if (m.left() + m.right() >= width || m.top() + m.bottom() >= height || !bordersEverySide(m))
            continue;
        // At a width of 400, margins of 120 and 100 leave 180, less than half, so both are
        // dropped; leaving exactly 200 still trims. The other axis is judged separately.
        if (2 * (width - m.left() - m.right()) < width) {
            m.setLeft(0);
            m.setRight(0);
        }
        if (2 * (height - m.top() - m.bottom()) < height) {
            m.setTop(0);
            m.setBottom(0);
        }
        return m;
    }
    return {};
}

QMargins CropMargins::scaled(const QMargins& margins, const QSize& from, const QSize& to)
{
    if (from.isEmpty() || to.isEmpty())
        return {};
    const auto across = [](int margin, int fromSize, int toSize) {
        // The product is taken in 64 bits so it cannot overflow, and the division drops the
        // fraction: 7 pixels of 300 become 23 of 1000, not 23.3.
        return int((qint64(margin) * toSize) / fromSize);
    };
    return QMargins(across(margins.left(), from.width(), to.width()), across(margins.top(), from.height(), to.height()),
                    across(margins.right(), from.width(), to.width()),
                    across(margins.bottom(), from.height(), to.height()));
}

std::pair<QMargins, QMargins> CropMargins::forSpread(const QMargins& left, const QSize& leftSize, const QMargins& right,
                                                     const QSize& rightSize)
{
    if (left.isNull() || right.isNull())
        return { QMargins(), QMargins() };
    // 100 of 1000 on one page and 30 of 600 on the other are shares of 0.1 and 0.05; the smaller
    // gives margins of 50 and 30.
    const double shareLeft = std::min(share(left.left(), leftSize.width()), share(right.left(), rightSize.width()));
    const double shareTop = std::min(share(left.top(), leftSize.height()), share(right.top(), rightSize.height()));
    const double shareRight = std::min(share(left.right(), leftSize.width()), share(right.right(), rightSize.width()));
    const double shareBottom =
        std::min(share(left.bottom(), leftSize.height()), share(right.bottom(), rightSize.height()));
    const auto on = [&](const QSize& size) {
        return QMargins(fromShare(shareLeft, size.width()), fromShare(shareTop, size.height()),
                        fromShare(shareRight, size.width()), fromShare(shareBottom, size.height()));
    };
    return { on(leftSize), on(rightSize) };
}

} // namespace strivela
