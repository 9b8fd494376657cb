#include "chrome/Panel3d.h"

#include <QPainter>

namespace strivela {

Panel3d::Panel3d(QWidget* parent)
    : QWidget(parent)
{
}

Panel3d* Panel3d::horizontalLine(QWidget* parent)
{
    auto* line = new Panel3d(parent);
    line->setFixedHeight(2);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

Panel3d* Panel3d::verticalLine(QWidget* parent)
{
    auto* line = new Panel3d(parent);
    line->setFixedWidth(2);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    return line;
}

void Panel3d::paintEvent(QPaintEvent*)
{
    const int w = width();
    const int h = height();
    if (w < 1 || h < 1)
        return;
    QPainter p(this);
    // Top and left dark, right and bottom light; the ends meet without overlapping, so a
    // panel 2 pixels high is a dark line over a light one.
    p.setPen(palette().color(QPalette::Dark));
    if (w >= 3)
        p.drawLine(1, 0, w - 2, 0);
    if (h >= 3)
        p.drawLine(0, 0, 0, h - 3);
    p.setPen(palette().color(QPalette::Light));
    if (h >= 2)
        p.drawLine(w - 1, 0, w - 1, h - 2);
    p.drawLine(0, h - 1, w - 1, h - 1);
}

} // namespace strivela
