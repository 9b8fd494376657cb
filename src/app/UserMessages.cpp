#include "app/UserMessages.h"

#include "chrome/CentredOnOwner.h"
#include "chrome/PasswordDialog.h"
#include "common/Error.h"

#include <QApplication>

namespace strivela {

UserMessages::UserMessages(QWidget* parent)
    : m_parent(parent)
{
}

void UserMessages::show(QMessageBox::Icon icon, const QString& text)
{
    if (m_sink) {
        m_sink(icon, text);
        return;
    }
    // Centred on a window that has no place on the screen yet, a box would land in a corner
    // of it, or before it.
    if (m_held) {
        m_waiting.push_back({icon, text});
        return;
    }
    showBox(icon, text);
}

void UserMessages::windowShown()
{
    if (!m_held)
        return;
    m_held = false;
    // Each box waits for the one before it to be closed, as when they came.
    while (!m_waiting.isEmpty()) {
        const Waiting next = m_waiting.takeFirst();
        showBox(next.icon, next.text);
    }
}

void UserMessages::showBox(QMessageBox::Icon icon, const QString& text)
{
    QMessageBox box(icon, QStringLiteral("Halvik Strivela"), text, QMessageBox::Ok, m_parent);
    // The window may still be getting its size from the window manager.
    CentredOnOwner::keep(box);
    box.exec();
}

void UserMessages::showError(int number, const QString& where, const QString& description)
{
    show(QMessageBox::Critical, errorMessage(Error(number, description), where));
}

QString UserMessages::askPassword(const QString& openingPath)
{
    // The arrow covers any override cursor already in force, such as a wait cursor, and the
    // restore below takes off just this one, so the two calls must stay paired.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const QString password =
        m_passwordAsker ? m_passwordAsker(openingPath) : PasswordDialog::askOpen(m_parent, openingPath);
    QApplication::restoreOverrideCursor();
    return password;
}

} // namespace strivela
