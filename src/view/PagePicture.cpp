#include "view/PagePicture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

namespace strivela {

PagePicture::PagePicture(QWidget* parent)
    : QWidget(parent)
{
    // Qt no longer erases the widget before a paint, so paintEvent must itself cover each exposed
    // pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::StrongFocus);
}

void PagePicture::setPicture(const QImage& picture)
{
    clearPart();
    m_image = picture;
    m_image.setDevicePixelRatio(devicePixelRatioF());
    m_stretched = false;
    update();
}

void PagePicture::setStretched(const QImage& source)
{
    m_image = source;
    m_stretched = true;
    update();
}

void PagePicture::setPart(const QImage& part, const QRect& area)
{
    m_part = part;
    m_partArea = area;
    // hasPart() compares this with the current size, so a resize hides the part without a call
    // here.
    m_partFor = size();
    update();
}

void PagePicture::clearPart()
{
    // Tests the image rather than hasPart(), so a part hidden by a resize is released too.
    if (m_part.isNull())
        return;
    m_part = QImage();
    m_partArea = QRect();
    m_partFor = QSize();
    update();
}

void PagePicture::clearPicture()
{
    clearPart();
    m_image = QImage();
    m_stretched = false;
    update();
}

void PagePicture::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // An opaque picture over the whole widget leaves no background to show: a turn then
    // writes each pixel of the screen once.
    if (m_image.isNull() || m_image.hasAlphaChannel() || !coversWidget())
        painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    paintPicture(painter, event->rect());
    if (hasPart())
        paintPart(painter, event->rect());
}

bool PagePicture::coversWidget() const
{
    if (m_stretched)
        return true;
    // At ratio 2 a picture 1000 pixels wide covers 500 logical ones.
    const qreal ratio = m_image.devicePixelRatio();
    return m_image.width() / ratio >= width() && m_image.height() / ratio >= height();
}

void PagePicture::paintPart(QPainter& painter, const QRect& exposed)
{
    // The part is in device pixels; the painter lays out in logical ones.
    const qreal ratio = devicePixelRatioF();
    const QRectF area(m_partArea.x() / ratio, m_partArea.y() / ratio, m_partArea.width() / ratio,
                      m_partArea.height() / ratio);
    const QRectF target = area & QRectF(exposed);
    if (target.isEmpty())
        return;
    // At ratio 2, a part at device x 200 starts at logical 100; exposure from 150 reads from its
    // column 100.
    const QRectF source((target.topLeft() - area.topLeft()) * ratio, target.size() * ratio);
    painter.drawImage(target, m_part, source);
}

void PagePicture::paintPicture(QPainter& painter, const QRect& exposed)
{
    if (m_image.isNull())
        return;
    if (!m_stretched) {
        // The exposed logical rectangle covers ratio times as many of the picture's pixels.
        const QRectF target(exposed);
        const qreal ratio = m_image.devicePixelRatio();
        painter.drawImage(target, m_image,
                          QRectF(target.topLeft() * ratio, target.size() * ratio));
        return;
    }
    // Map the exposed rectangle back to the source so that only what is seen is sampled.
    const double sx = double(m_image.width()) / qMax(1, width());
    const double sy = double(m_image.height()) / qMax(1, height());
    const QRect target = exposed;
    const QRectF source(target.x() * sx, target.y() * sy, target.width() * sx, target.height() * sy);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(target), m_image, source);
}

void PagePicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        setCursor(Qt::ClosedHandCursor);
        m_pressedAt = event->position().toPoint();
        m_dragged = false;
        Q_EMIT dragStarted(event->position().toPoint());
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT contextMenuWanted(event->globalPosition().toPoint());
    }
}

void PagePicture::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A hand that trembles less than a drag clicks; one that moves further pans.
    if ((event->position().toPoint() - m_pressedAt).manhattanLength() >= QApplication::startDragDistance())
        m_dragged = true;
    Q_EMIT dragMoved(event->position().toPoint());
}

void PagePicture::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        unsetCursor();
        Q_EMIT dragEnded();
        if (!m_dragged)
            Q_EMIT clicked(event->position().toPoint());
    }
}

void PagePicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // The second press still pans as the first did.
        mousePressEvent(event);
        // Its release is no click of its own: the first one has turned the page already.
        m_dragged = true;
        Q_EMIT doubleClicked();
    } else {
        QWidget::mouseDoubleClickEvent(event);
    }
}

} // namespace strivela
