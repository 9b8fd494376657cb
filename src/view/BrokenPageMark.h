#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

namespace strivela {

// What stands in a page's place when it cannot be read: a grey page with a red cross and
// the reason written under it, so that the reader sees at once that the turn happened and
// this page is the damaged one. The continuous view paints it where the page would be; the
// single view shows it as the page's picture.
class BrokenPageMark {
public:
    static void paint(QPainter& painter, const QRect& page, const QString& reason);
    // The mark as a picture of size device pixels at the screen's ratio.
    static QImage picture(QSize size, qreal devicePixelRatio, const QString& reason);
};

} // namespace strivela
