/*
 * Sends key events to the controls of a small window with a KeyRouter on it and checks which of
 * them become commands. The router gets two callbacks from init(): one looks up the command for a
 * key, the other records each command run and its kind of press. The tests compare these records,
 * and the text or the clipboard where a key should or should not have reached the control.
 */
#include "app/KeyRouter.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace strivela;

class tst_KeyRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void commandRunsOncePerKey_data();
    void commandRunsOncePerKey();
    void otherKeysReachTheControl();
    void shortcutOverrideIsClaimed();
    void otherWindowsKeepTheirKeys();
    void nothingWhileLookupSaysNone();
    void heldKeyIsToldApart();

private:
    QWidget* m_window = nullptr;
    QComboBox* m_box = nullptr;
    QLineEdit* m_edit = nullptr;
    KeyRouter* m_router = nullptr;
    // Filled together, so the same index in both lists means the same run.
    QList<Command> m_ran;
    QList<Press> m_presses;
    bool m_active = true;
};

void tst_KeyRouter::init()
{
    // One test object serves all the tests and data rows, so the records of the last one have to
    // go first.
    m_ran.clear();
    m_presses.clear();
    m_active = true;
    m_window = new QWidget;
    auto* layout = new QVBoxLayout(m_window);
    m_box = new QComboBox;
    m_box->setEditable(true);
    m_edit = new QLineEdit;
    layout->addWidget(m_box);
    layout->addWidget(m_edit);
    m_router = new KeyRouter(
        m_window,
        [this](int key, Qt::KeyboardModifiers modifiers) -> std::optional<Command> {
            // Read at each key, so a test can switch the lookup off after the router is made.
            if (!m_active)
                return std::nullopt;
            // PageDown counts with any modifiers, which is why Ctrl+PageDown also runs Next below;
            // Copy wants exactly Ctrl.
            if (key == Qt::Key_PageDown)
                return Command::Next;
            if (key == Qt::Key_C && modifiers == Qt::ControlModifier)
                return Command::Copy;
            return std::nullopt;
        },
        [this](Command command, Press press) {
            m_ran << command;
            m_presses << press;
        });
    m_window->show();
    m_window->activateWindow();
    // A control gets the focus only in an active window, and the tests wait for that focus.
    QVERIFY(QTest::qWaitForWindowActive(m_window));
}

void tst_KeyRouter::cleanup()
{
    delete m_window;   // takes the router with it
    m_window = nullptr;
}

void tst_KeyRouter::commandRunsOncePerKey_data()
{
    QTest::addColumn<QString>("target");
    QTest::newRow("line edit with the focus") << "edit";
    // The box's own line edit hands its focus to the box, and an ignored key climbs from the
    // line edit to the box, the window and so on: the command still runs once.
    QTest::newRow("combo box's line edit") << "boxedit";
    QTest::newRow("combo box") << "box";
}

void tst_KeyRouter::commandRunsOncePerKey()
{
    QFETCH(QString, target);
    QWidget* receiver = target == "edit" ? static_cast<QWidget*>(m_edit)
        : target == "box"                ? static_cast<QWidget*>(m_box)
                                         : m_box->lineEdit();
    receiver->setFocus();
    // hasFocus() follows the focus proxy, so this holds for the combo box's line edit as well,
    // although the box has the focus.
    QTRY_VERIFY(receiver->hasFocus());
    QTest::keyClick(receiver, Qt::Key_PageDown);
    QCOMPARE(m_ran, QList<Command>{Command::Next});
    QTest::keyClick(receiver, Qt::Key_PageDown, Qt::ControlModifier);
    // The list is not cleared between the keys: two keys must give two entries, and a key handled
    // again on its way up would add a third.
    QCOMPARE(m_ran, (QList<Command>{Command::Next, Command::Next}));
}

void tst_KeyRouter::otherKeysReachTheControl()
{
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    QTest::keyClicks(m_edit, "abc");
    QCOMPARE(m_edit->text(), QString("abc"));
    QVERIFY(m_ran.isEmpty());
}

void tst_KeyRouter::shortcutOverrideIsClaimed()
{
    m_edit->setText("text of the control");
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    m_edit->selectAll();
    // With all the text selected, a Ctrl+C that reached the line edit would overwrite this mark on
    // the clipboard.
    QApplication::clipboard()->setText("before");
    QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(m_ran, QList<Command>{Command::Copy});
    QCOMPARE(QApplication::clipboard()->text(), QString("before"));
}

void tst_KeyRouter::otherWindowsKeepTheirKeys()
{
    QLineEdit dialogEdit;
    dialogEdit.show();
    dialogEdit.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialogEdit));
    QTest::keyClick(&dialogEdit, Qt::Key_PageDown);
    QVERIFY(m_ran.isEmpty());
    // A control of the window that is not where keys go (no focus) does not count either.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    m_box->setFocus();
    QTRY_VERIFY(m_box->hasFocus());
    // keyClick delivers straight to the widget it is given, so the key arrives although the box
    // has the focus.
    QTest::keyClick(m_edit, Qt::Key_PageDown);
    QVERIFY(m_ran.isEmpty());
}

void tst_KeyRouter::nothingWhileLookupSaysNone()
{
    m_active = false;
    m_edit->setText("abc");
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    m_edit->selectAll();
    QTest::keyClick(m_edit, Qt::Key_C, Qt::ControlModifier);
    QVERIFY(m_ran.isEmpty());
    // The reverse of shortcutOverrideIsClaimed: with no command found, the line edit does its own
    // copying.
    QCOMPARE(QApplication::clipboard()->text(), QString("abc"));
}

// A key held down comes as a press and then its repeats; the command hears which is which.
void tst_KeyRouter::heldKeyIsToldApart()
{
    m_edit->setFocus();
    QTRY_VERIFY(m_edit->hasFocus());
    QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
    QApplication::sendEvent(m_edit, &press);
    for (int i = 0; i < 2; ++i) {
        // The last argument marks the event as an auto-repeat, which keyClick cannot do.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(m_edit, &repeat);
    }
    // No release was sent for the held key, so this press counts as fresh by its own auto-repeat
    // flag.
    QTest::keyClick(m_edit, Qt::Key_PageDown);
    // One press, two repeats and one click make four runs: a repeat runs the command too.
    QCOMPARE(m_ran, QList<Command>(4, Command::Next));
    QCOMPARE(m_presses, (QList<Press>{Press::Fresh, Press::Repeated, Press::Repeated, Press::Fresh}));
}

QTEST_MAIN(tst_KeyRouter)
#include "tst_KeyRouter.moc"
