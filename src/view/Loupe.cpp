/*
 * Paints a round view of a page file's pixels in a widget that takes no mouse events. The setters
 * store the image with its areas and power, then schedule a repaint; the paint handler maps file
 * coordinates to widget ones from those stored values alone.
 */
#include "view/Loupe.h"

#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

namespace strivela {

Loupe::Loupe(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    hide();
}

void Loupe::setPixels(const QImage& got, const QRect& gotArea, const QRect& wanted, int power)
{
    m_pixels = got;
    m_gotArea = gotArea;
    m_wanted = wanted;
    m_power = power;
    update();
}

void Loupe::clearPixels()
{
    m_pixels = QImage();
    m_gotArea = QRect();
    update();
}

void Loupe::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // One pixel in on each side, so the outer half of the two-pixel rim stays within the widget.
    const QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    if (!m_pixels.isNull() && !m_wanted.isEmpty()) {
        // One file pixel is power device pixels: the loupe's own scale, whatever the screen's.
        const double logical = double(m_power) / devicePixelRatioF();
        // With wanted starting at x -10, got at 0, power 4 and ratio 2, the image starts at 20;
        // the strip before it stays dark.
        const QRectF target((m_gotArea.x() - m_wanted.x()) * logical, (m_gotArea.y() - m_wanted.y()) * logical,
                            m_pixels.width() * logical, m_pixels.height() * logical);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(target, m_pixels);
    }
    // The rim straddles the clip's edge, which would cut off its outer half.
    painter.setClipping(false);
    painter.setPen(QPen(palette().color(QPalette::Shadow), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle);
}

} // namespace strivela
