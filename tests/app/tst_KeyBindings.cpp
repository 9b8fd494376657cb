#include "app/Enablement.h"
#include "app/KeyBindings.h"

#include <QTest>

using namespace strivela;

class tst_KeyBindings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data();
    void keys();
    void turning_data();
    void turning();
    void toolbarRules();
};

void tst_KeyBindings::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("fullScreen");
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    QTest::newRow("PageDown") << int(Qt::Key_PageDown) << 0 << "next" << "next";
    QTest::newRow("Ctrl+PageDown") << int(Qt::Key_PageDown) << ctrl << "next" << "next";
    QTest::newRow("PageUp") << int(Qt::Key_PageUp) << 0 << "prev" << "prev";
    QTest::newRow("F1") << int(Qt::Key_F1) << 0 << "about" << "about";
    QTest::newRow("Space") << int(Qt::Key_Space) << 0 << "" << "next";
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << 0 << "" << "prev";
    QTest::newRow("Ctrl+O") << int(Qt::Key_O) << ctrl << "open" << "";
    QTest::newRow("Ctrl+Shift+O") << int(Qt::Key_O) << (ctrl | int(Qt::ShiftModifier)) << "" << "";
    QTest::newRow("Ctrl+B") << int(Qt::Key_B) << ctrl << KeyCommand::openFolder << "";
    QTest::newRow("Ctrl+F") << int(Qt::Key_F) << ctrl << "full" << "";
    QTest::newRow("Ctrl+I") << int(Qt::Key_I) << ctrl << "savepic" << "savepic";
    QTest::newRow("Ctrl+S") << int(Qt::Key_S) << ctrl << "saveas" << "saveas";
    QTest::newRow("Ctrl+P") << int(Qt::Key_P) << ctrl << "print" << "print";
    QTest::newRow("Ctrl+C") << int(Qt::Key_C) << ctrl << "copy" << "copy";
    QTest::newRow("Ctrl+Insert") << int(Qt::Key_Insert) << ctrl << "copy" << "copy";
    QTest::newRow("Ctrl+Alt+C") << int(Qt::Key_C) << (ctrl | alt) << "" << "";
    QTest::newRow("C alone") << int(Qt::Key_C) << 0 << "" << "";
    QTest::newRow("Alt+Enter") << int(Qt::Key_Return) << alt << "full" << KeyCommand::leaveFullScreen;
    QTest::newRow("Enter") << int(Qt::Key_Return) << 0 << "" << "";
    QTest::newRow("Esc") << int(Qt::Key_Escape) << 0 << "" << KeyCommand::leaveFullScreen;
    QTest::newRow("arrows do not scroll") << int(Qt::Key_Down) << 0 << "" << "";
    QTest::newRow("Home") << int(Qt::Key_Home) << 0 << "" << "";
}

void tst_KeyBindings::keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, window);
    QFETCH(QString, fullScreen);
    QCOMPARE(windowKey(key, Qt::KeyboardModifiers(modifiers)).command, window);
    QCOMPARE(fullScreenKey(key, Qt::KeyboardModifiers(modifiers)).command, fullScreen);
}

void tst_KeyBindings::turning_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("prev");
    QTest::addColumn<bool>("next");
    QTest::addColumn<int>("afterPrev");
    QTest::addColumn<int>("afterNext");
    QTest::newRow("first of ten") << 0 << 10 << false << true << 0 << 1;
    QTest::newRow("middle") << 4 << 10 << true << true << 3 << 5;
    QTest::newRow("last") << 9 << 10 << true << false << 8 << 9;
    QTest::newRow("single page") << 0 << 1 << false << false << 0 << 0;
}

void tst_KeyBindings::turning()
{
    QFETCH(int, index);
    QFETCH(int, count);
    QFETCH(bool, prev);
    QFETCH(bool, next);
    QFETCH(int, afterPrev);
    QFETCH(int, afterNext);
    const PageTurning t = CheckNextPrev(index, count);
    QCOMPARE(t.prev, prev);
    QCOMPARE(t.next, next);
    QCOMPARE(turnedPage(index, count, -1), afterPrev);
    QCOMPARE(turnedPage(index, count, +1), afterNext);
}

void tst_KeyBindings::toolbarRules()
{
    const QVector<ButtonRule> main = {{"open", "en"}, {"", ""}, {"copy", ""}, {"slidestop", ""}, {"about", "en"}};
    QCOMPARE(mainToolbarEnabled(main, false), QVector<bool>({true, false, false, false, true}));
    QCOMPARE(mainToolbarEnabled(main, true), QVector<bool>({true, false, true, false, true}));
    const QVector<ButtonRule> page = {{"prev", ""}, {"", ""}, {"rotl", ""}};
    QCOMPARE(pageToolbarEnabled(page, true), QVector<bool>({true, false, true}));
    QCOMPARE(pageToolbarEnabled(page, false), QVector<bool>({false, false, false}));
}

QTEST_GUILESS_MAIN(tst_KeyBindings)
#include "tst_KeyBindings.moc"
