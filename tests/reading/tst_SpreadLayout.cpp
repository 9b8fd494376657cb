/*
 * Checks how a comic's pages are arranged into places, as single pages, spreads or halves of wide
 * pages, and where two pages land when drawn side by side. Rows describe pages in short text,
 * which sizesOf turns into sizes and kindOf into kinds; build or splitWide makes a layout from
 * those, and describe writes it back as text to compare. Named rows pin down exact pairings, and a
 * sweep over many combinations checks what has to hold for all of them. Pages count from 0 except
 * in labels, which count from 1.
 */
#include "reading/SpreadLayout.h"

#include <QTest>

using namespace strivela;

namespace {

// "p" a portrait page (800x1200), "w" a wide one (1600x1200), "?" one whose header gave no
// size, or a size written out ("1000x1000").
QVector<QSize> sizesOf(const QString& pages)
{
    QVector<QSize> sizes;
    for (const QString& token : pages.split(' ', Qt::SkipEmptyParts)) {
        // A "?" becomes a default QSize, which is invalid with both sides at -1, so kindOf answers
        // Unknown for it.
        if (token == "p")
            sizes << QSize(800, 1200);
        else if (token == "w")
            sizes << QSize(1600, 1200);
        else if (token == "?")
            sizes << QSize();
        else
            sizes << QSize(token.section('x', 0, 0).toInt(), token.section('x', 1, 1).toInt());
    }
    return sizes;
}

// "0 1-2 3": single pages and spreads, pages from 0.
QString describe(const ReadingLayout& layout)
{
    QStringList places;
    // The half is asked about first, so "1/2" is the second half of page 1, while "1-2" is a
    // spread of two pages.
    for (const ReadingPosition& p : layout)
        places << (p.half > 0         ? QString("%1/%2").arg(p.page).arg(p.half)
                   : p.pageCount == 1 ? QString::number(p.page)
                                      : QString("%1-%2").arg(p.page).arg(p.lastPage()));
    return places.join(' ');
}

QVector<int> pagesOf(const QString& list)
{
    QVector<int> pages;
    // An empty text gives an empty list. Numbers outside the comic are kept as they are, since
    // some rows test just such hints.
    for (const QString& n : list.split(' ', Qt::SkipEmptyParts))
        pages << n.toInt();
    return pages;
}

} // namespace

Q_DECLARE_METATYPE(strivela::ReadingPosition)

class tst_SpreadLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void kindOf_data();
    void kindOf();
    void pairing_data();
    void pairing();
    void everyPageInExactlyOnePlace();
    void sides_data();
    void sides();
    void placement_data();
    void placement();
    void splitWide_data();
    void splitWide();
    void halves_data();
    void halves();
    void labels_data();
    void labels();
};

void tst_SpreadLayout::kindOf_data()
{
    QTest::addColumn<QSize>("size");
    // Kinds travel as int, so the enum needs no registration and a failed row prints two numbers.
    QTest::addColumn<int>("kind");
    QTest::newRow("portrait") << QSize(800, 1200) << int(PageKind::Portrait);
    // The limit is strict: 1000 by 1000 is still portrait, and one more pixel of width makes the
    // page wide.
    QTest::newRow("square counts as portrait") << QSize(1000, 1000) << int(PageKind::Portrait);
    QTest::newRow("one pixel wider than tall") << QSize(1001, 1000) << int(PageKind::Wide);
    QTest::newRow("no size") << QSize() << int(PageKind::Unknown);
    // One usable side is not enough; both have to be above zero for a page to have a kind.
    QTest::newRow("zero width") << QSize(0, 1200) << int(PageKind::Unknown);
    QTest::newRow("negative") << QSize(-5, 10) << int(PageKind::Unknown);
}

void tst_SpreadLayout::kindOf()
{
    QFETCH(QSize, size);
    QFETCH(int, kind);
    QCOMPARE(int(SpreadLayout::kindOf(size)), kind);
}

void tst_SpreadLayout::pairing_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<bool>("coverAlone");
    QTest::addColumn<bool>("shifted");
    QTest::addColumn<QString>("frontCovers");
    QTest::addColumn<QString>("doublePages");
    QTest::addColumn<QString>("expected");

    // Page 0 stands alone as the cover, 1-2 and 3-4 pair up, and page 5 is left with no partner.
    QTest::newRow("cover alone, then pairs") << "p p p p p p" << true << false << "" << "" << "0 1-2 3-4 5";
    QTest::newRow("even count leaves the last alone") << "p p p p" << true << false << "" << "" << "0 1-2 3";
    QTest::newRow("without the cover alone") << "p p p p p" << false << false << "" << "" << "0-1 2-3 4";
    QTest::newRow("one page") << "p" << true << false << "" << "" << "0";
    QTest::newRow("one page, shifted") << "p" << true << true << "" << "" << "0";
    QTest::newRow("one wide page") << "w" << false << false << "" << "" << "0";
    QTest::newRow("two pages") << "p p" << true << false << "" << "" << "0 1";
    QTest::newRow("two pages, cover not alone") << "p p" << false << false << "" << "" << "0-1";
    QTest::newRow("no pages") << "" << true << false << "" << "" << "";
    QTest::newRow("every page wide") << "w w w w w" << true << false << "" << "" << "0 1 2 3 4";
    QTest::newRow("every page wide, shifted") << "w w w w" << false << true << "" << "" << "0 1 2 3";
    // The wide page 3 stands alone and pairing starts afresh behind it, with 4-5. Page 6 is then
    // left over.
    QTest::newRow("wide page in the middle breaks the pairing")
        << "p p p w p p p" << true << false << "" << "" << "0 1-2 3 4-5 6";
    // Page 3 would pair with page 4, but that one is wide, so 3 stays single and the next pair
    // starts at 5.
    QTest::newRow("wide page after an odd run")
        << "p p p p w p p" << true << false << "" << "" << "0 1-2 3 4 5-6";
    QTest::newRow("two wide pages side by side") << "p p w w p p" << true << false << "" << "" << "0 1 2 3 4-5";
    QTest::newRow("wide cover") << "w p p p" << true << false << "" << "" << "0 1-2 3";
    QTest::newRow("wide last page") << "p p p w" << true << false << "" << "" << "0 1-2 3";
    // After the cover, page 1 is set apart too, which turns the pairs 1-2 and 3-4 into 2-3 and
    // 4-5.
    QTest::newRow("shift moves the pairs by one") << "p p p p p p" << true << true << "" << "" << "0 1 2-3 4-5";
    // With no lone cover the shift acts on page 0 itself, so the pairs start at page 1.
    QTest::newRow("shift without a lone cover") << "p p p p p" << false << true << "" << "" << "0 1-2 3-4";
    // The shift sets page 1 apart and moves the pairs up to the wide page 4. Behind it pairing
    // starts as usual with 5-6, so a shift in the front part leaves later parts as they were.
    QTest::newRow("shift reaches only to the first page that stands alone")
        << "p p p p w p p p" << true << true << "" << "" << "0 1 2-3 4 5-6 7";
    // Page 0 is alone already because it is wide, so the shift goes to page 1 and is not spent on
    // the cover.
    QTest::newRow("shift after a wide cover") << "w p p p p" << false << true << "" << "" << "0 1 2-3 4";
    QTest::newRow("unknown sizes pair as portrait pages") << "? ? ? p ?" << true << false << "" << "" << "0 1-2 3-4";
    QTest::newRow("square pages pair") << "p 1000x1000 1000x1000" << true << false << "" << "" << "0 1-2";
    QTest::newRow("pages of wildly different heights still pair")
        << "p 100x15000 3000x3001 p" << true << false << "" << "" << "0 1-2 3";
    // The hint replaces page 0 as the cover: 0 and 1 pair, and page 2 stands alone in the middle.
    QTest::newRow("front cover hint elsewhere") << "p p p p p p" << true << false << "2" << "" << "0-1 2 3-4 5";
    QTest::newRow("two front covers") << "p p p p p p" << true << false << "0 3" << "" << "0 1-2 3 4-5";
    // Neither 9 nor -1 is a page of this comic, so the result is the same as with no hint.
    QTest::newRow("front cover hint past the end falls back to page 0")
        << "p p p p" << true << false << "9 -1" << "" << "0 1-2 3";
    // Front cover hints only say which page is the cover. Whether covers stand alone is up to
    // coverAlone, which is off here.
    QTest::newRow("front cover hint unused when the cover pairs")
        << "p p p p" << false << false << "2" << "" << "0-1 2-3";
    QTest::newRow("double page hint stands alone like a wide page")
        << "p p p p p p" << true << false << "" << "3" << "0 1-2 3 4-5";
    QTest::newRow("double page hint on a page already wide") << "p p w p p" << true << false << "" << "2"
                                                             << "0 1 2 3-4";
    // Page 0 is single because its neighbour is the cover, and the shift is used up there, so 2-3
    // still pair. Page 4 has no partner because page 5 is marked as a double page, and 6-7 start
    // afresh.
    QTest::newRow("hints and shift together") << "p p p p p p p p" << true << true << "1" << "5"
                                              << "0 1 2-3 4 5 6-7";
}

void tst_SpreadLayout::pairing()
{
    QFETCH(QString, pages);
    QFETCH(bool, coverAlone);
    QFETCH(bool, shifted);
    QFETCH(QString, frontCovers);
    QFETCH(QString, doublePages);
    QFETCH(QString, expected);
    // The layout is built from kinds alone, without the sizes, so pages of very different heights
    // can still share a spread.
    QVector<PageKind> kinds;
    for (const QSize& size : sizesOf(pages))
        kinds << SpreadLayout::kindOf(size);
    SpreadOptions options;
    options.coverAlone = coverAlone;
    options.shifted = shifted;
    options.frontCovers = pagesOf(frontCovers);
    options.doublePages = pagesOf(doublePages);
    QCOMPARE(describe(SpreadLayout::build(kinds, options)), expected);
}

// Whatever the kinds and options, the places cover every page once, in order, and the page box
// finds each page's place.
void tst_SpreadLayout::everyPageInExactlyOnePlace()
{
    const PageKind choices[] = {PageKind::Portrait, PageKind::Wide, PageKind::Unknown};
    // Three kinds on six pages make 3 to the power 6, or 729, mixes. The digits of pattern in base
    // 3 choose the kinds from page 0 on: 5 gives digits 2 and 1, so Unknown, Wide and then four
    // Portrait pages.
    for (int pattern = 0; pattern < 729; ++pattern) {   // every mix of kinds over six pages
        QVector<PageKind> kinds;
        for (int p = 0, rest = pattern; p < 6; ++p, rest /= 3)
            kinds << choices[rest % 3];
        // The three bits of variant switch the lone cover, the shift and one double page hint,
        // eight combinations for each mix. The hinted page moves along with pattern % 6.
        for (int variant = 0; variant < 8; ++variant) {
            SpreadOptions options;
            options.coverAlone = variant & 1;
            options.shifted = variant & 2;
            if (variant & 4)
                options.doublePages = {pattern % 6};
            const ReadingLayout layout = SpreadLayout::build(kinds, options);
            // The page the next place has to start with. A gap, a repeat or a wrong order shows as
            // a difference from place.page.
            int next = 0;
            for (const ReadingPosition& place : layout) {
                QCOMPARE(place.page, next);
                QVERIFY(place.pageCount == 1 || place.pageCount == 2);
                if (place.pageCount == 2) {
                    QVERIFY(kinds.at(place.page) != PageKind::Wide && kinds.at(place.lastPage()) != PageKind::Wide);
                    // No front cover hints are given in this sweep, so page 0 is the cover.
                    QVERIFY(!(options.coverAlone && place.page == 0));
                    QVERIFY(!options.doublePages.contains(place.page) && !options.doublePages.contains(place.lastPage()));
                }
                next = place.lastPage() + 1;
            }
            // The loop alone would accept a layout that stops early, or an empty one. Reaching 6
            // shows that the last page was placed too.
            QCOMPARE(next, 6);
            for (int page = 0; page < 6; ++page)
                QVERIFY(layout.at(positionOfPage(layout, page)).contains(page));
        }
    }
}

void tst_SpreadLayout::sides_data()
{
    QTest::addColumn<ReadingPosition>("position");
    QTest::addColumn<bool>("manga");
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("right");
    QTest::newRow("spread, left to right") << ReadingPosition::spread(3) << false << 3 << 4;
    // Spread 3 holds pages 3 and 4. Read from right to left, the earlier page goes on the right,
    // so the left side shows 4.
    QTest::newRow("spread, manga: the later page on the left") << ReadingPosition::spread(3) << true << 4 << 3;
    // A page on its own takes the left side in both directions, and -1 says that the right side is
    // empty.
    QTest::newRow("single page") << ReadingPosition::single(5) << false << 5 << -1;
    QTest::newRow("single page, manga") << ReadingPosition::single(5) << true << 5 << -1;
    QTest::newRow("nothing") << ReadingPosition() << true << -1 << -1;
}

void tst_SpreadLayout::sides()
{
    QFETCH(ReadingPosition, position);
    QFETCH(bool, manga);
    QFETCH(int, left);
    QFETCH(int, right);
    const ReadingDirection direction = manga ? ReadingDirection::RightToLeft : ReadingDirection::LeftToRight;
    QCOMPARE(SpreadLayout::leftPage(position, direction), left);
    QCOMPARE(SpreadLayout::rightPage(position, direction), right);
}

void tst_SpreadLayout::placement_data()
{
    QTest::addColumn<QSize>("left");
    QTest::addColumn<QSize>("right");
    QTest::addColumn<int>("maxSide");
    QTest::addColumn<QRect>("leftRect");
    QTest::addColumn<QRect>("rightRect");
    QTest::newRow("equal pages") << QSize(800, 1200) << QSize(800, 1200) << 30000 << QRect(0, 0, 800, 1200)
                                 << QRect(800, 0, 800, 1200);
    // The left page is doubled from 400x600 to 800x1200, keeping its proportions, and the right
    // one starts where it ends, at x 800.
    QTest::newRow("the shorter page grows to the taller one's height")
        << QSize(400, 600) << QSize(800, 1200) << 30000 << QRect(0, 0, 800, 1200) << QRect(800, 0, 800, 1200);
    QTest::newRow("wildly different heights") << QSize(100, 150) << QSize(3000, 4500) << 30000
                                              << QRect(0, 0, 3000, 4500) << QRect(3000, 0, 3000, 4500);
    // The 1200 pixels of height grow to 20000, so the width becomes 800 * 20000 / 1200, rounded to
    // 13333. With the sliver that makes 13334, within the limit.
    QTest::newRow("a sliver beside a page") << QSize(1, 20000) << QSize(800, 1200) << 30000
                                            << QRect(0, 0, 1, 20000) << QRect(1, 0, 13333, 20000);
    // Side by side the pages would be 40000 wide. Three quarters of that fits 30000, and the same
    // factor takes the height from 20000 to 15000.
    QTest::newRow("shrunk to the limit") << QSize(20000, 20000) << QSize(20000, 20000) << 30000
                                         << QRect(0, 0, 15000, 15000) << QRect(15000, 0, 15000, 15000);
    // The sliver keeps a pixel it would round away, and the other page gives it back.
    QTest::newRow("a sliver kept within the limit") << QSize(1, 100000) << QSize(100000, 100000) << 1000
                                                    << QRect(0, 0, 1, 1000) << QRect(1, 0, 999, 1000);
    // The joined width of 60000 is halved to fit, and the height goes with it from 10 to 5.
    QTest::newRow("wide pages that were not known to be wide") << QSize(30000, 10) << QSize(30000, 10) << 30000
                                                               << QRect(0, 0, 15000, 5) << QRect(15000, 0, 15000, 5);
    // With one page missing, the other is placed alone at the origin in its own size.
    QTest::newRow("no right page") << QSize(800, 1200) << QSize() << 30000 << QRect(0, 0, 800, 1200) << QRect();
    QTest::newRow("no left page") << QSize() << QSize(800, 1200) << 30000 << QRect() << QRect(0, 0, 800, 1200);
    // A size with a zero side counts as no page, the same as a default QSize.
    QTest::newRow("neither") << QSize() << QSize(0, 5) << 30000 << QRect() << QRect();
}

void tst_SpreadLayout::placement()
{
    QFETCH(QSize, left);
    QFETCH(QSize, right);
    QFETCH(int, maxSide);
    QFETCH(QRect, leftRect);
    QFETCH(QRect, rightRect);
    const SpreadPlacement placed = SpreadLayout::placeSideBySide(left, right, maxSide);
    QCOMPARE(placed.leftPage, leftRect);
    QCOMPARE(placed.rightPage, rightRect);
    if (leftRect.isNull() && rightRect.isNull())
        QVERIFY(placed.size.isEmpty());
    else
        QCOMPARE(placed.size, leftRect.united(rightRect).size());
    // The limit holds for each side separately, also when nothing was placed.
    QVERIFY(placed.size.width() <= maxSide && placed.size.height() <= maxSide);
}

void tst_SpreadLayout::splitWide_data()
{
    QTest::addColumn<QString>("pages");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no wide page") << "p p p" << "0 1 2";
    // The wide page 1 takes two places, so page 2 moves on to place 3. From there on, place and
    // page numbers are no longer the same.
    QTest::newRow("a wide page in the middle") << "p w p" << "0 1/1 1/2 2";
    QTest::newRow("wide cover") << "w p" << "0/1 0/2 1";
    QTest::newRow("every page wide") << "w w" << "0/1 0/2 1/1 1/2";
    // Splitting uses the same kinds as pairing, so a square page stays whole.
    QTest::newRow("square page is not wide") << "1000x1000 w" << "0 1/1 1/2";
    QTest::newRow("unknown size stays whole") << "? w" << "0 1/1 1/2";
    QTest::newRow("no pages") << "" << "";
}

void tst_SpreadLayout::splitWide()
{
    QFETCH(QString, pages);
    QFETCH(QString, expected);
    QVector<PageKind> kinds;
    for (const QSize& size : sizesOf(pages))
        kinds << SpreadLayout::kindOf(size);
    const ReadingLayout layout = SpreadLayout::splitWide(kinds);
    QCOMPARE(describe(layout), expected);
    // The page box finds each page at its first half.
    for (int page = 0; page < kinds.size(); ++page) {
        const int place = positionOfPage(layout, page);
        QVERIFY(place >= 0);
        QCOMPARE(layout[place].page, page);
        // 0 stands for a whole page and 1 for a first half. A 2 would mean that the search had
        // skipped the first half of a wide page.
        QVERIFY(layout[place].half <= 1);
    }
}

void tst_SpreadLayout::halves_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("manga");
    QTest::addColumn<int>("half");
    QTest::addColumn<QRect>("expected");
    QTest::newRow("left to right, first is left") << QSize(1600, 1200) << false << 1 << QRect(0, 0, 800, 1200);
    QTest::newRow("left to right, second is right") << QSize(1600, 1200) << false << 2 << QRect(800, 0, 800, 1200);
    // In manga order reading starts on the right, so half 1 begins at x 800.
    QTest::newRow("manga, first is right") << QSize(1600, 1200) << true << 1 << QRect(800, 0, 800, 1200);
    QTest::newRow("manga, second is left") << QSize(1600, 1200) << true << 2 << QRect(0, 0, 800, 1200);
    // 1601 / 2 rounds down to 800, so the left half covers columns 0 to 799 and the right one
    // takes the remaining 801.
    QTest::newRow("odd width, right half takes the column") << QSize(1601, 900) << false << 2
                                                             << QRect(800, 0, 801, 900);
    // The extra column belongs to the right side, not to the second half, so here it goes to half
    // 1.
    QTest::newRow("odd width in manga order") << QSize(1601, 900) << true << 1 << QRect(800, 0, 801, 900);
}

void tst_SpreadLayout::halves()
{
    QFETCH(QSize, size);
    QFETCH(bool, manga);
    QFETCH(int, half);
    QFETCH(QRect, expected);
    const ReadingDirection direction = manga ? ReadingDirection::RightToLeft : ReadingDirection::LeftToRight;
    QCOMPARE(SpreadLayout::halfOf(size, half, direction), expected);
    // The two halves make the page, with nothing shared.
    const QRect other = SpreadLayout::halfOf(size, 3 - half, direction);
    // 3 - half swaps 1 and 2, so each row also tests the half it does not name.
    QVERIFY(!other.intersects(expected));
    QCOMPARE(other.united(expected), QRect(QPoint(0, 0), size));
}

void tst_SpreadLayout::labels_data()
{
    QTest::addColumn<ReadingPosition>("position");
    QTest::addColumn<QString>("label");
    QTest::newRow("page") << ReadingPosition::single(4) << QString("Стр. 5");
    QTest::newRow("spread") << ReadingPosition::spread(4) << QString("Стр. 5-6");
    // A half keeps its page's number and adds which of the two it is, so both halves of page 4
    // read 5.
    QTest::newRow("first half") << ReadingPosition::halfOf(4, 1) << QString("Стр. 5 (1/2)");
    QTest::newRow("second half") << ReadingPosition::halfOf(4, 2) << QString("Стр. 5 (2/2)");
}

void tst_SpreadLayout::labels()
{
    QFETCH(ReadingPosition, position);
    QFETCH(QString, label);
    QCOMPARE(positionLabel(position), label);
    // Equality has to take the half into account. A half is compared with the other half of its
    // page, and a whole page or a spread with the first half of its own first page.
    QVERIFY(position != ReadingPosition::halfOf(position.page, position.half == 1 ? 2 : 1));
}

QTEST_GUILESS_MAIN(tst_SpreadLayout)
#include "tst_SpreadLayout.moc"
