/*
 * Checks how line, screen and notch steps move a scroll position between 0 and a maximum, and in
 * which cases they ask for a page turn. Rows name the kind of step as text, and one test body
 * picks the function by that name. A step that reaches an end stops there; screen and notch steps
 * turn when they start at that end.
 */
#include "view/ReaderScroll.h"

#include <QTest>

using namespace strivela;

// Lets a ScrollStep travel through the QVariant-based table columns; the macro belongs outside any
// namespace, hence the full type name.
Q_DECLARE_METATYPE(strivela::ScrollStep)

namespace std {
// QCOMPARE's message for a step.
inline char* toString(const strivela::ScrollStep& step)
{
    const char* turn = step.turn == ScrollTurn::Next ? "next" : step.turn == ScrollTurn::Previous ? "previous" : "none";
    // The caller frees the result with delete[], so this is a heap copy and not a pointer into the
    // temporary QByteArray.
    return QTest::toString(QByteArray::number(step.value) + " turn " + turn);
}
} // namespace std

// The reader-style steps over a page: where each leaves the scroll, and when it turns instead.
class tst_ReaderScroll : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void steps_data();
    void steps();
};

void tst_ReaderScroll::steps_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("direction");
    QTest::addColumn<ScrollStep>("expected");
    // Must equal the view in steps(), because it is not a column of the table.
    const int view = 700;   // a tenth is 70
    QTest::newRow("Down: a tenth of the view") << "line" << 0 << 2000 << 1 << ScrollStep{70, ScrollTurn::None};
    QTest::newRow("Up: a tenth back") << "line" << 500 << 2000 << -1 << ScrollStep{430, ScrollTurn::None};
    QTest::newRow("Down stops at the bottom") << "line" << 1990 << 2000 << 1 << ScrollStep{2000, ScrollTurn::None};
    QTest::newRow("Down at the bottom never turns") << "line" << 2000 << 2000 << 1 << ScrollStep{2000, ScrollTurn::None};
    QTest::newRow("Space: a screen") << "screen" << 100 << 2000 << 1 << ScrollStep{100 + view, ScrollTurn::None};
    // 1500 + 700 would be 2200; the step is cut to 2000 and the page stays.
    QTest::newRow("Space reaches the bottom first") << "screen" << 1500 << 2000 << 1 << ScrollStep{2000, ScrollTurn::None};
    QTest::newRow("Space at the bottom turns") << "screen" << 2000 << 2000 << 1 << ScrollStep{2000, ScrollTurn::Next};
    QTest::newRow("Shift+Space at the top turns back") << "screen" << 0 << 2000 << -1
                                                       << ScrollStep{0, ScrollTurn::Previous};
    // With a maximum of 0 the position is top and bottom at once, so the direction decides the
    // turn.
    QTest::newRow("Space over a page that fits turns") << "screen" << 0 << 0 << 1 << ScrollStep{0, ScrollTurn::Next};
    QTest::newRow("a notch: a tenth") << "notch" << 0 << 2000 << 1 << ScrollStep{70, ScrollTurn::None};
    QTest::newRow("the notch that reaches the bottom does not turn")
        << "notch" << 1950 << 2000 << 1 << ScrollStep{2000, ScrollTurn::None};
    QTest::newRow("a further notch at the bottom turns") << "notch" << 2000 << 2000 << 1
                                                         << ScrollStep{2000, ScrollTurn::Next};
    QTest::newRow("a notch up at the top turns back") << "notch" << 0 << 2000 << -1
                                                      << ScrollStep{0, ScrollTurn::Previous};
    // 2500 is taken as 2000 first, which makes this a notch from the bottom.
    QTest::newRow("a value beyond the range counts as its end")
        << "notch" << 2500 << 2000 << 1 << ScrollStep{2000, ScrollTurn::Next};
}

void tst_ReaderScroll::steps()
{
    QFETCH(QString, kind);
    QFETCH(int, value);
    QFETCH(int, max);
    QFETCH(int, direction);
    QFETCH(ScrollStep, expected);
    const int view = 700;
    // Any kind other than "line" and "screen" runs notch(), so a misspelt row would test the wrong
    // function.
    const ScrollStep step = kind == "line"     ? ReaderScroll::line(value, max, view, direction)
                            : kind == "screen" ? ReaderScroll::screen(value, max, view, direction)
                                               : ReaderScroll::notch(value, max, view, direction);
    QCOMPARE(step, expected);
}

QTEST_GUILESS_MAIN(tst_ReaderScroll)
#include "tst_ReaderScroll.moc"
