/*
 * A proxy style that paints popup menu items itself, tiles a gradient behind toolbars and leaves
 * other controls to the base style. For a menu item, sizeFromContents() reserves the room and
 * drawControl() hands the painting to drawMenuItem(), which goes from back to front: background,
 * icon column, selection bar, text. Both sides use the same margin constants, so a change to one
 * of these must suit measuring and painting alike. Colours come from the item's palette, except
 * the selection bar, whose colour is given to the constructor.
 */
#include "chrome/ChromeStyle.h"

#include "chrome/IconGreying.h"
#include "chrome/MenuCaption.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionMenuItem>

#include <algorithm>

namespace strivela {

namespace {

// The horizontal alignment is left out and added by the caller. TextShowMnemonic turns an
// ampersand into an underlined letter.
constexpr int textFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;

// The bottom and right lines are drawn second, so they own the two corners shared with the top and
// left lines. Swapping Light and Dark is all that makes the edge look pressed in instead of
// raised.
void drawEdge(QPainter& p, const QRect& r, bool sunken, const QPalette& palette)
{
    const QColor topLeft = palette.color(sunken ? QPalette::Dark : QPalette::Light);
    const QColor bottomRight = palette.color(sunken ? QPalette::Light : QPalette::Dark);
    p.setPen(topLeft);
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(bottomRight);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
}

// Text in the engraved look of a disabled item: a light copy one pixel down and right, the
// grey text over it.
void drawEngraved(QPainter& p, const QRect& r, int flags, const QString& text, const QPalette& palette)
{
    p.setPen(palette.color(QPalette::Light));
    p.drawText(r.translated(1, 1), flags, text);
    p.setPen(palette.color(QPalette::Disabled, QPalette::WindowText));
    p.drawText(r, flags, text);
}

bool isChecked(const QStyleOptionMenuItem& item)
{
    // The checked flag counts only when the item is checkable at all.
    return item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked;
}

} // namespace

ChromeStyle::ChromeStyle(const QPixmap& gradient, const QColor& selectColour)
    : m_gradient(gradient)
    , m_selectColour(selectColour)
{
}

void ChromeStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                              const QWidget* widget) const
{
    if (element == CE_MenuItem) {
        if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
            // The drawing helpers change pen, brush and font without putting them back; save and
            // restore keep that from leaking into whatever is painted next.
            painter->save();
            drawMenuItem(*item, *painter);
            painter->restore();
            return;
        }
    }
    // With a null gradient the toolbar falls through to the base style's own background.
    if (element == CE_ToolBar && !m_gradient.isNull()) {
        painter->drawTiledPixmap(option->rect, m_gradient);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize ChromeStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                    const QWidget* widget) const
{
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (type != CT_MenuItem || !item)
        return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    const QFontMetrics metrics(item->font);
    if (item->menuItemType == QStyleOptionMenuItem::Separator)
        return QSize(contentsSize.width(), std::max(metrics.boundingRect(QLatin1Char('A')).height() + 1, ItemHeight / 2));
    // The menu measures the caption up to its tab and adds the widest shortcut label itself.
    int width = TextLeft + contentsSize.width() + TextRight;
    // Added only when some item in the menu has a shortcut, to keep the captions apart from the
    // shortcut column.
    if (item->reservedShortcutWidth > 0)
        width += ShortcutGap;
    // The tallest of the three wins, so a large font or tall contents grow the row instead of
    // being clipped.
    return QSize(width, std::max({ItemHeight, metrics.height(), contentsSize.height()}));
}

void ChromeStyle::drawMenuItem(const QStyleOptionMenuItem& item, QPainter& p) const
{
    const QRect& r = item.rect;
    p.fillRect(r, item.palette.color(QPalette::Window));
    if (item.menuItemType == QStyleOptionMenuItem::Separator) {
        drawSeparator(item, p);
        return;
    }
    const bool enabled = item.state & State_Enabled;
    const bool selected = item.state & State_Selected;
    const QRect column(r.left(), r.top(), IconColumn, r.height());
    const bool columnDrawn = drawIconColumn(item, column, p);
    // A disabled item gets no bar even under the pointer. If the icon column was drawn, the bar
    // starts at column.right() + 2, which leaves one pixel of background between them; otherwise
    // it covers the whole row.
    if (enabled && selected) {
        QRect bar = r;
        if (columnDrawn)
            bar.setLeft(column.right() + 2);
        p.fillRect(bar, m_selectColour);
    }
    drawItemText(item, p);
}

void ChromeStyle::drawSeparator(const QStyleOptionMenuItem& item, QPainter& p) const
{
    const QRect& r = item.rect;
    // The dark and light lines take the two middle rows: with top 0 and height 10 they lie at y =
    // 4 and y = 5.
    const int y = r.top() + r.height() / 2 - 1;
    const int left = r.left() + SeparatorInset;
    const int right = r.right() - SeparatorInset;
    p.setPen(item.palette.color(QPalette::Dark));
    p.drawLine(left, y, right, y);
    p.setPen(item.palette.color(QPalette::Light));
    p.drawLine(left, y + 1, right, y + 1);
}

// Returns whether the column holds anything, which tells drawMenuItem() where the selection bar
// may start. An item with an icon shows its checked state by a sunken edge; one without an icon
// gets a tick or a dot.
bool ChromeStyle::drawIconColumn(const QStyleOptionMenuItem& item, const QRect& column, QPainter& p) const
{
    const bool enabled = item.state & State_Enabled;
    const bool selected = item.state & State_Selected;
    const bool checked = isChecked(item);
    const QPalette& pal = item.palette;
    if (!item.icon.isNull()) {
        // The Normal pixmap is asked for even when the item is disabled, since the greying is done
        // below from its silhouette.
        const QPixmap icon = item.icon.pixmap(IconSize, IconSize, QIcon::Normal, QIcon::Off);
        const QPoint at(column.left() + 1, column.top() + (column.height() - IconSize) / 2);
        if (!enabled) {
            // Embossed: the shape in the light colour one pixel down and right, in the
            // shadow colour over it.
            p.drawPixmap(at + QPoint(1, 1), IconGreying::silhouette(icon, pal.color(QPalette::Light)));
            p.drawPixmap(at, IconGreying::silhouette(icon, pal.color(QPalette::Dark)));
            return true;
        }
        p.fillRect(column, checked && !selected ? pal.color(QPalette::Light) : pal.color(QPalette::Window));
        // Checked takes precedence over selected: a checked icon stays sunken under the pointer,
        // while one that is merely selected is raised.
        if (checked || selected)
            drawEdge(p, column.adjusted(0, 0, -1, -1), checked, pal);
        p.drawPixmap(at, icon);
        return true;
    }
    if (!checked)
        return false;
    if (selected) {
        p.fillRect(column, pal.color(QPalette::Window));
    } else {
        // The plain fill has to come first, because the pattern brush leaves gaps through which it
        // shows.
        p.fillRect(column, pal.color(QPalette::Window));
        p.fillRect(column, QBrush(pal.color(QPalette::Light), Qt::Dense4Pattern));
    }
    drawMark(item, MenuCaption::parse(item.text).checkMark(), column, p);
    drawEdge(p, column.adjusted(0, 0, -1, -1), true, item.palette);
    return true;
}

void ChromeStyle::drawMark(const QStyleOptionMenuItem& item, bool checkMark, const QRect& column, QPainter& p) const
{
    // QRectF gives the true middle, where QRect::center() would round to a whole pixel. Around a
    // centre of (10, 10) the tick runs (6.5, 10), (9, 12.5), (13.5, 7.5), and the dot is 5 pixels
    // across.
    const QPointF centre = QRectF(column).center();
    const auto drawIn = [&](const QColor& colour, const QPointF& shift) {
        p.setRenderHint(QPainter::Antialiasing, true);
        if (checkMark) {
            QPainterPath tick;
            tick.moveTo(centre + shift + QPointF(-3.5, 0));
            tick.lineTo(centre + shift + QPointF(-1, 2.5));
            tick.lineTo(centre + shift + QPointF(3.5, -2.5));
            p.setPen(QPen(colour, 2));
            // drawPath() also fills with the current brush, so the brush is cleared to leave the
            // tick a bare line.
            p.setBrush(Qt::NoBrush);
            p.drawPath(tick);
        } else {
            p.setPen(Qt::NoPen);
            p.setBrush(colour);
            p.drawEllipse(centre + shift, 2.5, 2.5);
        }
        // Switched off again so that the column edge, drawn after the mark, stays sharp.
        p.setRenderHint(QPainter::Antialiasing, false);
    };
    if (item.state & State_Enabled) {
        drawIn(item.palette.color(QPalette::WindowText), QPointF());
    } else {
        // The light copy goes first, one pixel down and right, so the grey mark covers it except
        // along that side.
        drawIn(item.palette.color(QPalette::Light), QPointF(1, 1));
        drawIn(item.palette.color(QPalette::Disabled, QPalette::WindowText), QPointF());
    }
}

void ChromeStyle::drawItemText(const QStyleOptionMenuItem& item, QPainter& p) const
{
    const MenuCaption caption = MenuCaption::parse(item.text);
    // Label and shortcut share this one area and are set apart only by alignment; the width
    // reserved in sizeFromContents() keeps them from overlapping.
    const QRect area = item.rect.adjusted(TextLeft, 0, -TextRight, 0);
    const bool enabled = item.state & State_Enabled;
    const bool selected = item.state & State_Selected;
    const QColor colour = selected ? item.palette.color(QPalette::HighlightedText)
                                   : item.palette.color(QPalette::WindowText);
    p.setFont(item.font);
    const auto draw = [&](const QString& text, int alignment) {
        if (text.isEmpty())
            return;
        // Disabled text ignores the colour chosen above, so a selected disabled item is still
        // engraved.
        if (!enabled) {
            drawEngraved(p, area, textFlags | alignment, text, item.palette);
            return;
        }
        p.setPen(colour);
        p.drawText(area, textFlags | alignment, text);
    };
    draw(caption.label(), Qt::AlignLeft);
    draw(caption.shortcut(), Qt::AlignRight);
    if (item.menuItemType == QStyleOptionMenuItem::SubMenu)
        drawSubmenuArrow(item, enabled ? colour : item.palette.color(QPalette::Disabled, QPalette::WindowText), p);
}

void ChromeStyle::drawSubmenuArrow(const QStyleOptionMenuItem& item, const QColor& colour, QPainter& p) const
{
    const QRect r = item.rect.adjusted(0, 2, -2, 0);
    // For an item with top 0, height 20 and right edge 99, r has top 2, height 18 and right edge
    // 97. That gives midY = 10 and right = 93, so the arrow's points are (90, 6), (94, 10) and
    // (90, 14).
    const int midY = r.top() + (r.height() - 2) / 2;
    const int right = r.right() - 4;
    QPolygon arrow;
    arrow << QPoint(right - 3, midY - 4) << QPoint(right + 1, midY) << QPoint(right - 3, midY + 4);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawPolygon(arrow);
}

} // namespace strivela
