/*
 * Draws comic pages whose true panel rectangles are known, runs the detector on them and compares
 * what it finds. The data slots build the pages and the slots of the same name, without the
 * suffix, fetch them row by row. Rectangles are compared by position in the list, so a right set
 * of panels in the wrong order fails too. Pages with nothing to split must come back as one
 * rectangle covering the image, while an image that holds nothing gives an empty list.
 */
#include "panels/PanelDetector.h"

#include "support/PanelPages.h"

#include <QtTest>

using strivela::PanelDetector;
using namespace fixtures;

// Both types travel through test table columns, which store values as QVariant, so Qt has to know
// them as metatypes.
Q_DECLARE_METATYPE(fixtures::PanelPage)
Q_DECLARE_METATYPE(strivela::PanelDetector::Order)

namespace {

// Overlap of two rectangles as shared area over covered area: 1 for equal ones, 0 for ones that do
// not meet, since their intersection is then empty. Two 100 x 100 squares shifted by 5 pixels
// share 9500 of 10500, about 0.905; shifted by 10 they share 9000 of 11000, about 0.82.
double iou(const QRect& a, const QRect& b)
{
    const QRect shared = a.intersected(b);
    const double common = double(shared.width()) * shared.height();
    const double all = double(a.width()) * a.height() + double(b.width()) * b.height() - common;
    // Two empty rectangles cover no area, and the check keeps that from dividing by zero.
    return all > 0 ? common / all : 0.0;
}

// Text for failure messages, such as "[10,20 300x400] [320,20 300x400]", so that a failed row
// shows where the panels were without opening the picture.
QString listed(const QVector<QRect>& rects)
{
    QStringList parts;
    for (const QRect& r : rects)
        parts << QStringLiteral("[%1,%2 %3x%4]").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    return parts.join(QLatin1Char(' '));
}

// Starts from the default style and lets the caller change a few fields. The parameter is a plain
// function pointer, so the lambdas given here cannot capture anything.
PanelPageStyle styled(void (*change)(PanelPageStyle&))
{
    PanelPageStyle style;
    change(style);
    return style;
}

} // namespace

class tst_PanelDetector : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsPanelsInReadingOrder_data();
    void findsPanelsInReadingOrder();
    void mangaOrderReadsRowsRightToLeft();
    void pagesWithoutPanels_data();
    void pagesWithoutPanels();
    void damagedPageKeepsWhatWasDrawn();
};

// Each entry of the table gives two test rows: the page as drawn, read left to right, and its
// mirror image, read right to left. A new layout is therefore tested in both directions by adding
// one line.
void tst_PanelDetector::findsPanelsInReadingOrder_data()
{
    QTest::addColumn<PanelPage>("page");
    QTest::addColumn<PanelDetector::Order>("order");
    const QSize scan(1200, 1800);
    const QSize modern(1988, 3056);
    const PanelPageStyle plain;
    const auto aged = styled([](PanelPageStyle& s) { s.paper = QColor(236, 222, 180); s.speckles = true; s.frameWidth = 2; });
    const auto frameless = styled([](PanelPageStyle& s) { s.frames = false; });
    const auto black = styled([](PanelPageStyle& s) { s.paper = QColor(12, 12, 12); s.frames = false; });
    const auto blue = styled([](PanelPageStyle& s) { s.paper = QColor(150, 200, 235); });
    const auto balloons = styled([](PanelPageStyle& s) { s.balloonsOverGutters = true; });
    struct Row {
        const char* name;
        PanelLayout layout;
        PanelPageStyle style;
        QSize size;
    };
    const Row rows[] = {
        {"grid 3x3", gridLayout(3, 3), plain, scan},
        {"grid 2x2 on aged paper", gridLayout(2, 2), aged, QSize(800, 1200)},
        {"rows of 1, 2, 3 and 2", rowsLayout({1, 2, 3, 2}), plain, modern},
        {"tall panel left of a stack: tall first", tallBesideStack(3, true), plain, scan},
        {"stack left of a tall panel: stack first", tallBesideStack(2, false), plain, scan},
        {"wide, tall beside stack, row of three", mixedLayout(), aged, scan},
        {"frameless panels", rowsLayout({2, 2, 1}), frameless, scan},
        {"frameless tall panel beside a stack", tallBesideStack(3, true, 0.35), frameless, scan},
        {"black gutters", gridLayout(2, 3), black, scan},
        {"coloured gutters", tallBesideStack(3, false), blue, scan},
        {"balloons over gutters, grid", gridLayout(2, 3), balloons, scan},
        {"balloons over gutters, rows", rowsLayout({2, 3, 2}), balloons, modern},
        {"balloons over gutters beside a tall panel", mixedLayout(), balloons, QSize(800, 1200)},
        {"staggered rows", staggeredRowsLayout(), plain, scan},
        {"staggered rows on aged paper", staggeredRowsLayout(), aged, modern},
        {"tall panel between stacks whose gutters line up", tallBetweenStacks(), plain, scan},
        {"frameless tall panel between lined-up stacks", tallBetweenStacks(0.26), frameless, modern},
        {"one panel inside the margins", gridLayout(1, 1), plain, scan},
    };
    // The entries are numbered from 100 in table order, so the 18 entries take 100 to 117. An
    // entry put in the middle shifts the seeds of those after it; adding at the end leaves the
    // existing pages with theirs.
    quint32 seed = 100;
    for (const Row& row : rows) {
        // A copy, because the table is const and several entries start from the same named style.
        PanelPageStyle style = row.style;
        style.seed = seed++;
        const PanelPage page = drawPanelPage(QString::fromLatin1(row.name), row.size, row.layout, style);
        QTest::newRow(row.name) << page << PanelDetector::Order::LeftToRight;
        // The mirror is made from the page already drawn, so both rows share one seed and one set
        // of true panels.
        QTest::newRow(qPrintable(page.name + QStringLiteral(", manga"))) << mirroredPage(page)
                                                                       << PanelDetector::Order::RightToLeft;
    }
}

void tst_PanelDetector::findsPanelsInReadingOrder()
{
    QFETCH(PanelPage, page);
    QFETCH(PanelDetector::Order, order);
    const QVector<QRect> found = PanelDetector::detect(page.image, order);
    // The count is checked first because a failed check leaves the slot, and the loop below
    // indexes both lists with the same number.
    QVERIFY2(found.size() == page.panels.size(),
             qPrintable(QStringLiteral("found %1, true %2").arg(listed(found), listed(page.panels))));
    for (int i = 0; i < found.size(); ++i) {
        // An overlap of 0.9 allows edges to be off by a few pixels but not a panel that has
        // swallowed its neighbour or lost a strip. On a panel 500 pixels wide and found at full
        // height, a side may be off by up to 50 pixels inwards.
        QVERIFY2(iou(found[i], page.panels[i]) >= 0.9,
                 qPrintable(QStringLiteral("panel %1: found %2, true %3")
                                .arg(i + 1)
                                .arg(listed({found[i]}), listed({page.panels[i]}))));
    }
}

// The same picture read left to right and right to left: rows stay in order, the panels
// within each row turn round.
void tst_PanelDetector::mangaOrderReadsRowsRightToLeft()
{
    // Three columns and two rows. In the second row, manga places 3, 4 and 5 must equal western
    // places 5, 4 and 3. The comparison is exact, so the order may change only the sequence, not
    // the rectangles themselves.
    const PanelPage page = drawPanelPage(QStringLiteral("grid"), QSize(1200, 1800), gridLayout(3, 2), PanelPageStyle());
    const QVector<QRect> western = PanelDetector::detect(page.image, PanelDetector::Order::LeftToRight);
    const QVector<QRect> manga = PanelDetector::detect(page.image, PanelDetector::Order::RightToLeft);
    QCOMPARE(western.size(), 6);
    QCOMPARE(manga.size(), 6);
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 3; ++column)
            QCOMPARE(manga[row * 3 + column], western[row * 3 + 2 - column]);
    }
    // The loop would also pass if both orders were swapped; this pins left to right to its
    // meaning.
    QVERIFY(western[0].left() < western[1].left());
}

// Pages on which a detector could be tempted to see panels, or has nothing to see. They share one
// expected result, so the table needs no column for it.
void tst_PanelDetector::pagesWithoutPanels_data()
{
    QTest::addColumn<QImage>("image");
    PanelPageStyle splash;
    splash.fullBleed = true;
    QTest::newRow("splash printed to the edges")
        << drawPanelPage(QStringLiteral("splash"), QSize(1200, 1800), {}, splash).image;
    QImage blank(900, 1400, QImage::Format_RGB32);
    blank.fill(QColor(245, 245, 240));
    QTest::newRow("blank page") << blank;
    QImage text = blank.copy();
    QPainter painter(&text);
    QFont font;
    font.setPixelSize(18);
    painter.setFont(font);
    for (int line = 0; line < 50; ++line)
        painter.drawText(80, 120 + line * 24, QStringLiteral("Panels are read in order, one at a time, line %1.").arg(line));
    // Painting must be finished before the image is handed on, and the same painter can begin on
    // another image only after it has ended.
    painter.end();
    QTest::newRow("page of text") << text;
    // An advertisement: a strip of two pictures over columns of small print.
    QImage advert = blank.copy();
    painter.begin(&advert);
    // Beginning on a new image resets the painter to its defaults, so the font has to be set
    // again.
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 3));
    painter.setBrush(QColor(200, 120, 90));
    painter.drawRect(80, 80, 360, 520);
    painter.drawRect(460, 80, 360, 520);
    // The pictures end at 600 and the text lines run from 660 to 1284, in two columns under them.
    for (int line = 0; line < 27; ++line) {
        painter.drawText(80, 660 + line * 24, QStringLiteral("Send no money, line %1").arg(line));
        painter.drawText(480, 660 + line * 24, QStringLiteral("Order today, line %1").arg(line));
    }
    painter.end();
    QTest::newRow("advertisement: pictures among text") << advert;
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    QTest::newRow("one pixel") << tiny;
}

void tst_PanelDetector::pagesWithoutPanels()
{
    QFETCH(QImage, image);
    const QVector<QRect> found = PanelDetector::detect(image, PanelDetector::Order::LeftToRight);
    // The fallback is one panel the size of the page, so a reader going panel by panel still has
    // something to show.
    QCOMPARE(found, QVector<QRect>{image.rect()});
}

// A page that could not be read has no panels; one cut off halfway (the rest grey, as a
// truncated JPEG decodes) keeps the panels above the cut.
void tst_PanelDetector::damagedPageKeepsWhatWasDrawn()
{
    QVERIFY(PanelDetector::detect(QImage(), PanelDetector::Order::LeftToRight).isEmpty());
    PanelPage page = drawPanelPage(QStringLiteral("grid"), QSize(1200, 1800), gridLayout(2, 3), PanelPageStyle());
    QPainter painter(&page.image);
    // The grid has two columns, so its first two panels are the top row, which the grey from 1000
    // down leaves whole.
    painter.fillRect(QRect(0, 1000, 1200, 800), QColor(128, 128, 128));
    painter.end();
    const QVector<QRect> found = PanelDetector::detect(page.image, PanelDetector::Order::LeftToRight);
    // The exact count is left open, since the cut runs through the grid; at least three also makes
    // the two lookups below valid.
    QVERIFY2(found.size() >= 3, qPrintable(listed(found)));
    QVERIFY(iou(found[0], page.panels[0]) >= 0.9);
    QVERIFY(iou(found[1], page.panels[1]) >= 0.9);
    for (const QRect& panel : found)
        QVERIFY(page.image.rect().contains(panel));
}

// The generated pages draw a page number, which needs fonts.
QTEST_MAIN(tst_PanelDetector)
#include "tst_PanelDetector.moc"
