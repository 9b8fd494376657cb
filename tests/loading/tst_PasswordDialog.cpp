/*
 * Builds a test program whose class declares no test slots.
 */
#include <QtTest>
class tst_PasswordDialog : public QObject {
    Q_OBJECT
};
QTEST_MAIN(tst_PasswordDialog)
#include "tst_PasswordDialog.moc"
