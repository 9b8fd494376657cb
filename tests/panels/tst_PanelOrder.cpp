#include "panels/PanelOrder.h"

#include <QtTest>

using strivela::PanelOrder;

Q_DECLARE_METATYPE(strivela::PanelOrder::Columns)

class tst_PanelOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsRowsThenColumns_data();
    void readsRowsThenColumns();
};

// Each row: panels given in a shuffled order, and the order they are read in, as indices into
// the panels given. Rectangles in page pixels of a 1000 x 1500 page.
void tst_PanelOrder::readsRowsThenColumns_data()
{
    QTest::addColumn<QVector<QRect>>("panels");
    QTest::addColumn<PanelOrder::Columns>("columns");
    QTest::addColumn<QVector<int>>("expected");
    const auto ltr = PanelOrder::Columns::LeftToRight;
    const auto rtl = PanelOrder::Columns::RightToLeft;

    const QVector<QRect> grid = {QRect(500, 0, 480, 480), QRect(0, 500, 480, 480), QRect(0, 0, 480, 480),
                                 QRect(500, 500, 480, 480)};
    QTest::newRow("grid") << grid << ltr << QVector<int>{2, 0, 1, 3};
    QTest::newRow("grid, manga") << grid << rtl << QVector<int>{0, 2, 3, 1};

    // Two columns whose gutters do not line up: the left one's rows end 40 pixels lower.
    const QVector<QRect> staggered = {QRect(0, 0, 480, 520),   QRect(0, 540, 480, 420), QRect(0, 980, 480, 500),
                                      QRect(500, 0, 480, 480), QRect(500, 500, 480, 520), QRect(500, 1040, 480, 440)};
    QTest::newRow("staggered rows") << staggered << ltr << QVector<int>{0, 3, 1, 4, 2, 5};
    QTest::newRow("staggered rows, manga") << staggered << rtl << QVector<int>{3, 0, 4, 1, 5, 2};

    // A tall panel beside a stack of three: the tall one first on its side, the stack read down.
    const QVector<QRect> tallLeft = {QRect(420, 500, 560, 480), QRect(0, 0, 400, 1480), QRect(420, 1000, 560, 480),
                                     QRect(420, 0, 560, 480)};
    QTest::newRow("tall panel left of a stack") << tallLeft << ltr << QVector<int>{1, 3, 0, 2};
    QTest::newRow("stack right of a tall panel, manga") << tallLeft << rtl << QVector<int>{3, 0, 2, 1};
    // The stack's left edges do not line up and it is still read top to bottom.
    const QVector<QRect> ragged = {QRect(0, 0, 560, 480), QRect(0, 1000, 560, 480), QRect(12, 500, 548, 480),
                                   QRect(580, 0, 400, 1480)};
    QTest::newRow("ragged stack left of a tall panel") << ragged << ltr << QVector<int>{0, 2, 1, 3};

    // A row of three whose middle panel reaches into the row above, beside a tall panel and a
    // stack of two: the tall panel and the stack first, then the row left to right.
    const QVector<QRect> reaching = {QRect(0, 0, 400, 900),     QRect(420, 0, 560, 440), QRect(420, 460, 560, 470),
                                     QRect(0, 950, 300, 530),   QRect(330, 880, 300, 600), QRect(660, 950, 320, 530)};
    QTest::newRow("a panel reaching into the row above")
        << QVector<QRect>{reaching[4], reaching[2], reaching[0], reaching[5], reaching[1], reaching[3]} << ltr
        << QVector<int>{2, 4, 1, 5, 0, 3};

    // Rows of different counts under a wide panel, and a narrow inset in the last row's gutter.
    const QVector<QRect> rows = {QRect(0, 0, 980, 400), QRect(0, 420, 480, 500), QRect(500, 420, 480, 500),
                                 QRect(0, 940, 300, 540), QRect(320, 940, 300, 540), QRect(640, 940, 340, 540)};
    QTest::newRow("wide, two, three") << QVector<QRect>{rows[5], rows[3], rows[1], rows[0], rows[4], rows[2]} << ltr
                                      << QVector<int>{3, 2, 5, 1, 4, 0};

    // Panels on top of each other in both directions keep the order they came in.
    const QVector<QRect> nested = {QRect(0, 0, 980, 1480), QRect(100, 100, 700, 1200)};
    QTest::newRow("overlapping panels keep their order") << nested << ltr << QVector<int>{0, 1};
    QTest::newRow("one panel") << QVector<QRect>{QRect(0, 0, 10, 10)} << ltr << QVector<int>{0};
    QTest::newRow("no panels") << QVector<QRect>{} << ltr << QVector<int>{};
}

void tst_PanelOrder::readsRowsThenColumns()
{
    QFETCH(QVector<QRect>, panels);
    QFETCH(PanelOrder::Columns, columns);
    QFETCH(QVector<int>, expected);
    QVector<QRect> wanted;
    for (int i : expected)
        wanted.append(panels[i]);
    QCOMPARE(PanelOrder::inReadingOrder(panels, columns), wanted);
}

QTEST_GUILESS_MAIN(tst_PanelOrder)
#include "tst_PanelOrder.moc"
