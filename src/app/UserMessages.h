#pragma once

#include <QMessageBox>
#include <QString>
#include <QVector>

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

    // A box asked for before the window is on the screen waits until it is (see windowShown);
    // the call then returns at once.
    void show(QMessageBox::Icon icon, const QString& text);
    // Boxes from now on wait for windowShown(): the window is being built and shown.
    void holdUntilShown() { m_held = true; }
    // The window is on the screen: the boxes that waited are shown, in the order they came.
    void windowShown();
    // The program's error text (errorMessage) in a box with the error icon.
    void showError(int number, const QString& where, const QString& description);
    QString askPassword(const QString& openingPath);

private:
    struct Waiting {
        QMessageBox::Icon icon;
        QString text;
    };
    void showBox(QMessageBox::Icon icon, const QString& text);

    QWidget* m_parent;
    MessageSink m_sink;
    PasswordAsker m_passwordAsker;
    bool m_held = false;
    QVector<Waiting> m_waiting;
};

} // namespace strivela
