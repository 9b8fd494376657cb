#include "view/BrokenPageMark.h"

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace strivela {

namespace {
const QColor kPage(0xd8, 0xd8, 0xd8);
const QColor kCross(190, 40, 40);
const QColor kText(0x30, 0x30, 0x30);
} // namespace

void BrokenPageMark::paint(QPainter& painter, const QRect& page, const QString& reason)
{
    painter.save();
    painter.fillRect(page, kPage);
    painter.setRenderHint(QPainter::Antialiasing);
    // A quarter of the shorter side, held between 4 and 48: a page of 76 x 120 gets arms of 19,
    // one of 800 x 1200 gets 48.
    const int arm = std::max(4, std::min({ 48, page.width() / 4, page.height() / 4 }));
    const QPoint centre(page.center().x(), page.top() + page.height() * 2 / 5);
    painter.setPen(QPen(kCross, std::max(2, arm / 10)));
    painter.drawLine(centre + QPoint(-arm, -arm), centre + QPoint(arm, arm));
    painter.drawLine(centre + QPoint(-arm, arm), centre + QPoint(arm, -arm));
    // The reason, wrapped to the page's width, under the cross; as much as fits.
    const int margin = std::max(4, page.width() / 12);
    const QRect text(page.left() + margin, centre.y() + arm + margin / 2, page.width() - 2 * margin,
                     page.bottom() - (centre.y() + arm + margin / 2) - margin);
    if (!reason.isEmpty() && text.width() > 20 && text.height() > 10) {
        painter.setPen(kText);
        painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, reason);
    }
    painter.restore();
}

QImage BrokenPageMark::picture(QSize size, qreal devicePixelRatio, const QString& reason)
{
    QImage image(size, QImage::Format_RGB32);
    // An empty size or a failed allocation gives a null image, on which no painter could begin;
    // the caller gets it back as it is.
    if (image.isNull())
        return image;
    image.setDevicePixelRatio(devicePixelRatio);
    QPainter painter(&image);
    // With the ratio set, the painter works in logical pixels: 1600 x 2400 at a ratio of 2 is
    // painted as 800 x 1200.
    paint(painter, QRect(QPoint(0, 0), (QSizeF(size) / devicePixelRatio).toSize()), reason);
    painter.end();
    return image;
}

} // namespace strivela
