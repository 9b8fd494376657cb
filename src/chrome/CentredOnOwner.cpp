#include "chrome/CentredOnOwner.h"

#include <QEvent>
#include <QWidget>

namespace strivela {

CentredOnOwner::CentredOnOwner(QWidget& dialog, QWidget& owner)
    : QObject(&dialog)
    , m_dialog(&dialog)
    , m_owner(&owner)
{
    owner.installEventFilter(this);
}

void CentredOnOwner::keep(QWidget& dialog)
{
    QWidget* parent = dialog.parentWidget();
    if (!parent)
        return;
    // Owned by the dialog: it stops following when the dialog goes.
    new CentredOnOwner(dialog, *parent->window());
}

QPoint CentredOnOwner::place(const QRect& ownerFrame, const QSize& frameSize)
{
    return {ownerFrame.x() + (ownerFrame.width() - frameSize.width()) / 2,
            ownerFrame.y() + (ownerFrame.height() - frameSize.height()) / 2};
}

bool CentredOnOwner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_owner && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        follow();
    return QObject::eventFilter(watched, event);
}

void CentredOnOwner::follow()
{
    // Only a box on the screen is moved: one still to be shown is placed by Qt as it shows.
    if (!m_dialog || !m_owner || !m_dialog->isVisible())
        return;
    m_dialog->move(place(m_owner->frameGeometry(), m_dialog->frameGeometry().size()));
}

} // namespace strivela
