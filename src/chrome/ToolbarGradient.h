#pragma once

#include <QColor>
#include <QImage>
#include <QSize>

namespace strivela {

// The light vertical gradient behind the toolbars, the window's toolbar strip, the
// full-screen page label and the thumbnail panel: from the base colour at the bottom, each
// row upwards a little lighter, the steps growing with the distance from the bottom. With the
// mid-grey base the lower 50 rows keep the base and the top row reaches 206.
class ToolbarGradient {
public:
    static QColor baseColour() { return QColor(0x80, 0x80, 0x80); }
    static QSize pictureSize() { return QSize(32, 128); }

    static QImage draw(const QColor& base = baseColour(), const QSize& size = pictureSize());
};

} // namespace strivela
