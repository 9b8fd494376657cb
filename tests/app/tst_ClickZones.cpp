/*
 * Pins down two rules about the mouse on a page: which part of its width turns it, and which
 * button sequences count as a click. The table for the first rule runs clickTurn twice per row,
 * once in left-to-right order and once for manga, with no widget involved. The second rule is
 * tested on a real PagePicture that gets mouse events while signal spies count what it reports.
 */
#include "app/ClickZones.h"
#include "view/PagePicture.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <optional>

using namespace strivela;
using MaybeCommand = std::optional<Command>;
// Lets an optional command be stored in a test table and fetched again; the macro has to stand at
// global scope, outside the namespace.
Q_DECLARE_METATYPE(MaybeCommand)

namespace strivela {

// QCOMPARE prints this text when a row fails. It stands in the namespace of Command so that
// argument-dependent lookup finds it, and it returns qstrdup copies because QTest frees the string
// with delete[].
char* toString(const MaybeCommand& command)
{
    if (!command)
        return qstrdup("(none)");
    return qstrdup(*command == Command::Next ? "next" : *command == Command::Prev ? "prev" : "other");
}

} // namespace strivela

class tst_ClickZones : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void thirds_data();
    void thirds();
    void clickIsNotADrag_data();
    void clickIsNotADrag();
    void doubleClickIsOneClick();
};

void tst_ClickZones::thirds_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<MaybeCommand>("leftToRight");
    QTest::addColumn<MaybeCommand>("manga");
    const MaybeCommand next = Command::Next;
    const MaybeCommand prev = Command::Prev;
    const MaybeCommand none;
    QTest::newRow("left edge") << 0 << 900 << prev << next;
    QTest::newRow("last pixel of the left third") << 299 << 900 << prev << next;
    QTest::newRow("first pixel of the middle") << 300 << 900 << none << none;
    QTest::newRow("middle") << 450 << 900 << none << none;
    QTest::newRow("last pixel of the middle") << 599 << 900 << none << none;
    QTest::newRow("first pixel of the right third") << 600 << 900 << next << prev;
    QTest::newRow("right edge") << 899 << 900 << next << prev;
    // Two thirds of 1000 is 666.67, so 667 is the first pixel of the right zone and 666 in the
    // next row is still in the middle.
    QTest::newRow("width not a multiple of three") << 667 << 1000 << next << prev;
    QTest::newRow("just short of two thirds") << 666 << 1000 << none << none;
    // Positions run from 0 to width - 1, so x equal to the width is already outside and turns
    // nothing.
    QTest::newRow("outside on the right") << 900 << 900 << none << none;
    QTest::newRow("outside on the left") << -1 << 900 << none << none;
    QTest::newRow("no width") << 0 << 0 << none << none;
}

void tst_ClickZones::thirds()
{
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(MaybeCommand, leftToRight);
    QFETCH(MaybeCommand, manga);
    QCOMPARE(clickTurn(x, width, false), leftToRight);
    QCOMPARE(clickTurn(x, width, true), manga);
}

void tst_ClickZones::clickIsNotADrag_data()
{
    QTest::addColumn<int>("moveBy");
    QTest::addColumn<bool>("click");
    // The threshold is a setting of the running platform, so the distances are built from it
    // instead of being fixed numbers.
    const int drag = QApplication::startDragDistance();
    QTest::newRow("still") << 0 << true;
    QTest::newRow("a tremble") << drag - 1 << true;
    QTest::newRow("a pan") << drag + 10 << false;
}

void tst_ClickZones::clickIsNotADrag()
{
    QFETCH(int, moveBy);
    QFETCH(bool, click);
    PagePicture picture;
    picture.resize(300, 200);
    picture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture));
    QSignalSpy clicks(&picture, &PagePicture::clicked);
    QSignalSpy drags(&picture, &PagePicture::dragEnded);
    const QPoint from(250, 100);
    QTest::mousePress(&picture, Qt::LeftButton, {}, from);
    // The event is built by hand so that it reports the left button as held during the move, while
    // no button is named as its cause.
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(moveBy, 0)), picture.mapToGlobal(QPointF(from + QPoint(moveBy, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(&picture, &move);
    QTest::mouseRelease(&picture, Qt::LeftButton, {}, from + QPoint(moveBy, 0));
    // The end of a drag is expected once in each row, even for a still mouse; only the clicked
    // signal tells the cases apart.
    QCOMPARE(drags.size(), 1);
    QCOMPARE(clicks.size(), click ? 1 : 0);
    // The click reports where the button was released: with a drag distance of 10, the tremble
    // ends at (259, 100), not at (250, 100).
    if (click)
        QCOMPARE(clicks.first().first().toPoint(), from + QPoint(moveBy, 0));
}

void tst_ClickZones::doubleClickIsOneClick()
{
    PagePicture picture;
    picture.resize(300, 200);
    QSignalSpy clicks(&picture, &PagePicture::clicked);
    QSignalSpy doubles(&picture, &PagePicture::doubleClicked);
    const auto send = [&picture](QEvent::Type type, Qt::MouseButton button) {
        const QPointF at(20, 100);
        // A release reports the buttons still held after it, which is none; the other events
        // include their own button.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, picture.mapToGlobal(at), button, held, {});
        QApplication::sendEvent(&picture, &event);
    };
    // A double click comes as a press and a release, then a press with its double press.
    const auto doubleClick = [&send](Qt::MouseButton button) {
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
                                        QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease})
            send(type, button);
    };
    doubleClick(Qt::LeftButton);
    QCOMPARE(doubles.size(), 1);
    // Two presses and two releases have gone by, yet only the first pair may count as a click.
    QCOMPARE(clicks.size(), 1);
    // A right button's double press is no full-screen toggle.
    doubleClick(Qt::RightButton);
    // The spies are not cleared in between, so unchanged totals mean that the right button added
    // nothing.
    QCOMPARE(doubles.size(), 1);
    QCOMPARE(clicks.size(), 1);
}

QTEST_MAIN(tst_ClickZones)
#include "tst_ClickZones.moc"
