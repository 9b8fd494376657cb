/*
 * Tests how rectangles cut out of a page are joined into panels: thin strips close to a panel and
 * pieces inside one are united with it, while full panels stay apart. Each row gives the pieces
 * and the exact panels expected, in order, and the map size is the same for all rows.
 */
#include "panels/PanelMerge.h"

#include <QtTest>

using strivela::PanelMerge;

class tst_PanelMerge : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void joinsPiecesIntoPanels_data();
    void joinsPiecesIntoPanels();
};

// Pieces in reading order on a 500 x 750 map, and the panels they make.
void tst_PanelMerge::joinsPiecesIntoPanels_data()
{
    QTest::addColumn<QVector<QRect>>("pieces");
    QTest::addColumn<QVector<QRect>>("panels");
    const QRect left(10, 10, 230, 350);
    const QRect right(260, 10, 230, 350);
    const QRect bottom(10, 380, 480, 360);

    QTest::newRow("panels stay apart") << QVector<QRect>{left, right, bottom} << QVector<QRect>{left, right, bottom};
    const QRect over(10, 380, 480, 40);
    const QRect under(10, 430, 480, 310);
    // The caption ends at 420 and the panel starts at 430; joined they run from 380 to 740, the
    // same rectangle as the bottom panel.
    QTest::newRow("caption over its panel")
        << QVector<QRect>{left, right, over, under} << QVector<QRect>{left, right, over.united(under)};
    const QRect picture(10, 10, 230, 300);
    const QRect captionUnder(10, 318, 230, 42);
    QTest::newRow("caption under its panel")
        << QVector<QRect>{picture, captionUnder, right, bottom} << QVector<QRect>{picture.united(captionUnder), right, bottom};
    // Here the gap is 40, from 260 to 300, against 8 in the row above, so the strip is kept as a
    // panel of its own.
    QTest::newRow("a strip far under a panel stays apart")
        << QVector<QRect>{QRect(10, 10, 230, 250), QRect(10, 300, 230, 60), right, bottom}
        << QVector<QRect>{QRect(10, 10, 230, 250), QRect(10, 300, 230, 60), right, bottom};
    // It lies wholly within the bottom panel, so joining leaves that panel's rectangle as it was.
    const QRect boxed(400, 600, 60, 120);
    QTest::newRow("a boxed corner inside a panel joins it")
        << QVector<QRect>{left, right, bottom, boxed} << QVector<QRect>{left, right, bottom};
    // It starts 2 pixels below the panel's end at 740, and the union grows to 748.
    const QRect number(240, 742, 20, 6);
    QTest::newRow("a page number joins the panel it touches")
        << QVector<QRect>{left, right, bottom, number} << QVector<QRect>{left, right, bottom.united(number)};
    // Two pictures over a page of small print: the lines are pieces too small to be panels.
    QVector<QRect> advert{QRect(10, 10, 230, 250), QRect(260, 10, 230, 250)};
    // Gives 22 lines, each 10 high with 10 between them.
    for (int y = 300; y < 740; y += 20)
        advert.append(QRect(10, y, 480, 10));
    QTest::newRow("pictures among text are one page") << advert << QVector<QRect>{QRect(0, 0, 500, 750)};
    QTest::newRow("nothing printed") << QVector<QRect>{} << QVector<QRect>{QRect(0, 0, 500, 750)};
}

void tst_PanelMerge::joinsPiecesIntoPanels()
{
    QFETCH(QVector<QRect>, pieces);
    QFETCH(QVector<QRect>, panels);
    QCOMPARE(PanelMerge::panels(pieces, QSize(500, 750)), panels);
}

QTEST_GUILESS_MAIN(tst_PanelMerge)
#include "tst_PanelMerge.moc"
