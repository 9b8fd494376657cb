#pragma once

#include <QImage>
#include <QMargins>
#include <QSize>

#include <utility>

namespace strivela {

// The uniform white or black border of a page, found so that the view can fit the page without
// it. Works on the picture as drawn or on a small copy of it (a few hundred pixels a side is
// plenty, and quick); the margins come in that picture's pixels and scaled() takes them to the
// page's size. Pure functions of pixels.
class CropMargins {
public:
    // How far a border pixel may stray from pure white or black on each channel: JPEG noise
    // and the tone of scanned paper.
    static constexpr int kTolerance = 40;
    // One pixel in this many along a border line may stray further (dust, a speck of noise).
    static constexpr int kStrayEvery = 200;

    // The border to trim. None when some side has no border (a picture running to the edge
    // is left as it is); none on an axis where trimming would leave less than half the page.
    static QMargins find(const QImage& picture);

    // Margins found on a picture of size from, for the same page at size to: rounded so that
    // less is trimmed, never more.
    static QMargins scaled(const QMargins& margins, const QSize& from, const QSize& to);

    // Both pages of a spread get the same crop: on each side the smaller share of the two
    // pages', so that neither loses what the other keeps; none when either keeps its border.
    static std::pair<QMargins, QMargins> forSpread(const QMargins& left, const QSize& leftSize,
                                                   const QMargins& right, const QSize& rightSize);
};

} // namespace strivela
