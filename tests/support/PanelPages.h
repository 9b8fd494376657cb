#pragma once

// Comic pages drawn at test time with their true panels, for the panel detector's tests and
// its benchmark: grids, a tall panel beside a stack, frameless panels, balloons across
// gutters, black or coloured gutters, splash pages, yellowed and speckled paper.

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRect>
#include <QString>
#include <QVector>

#include <cmath>

namespace fixtures {

struct PanelPageStyle {
    QColor paper = QColor(250, 250, 250);
    bool frames = true;          // a black line around each panel
    int frameWidth = 3;
    bool balloonsOverGutters = false;
    bool speckles = false;       // dust and grain of an old print
    bool pageNumber = true;
    bool fullBleed = false;      // one picture printed to the page's edges
    quint32 seed = 1;
};

struct PanelPage {
    QString name;
    QImage image;
    QVector<QRect> panels; // reading order, left to right
};

// A panel layout: its cells in reading order, as fractions of the area inside the margins.
using PanelLayout = QVector<QRectF>; // fractions of the area inside the margins

inline QColor artColour(QRandomGenerator& random)
{
    // Away from white and black, so frameless panels stand apart from both kinds of gutter.
    return QColor::fromHsv(random.bounded(360), 90 + random.bounded(120), 110 + random.bounded(100));
}

inline void paintArt(QPainter& painter, const QRect& panel, QRandomGenerator& random, bool filled)
{
    if (filled)
        painter.fillRect(panel, artColour(random));
    painter.save();
    painter.setClipRect(panel);
    const int shapes = 6 + random.bounded(6);
    for (int i = 0; i < shapes; ++i) {
        const int w = panel.width() / 6 + random.bounded(qMax(1, panel.width() / 2));
        const int h = panel.height() / 6 + random.bounded(qMax(1, panel.height() / 2));
        const QRect shape(panel.left() + random.bounded(qMax(1, panel.width() - w / 2)),
                          panel.top() + random.bounded(qMax(1, panel.height() - h / 2)), w, h);
        painter.setPen(QPen(Qt::black, 2));
        painter.setBrush(artColour(random));
        if (i % 2)
            painter.drawEllipse(shape);
        else
            painter.drawRect(shape);
    }
    // A balloon inside the panel: white, as the paper is.
    const QRect balloon(panel.left() + panel.width() / 8, panel.top() + panel.height() / 10, panel.width() / 3,
                        panel.height() / 5);
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 2));
    painter.drawEllipse(balloon);
    painter.restore();
}

inline void paintBalloonsOverGutters(QPainter& painter, const QVector<QRect>& panels, QSize page)
{
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 3));
    for (int i = 0; i + 1 < panels.size(); ++i) {
        const QRect& a = panels[i];
        const QRect& b = panels[i + 1];
        QRect balloon;
        if (b.top() > a.bottom()) { // across the gutter below a
            const int gap = b.top() - a.bottom();
            const int w = page.width() / 6;
            balloon = QRect(a.left() + a.width() / 3, a.bottom() - gap, w, 3 * gap);
        } else if (b.left() > a.right()) { // across the gutter right of a
            const int gap = b.left() - a.right();
            const int h = qMin(page.height() / 14, a.height() / 3);
            balloon = QRect(a.right() - 2 * gap, a.top() + a.height() / 2, 5 * gap, h);
        }
        if (!balloon.isNull() && i % 2 == 0)
            painter.drawEllipse(balloon);
    }
}

inline void paintSpeckles(QImage& image, QRandomGenerator& random)
{
    const int count = image.width() * image.height() / 400;
    for (int i = 0; i < count; ++i) {
        const int x = random.bounded(image.width());
        const int y = random.bounded(image.height());
        const QColor c = QColor(image.pixel(x, y)).darker(105 + random.bounded(40));
        image.setPixel(x, y, c.rgb());
    }
}

inline PanelPage drawPanelPage(const QString& name, QSize size, const PanelLayout& layout, const PanelPageStyle& style)
{
    PanelPage page;
    page.name = name;
    page.image = QImage(size, QImage::Format_RGB32);
    page.image.fill(style.paper);
    QRandomGenerator random(style.seed);
    QPainter painter(&page.image);
    if (style.fullBleed) {
        // A painted sky running from the top edge to the bottom one, as splash pages have.
        QLinearGradient sky(0, 0, 0, size.height());
        const QColor top = artColour(random);
        sky.setColorAt(0, top.darker(250));
        sky.setColorAt(1, top.lighter(160));
        painter.fillRect(page.image.rect(), sky);
        paintArt(painter, page.image.rect(), random, false);
        painter.end();
        page.panels = {page.image.rect()};
        return page;
    }
    const int margin = size.width() / 16;
    const int gutter = qMax(6, size.width() / 60);
    const QRectF inner(margin, margin, size.width() - 2 * margin, size.height() - 2 * margin);
    for (const QRectF& cell : layout) {
        const QRect panel = QRectF(inner.left() + cell.left() * inner.width(), inner.top() + cell.top() * inner.height(),
                                   cell.width() * inner.width(), cell.height() * inner.height())
                                .toRect()
                                .adjusted(gutter / 2, gutter / 2, -gutter / 2, -gutter / 2);
        paintArt(painter, panel, random, !style.frames || random.bounded(2) == 0);
        if (style.frames) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(Qt::black, style.frameWidth, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
            const int inset = style.frameWidth / 2;
            painter.drawRect(panel.adjusted(inset, inset, -inset - 1, -inset - 1));
        }
        page.panels.append(panel);
    }
    if (style.balloonsOverGutters)
        paintBalloonsOverGutters(painter, page.panels, size);
    if (style.pageNumber) {
        QFont font;
        font.setPixelSize(qMax(8, margin / 3));
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QRect(0, size.height() - margin + margin / 4, size.width(), margin / 2), Qt::AlignCenter,
                         QStringLiteral("17"));
    }
    painter.end();
    if (style.speckles)
        paintSpeckles(page.image, random);
    return page;
}

// The same page read in manga order: the picture mirrored, its panels mirrored, in the same
// sequence.
inline PanelPage mirroredPage(const PanelPage& page)
{
    PanelPage mirrored;
    mirrored.name = page.name + QStringLiteral(" (mirrored)");
    mirrored.image = page.image.mirrored(true, false);
    for (const QRect& panel : page.panels)
        mirrored.panels.append(QRect(page.image.width() - panel.right() - 1, panel.top(), panel.width(), panel.height()));
    return mirrored;
}

// Layouts, cells in reading order, as fractions of the area inside the margins.
inline PanelLayout gridLayout(int columns, int rows)
{
    PanelLayout cells;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            cells.append(QRectF(double(c) / columns, double(r) / rows, 1.0 / columns, 1.0 / rows));
    return cells;
}

inline PanelLayout rowsLayout(const QVector<int>& columnsPerRow)
{
    PanelLayout cells;
    const int rows = columnsPerRow.size();
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columnsPerRow[r]; ++c)
            cells.append(QRectF(double(c) / columnsPerRow[r], double(r) / rows, 1.0 / columnsPerRow[r], 1.0 / rows));
    return cells;
}

// A tall panel on one side of a stack; read before the stack when it is on the left.
inline PanelLayout tallBesideStack(int stack, bool tallOnLeft, double tallWidth = 0.45)
{
    PanelLayout cells;
    const QRectF tall(tallOnLeft ? 0.0 : 1.0 - tallWidth, 0.0, tallWidth, 1.0);
    const double stackLeft = tallOnLeft ? tallWidth : 0.0;
    if (tallOnLeft)
        cells.append(tall);
    for (int i = 0; i < stack; ++i)
        cells.append(QRectF(stackLeft, double(i) / stack, 1.0 - tallWidth, 1.0 / stack));
    if (!tallOnLeft)
        cells.append(tall);
    return cells;
}

// A wide panel on top, a tall panel beside a stack of two below it, and a row of three.
inline PanelLayout mixedLayout()
{
    return {QRectF(0, 0, 1, 0.25),          QRectF(0, 0.25, 0.4, 0.5),     QRectF(0.4, 0.25, 0.6, 0.25),
            QRectF(0.4, 0.5, 0.6, 0.25),    QRectF(0, 0.75, 1.0 / 3, 0.25), QRectF(1.0 / 3, 0.75, 1.0 / 3, 0.25),
            QRectF(2.0 / 3, 0.75, 1.0 / 3, 0.25)};
}

} // namespace fixtures

namespace fixtures {

// Two columns whose gutters do not line up, read row by row: each left panel ends a little
// below its neighbour on the right.
inline PanelLayout staggeredRowsLayout()
{
    return {QRectF(0, 0, 0.5, 0.36),   QRectF(0.5, 0, 0.5, 0.3),    QRectF(0, 0.36, 0.5, 0.34),
            QRectF(0.5, 0.3, 0.5, 0.34), QRectF(0, 0.7, 0.5, 0.3),  QRectF(0.5, 0.64, 0.5, 0.36)};
}

// A tall panel between two stacks whose gutters line up, so that a line along those gutters
// runs through the tall panel; read column by column.
inline PanelLayout tallBetweenStacks(double tallWidth = 0.3)
{
    const double side = (1.0 - tallWidth) / 2;
    return {QRectF(0, 0, side, 0.5),        QRectF(0, 0.5, side, 0.5),        QRectF(side, 0, tallWidth, 1),
            QRectF(1 - side, 0, side, 0.5), QRectF(1 - side, 0.5, side, 0.5)};
}

} // namespace fixtures
