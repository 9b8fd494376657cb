/*
 * Checks the drawing of the window's chrome pixel by pixel: the toolbar gradient, grey copies of
 * icons, the etched lines of panels, and the gradient laid behind toolbars. The gradient and
 * greying tests call static functions on plain images; the others render real widgets with grab()
 * and read single pixels back. Expected colours come either from the tables of rows or from the
 * gradient picture the skin itself holds, so the widget tests check position and not shade. The
 * skin is put on after the widgets exist and before they are rendered.
 */
#include "chrome/IconGreying.h"
#include "chrome/IconSet.h"
#include "chrome/Panel3d.h"
#include "chrome/ToolbarGradient.h"
#include "chrome/WindowSkin.h"

#include <QImage>
#include <QMainWindow>
#include <QTest>
#include <QToolBar>

using namespace strivela;

// Qt Test calls the private slots by name: a slot ending in _data fills the table, and the slot
// without the suffix then runs once for each row. Renaming one of a pair without the other breaks
// that link.
class tst_ToolbarSkin : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void gradientRows_data();
    void gradientRows();
    void greyedColours_data();
    void greyedColours();
    void disabledIconsHaveNoColour();
    void greyCopiesKeepTheIconsScale_data();
    void greyCopiesKeepTheIconsScale();
    void panelLines_data();
    void panelLines();
    void toolbarsShowTheGradientFromTheirTop();
    void stripBehindTheSecondRow();
};

void tst_ToolbarSkin::gradientRows_data()
{
    QTest::addColumn<QColor>("base");
    QTest::addColumn<int>("y");
    QTest::addColumn<QColor>("expected");
    const QColor grey(0x80, 0x80, 0x80);
    // The top row is the base plus 78 in each channel, 128 + 78 = 206, and the surplus shrinks by
    // one a row: 77 at y = 1, 1 at y = 77, nothing from y = 78 on.
    QTest::newRow("top row") << grey << 0 << QColor(206, 206, 206);
    QTest::newRow("one row lower, one step darker") << grey << 1 << QColor(205, 205, 205);
    QTest::newRow("last lighter row") << grey << 77 << QColor(129, 129, 129);
    // Below i = 50 the steps round away, halves to even included (128.5 gives 128).
    QTest::newRow("first row at the base") << grey << 78 << grey;
    QTest::newRow("bottom row") << grey << 127 << grey;
    // Channels are lightened and clamped apart from each other: 16 + 78 = 94 and 128 + 78 = 206
    // fit, while 240 + 78 = 318 stops at 255.
    QTest::newRow("each channel on its own") << QColor(0x10, 0x80, 0xF0) << 0 << QColor(0x10 + 78, 206, 255);
    QTest::newRow("light base clamps") << QColor(0xF0, 0xF0, 0xF0) << 0 << QColor(255, 255, 255);
}

void tst_ToolbarSkin::gradientRows()
{
    QFETCH(QColor, base);
    QFETCH(int, y);
    const QImage picture = ToolbarGradient::draw(base);
    QCOMPARE(picture.size(), QSize(32, 128));
    QTEST(picture.pixelColor(0, y), "expected");
    // The gradient runs downwards only, so the first and the last of the 32 columns must agree in
    // any row.
    QCOMPARE(picture.pixelColor(31, y), picture.pixelColor(0, y));
}

void tst_ToolbarSkin::greyedColours_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<int>("grey");
    // These four greys are exceptions to the formula used further down. Converted like the rest,
    // black would become (0 + 200) / 5 = 40 and silver, with L = 198, would become 198.4.
    QTest::newRow("silver stays") << QColor(0xC0, 0xC0, 0xC0) << 0xC0;
    QTest::newRow("white stays") << QColor(Qt::white) << 255;
    QTest::newRow("black stays") << QColor(Qt::black) << 0;
    QTest::newRow("grey 80 stays") << QColor(0x80, 0x80, 0x80) << 0x80;
    // L = 148 (0.59 + 0.33 + 0.11 of 144), v = (4 L + 200) / 5 = 158.4
    QTest::newRow("grey 90 is converted") << QColor(0x90, 0x90, 0x90) << 158;
    // L = 154.5 rounds to the even 154; v = 163.2
    QTest::newRow("half rounds to even") << QColor(150, 150, 150) << 163;
    // The channel weights show one at a time: red gives L = 0.33 * 255 = 84 and v = 107.2, green L
    // = 150 and v = 160, blue L = 28 and v = 62.4.
    QTest::newRow("red") << QColor(255, 0, 0) << 107;
    QTest::newRow("green") << QColor(0, 255, 0) << 160;
    QTest::newRow("blue") << QColor(0, 0, 255) << 62;
    QTest::newRow("near black is lifted") << QColor(1, 0, 0) << 40;
    // The weights add up to 1.03, so L can pass 255: here it is 262.54, rounded to 263, and v =
    // (1052 + 200) / 5 = 250.4. Near white thus ends darker than pure white, which stays 255.
    QTest::newRow("near white is capped") << QColor(255, 255, 254) << 250;
}

// Each colour as one pixel of an icon, half transparent.
void tst_ToolbarSkin::greyedColours()
{
    QFETCH(QColor, colour);
    QFETCH(int, grey);
    // ARGB32 keeps the colour channels unmultiplied. In a premultiplied format an alpha of 77
    // would round them, and the exact comparisons below would fail.
    QImage icon(1, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, qRgba(colour.red(), colour.green(), colour.blue(), 77));
    const QImage greyed = IconGreying::greyed(icon);
    QCOMPARE(greyed.size(), icon.size());
    const QRgb out = greyed.pixel(0, 0);
    QCOMPARE(qRed(out), grey);
    QCOMPARE(qGreen(out), grey);
    QCOMPARE(qBlue(out), grey);
    QCOMPARE(qAlpha(out), 77);
}

void tst_ToolbarSkin::greyCopiesKeepTheIconsScale_data()
{
    QTest::addColumn<int>("ratio");
    QTest::newRow("1x") << 1;
    QTest::newRow("2x") << 2;
}

// On a 2x screen a menu's disabled icon is drawn from a 32-pixel picture at ratio 2: its grey
// copy and its embossed shape must be 16 logical pixels too. A shape at ratio 1 was drawn
// twice as large and cut off by the icon column.
void tst_ToolbarSkin::greyCopiesKeepTheIconsScale()
{
    QFETCH(int, ratio);
    const IconSet icons;
    // The size asked for is in logical pixels, so at ratio 2 the picture has 32 x 32 device
    // pixels. The ratio is checked next, since the comparisons after it would prove little on a
    // ratio 1 picture.
    const QPixmap icon = icons.icon(QStringLiteral("bk")).pixmap(QSize(16, 16), qreal(ratio));
    QCOMPARE(icon.devicePixelRatio(), qreal(ratio));
    const QPixmap shape = IconGreying::silhouette(icon, Qt::darkGray);
    const QPixmap grey = IconGreying::greyed(icon);
    for (const QPixmap& copy : {shape, grey}) {
        QCOMPARE(copy.size(), icon.size());
        QCOMPARE(copy.devicePixelRatio(), icon.devicePixelRatio());
        QCOMPARE(copy.deviceIndependentSize(), QSizeF(16, 16));
    }
    // The shape covers what the icon covers, and nothing else.
    const QImage drawn = icon.toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage shaped = shape.toImage().convertToFormat(QImage::Format_ARGB32);
    int covered = 0;
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const bool inIcon = qAlpha(drawn.pixel(x, y)) > 0;
            QCOMPARE(qAlpha(shaped.pixel(x, y)) > 0, inIcon);
            covered += inIcon;
        }
    }
    // Guards against an icon that came out empty, for which the loop above would pass as well. The
    // limit grows with the area: 20 of 256 pixels at ratio 1, 80 of 1024 at ratio 2.
    QVERIFY(covered > 20 * ratio * ratio);
}

void tst_ToolbarSkin::disabledIconsHaveNoColour()
{
    const IconSet icons;
    for (const IconSet::Entry& e : icons.entries()) {
        // The copy a disabled button shows, as the button asks for it.
        const QImage disabled = icons.icon(e.key).pixmap(16, QIcon::Disabled).toImage().convertToFormat(QImage::Format_ARGB32);
        const QImage normal = e.pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(disabled.size(), normal.size());
        bool hadColour = false;
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QRgb d = disabled.pixel(x, y);
                const QRgb n = normal.pixel(x, y);
                QVERIFY2(qRed(d) == qGreen(d) && qGreen(d) == qBlue(d), qPrintable(e.key));
                // Greying may change the colour but not the outline, so the alpha must match the
                // normal picture pixel for pixel.
                QCOMPARE(qAlpha(d), qAlpha(n));
                hadColour |= qRed(n) != qGreen(n) || qGreen(n) != qBlue(n);
            }
        }
        // The test means something only for icons that had colour to lose.
        QVERIFY2(hadColour, qPrintable(e.key));
    }
}

void tst_ToolbarSkin::panelLines_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<bool>("dark");
    // A panel two pixels thick is a line, dark on its top or left and light on the other side.
    // Larger ones are frames, with dark top and left edges and light bottom and right ones.
    QTest::newRow("etched line: dark top") << QSize(20, 2) << QPoint(5, 0) << true;
    QTest::newRow("etched line: light beneath") << QSize(20, 2) << QPoint(5, 1) << false;
    QTest::newRow("vertical line: dark left") << QSize(2, 20) << QPoint(0, 5) << true;
    QTest::newRow("vertical line: light right") << QSize(2, 20) << QPoint(1, 5) << false;
    QTest::newRow("frame: top") << QSize(30, 20) << QPoint(10, 0) << true;
    QTest::newRow("frame: left") << QSize(30, 20) << QPoint(0, 10) << true;
    QTest::newRow("frame: right") << QSize(30, 20) << QPoint(29, 10) << false;
    QTest::newRow("frame: bottom") << QSize(30, 20) << QPoint(10, 19) << false;
}

void tst_ToolbarSkin::panelLines()
{
    QFETCH(QSize, size);
    QFETCH(QPoint, point);
    QFETCH(bool, dark);
    Panel3d panel;
    QPalette p;
    // Three colours that cannot be mistaken for each other, so a wrong pixel tells whether the
    // other line or the background was painted there.
    p.setColor(QPalette::Window, Qt::magenta);
    p.setColor(QPalette::Dark, QColor(64, 64, 64));
    p.setColor(QPalette::Light, QColor(250, 250, 250));
    panel.setPalette(p);
    panel.setAutoFillBackground(true);
    panel.resize(size);
    const QImage img = panel.grab().toImage();
    QCOMPARE(img.pixelColor(point), dark ? QColor(64, 64, 64) : QColor(250, 250, 250));
    // Frames alone have an inside to check. In a panel two pixels thick the middle pixel, such as
    // (10, 1) of 20 x 2, belongs to a line.
    if (size.width() > 2 && size.height() > 2)
        QCOMPARE(img.pixelColor(size.width() / 2, size.height() / 2), QColor(Qt::magenta));
}

void tst_ToolbarSkin::toolbarsShowTheGradientFromTheirTop()
{
    QMainWindow window;
    auto* first = window.addToolBar("Toolbar1");
    first->addAction("a");
    window.addToolBarBreak();
    auto* second = window.addToolBar("Toolbar2");
    second->addAction("b");
    auto* nested = new QToolBar("Toolbar4");
    nested->addAction("c");
    second->addWidget(nested);
    // A movable bar carries a handle at its left edge, which is where the pixels are sampled
    // below.
    for (QToolBar* bar : {first, second})
        bar->setMovable(false);
    window.setCentralWidget(new QWidget);
    window.resize(400, 300);
    WindowSkin skin(window);
    skin.skinToolBars();
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QImage gradient = skin.gradient();
    // The nested bar must start the gradient again at its own top, although it lies somewhere
    // inside the second one.
    for (QToolBar* bar : {first, second, nested}) {
        const QImage img = bar->grab().toImage();
        // A collapsed bar would make the first and the last row nearly the same, and the two
        // comparisons would say little.
        QVERIFY(img.height() > 10);
        QCOMPARE(img.pixelColor(0, 0), gradient.pixelColor(0, 0));
        QCOMPARE(img.pixelColor(0, img.height() - 1), gradient.pixelColor(0, img.height() - 1));
    }
}

void tst_ToolbarSkin::stripBehindTheSecondRow()
{
    QWidget window;
    window.resize(200, 120);
    QPalette p;
    p.setColor(QPalette::Window, Qt::magenta);
    window.setPalette(p);
    // A child that paints nothing of its own, so the window's strip shows through it.
    auto* row = new QWidget(&window);
    // The row covers y = 20 to 49 and the strip reaches to 52, so window row y shows gradient row
    // y - 20. Rows 19 and 53 are the nearest ones outside and must keep the window's colour.
    row->setGeometry(0, 20, 200, 30);
    WindowSkin skin(window);
    skin.paintStripBehind(row);
    const QImage img = window.grab().toImage();
    const QImage gradient = skin.gradient();
    QCOMPARE(img.pixelColor(150, 19), QColor(Qt::magenta));
    QCOMPARE(img.pixelColor(150, 20), gradient.pixelColor(0, 0));
    QCOMPARE(img.pixelColor(5, 49), gradient.pixelColor(0, 29));
    // Three rows deeper than the row itself, continuing its gradient.
    QCOMPARE(img.pixelColor(199, 52), gradient.pixelColor(0, 32));
    QCOMPARE(img.pixelColor(150, 53), QColor(Qt::magenta));
}

// Widgets and pixmaps need a full QApplication, which this macro creates.
QTEST_MAIN(tst_ToolbarSkin)
#include "tst_ToolbarSkin.moc"
