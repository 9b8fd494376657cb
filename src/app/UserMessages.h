#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

namespace strivela {

// How the window speaks to the user: message boxes titled with the program's name, the
// program's error text, and the password window of an opening archive. Tests take the
// messages and answer the password themselves.
class UserMessages {
public:
    using MessageSink = std::function<void(QMessageBox::Icon icon, const QString& text)>;
    using PasswordAsker = std::function<QString(const QString& openingPath)>;

    explicit UserMessages(QWidget* parent);

    void setSink(MessageSink sink) { m_sink = std::move(sink); }
    void setPasswordAsker(PasswordAsker asker) { m_passwordAsker = std::move(asker); }

    void show(QMessageBox::Icon icon, const QString& text);
    // The program's error text (errorMessage) in a box with the error icon.
    void showError(int number, const QString& where, const QString& description);
    QString askPassword(const QString& openingPath);

private:
    QWidget* m_parent;
    MessageSink m_sink;
    PasswordAsker m_passwordAsker;
};

} // namespace strivela
