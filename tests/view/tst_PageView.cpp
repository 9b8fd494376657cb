#include "support/ClaimingJpeg.h"
#include "support/PeakMemory.h"
#include "support/PngHeader.h"
#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "decoder/PageParts.h"
#include "loading/PageSource.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/cScrollBars.h"

#include "support/FailingAllocation.h"

#include <QApplication>
#include <QtEndian>
#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QSpontaneKeyEvent>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <atomic>
#include <memory>

#include <cerrno>
#include <cstring>

using namespace strivela;

// Lets QMargins travel as a data column through addColumn and QFETCH in the cropMargins test. The
// macro has to stand at global scope, outside the anonymous namespace below.
Q_DECLARE_METATYPE(QMargins)

namespace {
// How the picture on screen was drawn, told by what the reader gets: a page's own pixels, a
// smooth resample at the picture's size on screen, or plain sampling (stretched as it is
// painted, or sampled without smoothing). Told apart on a page of one-pixel squares.
enum class Seen { Own, Smooth, Plain, Unclear };

char* toString(Seen seen)
{
    const char* names[] = {"own pixels", "smooth", "plain", "unclear"};
    return qstrdup(names[int(seen)]);
}
} // namespace

Q_DECLARE_METATYPE(Seen)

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
    void clearBeforeLayoutShowsNoBars();
    void thumbsShowTheShareOfThePageInView();
    void resizeBurstEndsInOneFinalDraw();
    void resizeBeforeTheFirstDrawingWaitsForTheSmoothOne();
    void pageWaitsForTheViewOnScreen();
    void sizeChangeThatKeepsThePictureKeepsItsSmoothDrawing();
    void keysDoNotScroll();
    void prefetchedPageFollowsTheFile();
    void lateSmoothDrawingIsDropped();
    void staleWorkIsDroppedBeforeItsTurn();
    void pageDecodedAheadShowsItsFinalPictureAtOnce();
    void pageDecodedAheadForAnotherSizeIsDrawnAgain();
    void pageShownWhileDecodedAheadJoinsThatDecode();
    void drawingOfAPagePassedOverIsNotShown();
    void drawingsAreKeptInTheDecodersBoundForShownAndNextOnly();
    void outOfMemoryEscapesRefreshPic();
    void tallStripIsDrawnInPartsThatFollowTheScroll();
    void stalePartsAreDropped();
    void hugePageIsDecodedAtTheSizeDrawn();
    void hugePageIsHeldReducedForACopy();
    void badPictures_data();
    void badPictures();
    void cropMargins_data();
    void cropMargins();
    void spreadGetsTheSameCrop();
    void bordersOfAPagePassedOverAreNotApplied();
    void pageIsDrawnForTheWindowSystemsSizeBeforeTheFirstPaint();

private:
    QString makePage(const QString& name, int w, int h);
    QString makeChecker(const QString& name, int w, int h);
    Seen seen(const QString& page) const;
    QString makeBands(const QString& name, int w, int h);
    QString makeFramed(const QString& name, int w, int h, QMargins frame, QColor border);
    QString writeFile(const QString& name, const QByteArray& content);
    QRgb partPixelAt(QPoint drawn) const;
    int verticalMax() const;
    void show(const QString& path);
    // The options the test set, as the window gives them to the view.
    ViewOptions options() const;
    void settle();
    void sendWheel(QWidget* target, int delta);

    // Shared by all the tests of a run, so a file written by one is still there for the next, and
    // a name stands for one picture across the tests that use makePage or makeBands.
    QTemporaryDir m_dir;
    // One decoder serves every view, including the second one built in
    // pageWaitsForTheViewOnScreen, and as a member it outlives them all.
    PageDecoder m_decoder;
    PageView* m_view = nullptr;
    // This and the members below are the settings the view reads through its input callbacks.
    // Changing one draws nothing by itself; it takes effect when the view next asks, usually
    // through show().
    int m_zoomIndex = 0;
    QString m_zoomText;
    bool m_smooth = true;
    bool m_crop = false;
};

namespace {

// Rows of the tall strip come in bands of this many, each of its own colour.
constexpr int kBandRows = 1000;

// The odd factors give each of the strip's 20 bands its own colour, since red alone does not
// repeat within 256 bands. Band 0 is (20, 40, 60) and band 13 is (245, 199, 237). Neighbours lie
// far further apart than the tolerance of near(), so a part read from the wrong band is noticed.
QRgb bandColour(int band)
{
    return qRgb((band * 37 + 20) % 256, (band * 91 + 40) % 256, (band * 53 + 60) % 256);
}

// Compares channel by channel and ignores alpha. The default of 6 absorbs the small changes
// resampling makes; tests that sample close to an edge pass a wider tolerance.
bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

bool isBlackOrWhite(QRgb pixel)
{
    return pixel == qRgb(0, 0, 0) || pixel == qRgb(255, 255, 255);
}

// The share, in per cent, of the pixels in the middle of picture that are neither black nor
// white: all of them for a checkerboard resampled smoothly, none for one sampled plainly.
int blendedShare(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    const QRect middle = QRect(QPoint(0, 0), rgb.size()).marginsRemoved(
        QMargins(rgb.width() / 4, rgb.height() / 4, rgb.width() / 4, rgb.height() / 4));
    int blended = 0;
    for (int y = middle.top(); y <= middle.bottom(); ++y) {
        for (int x = middle.left(); x <= middle.right(); ++x)
            blended += isBlackOrWhite(rgb.pixel(x, y)) ? 0 : 1;
    }
    return middle.isEmpty() ? 0 : int(qint64(blended) * 100 / (qint64(middle.width()) * middle.height()));
}

bool samePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return false;
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y) {
        if (std::memcmp(left.constScanLine(y), right.constScanLine(y), size_t(left.width()) * 4) != 0)
            return false;
    }
    return true;
}

// A document that draws one tall page of bands itself, as a book does, and counts the
// drawings of it asked for: what the view reads of its page.
class BandDocument : public PageSource {
public:
    BandDocument(QString path, QSize size)
        : m_path(std::move(path))
        , m_size(size)
    {
    }
    int pageOf(const QString& path) const override { return path == m_path ? 0 : -1; }
    QSize pageSize(int) override { return m_size; }
    QImage renderAt(int page, const QSize& size) override
    {
        const QSize drawn = size.isValid() ? size : m_size;
        return renderPart(page, drawn, QRect(QPoint(0, 0), drawn));
    }
    QImage renderPart(int, const QSize& size, const QRect& area) override
    {
        ++m_drawings;
        QImage part(area.size(), QImage::Format_RGB32);
        for (int y = 0; y < part.height(); ++y) {
            const qint64 row = qint64(area.y() + y) * m_size.height() / size.height();
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
            std::fill(line, line + part.width(), bandColour(int(row / kBandRows)));
        }
        return part;
    }
    QImage renderThumbnail(int page, const QSize& box) override { return renderAt(page, m_size.scaled(box, Qt::KeepAspectRatio)); }
    void close() override {}
    int drawings() const { return m_drawings.load(); }

private:
    const QString m_path;
    const QSize m_size;
    std::atomic<int> m_drawings{0};
};

using fixtures::pngHeaderOnly;
using fixtures::PeakMemory;

// A real 300 x 200 JPEG whose frame header claims width x height.
QByteArray claimingJpeg(quint16 width, quint16 height)
{
    // The picture data is whole for 300 x 200 only, so a larger claim makes the decoder run out of
    // rows after the header has been accepted.
    return fixtures::jpegClaiming(fixtures::noiseJpeg(QSize(300, 200)), width, height);
}

} // namespace

void tst_PageView::initTestCase()
{
    initImageEngine("tst_PageView");
}

// White with a red top left quarter, which lets a test tell from one pixel where on the page it
// is. In a 4000 x 2500 page the last red pixel is at (1999, 1249).
QString tst_PageView::makePage(const QString& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, w / 2, h / 2, Qt::red);
    // The painter has to let go of the image before it is saved.
    p.end();
    const QString path = m_dir.filePath(name);
    // An existing file is kept, which spares encoding the big pages again. A name must therefore
    // always be used with the same size: a second call with other dimensions would return the old
    // picture.
    if (!QFile::exists(path))
        img.save(path);
    return path;
}

// Black and white squares of one pixel.
QString tst_PageView::makeChecker(const QString& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = (x + y) % 2 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        img.save(path);
    return path;
}

Seen tst_PageView::seen(const QString& page) const
{
    const PagePicture* picture = m_view->picture();
    if (!picture->hasPicture())
        return Seen::Unclear;
    if (picture->isStretched())
        return Seen::Plain;
    const QImage shown = picture->picture();
    if (samePixels(shown, QImage(page)))
        return Seen::Own;
    const int blended = blendedShare(shown);
    // A smooth drawing fills the picture's device pixels exactly.
    const QSize device = devicePixels(QSizeF(picture->size()), picture->devicePixelRatioF());
    if (blended >= 90 && shown.size() == device)
        return Seen::Smooth;
    return blended == 0 ? Seen::Plain : Seen::Unclear;
}

void tst_PageView::init()
{
    m_zoomIndex = 0;
    m_zoomText = QStringLiteral("По ширине");
    m_smooth = true;
    m_crop = false;
    m_view = new PageView(m_decoder);
    m_view->setOptions(options());
    m_view->resize(600, 400);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void tst_PageView::cleanup()
{
    delete m_view;
    m_view = nullptr;
    QCOMPARE(m_decoder.cachedCount(), 0);
    m_decoder.clear();
}

ViewOptions tst_PageView::options() const
{
    ViewOptions o;
    o.zoomIndex = m_zoomIndex;
    o.zoomText = m_zoomText;
    o.smoothScaling = m_smooth;
    o.cropMargins = m_crop;
    return o;
}

void tst_PageView::show(const QString& path)
{
    m_view->setOptions(options());
    m_view->ShowPic(path);
    m_view->forgetLastSize();
    m_view->resizeHandler();
}

// Lets the final drawing pass and any smooth drawing on its way arrive.
void tst_PageView::settle()
{
    // Both conditions are needed: the final pass set off by the timer may itself start a smooth
    // drawing, so an idle timer alone does not mean the picture is final.
    QTRY_VERIFY(!m_view->resizeTimer()->isActive() && !m_view->isSmoothDrawPending());
    QCoreApplication::processEvents();
}

void tst_PageView::fitWidthTallPage()
{
    show(makePage("tall.png", 1000, 3000));
    // A page taller than the view needs the vertical bar, so the width on offer is what the bar
    // leaves. The page is three times as high as wide, and the bar's range is that height less the
    // 400 pixels in view.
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
    // 2000 x 1000 at the full width of 600 is 300 high, which fits into 400. No bar appears, so no
    // width is given up for one, and the 100 spare rows are split into 50 above and 50 below.
    QCOMPARE(m_view->picture()->size(), QSize(600, 300));
    QCOMPARE(m_view->picture()->pos(), QPoint(0, 50));
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Vertical));
    // Zoom index 1 fits the whole page; since the width is the tighter limit here, it gives the
    // same size as fitting the width.
    m_zoomIndex = 1;
    show(makePage("wide.png", 2000, 1000));
    QCOMPARE(m_view->picture()->size(), QSize(600, 300));
}

void tst_PageView::passes_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("smooth");
    QTest::addColumn<Seen>("quick");
    QTest::addColumn<Seen>("final");
    QTest::newRow("fit width, int") << 0 << "По ширине" << true << Seen::Plain << Seen::Smooth;
    QTest::newRow("fit width, no int") << 0 << "По ширине" << false << Seen::Plain << Seen::Plain;
    QTest::newRow("200, int") << 2 << "200 %" << true << Seen::Plain << Seen::Plain;
    QTest::newRow("50, int") << 6 << "50 %" << true << Seen::Plain << Seen::Smooth;
}

void tst_PageView::passes()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(bool, smooth);
    QFETCH(Seen, quick);
    QFETCH(Seen, final);
    m_zoomIndex = index;
    m_zoomText = text;
    m_smooth = smooth;
    QSignalSpy drawn(m_view, &PageView::pageDrawn);
    const int decodesBefore = m_decoder.decodesRun();
    const QString page = makeChecker("checker.png", 800, 1200);
    show(page);
    // A new page is drawn once, off the window's thread, by its final pass: nothing shows first.
    QCOMPARE(drawn.count(), 0);
    QVERIFY(!m_view->picture()->hasPicture());
    QTRY_COMPARE(drawn.count(), 1);
    QCOMPARE(seen(page), final);
    settle();
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(m_decoder.decodesRun(), decodesBefore + 1);
    if (final == Seen::Smooth) {
        // Applying the zoom again at that size shows the same drawing at once, from the
        // decoder's cache.
        const QImage shown = m_view->picture()->picture();
        const int decodes = m_decoder.decodesRun();
        drawn.clear();
        m_view->forgetLastSize();
        m_view->resizeHandler();
        QCOMPARE(drawn.count(), 1);
        QCOMPARE(m_view->picture()->picture(), shown);
        settle();
        QCOMPARE(drawn.count(), 1);
        QCOMPARE(m_decoder.decodesRun(), decodes);
    }
    // With no room to keep drawings, the zoom applied again draws twice: at once, then
    // finally.
    m_decoder.setByteBound(0);
    drawn.clear();
    m_view->forgetLastSize();
    m_view->resizeHandler();
    const auto bound = qScopeGuard([this] { m_decoder.setByteBound(PageDecoder::DefaultByteBound); });
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(seen(page), quick);
    QVERIFY(m_view->resizeTimer()->isActive());
    QTRY_COMPARE(drawn.count(), 2);
    QCOMPARE(seen(page), final);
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
    const QString page = makeChecker("checker.png", 800, 1200);
    show(page);
    QCOMPARE(m_view->picture()->size(), QSize(800, 1200));
    QTRY_COMPARE(m_view->picture()->picture().size(), QSize(800, 1200));
    QCOMPARE(seen(page), Seen::Own);
    settle();
    QCOMPARE(seen(page), Seen::Own);
}

void tst_PageView::smallPageCentred()
{
    m_zoomIndex = 4;
    m_zoomText = "100 %";
    show(makePage("small.png", 200, 100));
    // The spare room is halved on both axes: (600 - 200) / 2 = 200 and (400 - 100) / 2 = 150.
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
    // The exception has to come before the view gives up anything of the old page: its file name,
    // size and image are all compared afterwards.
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
    // A negative angle delta turns the wheel towards the user and moves down the page. 120 is one
    // notch, which at 3 wheel lines scrolls 30 pixels.
    QWheelEvent towardsUser(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                            Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view, &towardsUser);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 30);
    QCOMPARE(m_view->picture()->y(), -30);
    QWheelEvent away(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    // Two notches back after one forward: the first returns from 30 to 0, and the second must stop
    // at the start instead of going negative.
    QApplication::sendEvent(m_view, &away);
    QApplication::sendEvent(m_view, &away);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 0);
}

void tst_PageView::sendWheel(QWidget* target, int delta)
{
    // The point is in the target's own coordinates, so the same helper serves the view, the
    // picture and a scroll bar. sendEvent delivers synchronously, and callers can check the
    // position straight after it.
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
    // The wheel is turned over the view and over the picture, as either may receive it. The page
    // has to stay centred at (0, 50) both times, although the hidden bar could still take a value.
    sendWheel(m_view, -120);
    sendWheel(m_view->picture(), -120);
    QCOMPARE(m_view->picture()->pos(), QPoint(0, 50));
}

void tst_PageView::wheelDropsPartsOfNotch()
{
    show(makePage("tall.png", 1000, 3000));
    // Wheels of fine resolution report less than 120 at a time. Three steps of 40 add up to one
    // notch and so to 30 pixels, no more and no less.
    m_view->scrollBars()->setWheelLines(3);
    for (int i = 0; i < 3; ++i)
        sendWheel(m_view, -40);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 30);
    // What is left of a notch waits for more in the same direction.
    sendWheel(m_view, -100);
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 30);
    // The 100 kept from before and these 20 make the second notch, which takes the position from
    // 30 to 60.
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
    // A notch over the bar moves the page by the same 30 pixels as one over the page, instead of
    // the step a QScrollBar would take by itself.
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
    // Positions are in the picture's coordinates. The pointer goes from 300 to 250 while the page
    // is at 0; the page follows to -50, so its row 300 is again under the pointer.
    QTest::mousePress(pic, Qt::LeftButton, {}, QPoint(100, 300));
    QTest::mouseMove(pic, QPoint(100, 250));
    QCOMPARE(m_view->scrollBars()->Value(cScrollBars::Vertical), 50);
    QCOMPARE(pic->y(), -50);
    // The horizontal bar is hidden: sideways drags do nothing.
    QTest::mouseMove(pic, QPoint(20, 300));
    // The page now lies at -50, so its row 300 is at 250 in the view, where the pointer already
    // was. The move is therefore purely sideways, by 80 pixels, and must change nothing.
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
    // Closing the page also has to empty the held copy and hide the bars; the picture widget falls
    // back to 30 x 30.
    m_view->clearPage();
    QVERIFY(!m_view->hasPage());
    QCOMPARE(m_view->picture()->size(), QSize(30, 30));
    QVERIFY(!m_view->picture()->hasPicture());
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Vertical));
    QVERIFY(m_view->wholePage().held().isEmpty());
}

// Cleared while the view is smaller than the placeholder picture and its bars, as when a comic
// opens in continuous reading before the window has its size: the bars used to show for the
// placeholder, and stayed, with nothing to scroll, over the continuous view.
void tst_PageView::clearBeforeLayoutShowsNoBars()
{
    m_view->resize(20, 20);
    m_view->clearPage();
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Vertical));
    QVERIFY(!m_view->scrollBars()->Visible(cScrollBars::Horizontal));
    QVERIFY(!m_view->scrollBars()->bar(cScrollBars::Horizontal)->isVisibleTo(m_view));
    QVERIFY(!m_view->scrollBars()->bar(cScrollBars::Vertical)->isVisibleTo(m_view));
    m_view->resize(600, 400);
    QVERIFY(!m_view->scrollBars()->bar(cScrollBars::Horizontal)->isVisibleTo(m_view));
    QVERIFY(!m_view->scrollBars()->bar(cScrollBars::Vertical)->isVisibleTo(m_view));
}

// Each thumb is about as long, against its bar, as the share of the page in view: across a
// wide page at 100 % the thumb used to fill half the bar whatever the page's width.
void tst_PageView::thumbsShowTheShareOfThePageInView()
{
    m_zoomIndex = 4;
    m_zoomText = "100 %";
    show(makePage("wide scan.png", 4000, 3000));
    const cScrollBars* bars = m_view->scrollBars();
    QVERIFY(bars->Visible(cScrollBars::Horizontal));
    QVERIFY(bars->Visible(cScrollBars::Vertical));
    const auto thumbShare = [bars](cScrollBars::eBar bar) {
        return double(bars->LargeChange(bar)) / (bars->Max(bar) - bars->Min(bar) + bars->LargeChange(bar));
    };
    const double acrossInView = double(m_view->innerWidth()) / 4000;
    const double downInView = double(m_view->innerHeight()) / 3000;
    QVERIFY2(qAbs(thumbShare(cScrollBars::Horizontal) - acrossInView) < 0.02,
             qPrintable(QString::number(thumbShare(cScrollBars::Horizontal))));
    QVERIFY2(qAbs(thumbShare(cScrollBars::Vertical) - downInView) < 0.02,
             qPrintable(QString::number(thumbShare(cScrollBars::Vertical))));
}

void tst_PageView::resizeBurstEndsInOneFinalDraw()
{
    const QString page = makeChecker("checker.png", 800, 1200);
    show(page);
    settle();
    QSignalSpy drawn(m_view, &PageView::pageDrawn);
    const int decodes = m_decoder.decodesRun();
    for (int width : {580, 560, 540, 520})
        m_view->resize(width, 400);
    // Each size change draws at once with the plain stretch...
    QCOMPARE(drawn.count(), 4);
    QCOMPARE(seen(page), Seen::Plain);
    // ...and one smooth drawing follows the last of them.
    QTRY_COMPARE(drawn.count(), 5);
    QVERIFY(!m_view->resizeTimer()->isActive());
    QCOMPARE(seen(page), Seen::Smooth);
    QCOMPARE(m_view->picture()->width(), 520 - 2 - m_view->scrollBarWidth());
    QCOMPARE(m_decoder.decodesRun(), decodes + 1);
}

// The window takes its size after the page came and before anything of it was drawn: nothing
// is on screen to stretch, and the page is not read whole on this thread for a plain stretch;
// the smooth drawing at the new size is the first picture, and the one for the old size never
// shows.
void tst_PageView::resizeBeforeTheFirstDrawingWaitsForTheSmoothOne()
{
    QSignalSpy drawn(m_view, &PageView::pageDrawn);
    const QString page = makeChecker("checker.png", 800, 1200);
    show(page);
    QVERIFY(m_view->isSmoothDrawPending());
    m_view->resize(560, 400);
    QCOMPARE(drawn.count(), 0);
    QVERIFY(!m_view->picture()->hasPicture());
    QVERIFY(!m_view->wholePage().isHeld());
    QVERIFY(m_view->isSmoothDrawPending());
    settle();
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(seen(page), Seen::Smooth);
    QCOMPARE(m_view->picture()->picture().width(), 560 - 2 - m_view->scrollBarWidth());
}

// A view told to draw once on screen (a window the window manager maximizes as it maps it)
// draws nothing for the size it has before, and the page for the size it has on screen.
void tst_PageView::pageWaitsForTheViewOnScreen()
{
    PageView view(m_decoder);
    view.setOptions(options());
    QSignalSpy drawn(&view, &PageView::pageDrawn);
    QTRY_VERIFY(m_decoder.runningCount() == 0 && m_decoder.queuedCount() == 0);
    const int decodes = m_decoder.decodesRun();
    view.resize(300, 200);
    view.drawOnceOnScreen();
    view.ShowPic(makePage("page.png", 800, 1200));
    view.forgetLastSize();
    view.resizeHandler();
    view.resize(500, 400);
    // Nothing asked of the decoder yet.
    QCOMPARE(m_decoder.decodesRun(), decodes);
    QCOMPARE(m_decoder.queuedCount(), 0);
    QVERIFY(!view.isSmoothDrawPending());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!drawn.isEmpty() && !view.isSmoothDrawPending());
    QTRY_VERIFY(!view.isWorking());
    QCoreApplication::processEvents();
    // One drawing, made once, at the size on screen.
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(m_decoder.decodesRun(), decodes + 1);
    QCOMPARE(view.picture()->picture().width(), 500 - 2 - view.scrollBarWidth());
}

void tst_PageView::sizeChangeThatKeepsThePictureKeepsItsSmoothDrawing()
{
    const QString page = makeChecker("tall checker.png", 1000, 3000);
    show(page);
    settle();
    QCOMPARE(seen(page), Seen::Smooth);
    const QImage smooth = m_view->picture()->picture();
    const QSize size = m_view->picture()->size();
    QSignalSpy drawn(m_view, &PageView::pageDrawn);
    const int decodes = m_decoder.decodesRun();

    // A toolbar growing by a few pixels: a fit-width page keeps its size and its picture, and
    // is not drawn again.
    m_view->resize(600, 394);
    settle();
    QCOMPARE(m_view->picture()->size(), size);
    QCOMPARE(drawn.count(), 0);
    QCOMPARE(m_decoder.decodesRun(), decodes);
    QCOMPARE(m_view->picture()->picture(), smooth);

    // A narrower view changes the picture's size: it is drawn again, smoothly.
    m_view->resize(580, 394);
    settle();
    QCOMPARE(m_decoder.decodesRun(), decodes + 1);
    QCOMPARE(seen(page), Seen::Smooth);
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
}

void tst_PageView::keysDoNotScroll()
{
    show(makePage("tall.png", 1000, 3000));
    // Starting at 100 leaves room in both directions, so a key that scrolled either way could
    // show. The focus is put on the picture to make sure the keys reach it.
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
    // Only the size matters here, so the pixels are left unset.
    QImage(100, 150, QImage::Format_RGB32).save(path);
    m_view->prefetch(path);
    show(path);
    QCOMPARE(m_view->pageSize().width(), 100);
    // Showing the page uses up what was decoded ahead; an empty path means nothing is kept for a
    // later page.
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
    // The failed decode ahead is not reported here. The error comes from ShowPic, when the page is
    // really asked for, and the page before stays current.
    m_view->prefetch(bad);
    QVERIFY_THROWS_EXCEPTION(Error, m_view->ShowPic(bad));
    QCOMPARE(m_view->currentPageFile(), path);
}

void tst_PageView::lateSmoothDrawingIsDropped()
{
    show(makePage("page.png", 800, 1200));
    settle();
    // Nothing kept: the final pass's smooth drawing is made anew, and is on its way when the
    // comic closes.
    m_decoder.setByteBound(0);
    const auto bound = qScopeGuard([this] { m_decoder.setByteBound(PageDecoder::DefaultByteBound); });
    m_view->RefreshPic(PageView::Pass::Final);
    QVERIFY(m_view->isSmoothDrawPending());
    QSignalSpy drawn(m_view, &PageView::pageDrawn);
    m_view->clearPage();
    QTRY_VERIFY(!m_view->isSmoothDrawPending());
    QTRY_VERIFY(m_decoder.runningCount() == 0 && m_decoder.queuedCount() == 0);
    QCoreApplication::processEvents();
    QCOMPARE(drawn.count(), 0);
    QVERIFY(!m_view->picture()->hasPicture());
}

void tst_PageView::staleWorkIsDroppedBeforeItsTurn()
{
    show(makePage("first.png", 800, 1200));
    settle();
    const int before = m_decoder.decodesRun();
    // A big page keeps the worker busy while pages passed over pile up behind it.
    show(makePage("big.png", 4000, 6000));
    QVERIFY(m_view->isSmoothDrawPending());
    for (int i = 0; i < 5; ++i)
        m_view->prefetch(makePage(QString("ahead%1.png").arg(i), 800, 1200));
    // A plain drawing supersedes the smooth one.
    m_view->forgetLastSize();
    m_view->RefreshPic(PageView::Pass::Quick);
    m_view->clearPage();              // and the comic closes
    QTRY_VERIFY(!m_view->isWorking());
    QCoreApplication::processEvents();
    // At most the one under way when it went stale was read; the rest were dropped unread.
    QVERIFY2(m_decoder.decodesRun() - before <= 1, qPrintable(QString::number(m_decoder.decodesRun() - before)));
    QVERIFY(!m_view->picture()->hasPicture());
}

void tst_PageView::pageDecodedAheadShowsItsFinalPictureAtOnce()
{
    show(makePage("first.png", 800, 1200));
    settle();
    const QString next = makeChecker("next.png", 800, 1200);
    m_view->prefetch(next);
    // Decoded ahead: a decode still under way is not waited for on the window's thread.
    QTRY_VERIFY(!m_view->isWorking());
    QSignalSpy drawn(m_view, &PageView::pageDrawn);
    const int decodes = m_decoder.decodesRun();
    show(next);
    // One drawing, and it is already the smooth one at the size the page gets.
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(seen(next), Seen::Smooth);
    QVERIFY(m_view->shownFromPrefetch());
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
    settle();
    QTRY_VERIFY(!m_view->isWorking());
    QCoreApplication::processEvents();
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(m_decoder.decodesRun(), decodes);

    // The same picture the two passes make.
    const QImage early = m_view->picture()->picture();
    m_view->RefreshPic(PageView::Pass::Final);
    settle();
    QCOMPARE(m_view->picture()->picture(), early);
}

void tst_PageView::pageDecodedAheadForAnotherSizeIsDrawnAgain()
{
    show(makePage("first.png", 800, 1200));
    settle();
    const QString next = makeChecker("next.png", 800, 1200);
    m_view->prefetch(next);
    QTRY_VERIFY(!m_view->isWorking());
    m_view->resize(500, 400);
    settle();
    QSignalSpy drawn(m_view, &PageView::pageDrawn);
    const int decodes = m_decoder.decodesRun();
    show(next);
    QCOMPARE(drawn.count(), 0);
    QTRY_COMPARE(drawn.count(), 1);
    QCOMPARE(seen(next), Seen::Smooth);
    settle();
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(m_decoder.decodesRun(), decodes + 1);
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
}

namespace {
// A page of noise in one hue, slow enough to decode that a turn can come while it is made.
QString makeNoisePage(const QString& path, QSize size, QRgb hue)
{
    QImage page(size, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < size.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int shade = 160 + int(seed >> 27);
            row[x] = qRgb(qRed(hue) * shade / 255, qGreen(hue) * shade / 255, qBlue(hue) * shade / 255);
        }
    }
    page.save(path);
    return path;
}

bool isMostly(const QImage& picture, QRgb hue)
{
    const QRgb middle = picture.pixel(picture.width() / 2, picture.height() / 2);
    const auto dominant = [](QRgb c) { return qRed(c) > qGreen(c) + 40 ? 'r' : qBlue(c) > qGreen(c) + 40 ? 'b' : '?'; };
    return dominant(middle) == dominant(hue);
}
} // namespace

void tst_PageView::pageShownWhileDecodedAheadJoinsThatDecode()
{
    show(makePage("first.png", 800, 1200));
    settle();
    const QString next = makeNoisePage(m_dir.filePath("ahead-noise.png"), QSize(2400, 3600), qRgb(250, 0, 0));
    const int before = m_decoder.decodesRun();
    m_view->prefetch(next);
    // The turn comes while the page read ahead is being decoded, or just after.
    QTRY_COMPARE(m_decoder.decodesRun(), before + 1);
    show(next);
    settle();
    QTRY_VERIFY(!m_view->isWorking());
    QCOMPARE(m_decoder.decodesRun(), before + 1);
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
    QVERIFY(isMostly(m_view->picture()->picture(), qRgb(250, 0, 0)));
}

void tst_PageView::drawingOfAPagePassedOverIsNotShown()
{
    show(makeNoisePage(m_dir.filePath("passed-over.png"), QSize(2400, 3600), qRgb(250, 0, 0)));
    QVERIFY(m_view->isSmoothDrawPending());
    // Turned on before the first page's drawing came.
    show(makeNoisePage(m_dir.filePath("landed-on.png"), QSize(400, 600), qRgb(0, 0, 250)));
    settle();
    QTRY_VERIFY(!m_view->isWorking());
    QCoreApplication::processEvents();
    QCOMPARE(m_view->currentPageFile(), m_dir.filePath("landed-on.png"));
    QVERIFY(isMostly(m_view->picture()->picture(), qRgb(0, 0, 250)));
    // Nothing of the page passed over is kept for nobody.
    QTRY_COMPARE(m_decoder.cachedCount(), 1);
}

void tst_PageView::drawingsAreKeptInTheDecodersBoundForShownAndNextOnly()
{
    // The single view's drawings are the decoder's, in the one cache bounded in bytes that the
    // continuous view uses too; reading on keeps the page shown and the one read ahead.
    QStringList pages;
    for (int i = 0; i < 6; ++i)
        pages << makePage(QString("read%1.png").arg(i), 800, 1200);
    for (int i = 0; i < pages.size(); ++i) {
        show(pages.at(i));
        if (i + 1 < pages.size())
            m_view->prefetch(pages.at(i + 1));
        settle();
        QTRY_VERIFY(!m_view->isWorking());
        // What the last pass let go of goes once the pass is over.
        QTRY_COMPARE(m_decoder.cachedCount(), i + 1 < pages.size() ? 2 : 1);
        QCOMPARE(m_decoder.cachedBytes(), qint64(m_decoder.cachedCount()) * m_view->picture()->picture().sizeInBytes());
    }
    // A bound that holds one drawing keeps the one on screen.
    m_decoder.setByteBound(m_view->picture()->picture().sizeInBytes());
    const auto bound = qScopeGuard([this] { m_decoder.setByteBound(PageDecoder::DefaultByteBound); });
    m_view->prefetch(pages.first());
    QTRY_VERIFY(!m_view->isWorking());
    QVERIFY(m_decoder.cachedBytes() <= m_decoder.byteBound());
    show(pages.first());
    settle();
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
}

void tst_PageView::outOfMemoryEscapesRefreshPic()
{
    m_smooth = false;
    show(makePage("page.png", 800, 1200));
    settle();
    // A page held in memory (read for a copy, a turn) is drawn from there on this thread.
    m_view->workOnPage({[](ImageEngine&) {}, {}, false});
    QTRY_VERIFY(m_view->wholePage().isHeld() && !m_view->isWorking());
    const QImage shown = m_view->picture()->picture();
    QList<Error> failures;
    connect(m_view, &PageView::drawingFailed, this, [&failures](const Error& e) { failures << e; });
    m_view->forgetLastSize();
    {
        // The quick pass's sampling table is the first large allocation of a drawing.
        const fixtures::FailingAllocation outOfMemory(1024);
        m_view->RefreshPic(PageView::Pass::Quick);
        QVERIFY(outOfMemory.failed());
    }
    QCOMPARE(failures.size(), 1);
    QCOMPARE(failures.first().number, ENOMEM);
    QCOMPARE(failures.first().description, "Не хватает памяти: " + QString::fromLocal8Bit(std::strerror(ENOMEM)));
    QCOMPARE(m_view->picture()->picture(), shown);
    // The next drawing works again.
    m_view->RefreshPic(PageView::Pass::Quick);
    QCOMPARE(failures.size(), 1);
}

QString tst_PageView::makeBands(const QString& name, int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        // Format_RGB32 keeps one QRgb per pixel, so a row can be filled directly; this is much
        // quicker than setPixel on 6 million pixels.
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::fill(line, line + w, bandColour(y / kBandRows));
    }
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path))
        img.save(path);
    return path;
}

// A page of one dark colour framed by a border of another.
QString tst_PageView::makeFramed(const QString& name, int w, int h, QMargins frame, QColor border)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(border);
    QPainter p(&img);
    // Both corner points belong to the rectangle, hence the -1. A page 400 wide with 40 on each
    // side is filled from column 40 to 359, which is 320 columns.
    p.fillRect(QRect(QPoint(frame.left(), frame.top()), QPoint(w - 1 - frame.right(), h - 1 - frame.bottom())),
               QColor(40, 60, 150));
    p.end();
    const QString path = m_dir.filePath(name);
    // Written every time, unlike in makePage, so a name can be used again with another frame or
    // border.
    img.save(path);
    return path;
}

QString tst_PageView::writeFile(const QString& name, const QByteArray& content)
{
    // Returns an empty string if the file cannot be opened or is written only in part; callers
    // have to check for it.
    const QString path = m_dir.filePath(name);
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(content) != content.size())
        return QString();
    return path;
}

// A pixel of the part on screen, at a place on the whole drawing.
QRgb tst_PageView::partPixelAt(QPoint drawn) const
{
    // The part's own image starts at its top left corner, so that corner is subtracted: with a
    // part beginning at row 900, row 1000 of the drawing is row 100 of the image. The place must
    // lie inside partArea().
    return m_view->picture()->part().pixel(drawn - m_view->picture()->partArea().topLeft());
}

int tst_PageView::verticalMax() const
{
    return m_view->scrollBars()->Max(cScrollBars::Vertical);
}

void tst_PageView::tallStripIsDrawnInPartsThatFollowTheScroll()
{
    const int sourceHeight = 20 * kBandRows;
    show(makeBands("strip.png", 300, sourceHeight));
    // 300 x 20000 is only 6 million pixels, but fitted to the width it becomes a drawing tens of
    // thousands of rows high, so it is made in parts.
    QCOMPARE(int(m_view->pageDrawing()), int(PageDrawing::Parts));
    const QSize drawn = m_view->picture()->size();
    QCOMPARE(drawn.width(), 600 - 2 - m_view->scrollBarWidth());
    QCOMPARE(drawn.height(), qRound(drawn.width() * sourceHeight / 300.0));
    QTRY_VERIFY(!m_view->isPartPending() && m_view->picture()->hasPart());
    // The page is never held: a part of a few screens and a stand-in no larger than one.
    QVERIFY(m_view->wholePage().held().isEmpty());
    const qint64 screen = 600 * 400;
    const QSize part = m_view->picture()->part().size();
    QVERIFY(qint64(part.width()) * part.height() <= 4 * screen);
    QVERIFY(m_view->picture()->isStretched());
    const QSize standIn = m_view->picture()->picture().size();
    QVERIFY(qint64(standIn.width()) * standIn.height() <= screen);
    QVERIFY(near(partPixelAt(QPoint(drawn.width() / 2, 200)), bandColour(0)));

    // Scrolled into band 13, then to the end: the part follows to each place.
    for (const int band : {13, 19}) {
        const int row = band * kBandRows + kBandRows / 2;
        // Row 13500 of 20000 is the middle of band 13. Scaled to the drawing and moved up by 200,
        // half the view's height, it ends up in the middle of the view, which is where the pixel
        // is read below.
        const int centre = int(qint64(row) * drawn.height() / sourceHeight);
        m_view->scrollBars()->setValue(cScrollBars::Vertical, qMin(verticalMax(), centre - 200));
        const int top = -m_view->picture()->y();
        QVERIFY(top > 0);
        QTRY_VERIFY(!m_view->isPartPending());
        QVERIFY(m_view->picture()->partArea().contains(QRect(0, top, drawn.width(), 400)));
        QVERIFY(near(partPixelAt(QPoint(drawn.width() / 2, top + 200)), bandColour(band)));
    }
}

void tst_PageView::stalePartsAreDropped()
{
    // The strip drawn by a document of its own, which counts what is read of it.
    const QSize strip(300, 20 * kBandRows);
    const auto document = std::make_shared<BandDocument>(m_dir.filePath("strip.book"), strip);
    m_view->setPageSource(document);
    show(m_dir.filePath("strip.book"));
    QCOMPARE(int(m_view->pageDrawing()), int(PageDrawing::Parts));
    QTRY_VERIFY(!m_view->isPartPending() && m_view->picture()->hasPart());
    const int before = document->drawings();
    // Places passed over before the worker got to them are never read.
    for (const int place : {5000, 10000, 15000, 20000, 25000})
        m_view->scrollBars()->setValue(cScrollBars::Vertical, place);
    QTRY_VERIFY(!m_view->isPartPending() && !m_view->isWorking());
    QCoreApplication::processEvents();
    QVERIFY2(document->drawings() - before <= 2, qPrintable(QString::number(document->drawings() - before)));
    const int width = m_view->picture()->width();
    QVERIFY(m_view->picture()->partArea().contains(QRect(0, 25000, width, 400)));
    const int row = int(qint64(25000 + 200) * strip.height() / m_view->picture()->height());
    QVERIFY(near(partPixelAt(QPoint(width / 2, 25000 + 200)), bandColour(row / kBandRows)));
}

void tst_PageView::hugePageIsDecodedAtTheSizeDrawn()
{
    // 10 million pixels: more than an ordinary page may cost.
    const QString path = makePage("huge.png", 4000, 2500);
    m_zoomIndex = 1;
    m_zoomText = QStringLiteral("Целиком");
    show(path);
    QCOMPARE(int(m_view->pageDrawing()), int(PageDrawing::Scaled));
    settle();
    // 4000 x 2500 is limited by the width: 600 / 4000 = 0.15, and 2500 x 0.15 = 375.
    QCOMPARE(m_view->picture()->size(), QSize(600, 375));
    QCOMPARE(m_view->picture()->picture().size(), QSize(600, 375));
    QVERIFY(!m_view->picture()->isStretched());
    QVERIFY(m_view->wholePage().held().isEmpty());
    QCOMPARE(m_view->pageSize(), QSize(4000, 2500));
    // The red quarter covers about 300 x 187 of the reduced drawing, so (100, 80) lies inside it
    // and (500, 300) in the white.
    QVERIFY(near(m_view->picture()->picture().pixel(100, 80), qRgb(255, 0, 0)));
    QVERIFY(near(m_view->picture()->picture().pixel(500, 300), qRgb(255, 255, 255)));

    // At 100 %, the page's own pixels around the place on screen.
    m_zoomIndex = 4;
    m_zoomText = QStringLiteral("100 %");
    show(path);
    QCOMPARE(m_view->picture()->size(), QSize(4000, 2500));
    QCOMPARE(int(m_view->pageDrawing()), int(PageDrawing::Parts));
    QTRY_VERIFY(!m_view->isPartPending() && m_view->picture()->hasPart());
    QCOMPARE(partPixelAt(QPoint(10, 10)), qRgb(255, 0, 0));
    // Scrolled so that the corner of the red quarter is in view: columns from 1800 and rows from
    // 1100 take in (2000, 1250).
    m_view->scrollBars()->setValue(cScrollBars::Horizontal, 1800);
    m_view->scrollBars()->setValue(cScrollBars::Vertical, 1100);
    QTRY_VERIFY(!m_view->isPartPending());
    QVERIFY(m_view->picture()->partArea().contains(QRect(1800, 1100, 300, 200)));
    // Compared exactly, without near(): at 100 % the pixels must be the page's own. The three
    // places around the corner reveal a part shifted by a single pixel or smoothed.
    QCOMPARE(partPixelAt(QPoint(1999, 1249)), qRgb(255, 0, 0));
    QCOMPARE(partPixelAt(QPoint(2000, 1249)), qRgb(255, 255, 255));
    QCOMPARE(partPixelAt(QPoint(1999, 1250)), qRgb(255, 255, 255));
    QVERIFY(m_view->wholePage().held().isEmpty());
}

void tst_PageView::hugePageIsHeldReducedForACopy()
{
    show(makePage("huge.png", 4000, 2500));
    settle();
    // What a copy reads.
    QSize held;
    // The second callback is handed the held page and notes its size. An unset QSize counts as
    // empty, so the wait below lasts until it has run.
    m_view->workOnPage({[](ImageEngine&) {}, [&held](const ImageEngine& page) { held = QSize(page.Width(), page.Height()); }});
    QTRY_VERIFY(!held.isEmpty());
    QVERIFY(qint64(held.width()) * held.height() <= kHeldPagePixels);
    // The reduced copy has to use the allowance almost fully, at least 99 % of it, so that a copy
    // loses no more detail than necessary. The check after it allows one row for rounding the 4000
    // : 2500 shape.
    QVERIFY(qint64(held.width()) * held.height() > kHeldPagePixels * 99 / 100);
    QVERIFY(qAbs(held.width() * 2500 / 4000 - held.height()) <= 1);
    // The page is still laid out and drawn at its own size.
    QCOMPARE(m_view->pageSize(), QSize(4000, 2500));
    QCOMPARE(int(m_view->pageDrawing()), int(PageDrawing::Scaled));
}

void tst_PageView::badPictures_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refusedAtOnce");
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("reason");
    QTest::newRow("png claims 1000000 x 1000000")
        << pngHeaderOnly(1000000, 1000000) << "claims.png" << true << int(ImageEngine::ErrorTooLarge)
        << QStringLiteral("Изображение 1000000 x 1000000 точек слишком велико для просмотра");
    QTest::newRow("png claims 20000 x 20000, with no data")
        << pngHeaderOnly(20000, 20000) << "empty.png" << true << int(ImageEngine::ErrorDecode)
        << QStringLiteral("Изображение не декодируется");
    QTest::newRow("jpeg claims 6000 x 6000") << claimingJpeg(6000, 6000) << "claims6000.jpg" << false
                                            << int(ImageEngine::ErrorCutShort)
                                            << QStringLiteral("Данные изображения обрываются");
    QTest::newRow("jpeg claims twice as high") << claimingJpeg(300, 400) << "claims400.jpg" << false
                                               << int(ImageEngine::ErrorCutShort)
                                               << QStringLiteral("Данные изображения обрываются");
}

// Each is a calm failure: an error the caption shows, the page before left on screen when the
// file is refused at once and the broken mark when it fails while drawn, and no more memory
// taken than a few screens.
void tst_PageView::badPictures()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, name);
    QFETCH(bool, refusedAtOnce);
    QFETCH(int, number);
    QFETCH(QString, reason);
    const QString good = makePage("good.png", 300, 200);
    show(good);
    settle();
    const QImage shown = m_view->picture()->picture();
    QList<Error> failures;
    connect(m_view, &PageView::drawingFailed, this, [&failures](const Error& e) { failures << e; });
    const QString path = writeFile(name, content);
    QVERIFY(!path.isEmpty());
    const bool measured = PeakMemory::reset();
    const qint64 before = PeakMemory::kib("VmRSS:");
    if (refusedAtOnce) {
        try {
            m_view->ShowPic(path);
            QFAIL("the picture was accepted");
        } catch (const Error& e) {
            failures << e;
        }
        QCOMPARE(m_view->currentPageFile(), good);
    } else {
        show(path);
        QTRY_VERIFY(!failures.isEmpty());
        QTRY_VERIFY(!m_view->isPartPending() && !m_view->isSmoothDrawPending() && !m_view->isWorking());
    }
    for (const Error& e : failures) {
        QCOMPARE(e.number, number);
        QVERIFY2(e.description.contains(reason), qPrintable(e.description));
        QVERIFY(!e.description.isEmpty());
    }
    if (refusedAtOnce) {
        QCOMPARE(m_view->picture()->picture(), shown);
    } else {
        // Found only while drawing: the broken mark stands in the page's place.
        QVERIFY(m_view->isBroken());
        QCOMPARE(m_view->currentPageFile(), path);
        QVERIFY(m_view->picture()->picture() != shown);
    }
#if !defined(__SANITIZE_ADDRESS__)
    if (measured)
        QVERIFY2(PeakMemory::kib("VmHWM:") - before < 64 * 1024, qPrintable(QString::number(PeakMemory::kib("VmHWM:") - before)));
#endif
}

void tst_PageView::cropMargins_data()
{
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QColor>("border");
    QTest::addColumn<bool>("crop");
    QTest::addColumn<QSize>("shown");
    QTest::newRow("white border, cropped") << QMargins(40, 60, 40, 60) << QColor(Qt::white) << true << QSize(320, 480);
    QTest::newRow("black border, cropped") << QMargins(20, 30, 60, 90) << QColor(Qt::black) << true << QSize(320, 480);
    QTest::newRow("white border, crop off") << QMargins(40, 60, 40, 60) << QColor(Qt::white) << false << QSize(400, 600);
    // No border at the top means nothing is cropped on any side, although the other three have
    // one.
    QTest::newRow("picture to the top edge") << QMargins(40, 0, 40, 60) << QColor(Qt::white) << true << QSize(400, 600);
    // Each direction is judged alone: 120 + 120 is more than half of 400, so the width stays
    // whole, while the height still loses 60 + 60 and becomes 480.
    QTest::newRow("border past half the width") << QMargins(120, 60, 120, 60) << QColor(Qt::white) << true
                                                << QSize(400, 480);
}

// The page is fitted without its border: the drawing's edges are the picture's own colour.
void tst_PageView::cropMargins()
{
    QFETCH(QMargins, frame);
    QFETCH(QColor, border);
    QFETCH(bool, crop);
    QFETCH(QSize, shown);
    m_crop = crop;
    m_zoomIndex = 1;
    m_zoomText = QStringLiteral("Целиком");
    show(makeFramed(QStringLiteral("framed%1%2.png").arg(frame.left()).arg(frame.top()), 400, 600, frame, border));
    settle();
    // Found on a small copy and rounded so that less is cropped, never more.
    const QSize size = m_view->pageSize();
    // Up to 3 pixels of border may remain, but the page may not come out smaller than the picture
    // inside, which would mean cropping into it.
    QVERIFY2(size.width() >= shown.width() && size.width() <= shown.width() + 3, qPrintable(QString::number(size.width())));
    QVERIFY2(size.height() >= shown.height() && size.height() <= shown.height() + 3,
             qPrintable(QString::number(size.height())));
    const QImage drawn = m_view->picture()->picture();
    QCOMPARE(drawn.size(), m_view->picture()->size());
    const QRgb inside = qRgb(40, 60, 150);
    // The picture's own colour at an edge: it ran there, or its border was cropped.
    const bool topInside = frame.top() == 0 || shown.height() < 600;
    // False where a border remains at the left edge, as with cropping off or a border too wide to
    // be removed. The comparisons below then require that the edge does not have the picture's
    // colour.
    const bool leftInside = frame.left() == 0 || shown.width() < 400;
    // Read one pixel in from the edge, with a tolerance of 30, because a leftover sliver of border
    // mixes into the outermost pixels when the page is scaled.
    QCOMPARE(near(drawn.pixel(drawn.width() / 2, 1), inside, 30), topInside);
    QCOMPARE(near(drawn.pixel(1, drawn.height() / 2), inside, 30), leftInside);
    QVERIFY(near(drawn.pixel(drawn.width() / 2, drawn.height() / 2), inside, 30));
}

void tst_PageView::spreadGetsTheSameCrop()
{
    m_zoomIndex = 1;
    m_zoomText = QStringLiteral("Целиком");
    const QString left = makeFramed("left.png", 400, 600, QMargins(40, 60, 40, 60), Qt::white);
    const QString right = makeFramed("right.png", 400, 600, QMargins(80, 120, 80, 120), Qt::white);
    m_view->setOptions(options());
    m_view->ShowSpread(left, right);
    QCOMPARE(m_view->sourceSize(), QSize(800, 600));
    m_crop = true;
    m_view->setOptions(options());
    QSignalSpy sized(m_view, &PageView::sourceSizeChanged);
    m_view->ShowSpread(left, right);
    // The borders are found away from the window's thread, and the size follows.
    QVERIFY(sized.wait());
    // Each side loses the smaller share of the two: a tenth of each page.
    const QSize joined = m_view->sourceSize();
    QVERIFY2(joined.width() >= 640 && joined.width() <= 646, qPrintable(QString::number(joined.width())));
    QVERIFY2(joined.height() >= 480 && joined.height() <= 483, qPrintable(QString::number(joined.height())));
    m_view->forgetLastSize();
    m_view->resizeHandler();
    settle();
    // The right page keeps the part of its border the left page has not.
    const QImage drawn = m_view->picture()->picture();
    const int y = drawn.height() / 2;
    QVERIFY(near(drawn.pixel(1, y), qRgb(40, 60, 150), 30));
    QVERIFY(near(drawn.pixel(drawn.width() - 2, y), qRgb(255, 255, 255), 30));
}

// The borders are found on the decoder's threads: those of a page the reader turned past
// before they came are not the borders of the page shown after it.
void tst_PageView::bordersOfAPagePassedOverAreNotApplied()
{
    m_zoomIndex = 1;
    m_zoomText = QStringLiteral("Целиком");
    m_crop = true;
    const QString framed = makeFramed("framed.png", 400, 600, QMargins(80, 120, 80, 120), Qt::white);
    const QString plain = makePage("plain.png", 300, 500);
    show(framed);
    m_crop = false;
    show(plain);
    settle();
    QTRY_VERIFY(!m_view->isWorking());
    QCoreApplication::processEvents();
    QCOMPARE(m_view->pageSize(), QSize(300, 500));
    QCOMPARE(m_view->picture()->picture().size(), m_view->picture()->size());
    // And the page read with its borders shows without them once they are found.
    m_crop = true;
    show(framed);
    settle();
    // Found on a small copy and rounded so that less is cropped, never more.
    const QSize cropped = m_view->pageSize();
    QVERIFY2(cropped.width() >= 240 && cropped.width() <= 243 && cropped.height() >= 360 && cropped.height() <= 363,
             qPrintable(QString("%1x%2").arg(cropped.width()).arg(cropped.height())));
}

// A window manager gives the window its size as it maps it, before the first paint: the
// drawing for that size starts then, and the paint's own pass joins it instead of decoding again.
void tst_PageView::pageIsDrawnForTheWindowSystemsSizeBeforeTheFirstPaint()
{
    QWidget window;
    window.resize(300, 200);
    auto* view = new PageView(m_decoder, &window);
    view->setOptions(options());
    view->setGeometry(0, 0, 300, 200);
    QSignalSpy drawn(view, &PageView::pageDrawn);
    QTRY_VERIFY(m_decoder.runningCount() == 0 && m_decoder.queuedCount() == 0);
    const int decodes = m_decoder.decodesRun();
    view->drawOnceOnScreen();
    view->ShowPic(makePage("page.png", 800, 1200));
    view->forgetLastSize();
    view->resizeHandler();
    QCOMPARE(m_decoder.queuedCount() + m_decoder.runningCount(), 0);
    // The window's layout gives the view its part of the new size before the window itself
    // hears of it from the window system.
    window.resize(500, 400);
    view->setGeometry(0, 0, 500, 400);
    QCOMPARE(m_decoder.queuedCount() + m_decoder.runningCount(), 0);
    QResizeEvent placed(QSize(500, 400), QSize(300, 200));
    QSpontaneKeyEvent::setSpontaneous(&placed);
    // As the window system delivers it; sendEvent would take it for the program's own.
    QCoreApplication::instance()->notify(&window, &placed);
    // Asked for at once, before the view is ever on screen.
    QCOMPARE(m_decoder.queuedCount() + m_decoder.runningCount(), 1);
    QVERIFY(drawn.isEmpty());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(!drawn.isEmpty() && !view->isSmoothDrawPending());
    QTRY_VERIFY(!view->isWorking());
    QCoreApplication::processEvents();
    // The paint's own pass joined that drawing.
    QCOMPARE(drawn.count(), 1);
    QCOMPARE(m_decoder.decodesRun(), decodes + 1);
    QCOMPARE(view->picture()->picture().width(), 500 - 2 - view->scrollBarWidth());
}

// Supplies main() with the application object the widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(tst_PageView)
#include "tst_PageView.moc"
