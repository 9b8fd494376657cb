/*
 * Puts messages and the password question to the user, through a replaceable function when one is
 * set and through a dialog otherwise.
 */
#include "app/UserMessages.h"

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
    QMessageBox box(icon, QStringLiteral("Halvik Strivela"), text, QMessageBox::Ok, m_parent);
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
