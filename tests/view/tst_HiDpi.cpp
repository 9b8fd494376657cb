#include "chrome/ChromeStyle.h"
#include "chrome/IconSet.h"
#include "chrome/WindowSkin.h"
#include "engine/ImageEngine.h"
#include "loading/PageList.h"
#include "thumbs/ThumbnailHost.h"
#include "thumbs/ThumbnailPanel.h"
#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/RenderMath.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace strivela;

namespace {

// The strip's view of an open comic, no more.
class PagesHost : public ThumbnailHost {
public:
    const PageList& pages() const override { return list; }
    bool isExtendedFormat() const override { return false; }
    bool isComicOpen() const override { return true; }
    bool isPageReady(int) const override { return true; }
    PageList list;
};

bool isDark(QRgb pixel)
{
    return qGray(pixel) < 64;
}

// The device pixels of picture inside the logical rectangle area that are not background.
QRect inkBounds(const QImage& picture, const QRect& area, QRgb background)
{
    const qreal ratio = picture.devicePixelRatio();
    const QRect device(QPoint(int(area.left() * ratio), int(area.top() * ratio)), area.size() * ratio);
    QRect ink;
    for (int y = device.top(); y <= device.bottom(); ++y) {
        for (int x = device.left(); x <= device.right(); ++x) {
            if (picture.pixel(x, y) != background)
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

// The page and the strip on a screen of two device pixels per logical pixel, as with
// QT_SCALE_FACTOR=2 or a 2x monitor: what is drawn is made at the screen's own pixels.
class tst_HiDpi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void pageAtHundredKeepsOnePixelLinesOnePixelWide();
    void smoothDrawingFillsTheDevicePixels();
    void thumbnailsAreMadeAtDeviceSize();
    void disabledMenuIconKeepsItsSize();

private:
    // White, with black lines one pixel wide: a column at x = 101 and a row at y = 51.
    QString makeLinedPage(const QString& name, QSize size);
    void show(const QString& path);

    QTemporaryDir m_dir;
    PageDecoder m_decoder;
    PageView* m_view = nullptr;
    int m_zoomIndex = 0;
    QString m_zoomText;
};

void tst_HiDpi::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QCOMPARE(qApp->devicePixelRatio(), 2.0);
    initImageEngine("tst_HiDpi");
}

void tst_HiDpi::init()
{
    m_view = new PageView(m_decoder);
    m_view->resize(600, 400);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view));
    QCOMPARE(m_view->devicePixelRatioF(), 2.0);
}

void tst_HiDpi::cleanup()
{
    delete m_view;
    m_view = nullptr;
}

QString tst_HiDpi::makeLinedPage(const QString& name, QSize size)
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(Qt::white);
    for (int y = 0; y < size.height(); ++y)
        page.setPixel(101, y, qRgb(0, 0, 0));
    for (int x = 0; x < size.width(); ++x)
        page.setPixel(x, 51, qRgb(0, 0, 0));
    const QString path = m_dir.filePath(name);
    page.save(path, "PNG");
    return path;
}

void tst_HiDpi::show(const QString& path)
{
    ViewOptions options;
    options.zoomIndex = m_zoomIndex;
    options.zoomText = m_zoomText;
    options.smoothScaling = true;
    m_view->setOptions(options);
    m_view->ShowPic(path);
    m_view->forgetLastSize();
    m_view->resizeHandler();
    QTRY_VERIFY(!m_view->resizeTimer()->isActive() && !m_view->isSmoothDrawPending());
}

// At 100 % one page pixel is one screen pixel: the page takes half its size in logical
// pixels, and a line one pixel wide on the page is one pixel wide on the screen, not two.
void tst_HiDpi::pageAtHundredKeepsOnePixelLinesOnePixelWide()
{
    m_zoomIndex = 4;
    m_zoomText = QStringLiteral("100 %");
    const QString page = makeLinedPage(QStringLiteral("lines.png"), QSize(400, 300));
    show(page);
    QCOMPARE(m_view->picture()->size(), QSize(200, 150));
    // The page's own pixels, not a resample of them.
    QVERIFY(!m_view->picture()->isStretched());
    QCOMPARE(m_view->picture()->picture().size(), QSize(400, 300));
    QImage own = QImage(page).convertToFormat(QImage::Format_RGB32);
    own.setDevicePixelRatio(2.0);
    QCOMPARE(m_view->picture()->picture().convertToFormat(QImage::Format_RGB32), own);

    const QPixmap grabbed = m_view->picture()->grab();
    QCOMPARE(grabbed.devicePixelRatio(), 2.0);
    const QImage screen = grabbed.toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(screen.size(), QSize(400, 300));
    for (const int y : {10, 200}) {
        QVERIFY(isDark(screen.pixel(101, y)));
        QVERIFY(!isDark(screen.pixel(100, y)));
        QVERIFY(!isDark(screen.pixel(102, y)));
    }
    QVERIFY(isDark(screen.pixel(300, 51)));
    QVERIFY(!isDark(screen.pixel(300, 50)));
    QVERIFY(!isDark(screen.pixel(300, 52)));
}

// A fitted page is resampled once, to every device pixel the widget covers.
void tst_HiDpi::smoothDrawingFillsTheDevicePixels()
{
    m_zoomIndex = 0;
    m_zoomText = QStringLiteral("По ширине");
    show(makeLinedPage(QStringLiteral("tall.png"), QSize(1000, 3000)));
    const QSize logical = m_view->picture()->size();
    QCOMPARE(logical.width(), 600 - 2 - m_view->scrollBarWidth());
    QVERIFY(!m_view->picture()->isStretched());
    const QImage drawn = m_view->picture()->picture();
    QCOMPARE(drawn.size(), logical * 2);
    QCOMPARE(m_view->picture()->grab().toImage().size(), logical * 2);
    // Resampled smoothly: the black column of one pixel, a little widened, shades into the
    // white beside it; plain sampling leaves only black and white.
    const int y = drawn.height() / 2;
    const int column = 101 * drawn.width() / 1000;
    bool shaded = false;
    for (int x = column - 3; x <= column + 3; ++x) {
        const int grey = qGray(drawn.pixel(x, y));
        shaded = shaded || (grey > 30 && grey < 225);
    }
    QVERIFY(shaded);
}

void tst_HiDpi::thumbnailsAreMadeAtDeviceSize()
{
    makeLinedPage(QStringLiteral("00001.png"), QSize(600, 900));
    PagesHost host;
    host.list.folder = m_dir.path();
    host.list.files << QStringLiteral("00001.png");
    ThumbnailPanel panel(host, m_decoder);
    panel.ThumbInit(0);
    panel.resize(131, 400);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    panel.prepareForComic();
    panel.selectFirstPage();
    const QLabel* picture = panel.slot(0).picture;
    QTRY_VERIFY(!picture->pixmap().isNull());
    // 76 x 120 logical pixels of room: a 2 : 3 page fills 152 x 228 pixels of a 2x screen.
    QCOMPARE(picture->pixmap().size(), QSize(152, 228));
    QCOMPARE(picture->pixmap().devicePixelRatio(), 2.0);
    QCOMPARE(picture->pixmap().deviceIndependentSize(), QSizeF(76, 114));
}

// The menu's disabled icons are embossed from the icon's shape: at 2x the shape was made at
// ratio 1, drawn twice as large and cut off by the icon column, a grey wedge.
void tst_HiDpi::disabledMenuIconKeepsItsSize()
{
    QMainWindow window;
    WindowSkin skin(window);
    const IconSet icons;
    QMenu menu(&window);
    const QString previousText = QStringLiteral("Предыдущая страница\tPageUp");
    const QString nextText = QStringLiteral("Следующая страница\tPageDown");
    QAction* previous = menu.addAction(icons.iconForCaption(previousText), previousText);
    QAction* next = menu.addAction(icons.iconForCaption(nextText), nextText);
    previous->setEnabled(false);
    skin.skinMenu(&menu);
    menu.popup(QPoint(10, 10));
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    const QImage picture = menu.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    const QRgb background = menu.palette().color(QPalette::Window).rgb();
    const auto iconColumn = [&menu](QAction* item) {
        const QRect r = menu.actionGeometry(item);
        return QRect(r.topLeft(), QSize(ChromeStyle::IconColumn, r.height()));
    };
    const QRect embossed = inkBounds(picture, iconColumn(previous), background);
    const QRect drawn = inkBounds(picture, iconColumn(next), background);
    QVERIFY(!drawn.isEmpty());
    QVERIFY(!embossed.isEmpty());
    // The two arrows are mirror images: the embossed one is as large as the one drawn, give or
    // take its light copy one logical pixel down and right.
    QVERIFY2(qAbs(embossed.width() - drawn.width()) <= 2 && qAbs(embossed.height() - drawn.height()) <= 2,
             qPrintable(QStringLiteral("embossed %1x%2, drawn %3x%4")
                            .arg(embossed.width()).arg(embossed.height()).arg(drawn.width()).arg(drawn.height())));
    // And it keeps clear of the column's right edge, as a 16-pixel icon in an 18-pixel column does.
    QVERIFY(embossed.right() < (iconColumn(previous).right() + 1) * 2 - 2);
    menu.hide();
}

int main(int argc, char* argv[])
{
    // The whole run as on a 2x screen, whatever screen (or none) the machine has.
    qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    tst_HiDpi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_HiDpi.moc"
