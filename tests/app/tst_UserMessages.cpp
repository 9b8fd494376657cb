#include "app/UserMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

using namespace strivela;

namespace {

// What a box that came up showed, and where it stood against its window.
struct SeenBox {
    QString text;
    bool windowOnScreen = false;
    QPoint offCentre;   // the box's centre minus the window's
};

QPoint offCentre(const QWidget& box, const QWidget& window)
{
    return box.frameGeometry().center() - window.frameGeometry().center();
}

} // namespace

// The window's message boxes: centred on the window whenever they come, start-up included.
class tst_UserMessages : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void boxesWaitForTheWindowOnScreen();
    void boxStaysCentredWhileTheWindowGetsItsSize();

private:
    // Answers every box that comes up, noting what it showed, until stopped.
    void answerBoxes(QWidget& window);

    QVector<SeenBox> m_seen;
    bool m_answering = false;
    std::function<void(QMessageBox&)> m_whileUp;
};

void tst_UserMessages::answerBoxes(QWidget& window)
{
    m_answering = true;
    auto* timer = new QTimer(&window);
    connect(timer, &QTimer::timeout, this, [this, &window, timer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!m_answering) {
            timer->stop();
            return;
        }
        if (!box || !box->isVisible())
            return;
        if (m_whileUp)
            m_whileUp(*box);
        m_seen.push_back({box->text(), window.isVisible(), offCentre(*box, window)});
        box->accept();
    });
    timer->start(10);
}

// Asked for while the window is being built, boxes wait; once it is drawn they come, in their
// order, centred on it.
void tst_UserMessages::boxesWaitForTheWindowOnScreen()
{
    m_seen.clear();
    m_whileUp = {};
    QWidget window;
    window.setGeometry(100, 100, 900, 600);
    UserMessages messages(&window);
    answerBoxes(window);
    messages.holdUntilShown();
    messages.show(QMessageBox::Warning, QStringLiteral("первое"));
    messages.show(QMessageBox::Warning, QStringLiteral("второе"));
    // Nothing came up before the window.
    QTest::qWait(50);
    QCOMPARE(m_seen.size(), 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    messages.windowShown();
    QCOMPARE(m_seen.size(), 2);
    QCOMPARE(m_seen.at(0).text, QStringLiteral("первое"));
    QCOMPARE(m_seen.at(1).text, QStringLiteral("второе"));
    for (const SeenBox& seen : m_seen) {
        QVERIFY(seen.windowOnScreen);
        QVERIFY2(seen.offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1, %2").arg(seen.offCentre.x()).arg(seen.offCentre.y())));
    }
    // From then on a box comes at once.
    messages.show(QMessageBox::Information, QStringLiteral("третье"));
    QCOMPARE(m_seen.size(), 3);
    m_answering = false;
}

// The window manager gives the window its maximised size only after it is shown: a box that
// is up by then moves with the window's centre instead of staying in its corner.
void tst_UserMessages::boxStaysCentredWhileTheWindowGetsItsSize()
{
    m_seen.clear();
    QWidget window;
    window.setGeometry(0, 0, 500, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    UserMessages messages(&window);
    QPoint beforeMaximising;
    m_whileUp = [&](QMessageBox& box) {
        beforeMaximising = offCentre(box, window);
        window.setGeometry(0, 0, 1280, 800);
        (void)QTest::qWaitFor([&] { return offCentre(box, window).manhattanLength() <= 2; }, 1000);
    };
    answerBoxes(window);
    messages.show(QMessageBox::Warning, QStringLiteral("файл не найден"));
    m_answering = false;
    QCOMPARE(m_seen.size(), 1);
    QVERIFY(beforeMaximising.manhattanLength() <= 2);
    QVERIFY2(m_seen.at(0).offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1, %2").arg(m_seen.at(0).offCentre.x()).arg(m_seen.at(0).offCentre.y())));
}

QTEST_MAIN(tst_UserMessages)
#include "tst_UserMessages.moc"
