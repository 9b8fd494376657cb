/*
 * Builds a modal password prompt in code and hands the typed text back to the caller as a plain
 * string. The static ask functions create the dialog on the stack, run it and copy the result out
 * before it is destroyed. The constructor lays out the widgets first and only then connects them,
 * since the slots use the pointers that the layout step fills in. Every edit re-evaluates the OK
 * button, and accept() makes the final checks before it stores the password.
 */
#include "chrome/PasswordDialog.h"

#include "chrome/CentredOnOwner.h"
#include "common/PathHelpers.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace strivela {

namespace {

// Must stay within Latin-1, because accept() decodes it with fromLatin1.
const char* const kTitle = "Halvik Strivela";

QFont labelFont()
{
    // Tahoma where it is installed; Qt falls back to the system's sans otherwise.
    QFont font(QStringLiteral("Tahoma"));
    // At 96 dots per inch this is 11 pixels: 8.25 * 96 / 72.
    font.setPointSizeF(8.25);
    return font;
}

QWidget* decorativePanel(QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto* picture = new QLabel(panel);
    // Used when the icon theme has no "dialog-password", so the panel still gets a picture.
    const QIcon fallback = parent->style()->standardIcon(QStyle::SP_MessageBoxQuestion);
    picture->setPixmap(QIcon::fromTheme(QStringLiteral("dialog-password"), fallback).pixmap(48, 48));
    auto* layout = new QVBoxLayout(panel);
    layout->addWidget(picture, 0, Qt::AlignTop | Qt::AlignHCenter);
    return panel;
}

} // namespace

// With CustomizeWindowHint only the hints named here apply, so the title bar asks for no close
// button; Escape still ends the dialog through reject().
PasswordDialog::PasswordDialog(Mode mode, const QString& openingPath, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_mode(mode)
{
    setWindowTitle(QStringLiteral("Пароль"));
    setModal(true);
    setFont(labelFont());
    buildLayout(mode, openingPath);
    connect(m_passwordEdit, &QLineEdit::textChanged, this, &PasswordDialog::updateOkButton);
    connect(m_confirmEdit, &QLineEdit::textChanged, this, &PasswordDialog::updateOkButton);
    connect(m_showPlain, &QCheckBox::toggled, this, &PasswordDialog::showPlainText);
    // No textChanged has fired yet, so the starting state is set by hand: both fields are empty
    // and OK begins disabled.
    updateOkButton();
    m_passwordEdit->setFocus();
}

PasswordDialog::~PasswordDialog()
{
    // Clearing a filled field emits textChanged and so runs updateOkButton() once more; that works
    // here because the child widgets are deleted later, by the base class destructor.
    m_passwordEdit->clear();
    m_confirmEdit->clear();
}

void PasswordDialog::buildLayout(Mode mode, const QString& openingPath)
{
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setText(mode == Mode::Open
                           ? QStringLiteral("Файл '") + GetName(openingPath)
                                 + QStringLiteral("' зашифрован. Для его открытия необходимо ввести пароль.")
                           : QStringLiteral("Установите пароль, чтобы зашифровать файл"));

    auto* frame = new QGroupBox(QStringLiteral("Введите пароль"), this);
    m_passwordEdit = new QLineEdit(frame);
    m_passwordEdit->setObjectName(QStringLiteral("password"));
    m_confirmEdit = new QLineEdit(frame);
    m_confirmEdit->setObjectName(QStringLiteral("confirmation"));
    auto* confirmLabel = new QLabel(QStringLiteral("Подтверждение:"), frame);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Пароль:"), frame), 0, 0);
    grid->addWidget(m_passwordEdit, 0, 1);
    grid->addWidget(confirmLabel, 1, 0);
    grid->addWidget(m_confirmEdit, 1, 1);
    // In open mode the second field is hidden but still created, so the connections,
    // showPlainText() and the destructor can use it without a null check.
    confirmLabel->setVisible(mode == Mode::Confirm);
    m_confirmEdit->setVisible(mode == Mode::Confirm);

    m_showPlain = new QCheckBox(QStringLiteral("Не скрывать пароль"), this);
    m_showPlain->setObjectName(QStringLiteral("showPassword"));
    // toggled fires only on a change, so the unchecked box would not hide the text by itself. Both
    // fields must exist by now.
    showPlainText(false);

    m_ok = new QPushButton(QStringLiteral("Ok"), this);
    m_ok->setObjectName(QStringLiteral("ok"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    connect(m_ok, &QPushButton::clicked, this, &PasswordDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &PasswordDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);

    auto* right = new QVBoxLayout;
    right->addWidget(m_message);
    right->addWidget(frame);
    right->addWidget(m_showPlain);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(decorativePanel(this));
    main->addLayout(right);
    // Keeps the dialog at its layout's size hint, so it cannot be resized by hand.
    main->setSizeConstraint(QLayout::SetFixedSize);
}

void PasswordDialog::updateOkButton()
{
    // Trimming serves this test only: three blanks leave OK disabled, while " a " enables it and
    // is later returned with its blanks. Whether the two fields agree is left to accept().
    bool enabled = !m_passwordEdit->text().trimmed().isEmpty();
    if (m_mode == Mode::Confirm)
        enabled = enabled && !m_confirmEdit->text().trimmed().isEmpty();
    m_ok->setEnabled(enabled);
}

void PasswordDialog::showPlainText(bool plain)
{
    const QLineEdit::EchoMode echo = plain ? QLineEdit::Normal : QLineEdit::Password;
    m_passwordEdit->setEchoMode(echo);
    m_confirmEdit->setEchoMode(echo);
}

void PasswordDialog::accept()
{
    // The default button answers Enter even while it is disabled in some styles.
    if (!m_ok->isEnabled())
        return;
    // Compared exactly, letter case and blanks included: "abc" and "abc " both enable OK but are
    // refused here. The early return keeps the dialog open with both entries in place.
    if (m_mode == Mode::Confirm && m_passwordEdit->text() != m_confirmEdit->text()) {
        QMessageBox::warning(this, QString::fromLatin1(kTitle),
                             QStringLiteral("Пароль и его подтверждение не совпадают!"));
        return;
    }
    // Stored before the base call, which ends exec() and emits accepted(), so whoever runs next
    // can already read password().
    m_password = m_passwordEdit->text();
    QDialog::accept();
}

void PasswordDialog::reject()
{
    m_password.clear();
    QDialog::reject();
}

QString PasswordDialog::askOpen(QWidget* parent, const QString& openingPath)
{
    PasswordDialog dialog(Mode::Open, openingPath, parent);
    // Asked for an archive named on the command line, it may come up while the window is
    // still getting its size.
    CentredOnOwner::keep(dialog);
    // An accepted password holds at least one non-blank character, so an empty result can only
    // mean a cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.password() : QString();
}

QString PasswordDialog::askNew(QWidget* parent)
{
    // The path goes unused in confirm mode, whose message names no file.
    PasswordDialog dialog(Mode::Confirm, QString(), parent);
    return dialog.exec() == QDialog::Accepted ? dialog.password() : QString();
}

} // namespace strivela
