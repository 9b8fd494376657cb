#pragma once

#include <QImage>
#include <QRect>
#include <QVector>

namespace strivela {

// A page reduced to about a megapixel of grey, which is all the panel search needs: each grey
// pixel is the mean of a square block of the page, so a frame line thinner than a block still
// shows as a darker pixel instead of falling between samples.
class GreyPage {
public:
    // A null or empty picture gives an empty grey page.
    static GreyPage fromImage(const QImage& page, int targetPixels = 1000000);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width <= 0 || m_height <= 0; }
    // Page pixels per grey pixel along each side.
    int block() const { return m_block; }
    QSize pageSize() const { return m_pageSize; }

    uchar at(int x, int y) const { return m_grey[y * m_width + x]; }
    const uchar* row(int y) const { return m_grey.constData() + y * m_width; }

    // A rectangle of grey pixels in page pixels; blocks at the right and bottom edges reach the
    // page's edge, which the last partial block was left out of.
    QRect toPage(const QRect& greyRect) const;

private:
    void reduce(const QImage& rgb);

    int m_width = 0;
    int m_height = 0;
    int m_block = 1;
    QSize m_pageSize;
    QVector<uchar> m_grey;
};

} // namespace strivela
