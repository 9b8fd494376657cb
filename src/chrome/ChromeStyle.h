#pragma once

#include <QColor>
#include <QPixmap>
#include <QProxyStyle>

class QStyleOptionMenuItem;

namespace strivela {

// The program's own look for its menus and toolbars, over whatever style the desktop gives:
// menu items with their icons in an 18-pixel column, flat check and bullet marks, etched
// separators, a filled selection bar and shortcut labels aligned right; toolbars over the
// grey gradient, tiled from each toolbar's top-left corner. Item captions are read with
// MenuCaption, so the rest of the program keeps writing plain captions, checks and enabled
// flags on ordinary menu items.
class ChromeStyle : public QProxyStyle {
    Q_OBJECT
public:
    static constexpr int IconSize = 16;
    static constexpr int IconColumn = IconSize + 2;
    static constexpr int TextLeft = 21;
    static constexpr int TextRight = 18;
    static constexpr int SeparatorInset = 15;
    // The height of a menu bar on the desktops the look comes from; items are never lower.
    static constexpr int ItemHeight = 20;
    static constexpr int ShortcutGap = 12;

    ChromeStyle(const QPixmap& gradient, const QColor& selectColour);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;

private:
    void drawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter) const;
    void drawSeparator(const QStyleOptionMenuItem& item, QPainter& painter) const;
    // Returns whether something was drawn in the icon column.
    bool drawIconColumn(const QStyleOptionMenuItem& item, const QRect& column, QPainter& painter) const;
    void drawMark(const QStyleOptionMenuItem& item, bool checkMark, const QRect& column, QPainter& painter) const;
    void drawItemText(const QStyleOptionMenuItem& item, QPainter& painter) const;
    void drawSubmenuArrow(const QStyleOptionMenuItem& item, const QColor& colour, QPainter& painter) const;

    QPixmap m_gradient;
    QColor m_selectColour;
};

} // namespace strivela
