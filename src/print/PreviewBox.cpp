/*
 * Scales the page once in showPage() and keeps the result, so that a repaint only fills the white
 * sheet and draws the kept picture.
 */
#include "print/PreviewBox.h"

#include "print/PrintMath.h"

#include <QPainter>

namespace strivela {

PreviewBox::PreviewBox(QWidget* parent)
    : QWidget(parent)
{
}

void PreviewBox::showPage(const QImage& page, const QSize& boxSize)
{
    setFixedSize(boxSize);
    const QSize size = PrintMath::fitPicture(page.size(), boxSize);
    // An empty fit leaves a null picture, and the sheet is painted blank.
    m_picture = size.isEmpty() ? QImage() : page.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    update();
}

void PreviewBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_picture.isNull())
        painter.drawImage(PrintMath::centredOrigin(m_picture.size(), size()), m_picture);
}

} // namespace strivela
