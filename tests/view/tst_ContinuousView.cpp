/*
 * Checks the view that shows a comic's pages as one long strip, using a real widget and decoder.
 * Each page file has a colour of its own, so reading one pixel of the drawn view tells which page
 * stands there. Page sizes and pictures arrive after setPages() returns, so tests wait for
 * isReadingSizes() to end before using positions, and retry pixel checks until the page is drawn.
 * Expected positions come from the view's own layout, because the viewport's exact width depends
 * on the scroll bar.
 */
#include "decoder/PageDecoder.h"
#include "engine/ImageEngine.h"
#include "view/ContinuousView.h"

#include <QImage>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using strivela::ContinuousView;
using strivela::PageDecoder;
using strivela::Zoom;
using strivela::ZoomMode;

namespace {

// Steps of 67 degrees, wrapped at 360, give the ten pages different hues: page 5 has 335 and page
// 6 has 402 - 360 = 42.
QColor colourOf(int page)
{
    return QColor::fromHsv(page * 67 % 360, 220, 230);
}

} // namespace

class tst_ContinuousView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void standsPagesOneUnderTheOther();
    void theMiddlePageFollowsScrolling();
    void goingToAPageScrollsToItsTop_data();
    void goingToAPageScrollsToItsTop();
    void aPageArrivingDoesNotMoveWhatIsOnScreen();
    void sizesBecomingKnownKeepThePlace();
    void keysWheelAndDragScroll();
    void homeAndEndAskForTheEnds();
    void aOnePageComic();
    void noGapForStripsCutIntoPages();
    void aBrokenPageIsMarkedNotFatal();

private:
    // The size is part of the file name, so page 1 at 100x40 does not overwrite the 100x150 page
    // that other tests share.
    QString writePage(int page, QSize size);
    // The view's own drawing, as on screen.
    QColor shownAt(QPoint point) const { return m_view->grab().toImage().pixelColor(point); }

    QTemporaryDir m_dir;
    QStringList m_files;   // ten pages 100x150, each of its own colour
    PageDecoder* m_decoder = nullptr;
    QWidget* m_parent = nullptr;
    // Owned by m_parent and deleted with it.
    ContinuousView* m_view = nullptr;
};

QString tst_ContinuousView::writePage(int page, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colourOf(page));
    const QString path = m_dir.filePath(QStringLiteral("%1-%2x%3.png").arg(page).arg(size.width()).arg(size.height()));
    image.save(path);
    return path;
}

void tst_ContinuousView::initTestCase()
{
    strivela::initImageEngine("tst_ContinuousView");
    QVERIFY(m_dir.isValid());
    for (int page = 0; page < 10; ++page)
        m_files << writePage(page, QSize(100, 150));
}

// A 200x300 viewport with its scroll bar; pages fitted to the width, 10 pixels apart.
void tst_ContinuousView::init()
{
    m_decoder = new PageDecoder;
    m_parent = new QWidget;
    m_parent->resize(200 + 20, 300);
    m_view = new ContinuousView(*m_decoder, m_parent);
    m_view->setGap(10);
    m_view->setZoom(Zoom{ZoomMode::FitWidth, -10000});
    m_parent->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_parent));
}

void tst_ContinuousView::cleanup()
{
    // The parent goes first and takes the view with it, so the decoder outlives the view that uses
    // it.
    delete m_parent;
    delete m_decoder;
}

void tst_ContinuousView::standsPagesOneUnderTheOther()
{
    m_view->setPages(m_files);
    QTRY_VERIFY(!m_view->isReadingSizes());
    const int width = m_view->viewportWidth();
    // The 100x150 source scaled to the viewport's width: at 200 pixels a page is 300 high, and the
    // next one starts at 300 + 10 = 310.
    QCOMPARE(m_view->layout().pageSize(0), QSize(width, width * 3 / 2));
    QCOMPARE(m_view->layout().pageTop(1), qint64(width * 3 / 2 + 10));
    QCOMPARE(m_view->pageSourceSize(3), QSize(100, 150));
    // Page 0 on top, page 1 under it once decoded.
    QTRY_COMPARE(shownAt(QPoint(width / 2, 10)).rgb(), colourOf(0).rgb());
    // Page 1 now begins at row 50 of the viewport, so row 60 is ten pixels inside it.
    m_view->scrollTo(m_view->layout().pageTop(1) - 50);
    QTRY_COMPARE(shownAt(QPoint(width / 2, 60)).rgb(), colourOf(1).rgb());
}

void tst_ContinuousView::theMiddlePageFollowsScrolling()
{
    m_view->setPages(m_files);
    QTRY_VERIFY(!m_view->isReadingSizes());
    QSignalSpy middle(m_view, &ContinuousView::middlePageChanged);
    const int half = m_view->viewportHeight() / 2;
    // The middle of the viewport just inside page 3, then in the gap under page 4.
    m_view->scrollTo(m_view->layout().pageTop(3) - half);
    QCOMPARE(m_view->middlePage(), 3);
    // Five pixels above page 5 is the middle of the ten pixel gap. The gap counts as part of the
    // page above it, hence page 4. One pixel further up is still the gap, so the next scroll sends
    // no signal.
    m_view->scrollTo(m_view->layout().pageTop(5) - half - 5);
    QCOMPARE(m_view->middlePage(), 4);
    // A scroll within the same page says nothing new.
    m_view->scrollBy(-1);
    QCOMPARE(middle.size(), 2);
    QCOMPARE(middle.at(0).at(0).toInt(), 3);
    QCOMPARE(middle.at(1).at(0).toInt(), 4);
}

void tst_ContinuousView::goingToAPageScrollsToItsTop_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("first") << 0;
    QTest::newRow("in the middle") << 4;
    QTest::newRow("last, whose top the strip's end keeps below the viewport's top") << 9;
}

void tst_ContinuousView::goingToAPageScrollsToItsTop()
{
    QFETCH(int, page);
    m_view->setPages(m_files);
    QTRY_VERIFY(!m_view->isReadingSizes());
    // Starts from a place that belongs to none of the tested pages. The spy is made afterwards, so
    // this scroll is not counted.
    m_view->scrollTo(700);
    QSignalSpy middle(m_view, &ContinuousView::middlePageChanged);
    m_view->showPage(page);
    // The strip cannot scroll past its end, so a last page shorter than the viewport stops below
    // the top. It must still be the middle page, even where the scroll position alone would
    // suggest another.
    const qint64 top = std::min(m_view->layout().pageTop(page), m_view->layout().maxScroll(m_view->viewportHeight()));
    QCOMPARE(m_view->scrollTop(), top);
    // The page asked for is the current one; the view does not answer with another.
    QCOMPARE(m_view->middlePage(), page);
    QCOMPARE(middle.size(), 0);
}

void tst_ContinuousView::aPageArrivingDoesNotMoveWhatIsOnScreen()
{
    m_view->setPages(m_files);
    QTRY_VERIFY(!m_view->isReadingSizes());
    QSignalSpy drawn(m_view, &ContinuousView::pageDrawn);
    m_view->scrollTo(m_view->layout().pageTop(6) + 40);
    const qint64 before = m_view->scrollTop();
    // At least two pages have been drawn by now, so the position has been through real arrivals.
    QTRY_VERIFY(drawn.size() >= 2);
    QCOMPARE(m_view->scrollTop(), before);
    QCOMPARE(m_view->middlePage(), 6);
}

void tst_ContinuousView::sizesBecomingKnownKeepThePlace()
{
    // Pages of other shapes than the default: each size read moves the pages below it.
    QStringList files;
    for (int page = 0; page < 10; ++page)
        files << writePage(page, page % 2 ? QSize(100, 40) : QSize(100, 400));
    m_view->setPages(files);
    // Asked for before the sizes are known. At a width of 200, even pages become 800 high and odd
    // ones 80, so page 7 ends up at 4 * 800 + 3 * 80 + 7 * 10 = 3510; the scroll value has to
    // follow as the pages above change.
    m_view->showPage(7);
    QTRY_VERIFY(!m_view->isReadingSizes());
    QCOMPARE(m_view->pageSourceSize(0), QSize(100, 400));
    QCOMPARE(m_view->scrollTop(), m_view->layout().scrollToPage(7, m_view->viewportHeight()));
}

void tst_ContinuousView::keysWheelAndDragScroll()
{
    m_view->setPages(m_files);
    QTRY_VERIFY(!m_view->isReadingSizes());
    m_view->scrollTo(500);
    QTest::keyClick(m_view, Qt::Key_Down);
    QCOMPARE(m_view->scrollTop(), qint64(500 + ContinuousView::LineStep));
    QTest::keyClick(m_view, Qt::Key_Up);
    QCOMPARE(m_view->scrollTop(), qint64(500));

    QWheelEvent wheel(QPointF(50, 50), m_view->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view, &wheel);
    // One notch moves as many line steps as the system's wheel setting says, so the expected value
    // is computed, not fixed.
    QCOMPARE(m_view->scrollTop(), qint64(500 + ContinuousView::LineStep * QApplication::wheelScrollLines()));

    m_view->scrollTo(500);
    QTest::mousePress(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 200));
    // Dragging up by 50 pixels pulls the strip along with the pointer, so the scroll value grows
    // from 500 to 550.
    QTest::mouseMove(m_view, QPoint(50, 150));
    QTest::mouseRelease(m_view, Qt::LeftButton, Qt::NoModifier, QPoint(50, 150));
    QCOMPARE(m_view->scrollTop(), qint64(550));
}

void tst_ContinuousView::homeAndEndAskForTheEnds()
{
    m_view->setPages(m_files);
    QSignalSpy wanted(m_view, &ContinuousView::pageWanted);
    // The keys only send pageWanted and leave the move to the receiver. No sizes are waited for,
    // as the number of pages is enough.
    QTest::keyClick(m_view, Qt::Key_End);
    QTest::keyClick(m_view, Qt::Key_Home);
    QCOMPARE(wanted.size(), 2);
    QCOMPARE(wanted.at(0).at(0).toInt(), 9);
    QCOMPARE(wanted.at(1).at(0).toInt(), 0);
}

void tst_ContinuousView::aOnePageComic()
{
    // The only page is number 0 in the view but uses the file written for page 2, so its colour is
    // that of 2.
    m_view->setPages({m_files.at(2)});
    QTRY_VERIFY(!m_view->isReadingSizes());
    QCOMPARE(m_view->middlePage(), 0);
    // Taller than the viewport: it scrolls to its end, and no further.
    QVERIFY(m_view->scrollOneScreen());
    QVERIFY(m_view->isAtEnd());
    // The return value tells whether the view moved: false means the end was already reached.
    QVERIFY(!m_view->scrollOneScreen());
    QCOMPARE(m_view->middlePage(), 0);
    QTRY_COMPARE(shownAt(QPoint(20, 20)).rgb(), colourOf(2).rgb());
}

void tst_ContinuousView::noGapForStripsCutIntoPages()
{
    m_view->setGap(0);
    m_view->setPages(m_files);
    QTRY_VERIFY(!m_view->isReadingSizes());
    const int height = m_view->layout().pageSize(0).height();
    QCOMPARE(m_view->layout().pageTop(1), qint64(height));
    // The boundary at the viewport's row 100: the first page's last row, the next page's first.
    m_view->scrollTo(height - 100);
    QTRY_COMPARE(shownAt(QPoint(50, 99)).rgb(), colourOf(0).rgb());
    QTRY_COMPARE(shownAt(QPoint(50, 100)).rgb(), colourOf(1).rgb());
    // With a gap, the background shows between them.
    m_view->setGap(10);
    m_view->scrollTo(height - 100);
    // The ten gap rows are now 100 to 109 of the viewport, and row 105 lies among them. The page
    // height has not changed, since it follows from the width.
    QTRY_COMPARE(shownAt(QPoint(50, 105)).rgb(), m_view->palette().color(QPalette::Dark).rgb());
}

void tst_ContinuousView::aBrokenPageIsMarkedNotFatal()
{
    const QString broken = m_dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no picture here");
    file.close();
    QStringList files = m_files;
    // Only this test's copy of the list is changed; m_files is shared with the other tests.
    files[0] = broken;
    m_view->setPages(files);
    QSignalSpy failed(m_view, &ContinuousView::pageFailed);
    // The failure is reported from the event loop, after setPages() has returned, so a spy made
    // here still catches it.
    QVERIFY(failed.wait());
    QCOMPARE(failed.at(0).at(0).toInt(), 0);
    QVERIFY(m_view->isPageBroken(0));
    // The pages after it are read as ever.
    m_view->scrollTo(m_view->layout().pageTop(1));
    QTRY_COMPARE(shownAt(QPoint(50, 50)).rgb(), colourOf(1).rgb());
}

QTEST_MAIN(tst_ContinuousView)
#include "tst_ContinuousView.moc"
