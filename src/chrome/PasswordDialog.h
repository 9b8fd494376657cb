#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace strivela {

// The password window. In open mode it asks for the password of the archive being opened;
// in confirm mode it asks for a new password twice, for an archive about to be written.
// The password is returned exactly as typed, blanks included.
class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Open, Confirm };

    PasswordDialog(Mode mode, const QString& openingPath, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    // Modal; "" when cancelled.
    static QString askOpen(QWidget* parent, const QString& openingPath);
    static QString askNew(QWidget* parent);

    // The accepted password; "" until OK was accepted and after a cancel.
    QString password() const { return m_password; }

    void accept() override;
    void reject() override;

private:
    void buildLayout(Mode mode, const QString& openingPath);
    void updateOkButton();
    void showPlainText(bool plain);

    Mode m_mode;
    QLabel* m_message = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QLineEdit* m_confirmEdit = nullptr;
    QCheckBox* m_showPlain = nullptr;
    QPushButton* m_ok = nullptr;
    QString m_password;
};

} // namespace strivela
