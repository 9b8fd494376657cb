/*
 * Checks the loupe from its arithmetic up to the widget on screen. The lower tests call plain
 * functions that turn a pointer position into a page and a point on its file, and a power and size
 * into a file rectangle or a bounded look. The upper ones drive a real view over one decoder
 * shared by the whole run. Those that read the loupe's pixels first bring a page to rest, then
 * show the loupe, move it and wait, because its pixels arrive later than the move. One-pixel
 * checkerboards tell the file's own pixels from scaled ones.
 */
#include "engine/ImageEngine.h"
#include "view/ContinuousView.h"
#include "view/Loupe.h"
#include "view/LoupeMath.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/cScrollBars.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace strivela;

// Lets an optional size be stored in a test data column and fetched back by its type.
Q_DECLARE_METATYPE(std::optional<QSize>)

class tst_Loupe : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void targetOnTheDrawing_data();
    void targetOnTheDrawing();
    void fileRectAroundTheCentre_data();
    void fileRectAroundTheCentre();
    void lookStaysWithinItsBounds();
    void checkerboardBlurredOnThePageStaysSharpInTheLoupe_data();
    void checkerboardBlurredOnThePageStaysSharpInTheLoupe();
    void loupeReadsThePageOfTheSpreadUnderThePointer_data();
    void loupeReadsThePageOfTheSpreadUnderThePointer();
    void wheelWithCtrlOrShiftChangesTheLoupeOnly();
    void hiddenLoupeAsksForNothing();
    void continuousReadingHasTheLoupeToo();
    void wheelLookFollowsTheKeys_data();
    void wheelLookFollowsTheKeys();

private:
    QString checkerboard(const QString& name, QSize size);
    QString plain(const QString& name, QSize size, QColor colour);
    void settle();
    void sendWheel(int delta, Qt::KeyboardModifiers modifiers);
    bool awaitLoupe();

    // One folder for the whole run, so pictures of the same name from different tests share a
    // path.
    QTemporaryDir m_dir;
    // Outlives every view made in init(). Its counters carry on from test to test, so a test has
    // to compare them with values it took itself.
    PageDecoder m_decoder;
    // Owned by the fixture: it has no parent widget, is made anew by init() and is deleted by
    // cleanup().
    PageView* m_view = nullptr;
};

namespace {

// True for mid tones from 61 to 195. Equal parts of black and white average about 127, while an
// unscaled checkerboard pixel is 0 or 255, so the wide gaps at both ends leave room for uneven
// blending.
bool isGrey(QRgb pixel)
{
    return qGray(pixel) > 60 && qGray(pixel) < 196;
}

} // namespace

void tst_Loupe::initTestCase()
{
    initImageEngine("tst_Loupe");
}

void tst_Loupe::init()
{
    // A fresh view for each test and each data row, so the loupe's look and visibility start from
    // their defaults.
    m_view = new PageView(m_decoder);
    ViewOptions options;
    options.zoomText = QStringLiteral("По ширине");
    options.smoothScaling = true;
    m_view->setOptions(options);
    m_view->resize(600, 400);
    m_view->show();
    // The tests send events to the view and grab from it, so it has to be on screen before they
    // begin.
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
}

void tst_Loupe::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

// Every pixel the opposite of its four neighbours: any scaling down turns it grey.
QString tst_Loupe::checkerboard(const QString& name, QSize size)
{
    // The square at 0,0 is black, and so is every pixel whose x + y is even. Tests rely on this
    // parity to predict a pixel from its place in the file.
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = (x + y) % 2 == 0 ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
    }
    const QString path = m_dir.filePath(name);
    // Written over without asking whether the file exists: checker.png is made in several sizes
    // during one run, and a leftover of another size would spoil the geometry. The names end in
    // .png, which is lossless, so black and white read back as exactly 0 and 255.
    picture.save(path);
    return path;
}

QString tst_Loupe::plain(const QString& name, QSize size, QColor colour)
{
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(colour);
    const QString path = m_dir.filePath(name);
    picture.save(path);
    return path;
}

// Lays the current page out again and returns once no resize pass is waiting and no smooth drawing
// is on its way. Positions on the picture are to be worked out only after this, since the layout
// decides the picture's size.
void tst_Loupe::settle()
{
    m_view->forgetLastSize();
    m_view->resizeHandler();
    QTRY_VERIFY(!m_view->resizeTimer()->isActive() && !m_view->isSmoothDrawPending());
    // Gives events already posted by the finished work their turn before the test looks at the
    // view.
    QCoreApplication::processEvents();
}

// Sends one wheel event straight to the picture inside the view. A delta of 120 is one notch. The
// event is handled before sendEvent returns, so callers compare the look without waiting.
void tst_Loupe::sendWheel(int delta, Qt::KeyboardModifiers modifiers)
{
    const QPoint at(20, 20);
    QWidget* target = m_view->picture();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
}

// Waits for both conditions, since a loupe that has not asked for anything yet is not pending but
// has no pixels either. The result is returned rather than verified here, so that QVERIFY in the
// caller ends the test itself.
bool tst_Loupe::awaitLoupe()
{
    return QTest::qWaitFor([this] { return !m_view->isLoupePending() && !m_view->loupe()->pixels().isNull(); });
}

void tst_Loupe::targetOnTheDrawing_data()
{
    QTest::addColumn<QPointF>("point");
    QTest::addColumn<QSize>("drawn");
    QTest::addColumn<QSize>("left");
    QTest::addColumn<std::optional<QSize>>("right");
    QTest::addColumn<int>("page");
    QTest::addColumn<QPointF>("onFile");

    const std::optional<QSize> single;
    // The file is twice the drawing, so 100,50 on the drawing becomes 200,100 on the file. The
    // next row goes the other way: drawn at double size, 300,30 becomes 150,15.
    QTest::newRow("single page drawn at half") << QPointF(100, 50) << QSize(500, 400) << QSize(1000, 800) << single << 0
                                               << QPointF(200, 100);
    QTest::newRow("single page drawn larger") << QPointF(300, 30) << QSize(2000, 1600) << QSize(1000, 800) << single
                                              << 0 << QPointF(150, 15);
    // The right page is half as tall: the left one is drawn at the right one's height.
    const std::optional<QSize> smallRight = QSize(500, 750);
    // At the height of 750 the left page takes 500 x 750 beside the right one's 500 x 750, which
    // makes the spread 1000 x 750. The point 250,375 is then scaled by two to reach the left
    // file's own 500,750.
    QTest::newRow("spread, on the left page")
        << QPointF(250, 375) << QSize(1000, 750) << QSize(1000, 1500) << smallRight << 0 << QPointF(500, 750);
    // Past the seam at 500, the left page's width comes off first: 750 - 500 = 250. The right page
    // is joined at its own size, so nothing more is scaled.
    QTest::newRow("spread, on the right page")
        << QPointF(750, 375) << QSize(1000, 750) << QSize(1000, 1500) << smallRight << 1 << QPointF(250, 375);
    // Both steps together: 260,100 doubles to 520,200 on the joined spread, and taking off 500
    // leaves 20,200 on the right page.
    QTest::newRow("spread drawn at half, right page")
        << QPointF(260, 100) << QSize(500, 375) << QSize(1000, 1500) << smallRight << 1 << QPointF(20, 200);
}

void tst_Loupe::targetOnTheDrawing()
{
    QFETCH(QPointF, point);
    QFETCH(QSize, drawn);
    QFETCH(QSize, left);
    QFETCH(std::optional<QSize>, right);
    QFETCH(int, page);
    QFETCH(QPointF, onFile);
    const std::optional<LoupeTarget> target = loupeTarget(point, drawn, left, right);
    // Has to come before the target is read, as an empty optional holds no page or point.
    QVERIFY(target.has_value());
    QCOMPARE(target->page, page);
    QCOMPARE(target->onFile, onFile);
    // Off the drawing there is nothing to magnify.
    QVERIFY(!loupeTarget(QPointF(-1, 10), drawn, left, right));
    // The far edge is exclusive: a y equal to the drawing's height is already outside.
    QVERIFY(!loupeTarget(QPointF(10, drawn.height()), drawn, left, right));
}

void tst_Loupe::fileRectAroundTheCentre_data()
{
    QTest::addColumn<QPointF>("centre");
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("power");
    QTest::addColumn<QRect>("rect");

    // A loupe of 240 at power 2 covers 240 / 2 = 120 file pixels, and half of that to each side of
    // 100 starts the rectangle at 40.
    QTest::newRow("twice") << QPointF(100, 100) << 240 << 2 << QRect(40, 40, 120, 120);
    QTest::newRow("as the file") << QPointF(100, 100) << 240 << 1 << QRect(-20, -20, 240, 240);
    // 200 / 6 is 33.3, taken as 34 so that the loupe is covered to its edge. The corner is rounded
    // down: 10.5 - 17 = -6.5 gives -7, and 20.5 - 17 = 3.5 gives 3.
    QTest::newRow("six times, rounded up") << QPointF(10.5, 20.5) << 200 << 6 << QRect(-7, 3, 34, 34);
    // The rectangle is not cut to the page. Negative coordinates stay, which keeps the pointer's
    // pixel in the middle.
    QTest::newRow("past the corner") << QPointF(0, 0) << 120 << 3 << QRect(-20, -20, 40, 40);
}

void tst_Loupe::fileRectAroundTheCentre()
{
    QFETCH(QPointF, centre);
    QFETCH(int, side);
    QFETCH(int, power);
    QFETCH(QRect, rect);
    QCOMPARE(loupeFileRect(centre, side, power), rect);
}

void tst_Loupe::lookStaysWithinItsBounds()
{
    // Each step returns a new look and leaves this one as it was, so every line below starts from
    // the defaults.
    const LoupeLook look;
    QCOMPARE(look.power, 2);
    QCOMPARE(look.withPowerStepped(1).power, 3);
    QCOMPARE(look.withPowerStepped(10).power, LoupeLook::MaxPower);
    QCOMPARE(look.withPowerStepped(-10).power, LoupeLook::MinPower);
    QCOMPARE(look.withSizeStepped(1).size, look.size + LoupeLook::SizeStep);
    QCOMPARE(look.withSizeStepped(100).size, LoupeLook::MaxSize);
    QCOMPARE(look.withSizeStepped(-100).size, LoupeLook::MinSize);
    QCOMPARE(look.withSizeStepped(3).power, look.power);
    // Power comes first, size second, and each is pulled to its nearest bound independently of the
    // other.
    const LoupeLook read = LoupeLook::bounded(40, -5);
    QCOMPARE(read.power, LoupeLook::MaxPower);
    QCOMPARE(read.size, LoupeLook::MinSize);
}

void tst_Loupe::checkerboardBlurredOnThePageStaysSharpInTheLoupe_data()
{
    QTest::addColumn<int>("power");
    QTest::newRow("1x") << 1;
    QTest::newRow("2x") << 2;
    QTest::newRow("5x") << 5;
}

void tst_Loupe::checkerboardBlurredOnThePageStaysSharpInTheLoupe()
{
    QFETCH(int, power);
    // Fitted to the width of 600 pixels, the page is drawn at half its size.
    m_view->ShowPic(checkerboard("checker.png", QSize(1200, 600)));
    settle();
    // The page fits in height as well, so no scroll bar takes width: 1200 x 600 becomes 600 x 300,
    // and 300,150 is its middle.
    const QImage drawing = m_view->picture()->picture();
    QCOMPARE(drawing.width(), 600);
    // Two neighbours are checked to show that the drawing is blended, which is what makes sharp
    // pixels in the loupe meaningful.
    QVERIFY(isGrey(drawing.pixel(300, 150)));
    QVERIFY(isGrey(drawing.pixel(301, 150)));

    m_view->setLoupeLook(LoupeLook{power, 200});
    m_view->setLoupeShown(true);
    const QPoint pointer(300, 150);
    // The loupe is moved in the view's coordinates, while the pointer was chosen on the picture,
    // hence the mapping.
    m_view->moveLoupeTo(m_view->picture()->mapTo(m_view, pointer));
    QVERIFY(awaitLoupe());
    const Loupe* loupe = m_view->loupe();
    QVERIFY(loupe->isVisible());
    // The loupe is centred on the pointer: half of its 200 pixels lies to each side.
    QCOMPARE(loupe->geometry(), QRect(m_view->picture()->mapTo(m_view, pointer) - QPoint(100, 100), QSize(200, 200)));

    // The file's own pixels under the pointer, at twice the drawing's coordinates.
    const QRect area = loupe->pixelsArea();
    // Division rounded up, as in loupeFileRect(): power 5 gives 204 / 5 = 40 and power 1 gives
    // 200.
    const int side = (200 + power - 1) / power;
    QCOMPARE(area.size(), QSize(side, side));
    QVERIFY(qAbs(area.center().x() - 600) <= 1 && qAbs(area.center().y() - 300) <= 1);
    const QImage pixels = loupe->pixels();
    // Odd steps of 7 and 3 flip the parity from sample to sample, so both colours are met along
    // rows and columns.
    for (int y = 0; y < pixels.height(); y += 7) {
        for (int x = 0; x < pixels.width(); x += 3) {
            // Parity is taken in file coordinates by adding the area's corner, so a picture
            // shifted by one pixel would fail everywhere.
            const int expected = (area.x() + x + area.y() + y) % 2 == 0 ? 0 : 255;
            QCOMPARE(qGray(pixels.pixel(x, y)), expected);
        }
    }

    // On screen each of them is a square of power pixels, black beside white, never grey.
    const QImage shown = const_cast<Loupe*>(loupe)->grab().toImage();
    const QPoint middle = shown.rect().center();
    // Stepping by power lands in the next magnified square each time, so here and next must be of
    // opposite colours.
    for (int step = -4; step <= 4; ++step) {
        const QRgb here = shown.pixel(middle.x() + step * power, middle.y());
        const QRgb next = shown.pixel(middle.x() + (step + 1) * power, middle.y());
        QVERIFY2(!isGrey(here), qPrintable(QStringLiteral("grey at step %1").arg(step)));
        QVERIFY(qAbs(qGray(here) - qGray(next)) > 200);
    }
}

void tst_Loupe::loupeReadsThePageOfTheSpreadUnderThePointer_data()
{
    QTest::addColumn<double>("across");
    QTest::addColumn<bool>("onChecker");
    QTest::newRow("left page") << 0.25 << false;
    QTest::newRow("right page") << 0.75 << true;
}

void tst_Loupe::loupeReadsThePageOfTheSpreadUnderThePointer()
{
    QFETCH(double, across);
    QFETCH(bool, onChecker);
    m_view->ShowSpread(plain("red.png", QSize(800, 800), Qt::red), checkerboard("checker.png", QSize(800, 800)));
    settle();
    m_view->setLoupeShown(true);
    const QSize drawing = m_view->picture()->size();
    const QPoint pointer(int(drawing.width() * across), drawing.height() / 2);
    m_view->moveLoupeTo(m_view->picture()->mapTo(m_view, pointer));
    QVERIFY(awaitLoupe());
    const QImage pixels = m_view->loupe()->pixels();
    // Two neighbours in a row are enough to tell the pages apart: both pure red on the left, one
    // black and one white on the right.
    const QRgb first = pixels.pixel(0, 0);
    const QRgb second = pixels.pixel(1, 0);
    if (onChecker) {
        QVERIFY(qAbs(qGray(first) - qGray(second)) == 255);
    } else {
        QCOMPARE(first, qRgb(255, 0, 0));
        QCOMPARE(second, qRgb(255, 0, 0));
    }
    // Centred on the point of that page's file under the pointer: the page is 800 pixels
    // wide and its half of the drawing 300.
    const double scale = 800.0 / (drawing.width() / 2.0);
    // The half on the left is taken off for the right page. Pointers at 150 and 450 both give 150
    // * 800 / 300 = 400, so the position alone would not reveal a wrong page; the pixels above do.
    const double expectedX = (pointer.x() - (onChecker ? drawing.width() / 2.0 : 0)) * scale;
    QVERIFY(qAbs(m_view->loupe()->pixelsArea().center().x() - expectedX) <= 2);
}

void tst_Loupe::wheelWithCtrlOrShiftChangesTheLoupeOnly()
{
    m_view->ShowPic(checkerboard("tall.png", QSize(600, 2400)));
    settle();
    // Without the loupe, Ctrl and the wheel leave its look alone.
    sendWheel(120, Qt::ControlModifier);
    QCOMPARE(m_view->loupeLook().power, LoupeLook::DefaultPower);

    m_view->setLoupeShown(true);
    sendWheel(120, Qt::ControlModifier);
    sendWheel(120, Qt::ControlModifier);
    QCOMPARE(m_view->loupeLook().power, LoupeLook::DefaultPower + 2);
    // Ten notches down are more than the range allows, so the power has to stop at its lower
    // bound.
    for (int i = 0; i < 10; ++i)
        sendWheel(-120, Qt::ControlModifier);
    QCOMPARE(m_view->loupeLook().power, LoupeLook::MinPower);

    sendWheel(120, Qt::ShiftModifier);
    QCOMPARE(m_view->loupeLook().size, LoupeLook::DefaultSize + LoupeLook::SizeStep);
    QCOMPARE(m_view->loupe()->width(), LoupeLook::DefaultSize + LoupeLook::SizeStep);
    QCOMPARE(m_view->loupeLook().power, LoupeLook::MinPower);

    // The plain wheel still scrolls the page.
    const QPoint at(20, 20);
    QWheelEvent plainWheel(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                           Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_view, &plainWheel);
    QVERIFY(m_view->scrollBars()->Value(cScrollBars::Vertical) > 0);
    QCOMPARE(m_view->loupeLook().size, LoupeLook::DefaultSize + LoupeLook::SizeStep);
}

void tst_Loupe::hiddenLoupeAsksForNothing()
{
    m_view->ShowPic(checkerboard("checker.png", QSize(1200, 1200)));
    settle();
    m_view->setLoupeShown(true);
    m_view->moveLoupeTo(QPoint(200, 100));
    QVERIFY(awaitLoupe());
    m_view->setLoupeShown(false);
    QVERIFY(!m_view->loupe()->isVisible());
    QVERIFY(m_view->loupe()->pixels().isNull());
    // The decoder must be idle before its counters are read, or work left from the visible loupe
    // would be counted against the hidden one.
    QTRY_VERIFY(m_decoder.runningCount() == 0 && m_decoder.queuedCount() == 0);
    const int decodes = m_decoder.decodesRun();
    const int jobs = m_decoder.jobsRun();
    m_view->moveLoupeTo(QPoint(300, 200));
    QVERIFY(!m_view->isLoupePending());
    QCOMPARE(m_decoder.queuedCount(), 0);
    QCOMPARE(m_decoder.decodesRun(), decodes);
    QCOMPARE(m_decoder.jobsRun(), jobs);
}

// The second page of a strip, fitted to a width it is four times as wide as: grey on the
// screen, black and white in the loupe.
void tst_Loupe::continuousReadingHasTheLoupeToo()
{
    // Declared before the strip so that it is destroyed after it; otherwise the parent would
    // delete a child that lives on the stack.
    QWidget parent;
    parent.resize(320, 400);
    ContinuousView strip(m_decoder, &parent);
    strip.setGeometry(0, 0, 320, 400);
    strip.setGap(0);
    strip.setZoom(Zoom{ZoomMode::FitWidth, -10000});
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    strip.setPages({plain("white.png", QSize(1200, 200), Qt::white), checkerboard("checker.png", QSize(1200, 2400))});
    // Page sizes are read in the background, and the layout positions used below depend on them.
    QTRY_VERIFY(!strip.isReadingSizes() && strip.pageSourceSize(1).isValid());
    strip.setLoupeLook(LoupeLook{3, 120});
    strip.setLoupeShown(true);
    const int top = int(strip.layout().pageTop(1));
    const QSize drawn = strip.layout().pageSize(1);
    QVERIFY(drawn.width() < 400);
    const QPoint pointer(drawn.width() / 2, top + 40);
    strip.moveLoupeTo(pointer);
    QVERIFY(QTest::qWaitFor([&] { return !strip.isLoupePending() && !strip.loupe()->pixels().isNull(); }));
    const QRect area = strip.loupe()->pixelsArea();
    // 120 / 3 = 40 file pixels along each side.
    QCOMPARE(area.size(), QSize(40, 40));
    // Taken from the width the layout really gave. Were the page drawn 300 wide, the scale would
    // be 4 and the pointer 40 below its top would stand at row 160 of the file.
    const double scale = 1200.0 / drawn.width();
    QVERIFY(qAbs(area.center().x() - 600) <= 2);
    QVERIFY(qAbs(area.center().y() - 40 * scale) <= 2);
    const QImage pixels = strip.loupe()->pixels();
    for (int x = 0; x + 1 < pixels.width(); ++x)
        QCOMPARE(qAbs(qGray(pixels.pixel(x, 5)) - qGray(pixels.pixel(x + 1, 5))), 255);
    // Over the white page above, white.
    strip.moveLoupeTo(QPoint(drawn.width() / 2, top / 2));
    // Only the pending flag is awaited, as pixels from the previous place may already make the
    // other condition of awaitLoupe() true.
    QVERIFY(QTest::qWaitFor([&] { return !strip.isLoupePending(); }));
    QCOMPARE(strip.loupe()->pixels().pixel(3, 3), qRgb(255, 255, 255));
}

void tst_Loupe::wheelLookFollowsTheKeys_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QPoint>("delta");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("power");
    QTest::addColumn<int>("size");
    // Every row starts from the default look, power 2 and size 240. One notch changes the power by
    // 1 or the size by 40.
    QTest::newRow("Ctrl up") << int(Qt::ControlModifier) << QPoint(0, 120) << true << 3 << 240;
    QTest::newRow("Ctrl down") << int(Qt::ControlModifier) << QPoint(0, -120) << true << 1 << 240;
    QTest::newRow("Shift up") << int(Qt::ShiftModifier) << QPoint(0, 120) << true << 2 << 280;
    // A turn reported on the horizontal axis counts like a vertical one: -120 takes 240 down to
    // 200.
    QTest::newRow("Shift turned sideways") << int(Qt::ShiftModifier) << QPoint(-120, 0) << true << 2 << 200;
    QTest::newRow("plain wheel scrolls") << int(Qt::NoModifier) << QPoint(0, 120) << false << 2 << 240;
    // With both keys held neither meaning wins, and the wheel is not taken.
    QTest::newRow("Ctrl and Shift together") << int(Qt::ControlModifier | Qt::ShiftModifier) << QPoint(0, 120)
                                             << false << 2 << 240;
}

void tst_Loupe::wheelLookFollowsTheKeys()
{
    QFETCH(int, modifiers);
    QFETCH(QPoint, delta);
    QFETCH(bool, taken);
    QFETCH(int, power);
    QFETCH(int, size);
    const std::optional<LoupeLook> look = LoupeLook().afterWheel(Qt::KeyboardModifiers(modifiers), delta);
    QCOMPARE(look.has_value(), taken);
    // When the wheel is not taken the defaults stand in, so those rows expect 2 and 240.
    const LoupeLook after = look.value_or(LoupeLook());
    QCOMPARE(after.power, power);
    QCOMPARE(after.size, size);
}

// Starts a full QApplication, which the widgets here need.
QTEST_MAIN(tst_Loupe)
#include "tst_Loupe.moc"
