/*
 * Answers requests for the two toolbar extension icons with chevrons painted in code and passes
 * every other icon on to the base style.
 */
#include "chrome/ExtensionArrowStyle.h"

#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace strivela {

QIcon ExtensionArrowStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption* option,
                                        const QWidget* widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    const bool horizontal = standardIcon == SP_ToolBarHorizontalExtensionButton;
    QIcon icon;
    // Two sizes, so that a 2x screen can use 32 pixels instead of an enlarged 16.
    for (const int size : {16, 32})
        icon.addPixmap(arrowPixmap(horizontal, size));
    return icon;
}

QPixmap ExtensionArrowStyle::arrowPixmap(bool horizontal, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(48, 48, 48));
    pen.setWidthF(size / 8.0);
    painter.setPen(pen);
    // Two chevrons, one after the other along the toolbar.
    const qreal unit = size / 16.0;
    QPainterPath path;
    for (const qreal start : {4.0, 9.0}) {
        path.moveTo(start * unit, 4 * unit);
        path.lineTo((start + 3) * unit, 8 * unit);
        path.lineTo(start * unit, 12 * unit);
    }
    // The turn maps (x, y) to (size - y, x): at size 16 the tips (7, 8) and (12, 8) land on (8, 7)
    // and (8, 12). It affects only what is drawn afterwards, so it comes before drawPath.
    if (!horizontal) {
        // Pointing down: the same drawing turned a quarter.
        painter.translate(size, 0);
        painter.rotate(90);
    }
    painter.drawPath(path);
    return pixmap;
}

} // namespace strivela
