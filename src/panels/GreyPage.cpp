/*
 * Shrinks a picture to one grey byte per square block and converts rectangles found on that grid
 * back to page pixels. fromImage() settles the block size and grid first, since reduce() relies on
 * them to size its buffer and step through the page. toPage() uses the same block size, with the
 * page size for the far edges.
 */
#include "panels/GreyPage.h"

#include <cmath>

namespace strivela {

namespace {

// These are the layouts reduce() can read in place: 32-bit QRgb pixels or one grey byte each.
// Other formats are converted to RGB32 first.
bool readsDirectly(QImage::Format format)
{
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied || format == QImage::Format_Grayscale8;
}

// Luma with integer weights near Rec. 601 (0.30, 0.59, 0.11), out of 256.
inline int lumaOf(QRgb pixel)
{
    // The weights add up to 256, so white stays exactly 255 after the shift.
    return (qRed(pixel) * 77 + qGreen(pixel) * 151 + qBlue(pixel) * 28) >> 8;
}

} // namespace

GreyPage GreyPage::fromImage(const QImage& page, int targetPixels)
{
    GreyPage grey;
    if (page.isNull() || page.width() <= 0 || page.height() <= 0)
        return grey;
    grey.m_pageSize = page.size();
    // Multiplying as double keeps a huge page from overflowing int. A 2000 x 3000 page with a
    // target of 1000000 gives ratio 6 and root 2.45, rounded up to block 3: a grid of 666 x 1000.
    const double ratio = double(page.width()) * page.height() / qMax(1, targetPixels);
    grey.m_block = qMax(1, int(std::ceil(std::sqrt(ratio))));
    grey.m_width = qMax(1, page.width() / grey.m_block);
    grey.m_height = qMax(1, page.height() / grey.m_block);
    // On a very narrow page the block can exceed the short side: 3 pixels wide with block 6 still
    // gets one grey column. Cutting the block to 3 keeps reduce() from reading past the scan line.
    grey.m_block = qMin(grey.m_block, qMin(page.width(), page.height()));
    grey.reduce(readsDirectly(page.format()) ? page : page.convertToFormat(QImage::Format_RGB32));
    return grey;
}

void GreyPage::reduce(const QImage& source)
{
    m_grey.resize(m_width * m_height);
    const bool isGrey = source.format() == QImage::Format_Grayscale8;
    const int b = m_block;
    QVector<int> sums(m_width);
    for (int gy = 0; gy < m_height; ++gy) {
        sums.fill(0);
        for (int dy = 0; dy < b; ++dy) {
            const int y = gy * b + dy;
            if (isGrey) {
                const uchar* line = source.constScanLine(y);
                for (int gx = 0; gx < m_width; ++gx)
                    for (int dx = 0; dx < b; ++dx)
                        sums[gx] += line[gx * b + dx];
            } else {
                const QRgb* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
                for (int gx = 0; gx < m_width; ++gx)
                    for (int dx = 0; dx < b; ++dx)
                        sums[gx] += lumaOf(line[gx * b + dx]);
            }
        }
        uchar* out = m_grey.data() + gy * m_width;
        const int area = b * b;
        for (int gx = 0; gx < m_width; ++gx)
            out[gx] = uchar(sums[gx] / area);
    }
}

QRect GreyPage::toPage(const QRect& greyRect) const
{
    const int left = greyRect.left() * m_block;
    const int top = greyRect.top() * m_block;
    // With page width 2000 and block 3, the last grey column, 665, would end at 1998; it is
    // stretched to 2000.
    const int right = greyRect.right() + 1 >= m_width ? m_pageSize.width() : (greyRect.right() + 1) * m_block;
    const int bottom = greyRect.bottom() + 1 >= m_height ? m_pageSize.height() : (greyRect.bottom() + 1) * m_block;
    return QRect(left, top, right - left, bottom - top);
}

} // namespace strivela
