/*
 * Lends the viewport to a temporary window and takes it back. enter() notes the viewport's parent
 * and palette before changing either, and leave() restores both. m_window doubles as the on/off
 * state, so a second enter() or leave() in a row does nothing.
 */
#include "fullscreen/FullScreen.h"

#include <QEvent>
#include <QScreen>
#include <QWidget>

namespace strivela {

FullScreen::FullScreen(QWidget* viewport, QWidget* owner, const NavigationPanel::Icons& icons)
    : QObject(owner)
    , m_viewport(viewport)
    , m_owner(owner)
    , m_panel(new NavigationPanel(icons, viewport))
{
}

FullScreen::~FullScreen()
{
    // The window is also a child of the owner, which may have deleted it first; the QPointer is
    // then null and this does nothing.
    delete m_window;
}

void FullScreen::enter(bool panelShown)
{
    if (m_window)
        return;
    m_window = new QWidget(m_owner, Qt::Window | Qt::FramelessWindowHint | Qt::Tool);
    m_window->setObjectName(QStringLiteral("FullScreen"));
    m_window->setAutoFillBackground(true);
    m_window->setPalette(QPalette(Qt::black));
    m_window->installEventFilter(this);
    coverScreen();
    // A change of screen size is followed while full screen lasts.
    if (QScreen* screen = m_owner->screen())
        connect(screen, &QScreen::geometryChanged, m_window, [this] { coverScreen(); });

    m_home = m_viewport->parentWidget();
    m_homePalette = m_viewport->palette();
    m_viewport->setParent(m_window);
    QPalette black = m_homePalette;
    black.setColor(QPalette::Window, Qt::black);
    m_viewport->setPalette(black);
    m_viewport->setGeometry(m_window->rect());
    // setParent() hides a widget, so the viewport has to be shown again after each move.
    m_viewport->show();
    setPanelShown(panelShown);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void FullScreen::leave()
{
    if (!m_window)
        return;
    // The viewport has to move out first: deleting m_window deletes its children, and the panel
    // lives inside the viewport.
    m_viewport->setParent(m_home);
    m_viewport->setPalette(m_homePalette);
    m_viewport->show();
    delete m_window;
    m_panel->hide();
}

void FullScreen::setPanelShown(bool shown)
{
    m_panel->setVisible(shown && m_window);
    if (m_panel->isVisible())
        m_panel->raise();
}

void FullScreen::coverScreen()
{
    const QScreen* screen = m_owner->screen();
    if (screen)
        m_window->setGeometry(screen->geometry());
}

bool FullScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Covers later size changes, such as those coverScreen() makes; enter() sets the first size.
    if (watched == m_window && event->type() == QEvent::Resize)
        m_viewport->setGeometry(m_window->rect());
    return QObject::eventFilter(watched, event);
}

} // namespace strivela
