/*
 * Shares one style object and one gradient image among a window's menus, toolbars and panels. An
 * event filter does the later work: it skins submenus when they are polished and paints the strip
 * just before the window's own painting. The filter sits on the window itself only once
 * paintStripBehind has been called.
 */
#include "chrome/WindowSkin.h"

#include "chrome/ChromeStyle.h"
#include "chrome/ToolbarGradient.h"

#include <QChildEvent>
#include <QMenu>
#include <QPainter>
#include <QToolBar>

#include <algorithm>

namespace strivela {

WindowSkin::WindowSkin(QWidget& window)
    : QObject(&window)
    , m_window(window)
    , m_gradient(ToolbarGradient::draw())
    // The selection bar takes the gradient's base colour, so a chosen item matches the bars.
    , m_style(new ChromeStyle(QPixmap::fromImage(m_gradient), ToolbarGradient::baseColour()))
{
    // QWidget::setStyle takes no ownership, so the skin keeps the style as its child.
    m_style->setParent(this);
}

WindowSkin::~WindowSkin() = default;

QFont WindowSkin::menuFont()
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

void WindowSkin::skinMenu(QMenu* menu)
{
    if (!menu || menu->style() == m_style)
        return;
    menu->setStyle(m_style);
    menu->setFont(menuFont());
    menu->installEventFilter(this);
    // A widget's style is not passed on to its children, so each submenu is set in turn; the
    // recursion reaches the deeper levels.
    for (QMenu* sub : menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly))
        skinMenu(sub);
}

void WindowSkin::skinToolBars()
{
    for (QToolBar* bar : m_window.findChildren<QToolBar*>())
        bar->setStyle(m_style);
}

void WindowSkin::skinPanel(QWidget* panel)
{
    QPalette palette = panel->palette();
    palette.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(m_gradient)));
    panel->setPalette(palette);
    // Child widgets do not fill their background by default, and the brush would not show.
    panel->setAutoFillBackground(true);
}

void WindowSkin::paintStripBehind(QWidget* toolbar)
{
    m_stripBar = toolbar;
    m_window.installEventFilter(this);
    m_window.update();
}

bool WindowSkin::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ChildPolished) {
        if (auto* sub = qobject_cast<QMenu*>(static_cast<QChildEvent*>(event)->child()))
            skinMenu(sub);
    } else if (watched == &m_window && event->type() == QEvent::Paint) {
        // The window's background is already filled; its own painting comes after this.
        paintStrip();
    }
    return QObject::eventFilter(watched, event);
}

void WindowSkin::paintStrip()
{
    if (!m_stripBar)
        return;
    // A toolbar 26 pixels high gives 29 rows; the cap keeps the source inside the image. Each
    // gradient row is one colour, so stretching it to the window's width alters nothing.
    const int rows = std::min(m_stripBar->height() + 3, m_gradient.height());
    const QRect target(0, m_stripBar->y(), m_window.width(), rows);
    QPainter p(&m_window);
    p.drawImage(target, m_gradient, QRect(0, 0, m_gradient.width(), rows));
}

} // namespace strivela
