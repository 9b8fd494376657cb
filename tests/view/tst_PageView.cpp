#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/cScrollBars.h"

#include "support/FailingAllocation.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <cerrno>
#include <cstring>

using namespace strivela;

class tst_PageView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void fitWidthTallPage();
    void fitWidthPageThatFitsIsShownWhole();
    void passes_data();
    void passes();
    void unscaledAtHundred();
    void smallPageCentred();
    void undecodablePageKeepsPrevious();
    void wheelScrollsThirtyPixels();
    void wheelMovesFittingPageToCorner();
    void wheelDropsPartsOfNotch();
    void wheelOverBarMovesThreePixels();
    void dragKeepsGrabbedPoint();
    void clearHidesBars();
    void resizeBurstEndsInOneFinalDraw();
    void sizeChangeThatKeepsThePictureKeepsItsSmoothDrawing();
    void keysDoNotScroll();
    void prefetchedPageFollowsTheFile();
    void lateSmoothDrawingIsDropped();
    void staleWorkIsDroppedBeforeItsTurn();
    void pageDecodedAheadShowsItsFinalPictureAtOnce();
    void pageDecodedAheadForAnotherSizeIsDrawnAgain();
    void outOfMemoryEscapesRefreshPic();

private:
    QString makePage(const QString& name, int w, int h);
    void show(const QString& path);
    void settle();
    void sendWheel(QWidget* target, int delta);

    QTemporaryDir m_dir;
    ImageEngine m_page;
    PageView* m_view = nullptr;
    int m_zoomIndex = 0;
    QString m_zoomText;
    bool m_smooth = true;
};

void tst_PageView::initTestCase()
{
    initImageEngine("tst_PageView");
}

QString tst_PageView::makePage(const QString& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    p.end();
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        img.save(path);
    return path;
}

void tst_PageView::init()
{
    m_zoomIndex = 0;
    m_zoomText = QStringLiteral("По ширине");
    m_smooth = true;
    m_view = new PageView(m_page);
    m_view->setInputs({[this] { return m_zoomIndex; }, [this] { return m_zoomText; }, [this] { return m_smooth; },
                       [] { return false; }, [] { return false; }});
    m_view->resize(600, 400);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void tst_PageView::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

void tst_PageView::show(const QString& path)
{
    m_view->ShowPic(path);
    m_view->forgetLastSize();
    m_view->resizeHandler();
}

// Lets the final drawing pass and any smooth drawing on its way arrive.
void tst_PageView::settle()
{
    QTRY_VERIFY(!m_view->resizeTimer()->isActive() && !m_view->isSmoothDrawPending());
    QCoreApplication::processEvents();
}

void tst_PageView::fitWidthTallPage()
{
    show(makePage("tall.png", 1000, 3000));
    const int expectedWidth = 600 - 2 - m_view->scrollBarWidth();
    QCOMPARE(m_view->picture()->width(), expectedWidth);
    QCOMPARE(m_view->picture()->height(), qRound(expectedWidth * 3.0));
    QCOMPARE(m_view->picture()->y(), 0);
    QVERIFY(m_view->scrollBars()->Visible(cScrollBars::Vertical));
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Horizontal));
    QCOMPARE(m_view->scrollBars()->Max(cScrollBars::Vertical), m_view->picture()->height() - 400);
}

void tst_PageView::fitWidthPageThatFitsIsShownWhole()
{
    show(makePage("wide.png", 2000, 1000));
    QCOMPARE(m_view->picture()->size(), QSize(600, 300));
    QCOMPARE(m_view->picture()->pos(), QPoint(0, 50));
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Vertical));
    m_zoomIndex = 1;
    show(makePage("wide.png", 2000, 1000));
    QCOMPARE(m_view->picture()->size(), QSize(600, 300));
}

void tst_PageView::passes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<int>("quick");
    QTest::addColumn<int>("final");
    QTest::newRow("fit width, int") << 0 << "По ширине" << true << int(DrawMethod::PlainStretch)
                                    << int(DrawMethod::Smooth);
    QTest::newRow("fit width, no int") << 0 << "По ширине" << false << int(DrawMethod::PlainStretch)
                                       << int(DrawMethod::PlainStretch);
    QTest::newRow("200, int") << 2 << "200 %" << true << int(DrawMethod::PlainStretch)
                              << int(DrawMethod::PlainStretch);
    QTest::newRow("50, int") << 6 << "50 %" << true << int(DrawMethod::PlainStretch) << int(DrawMethod::Smooth);
}

void tst_PageView::passes()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, smooth);
    QFETCH(int, quick);
    QFETCH(int, final);
    m_zoomIndex = index;
    m_zoomText = text;
    m_smooth = smooth;
    int before = m_view->drawCount();
    show(makePage("page.png", 800, 1200));
    if (final == int(DrawMethod::Smooth)) {
        // A new page goes straight to its smooth drawing; no plain stretch shows first.
        QCOMPARE(m_view->drawCount(), before);
        QTRY_COMPARE(m_view->drawCount(), before + 1);
        QCOMPARE(int(m_view->lastDrawMethod()), final);
        settle();
        QCOMPARE(m_view->drawCount(), before + 1);
        // Applying the zoom again still draws twice: at once, then finally.
        before = m_view->drawCount();
        m_view->forgetLastSize();
        m_view->resizeHandler();
    }
    QCOMPARE(m_view->drawCount(), before + 1);
    QCOMPARE(int(m_view->lastDrawMethod()), quick);
    QVERIFY(m_view->resizeTimer()->isActive());
    QTRY_COMPARE(m_view->drawCount(), before + 2);
    QCOMPARE(int(m_view->lastDrawMethod()), final);
    QVERIFY(!m_view->resizeTimer()->isActive());
    if (index >= 2) {
        const double factor = index == 2 ? 2.0 : 0.5;
        QCOMPARE(m_view->picture()->size(), QSize(int(800 * factor), int(1200 * factor)));
    }
}

void tst_PageView::unscaledAtHundred()
{
    m_zoomIndex = 4;
    m_zoomText = "100 %";
    show(makePage("page.png", 800, 1200));
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Unscaled));
    QCOMPARE(m_view->picture()->size(), QSize(800, 1200));
    QCOMPARE(m_view->picture()->picture().size(), QSize(800, 1200));
    QTRY_VERIFY(!m_view->resizeTimer()->isActive());
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Unscaled));
}

void tst_PageView::smallPageCentred()
{
    m_zoomIndex = 4;
    m_zoomText = "100 %";
    show(makePage("small.png", 200, 100));
    QCOMPARE(m_view->picture()->geometry(), QRect(200, 150, 200, 100));
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Vertical));
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Horizontal));
}

void tst_PageView::undecodablePageKeepsPrevious()
{
    const QString good = makePage("good.png", 300, 200);
    show(good);
    const QImage shown = m_view->picture()->picture();
    const QString bad = m_dir.filePath("bad.jpg");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("this is not a picture");
    f.close();
    QVERIFY_THROWS_EXCEPTION(Error, m_view->ShowPic(bad));
    QCOMPARE(m_view->currentPageFile(), good);
    QCOMPARE(m_view->pageSize().width(), 300);
    QCOMPARE(m_view->picture()->picture(), shown);
}

void tst_PageView::wheelScrollsThirtyPixels()
{
    show(makePage("tall.png", 1000, 3000));
    m_view->scrollBars()->setWheelLines(3);
    const QPoint at(100, 100);
    QWheelEvent towardsUser(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view, &towardsUser);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 30);
    QCOMPARE(m_view->picture()->y(), -30);
    QWheelEvent away(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view, &away);
    QApplication::sendEvent(m_view, &away);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 0);
}

void tst_PageView::sendWheel(QWidget* target, int delta)
{
    const QPoint at(5, 5);
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

void tst_PageView::wheelMovesFittingPageToCorner()
{
    // The tall page leaves the hidden vertical bar a range the wide page does not have.
    show(makePage("tall.png", 1000, 3000));
    show(makePage("wide.png", 2000, 1000));
    QCOMPARE(m_view->picture()->pos(), QPoint(0, 50));
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Vertical));
    sendWheel(m_view, -120);
    sendWheel(m_view->picture(), -120);
    QCOMPARE(m_view->picture()->pos(), QPoint(0, 50));
}

void tst_PageView::wheelDropsPartsOfNotch()
{
    show(makePage("tall.png", 1000, 3000));
    m_view->scrollBars()->setWheelLines(3);
    for (int i = 0; i < 3; ++i)
        sendWheel(m_view, -40);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 30);
    // What is left of a notch waits for more in the same direction.
    sendWheel(m_view, -100);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 30);
    sendWheel(m_view, -20);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 60);
    QCOMPARE(m_view->picture()->y(), -60);
}

void tst_PageView::wheelOverBarMovesThreePixels()
{
    show(makePage("tall.png", 1000, 3000));
    m_view->scrollBars()->setWheelLines(3);
    QScrollBar* bar = m_view->scrollBars()->bar(cScrollBars::Vertical);
    QVERIFY(bar->isVisible());
    sendWheel(bar, -120);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 30);
    QCOMPARE(m_view->picture()->y(), -30);
    sendWheel(bar, 120);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 0);
}

void tst_PageView::dragKeepsGrabbedPoint()
{
    show(makePage("tall.png", 1000, 3000));
    PagePicture* pic = m_view->picture();
    const int left = pic->x();
    QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(pic, QPoint(100, 250));
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 50);
    QCOMPARE(pic->y(), -50);
    // The horizontal bar is hidden: sideways drags do nothing.
    QTest::mouseMove(pic, QPoint(20, 300));
    QCOMPARE(pic->x(), left);
    QTest::mouseRelease(pic, Qt::LeftButton, {}, QPoint(20, 300));
    // Dragging far up stops at the bottom end.
    const int max = m_view->scrollBars()->Max(cScrollBars::Vertical);
    QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(pic, QPoint(100, 300 - 100000));
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), max);
}

void tst_PageView::clearHidesBars()
{
    show(makePage("tall.png", 1000, 3000));
    m_view->clearPage();
    QVERIFY(!m_view->hasPage());
    QCOMPARE(m_view->picture()->size(), QSize(30, 30));
    QVERIFY(!m_view->picture()->hasPicture());
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Vertical));
    QVERIFY(m_page.isEmpty());
}

void tst_PageView::resizeBurstEndsInOneFinalDraw()
{
    show(makePage("page.png", 800, 1200));
    settle();
    const int before = m_view->drawCount();
    for (int width : {580, 560, 540, 520})
        m_view->resize(width, 400);
    // Each size change draws at once with the plain stretch...
    QCOMPARE(m_view->drawCount(), before + 4);
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::PlainStretch));
    // ...and one smooth drawing follows the last of them.
    QTRY_COMPARE(m_view->drawCount(), before + 5);
    QVERIFY(!m_view->resizeTimer()->isActive());
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Smooth));
    QCOMPARE(m_view->picture()->width(), 520 - 2 - m_view->scrollBarWidth());
}

void tst_PageView::sizeChangeThatKeepsThePictureKeepsItsSmoothDrawing()
{
    show(makePage("tall.png", 1000, 3000));
    settle();
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Smooth));
    const int started = m_view->smoothDrawsStarted();
    const QImage smooth = m_view->picture()->picture();
    const QSize size = m_view->picture()->size();

    // A toolbar growing by a few pixels: a fit-width page keeps its size and its picture.
    m_view->resize(600, 394);
    settle();
    QCOMPARE(m_view->picture()->size(), size);
    QCOMPARE(m_view->smoothDrawsStarted(), started);
    QCOMPARE(m_view->picture()->picture(), smooth);

    // A narrower view changes the picture's size: it is drawn again, smoothly.
    m_view->resize(580, 394);
    settle();
    QCOMPARE(m_view->smoothDrawsStarted(), started + 1);
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Smooth));
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
}

void tst_PageView::keysDoNotScroll()
{
    show(makePage("tall.png", 1000, 3000));
    m_view->scrollBars()->setValue(cScrollBars::Vertical, 100);
    m_view->picture()->setFocus();
    for (Qt::Key key : {Qt::Key_Down, Qt::Key_Up, Qt::Key_Home, Qt::Key_End, Qt::Key_PageDown})
        QTest::keyClick(m_view->picture(), key);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 100);
    QCOMPARE(m_view->picture()->y(), -100);
}

void tst_PageView::prefetchedPageFollowsTheFile()
{
    const QString path = m_dir.filePath("changing.png");
    QImage(100, 150, QImage::Format_RGB32).save(path);
    m_view->prefetch(path);
    show(path);
    QCOMPARE(m_view->pageSize().width(), 100);
    QCOMPARE(m_view->prefetchedPath(), QString());

    // A file rewritten after it was decoded ahead is read again.
    m_view->prefetch(path);
    QImage bigger(120, 150, QImage::Format_RGB32);
    bigger.fill(Qt::blue);
    QVERIFY(bigger.save(path));
    show(path);
    QCOMPARE(m_view->pageSize().width(), 120);

    // A page that cannot be decoded ahead fails as it would without it.
    const QString bad = m_dir.filePath("bad-ahead.jpg");
    QFile f(bad);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("no picture here");
    f.close();
    m_view->prefetch(bad);
    QVERIFY_THROWS_EXCEPTION(Error, m_view->ShowPic(bad));
    QCOMPARE(m_view->currentPageFile(), path);
}

void tst_PageView::lateSmoothDrawingIsDropped()
{
    show(makePage("page.png", 800, 1200));
    settle();
    m_view->RefreshPic(true, false);
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Smooth));
    m_view->clearPage();
    QTRY_VERIFY(!m_view->isSmoothDrawPending());
    QCoreApplication::processEvents();
    QVERIFY(!m_view->picture()->hasPicture());
}

void tst_PageView::staleWorkIsDroppedBeforeItsTurn()
{
    show(makePage("first.png", 800, 1200));
    settle();
    const int before = m_view->decodesRun();
    // A big page keeps the worker busy while pages passed over pile up behind it.
    show(makePage("big.png", 4000, 6000));
    QVERIFY(m_view->isSmoothDrawPending());
    for (int i = 0; i < 5; ++i)
        m_view->prefetch(makePage(QString("ahead%1.png").arg(i), 800, 1200));
    m_view->RefreshPic(true, true);   // a plain drawing supersedes the smooth one
    m_view->clearPage();              // and the comic closes
    QTRY_VERIFY(!m_view->isWorking());
    QCoreApplication::processEvents();
    // At most the one under way when it went stale was read; the rest were dropped unread.
    QVERIFY2(m_view->decodesRun() - before <= 1, qPrintable(QString::number(m_view->decodesRun() - before)));
    QVERIFY(!m_view->picture()->hasPicture());
}

void tst_PageView::pageDecodedAheadShowsItsFinalPictureAtOnce()
{
    show(makePage("first.png", 800, 1200));
    settle();
    const QString next = makePage("next.png", 800, 1200);
    m_view->prefetch(next);
    // Decoded ahead: a decode still under way is not waited for on the window's thread.
    QTRY_VERIFY(!m_view->isWorking());
    const int before = m_view->drawCount();
    show(next);
    // One drawing, and it is already the smooth one at the size the page gets.
    QCOMPARE(m_view->drawCount(), before + 1);
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Smooth));
    QVERIFY(m_view->shownFromPrefetch());
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
    settle();
    QTest::qWait(150);
    QCOMPARE(m_view->drawCount(), before + 1);

    // The same picture the two passes make.
    const QImage early = m_view->picture()->picture();
    m_view->RefreshPic(true, false);
    settle();
    QCOMPARE(m_view->picture()->picture(), early);
}

void tst_PageView::pageDecodedAheadForAnotherSizeIsDrawnAgain()
{
    show(makePage("first.png", 800, 1200));
    settle();
    const QString next = makePage("next.png", 800, 1200);
    m_view->prefetch(next);
    m_view->resize(500, 400);
    settle();
    const int before = m_view->drawCount();
    show(next);
    QCOMPARE(m_view->drawCount(), before);
    QTRY_COMPARE(m_view->drawCount(), before + 1);
    QCOMPARE(int(m_view->lastDrawMethod()), int(DrawMethod::Smooth));
    settle();
    QCOMPARE(m_view->drawCount(), before + 1);
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
}

void tst_PageView::outOfMemoryEscapesRefreshPic()
{
    m_smooth = false;
    show(makePage("page.png", 800, 1200));
    settle();
    const QImage shown = m_view->picture()->picture();
    QList<Error> failures;
    connect(m_view, &PageView::drawingFailed, this, [&failures](const Error& e) { failures << e; });
    m_view->forgetLastSize();
    {
        // The quick pass's sampling table is the first large allocation of a drawing.
        const fixtures::FailingAllocation outOfMemory(1024);
        m_view->RefreshPic(false, true);
        QVERIFY(outOfMemory.failed());
    }
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().number, ENOMEM);
    QCOMPARE(failures.first().description, "Не хватает памяти: " + QString::fromLocal8Bit(std::strerror(ENOMEM)));
    QCOMPARE(m_view->picture()->picture(), shown);
    // The next drawing works again.
    m_view->RefreshPic(false, true);
    QCOMPARE(failures.size(), 1);
}

QTEST_MAIN(tst_PageView)
#include "tst_PageView.moc"
