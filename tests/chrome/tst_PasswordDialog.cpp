/*
 * Drives the password dialog in its two modes, Open for an encrypted file and Confirm for setting
 * a new password, through its real widgets. partsOf looks these widgets up by object name, and the
 * cases type and click on them, then read the dialog's result and password(). Where a call blocks
 * in a modal loop, as the mismatch warning, askOpen and askNew do, a timer started beforehand acts
 * from inside that loop.
 */
#include "chrome/PasswordDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

using namespace strivela;

namespace {

// Plain pointers to widgets that belong to the dialog, valid only while it lives. A pointer is
// null if no child has the expected name and type.
struct Parts {
    QLabel* message;
    QLineEdit* password;
    QLineEdit* confirmation;
    QCheckBox* showPassword;
    QPushButton* ok;
    QPushButton* cancel;
};

// The values are assigned by position, so their order must follow the members of Parts.
Parts partsOf(PasswordDialog& dialog)
{
    return Parts{dialog.findChild<QLabel*>("message"),         dialog.findChild<QLineEdit*>("password"),
                 dialog.findChild<QLineEdit*>("confirmation"), dialog.findChild<QCheckBox*>("showPassword"),
                 dialog.findChild<QPushButton*>("ok"),         dialog.findChild<QPushButton*>("cancel")};
}

} // namespace

class tst_PasswordDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openMode();
    void confirmMode();
    void okEnablement_data();
    void okEnablement();
    void mismatchWarnsAndStaysOpen();
    void passwordKeptExactlyAsTyped();
    void showPasswordSwitchesEcho();
    void cancelGivesNothing();
    void askOpenReturnsTheTypedPassword();
    void askNewCancelled();
};

void tst_PasswordDialog::openMode()
{
    // The mixed case is deliberate: the message names the file without its folder and in lower
    // case, so "Issue 5.CBZ" appears as 'issue 5.cbz'.
    PasswordDialog dialog(PasswordDialog::Mode::Open, QStringLiteral("/home/u/Comics/Issue 5.CBZ"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const Parts parts = partsOf(dialog);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Пароль"));
    QCOMPARE(parts.message->text(),
             QStringLiteral("Файл 'issue 5.cbz' зашифрован. Для его открытия необходимо ввести пароль."));
    QVERIFY(parts.password->isVisible());
    // The second field exists in this mode too and is only hidden, which is why partsOf works for
    // both modes.
    QVERIFY(!parts.confirmation->isVisible());
    QCOMPARE(parts.ok->text(), QStringLiteral("Ok"));
    QCOMPARE(parts.cancel->text(), QStringLiteral("Отмена"));
    QVERIFY(parts.ok->isDefault());
    QCOMPARE(parts.showPassword->text(), QStringLiteral("Не скрывать пароль"));
    QCOMPARE(dialog.findChild<QGroupBox*>()->title(), QStringLiteral("Введите пароль"));
    QCOMPARE(QApplication::focusWidget(), parts.password);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
}

void tst_PasswordDialog::confirmMode()
{
    PasswordDialog dialog(PasswordDialog::Mode::Confirm, QString());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const Parts parts = partsOf(dialog);
    // This mode needs no file name, so the path is left empty and the message names no file.
    QCOMPARE(parts.message->text(), QStringLiteral("Установите пароль, чтобы зашифровать файл"));
    QVERIFY(parts.confirmation->isVisible());
    QCOMPARE(parts.password->echoMode(), QLineEdit::Password);
    QCOMPARE(parts.confirmation->echoMode(), QLineEdit::Password);
}

void tst_PasswordDialog::okEnablement_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirmation");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("open, empty") << false << "" << "" << false;
    QTest::newRow("open, blanks") << false << "   " << "" << false;
    // Blanks around a letter are fine; only a field with nothing but blanks counts as empty.
    QTest::newRow("open, typed") << false << " a " << "" << true;
    QTest::newRow("confirm, only the first") << true << "a" << "" << false;
    QTest::newRow("confirm, blank second") << true << "a" << "  " << false;
    QTest::newRow("confirm, only the second") << true << "" << "a" << false;
    // Different texts still enable the button, because the comparison is made when Ok is pressed,
    // not while typing.
    QTest::newRow("confirm, both") << true << "a" << "b" << true;
}

void tst_PasswordDialog::okEnablement()
{
    QFETCH(bool, confirm);
    QFETCH(QString, password);
    QFETCH(QString, confirmation);
    // The dialog is not shown here: the key events are sent straight to the fields, and isEnabled
    // does not depend on visibility.
    PasswordDialog dialog(confirm ? PasswordDialog::Mode::Confirm : PasswordDialog::Mode::Open, QStringLiteral("/x/a.cbz"));
    const Parts parts = partsOf(dialog);
    QVERIFY(!parts.ok->isEnabled());
    QTest::keyClicks(parts.password, password);
    QTest::keyClicks(parts.confirmation, confirmation);
    QTEST(parts.ok->isEnabled(), "enabled");
    // The state follows every change, back to disabled as well.
    parts.password->clear();
    QVERIFY(!parts.ok->isEnabled());
}

void tst_PasswordDialog::mismatchWarnsAndStaysOpen()
{
    PasswordDialog dialog(PasswordDialog::Mode::Confirm, QString());
    // The warning is a modal box over the dialog; it is read and closed as it comes up.
    QStringList warnings;
    // Clicking Ok below does not return while the warning is open, so a timer running in the
    // warning's own event loop has to close it.
    QTimer watcher;
    watcher.setInterval(10);
    connect(&watcher, &QTimer::timeout, &dialog, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        // A box with another parent, title or icon is recorded under a different text, so the
        // comparison fails with a clear message.
        if (box->parentWidget() == &dialog && box->windowTitle() == QStringLiteral("Halvik Strivela")
            && box->icon() == QMessageBox::Warning)
            warnings << box->text();
        else
            warnings << QStringLiteral("a box of the wrong kind: ") + box->text();
        // Done for a wrong box as well; otherwise the click would stay blocked and the test would
        // hang.
        box->accept();
    });
    watcher.start();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const Parts parts = partsOf(dialog);
    QTest::keyClicks(parts.password, "abc");
    // Differs from the first field only in letter case, so the comparison has to be
    // case-sensitive.
    QTest::keyClicks(parts.confirmation, "abC");
    QTest::mouseClick(parts.ok, Qt::LeftButton);
    QCOMPARE(warnings, QStringList{"Пароль и его подтверждение не совпадают!"});
    QVERIFY(dialog.isVisible());
    // Nothing is handed out before the dialog is accepted, even though both fields hold text.
    QCOMPARE(dialog.password(), QString());

    parts.confirmation->clear();
    QTest::keyClicks(parts.confirmation, "abc");
    QTest::mouseClick(parts.ok, Qt::LeftButton);
    // Still the one warning from before: the matching pair closes the dialog without another box.
    QCOMPARE(warnings.size(), 1);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.password(), QStringLiteral("abc"));
}

void tst_PasswordDialog::passwordKeptExactlyAsTyped()
{
    PasswordDialog dialog(PasswordDialog::Mode::Open, QStringLiteral("/x/a.cbz"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(partsOf(dialog).password, "  p a s s  ");
    // Enter in the field acts through the default button, Ok.
    QTest::keyClick(partsOf(dialog).password, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // Blanks are ignored only when deciding whether the field is empty; the password itself keeps
    // those at both ends and in between.
    QCOMPARE(dialog.password(), QStringLiteral("  p a s s  "));
}

void tst_PasswordDialog::showPasswordSwitchesEcho()
{
    PasswordDialog dialog(PasswordDialog::Mode::Confirm, QString());
    const Parts parts = partsOf(dialog);
    parts.showPassword->setChecked(true);
    // One box governs both fields, and clearing it hides both again.
    QCOMPARE(parts.password->echoMode(), QLineEdit::Normal);
    QCOMPARE(parts.confirmation->echoMode(), QLineEdit::Normal);
    parts.showPassword->setChecked(false);
    QCOMPARE(parts.password->echoMode(), QLineEdit::Password);
    QCOMPARE(parts.confirmation->echoMode(), QLineEdit::Password);
}

void tst_PasswordDialog::cancelGivesNothing()
{
    PasswordDialog dialog(PasswordDialog::Mode::Open, QStringLiteral("/x/a.cbz"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClicks(partsOf(dialog).password, "secret");
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    // The field still held "secret" when Escape was pressed, so the empty result comes from the
    // rejection.
    QCOMPARE(dialog.password(), QString());
}

void tst_PasswordDialog::askOpenReturnsTheTypedPassword()
{
    QWidget owner;
    owner.show();
    // Must be armed before askOpen, which blocks until the dialog closes. The zero timer fires
    // once the dialog's modal loop runs, when the dialog is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        QTest::keyClicks(partsOf(*dialog).password, "k3y");
        QTest::mouseClick(partsOf(*dialog).ok, Qt::LeftButton);
    });
    QCOMPARE(PasswordDialog::askOpen(&owner, QStringLiteral("/x/Locked.cbz")), QStringLiteral("k3y"));
}

void tst_PasswordDialog::askNewCancelled()
{
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<PasswordDialog*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        // Both fields get the same valid password, so Ok would have returned it and only the
        // Cancel click explains the empty result.
        QTest::keyClicks(partsOf(*dialog).password, "k3y");
        QTest::keyClicks(partsOf(*dialog).confirmation, "k3y");
        QTest::mouseClick(partsOf(*dialog).cancel, Qt::LeftButton);
    });
    // Callers recognise a cancelled dialog by the empty string; Ok can't give one, since it stays
    // disabled for empty fields.
    QCOMPARE(PasswordDialog::askNew(nullptr), QString());
}

QTEST_MAIN(tst_PasswordDialog)
#include "tst_PasswordDialog.moc"
