/*
 * Builds a row of grip, buttons and page label, and turns clicks into signals without acting on
 * them. Buttons report through commandWanted; the grip and the label have no click signal of their
 * own, so both send their mouse events through eventFilter(), which either drags the panel or asks
 * for the page menu. A drag runs from press to release and is held in m_dragging and m_dragStart.
 */
#include "fullscreen/NavigationPanel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>

namespace strivela {

NavigationPanel::NavigationPanel(const Icons& icons, QWidget* viewport)
    : QFrame(viewport)
{
    setObjectName(QStringLiteral("Toolbar3"));
    setFrameStyle(QFrame::StyledPanel | QFrame::Raised);
    setAutoFillBackground(true);
    setPalette(QPalette(QColor(0xEC, 0xE9, 0xD8)));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 2, 4, 2);
    row->setSpacing(2);
    m_grip = new QFrame(this);
    m_grip->setObjectName(QStringLiteral("Picture6"));
    static_cast<QFrame*>(m_grip)->setFrameStyle(QFrame::VLine | QFrame::Raised);
    m_grip->setFixedSize(4, 20);
    m_grip->setCursor(Qt::SizeAllCursor);
    m_grip->installEventFilter(this);
    row->addWidget(m_grip);
    row->addWidget(addButton(Command::Prev, QStringLiteral("prev"), icons.prev, QStringLiteral("Предыдущая страница")));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("Label2"));
    // The fixed size keeps the next button in place whatever the length of the page text.
    m_label->setFixedSize(62, 22);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setCursor(Qt::PointingHandCursor);
    m_label->installEventFilter(this);
    row->addWidget(m_label);
    row->addWidget(addButton(Command::Next, QStringLiteral("next"), icons.next, QStringLiteral("Следующая страница")));
    row->addSpacing(4);
    row->addWidget(addButton(Command::LeaveFullScreen, QStringLiteral("inwin"), icons.inwin,
                             QStringLiteral("Выйти из полноэкранного режима")));
    // No layout of the viewport sizes or places the panel, so it takes the size its row needs and
    // starts in the top left corner.
    adjustSize();
    move(0, 0);
    // An explicit hide keeps the panel from appearing along with the viewport; it stays hidden
    // until it is shown by name.
    hide();
}

QToolButton* NavigationPanel::addButton(Command command, const QString& key, const QIcon& icon,
                                        const QString& tooltip)
{
    auto* button = new QToolButton(this);
    button->setObjectName(key);
    button->setIcon(icon);
    button->setToolTip(tooltip);
    button->setAutoRaise(true);
    // Keys stay with the page: the panel is clicked, never focused.
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, &QToolButton::clicked, this, [this, command] { Q_EMIT commandWanted(command); });
    m_buttons.insert(command, button);
    return button;
}

QToolButton* NavigationPanel::button(Command command) const
{
    // Gives null for a command that has no button here.
    return m_buttons.value(command);
}

void NavigationPanel::setPageText(const QString& text)
{
    m_label->setText(text);
}

QString NavigationPanel::pageText() const
{
    return m_label->text();
}

bool NavigationPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grip)
        return dragGrip(event) || QFrame::eventFilter(watched, event);
    if (watched == m_label && event->type() == QEvent::MouseButtonPress) {
        // The menu point is the label's bottom left corner, so a menu opens just under it. A press
        // of either mouse button counts.
        Q_EMIT pageMenuWanted(m_label->mapToGlobal(QPoint(0, m_label->height())));
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

// The grip moves with the panel, so the point first pressed stays under the pointer. Nothing
// keeps the panel on the screen.
bool NavigationPanel::dragGrip(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Kept in the grip's own coordinates, the same ones the moves are given in.
        m_dragStart = mouse->position().toPoint();
        m_dragging = true;
        return true;
    }
    case QEvent::MouseMove:
        if (!m_dragging)
            return false;
        // Pressed at (2, 8) with the pointer now at (7, 10), the panel shifts by (5, 2), which
        // puts (2, 8) of the grip under the pointer again.
        move(pos() + static_cast<QMouseEvent*>(event)->position().toPoint() - m_dragStart);
        return true;
    case QEvent::MouseButtonRelease:
        m_dragging = false;
        return true;
    default:
        return false;
    }
}

} // namespace strivela
