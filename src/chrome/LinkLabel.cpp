#include "chrome/LinkLabel.h"

#include <QMouseEvent>
#include <QUrl>

namespace strivela {

LinkLabel::LinkLabel(const QString& caption, const QString& target, Opener opener, QWidget* parent)
    : QLabel(caption, parent)
    , m_opener(std::move(opener))
{
    setToolTip(target);
    setCursor(Qt::PointingHandCursor);
    setTextFormat(Qt::PlainText);
    setLook(Look::Plain);
    // Underlined until the pointer first moves over the box, as the links are drawn.
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
}

void LinkLabel::setLook(Look look)
{
    m_look = look;
    QFont f = font();
    f.setUnderline(look == Look::Hovered);
    setFont(f);
    QPalette p = palette();
    const QColor colour = look == Look::Hovered ? QColor(Qt::red)
        : look == Look::Pressed                 ? p.color(QPalette::Highlight)
                                                : QColor(Qt::blue);
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void LinkLabel::enterEvent(QEnterEvent* event)
{
    if (m_look != Look::Pressed)
        setLook(Look::Hovered);
    Q_EMIT hovered(this);
    QLabel::enterEvent(event);
}

void LinkLabel::leaveEvent(QEvent* event)
{
    setLook(Look::Plain);
    QLabel::leaveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event)
{
    setLook(Look::Pressed);
    // A target the desktop cannot open is simply not opened; the box stays as it is.
    if (m_opener)
        m_opener(QUrl(target(), QUrl::TolerantMode));
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event)
{
    setLook(Look::Plain);
    event->accept();
}

} // namespace strivela
