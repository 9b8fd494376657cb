/*
 * Draws the program's icons in code and hands them out by key or by menu caption. The constructor
 * runs a small drawing routine for each icon twice, at 1x and 2x, makes a grey copy of both
 * pictures and stores the four with a key and a tag in m_entries. Lookups by key go through find,
 * while iconForCaption has the caption matched against the tags. Pixmaps are made on construction,
 * so the GUI application object must exist first.
 */
#include "chrome/IconSet.h"

#include "chrome/IconGreying.h"
#include "chrome/MenuCaption.h"
#include "chrome/MenuIconRule.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <functional>

namespace strivela {

namespace {

using Draw = std::function<void(QPainter&)>;

const QColor ink(40, 40, 48);
const QColor blue(36, 98, 196);
const QColor green(38, 150, 64);
const QColor red(200, 50, 40);
const QColor paper(250, 250, 246);
const QColor folder(232, 184, 64);

// The artwork is drawn in 16 x 16 logical units; at ratio 2 the same strokes fill 32 x 32
// pixels, so the icons are drawn again for a 2x screen instead of being enlarged.
QPixmap paint(const Draw& draw, int ratio)
{
    QPixmap pm(16 * ratio, 16 * ratio);
    // The ratio must be set before the painter opens: the painter takes its scale from it, and the
    // drawing routines can keep to 16 x 16 units at either size.
    pm.setDevicePixelRatio(ratio);
    // A new pixmap's contents are undefined until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Each drawing starts on a fresh painter, so a routine may leave its pen, brush and font
    // changed.
    draw(p);
    return pm;
}

// The callers give coordinates ending in .5, so that a one-unit outline covers whole pixels at 1x
// instead of being smeared over two by antialiasing. The ink pen and paper brush stay set
// afterwards.
void page(QPainter& p, const QRectF& r)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(paper);
    p.drawRect(r);
}

void arrow(QPainter& p, bool right, const QColor& colour, double y = 8)
{
    QPolygonF tri;
    if (right)
        tri << QPointF(6, y - 6) << QPointF(14, y) << QPointF(6, y + 6);
    else
        tri << QPointF(10, y - 6) << QPointF(2, y) << QPointF(10, y + 6);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawPolygon(tri);
}

// Draws a sheet under a curved arrow. Angles run counter-clockwise from three o'clock, so the left
// turn sweeps from 20 to 160 degrees and the right turn from 160 back to 20, both over the top.
void turn(QPainter& p, bool left, const QString& label = {})
{
    page(p, QRectF(4.5, 5.5, 8, 9));
    QPainterPath path;
    path.arcMoveTo(QRectF(2, 1, 12, 10), left ? 20 : 160);
    path.arcTo(QRectF(2, 1, 12, 10), left ? 20 : 160, left ? 140 : -140);
    p.setPen(QPen(blue, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    // The path ends where the arc does, about (2.4, 4.3) for left and (13.6, 4.3) for right, so
    // the downward arrowhead needs no coordinates of its own for each direction.
    const QPointF tip = path.currentPosition();
    QPolygonF head;
    head << tip + QPointF(-2.5, -1.5) << tip + QPointF(2.5, -1.5) << tip + QPointF(0, 2.5);
    p.setBrush(blue);
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
    if (!label.isEmpty()) {
        QFont f = p.font();
        // In logical units, so the label grows with the rest of the picture at 2x.
        f.setPixelSize(6);
        p.setFont(f);
        p.setPen(ink);
        p.drawText(QRectF(4.5, 7, 8, 7), Qt::AlignCenter, label);
    }
}

// Both icons come from one drawing of two mirrored triangles beside a dashed axis; the vertical
// flip is that drawing turned a quarter.
void flip(QPainter& p, bool horizontal)
{
    p.save();
    if (!horizontal) {
        // Together these take (x, y) to (16 - y, x), so the axis x = 8 becomes y = 8. Without the
        // shift the turned picture would lie left of the pixmap.
        p.translate(16, 0);
        p.rotate(90);
    }
    p.setPen(QPen(ink, 1, Qt::DashLine));
    p.drawLine(QPointF(8, 1), QPointF(8, 15));
    p.setPen(QPen(blue.darker(120), 1));
    p.setBrush(blue);
    p.drawPolygon(QPolygonF() << QPointF(6.5, 3) << QPointF(1.5, 13) << QPointF(6.5, 13));
    p.setBrush(paper);
    p.drawPolygon(QPolygonF() << QPointF(9.5, 3) << QPointF(14.5, 13) << QPointF(9.5, 13));
    p.restore();
}

void openFolder(QPainter& p)
{
    p.setPen(QPen(folder.darker(150), 1));
    p.setBrush(folder);
    p.drawRect(QRectF(1.5, 4.5, 12, 9));
    p.setBrush(folder.lighter(120));
    p.drawPolygon(QPolygonF() << QPointF(3.5, 7.5) << QPointF(15.5, 7.5) << QPointF(13.5, 13.5) << QPointF(1.5, 13.5));
}

void disk(QPainter& p)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(blue);
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    p.setBrush(paper);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(QRectF(3.5, 9.5, 9, 5));
}

// The order makes the overlap: the body is drawn against the upper sheet, then the lower sheet
// over the body. The body's outline uses the pen left by page.
void printer(QPainter& p)
{
    page(p, QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(150, 150, 160));
    p.drawRect(QRectF(1.5, 6.5, 13, 6));
    page(p, QRectF(4.5, 10.5, 7, 4));
}

void thumbs(QPainter& p, const QColor& colour)
{
    p.setPen(QPen(ink, 1));
    for (int i = 0; i < 3; ++i) {
        p.setBrush(colour);
        // The rows start at 1.5, 6.5 and 11.5; the last ends at 14.5, inside the picture.
        p.drawRect(QRectF(1.5, 1.5 + i * 5, 4, 3));
        p.setBrush(paper);
        p.drawRect(QRectF(7.5, 1.5 + i * 5, 7, 3));
    }
}

void screen(QPainter& p, bool enter)
{
    p.setPen(QPen(ink, 1));
    p.setBrush(QColor(90, 140, 210));
    p.drawRect(QRectF(1.5, 2.5, 13, 10));
    p.setPen(QPen(paper, 1.4));
    // Entering shows two opposite corner marks spreading outwards, leaving shows a small window in
    // the middle.
    if (enter) {
        p.drawLine(QPointF(4, 5), QPointF(7, 5));
        p.drawLine(QPointF(4, 5), QPointF(4, 8));
        p.drawLine(QPointF(12, 10), QPointF(9, 10));
        p.drawLine(QPointF(12, 10), QPointF(12, 7));
    } else {
        p.drawRect(QRectF(5, 5, 6, 5));
    }
}

} // namespace

IconSet::IconSet()
{
    // Runs the drawing once per ratio, so the 2x picture has real detail. The grey copies are made
    // here once, not each time an icon is asked for. Tags hold Cyrillic text and are read as
    // UTF-8, while keys are plain Latin.
    const auto add = [this](const char* key, const char* tag, const Draw& draw) {
        const QPixmap picture = paint(draw, 1);
        const QPixmap sharp = paint(draw, 2);
        m_entries.push_back({QString::fromLatin1(key), QString::fromUtf8(tag), picture, IconGreying::greyed(picture),
                             sharp, IconGreying::greyed(sharp)});
    };
    add("op", "Открыть комикс или диафильм", [](QPainter& p) {
        openFolder(p);
        p.setPen(QPen(green, 1.6));
        p.drawLine(QPointF(11, 1), QPointF(11, 6));
        p.drawLine(QPointF(8.5, 3.5), QPointF(13.5, 3.5));
    });
    add("vw", "", [](QPainter& p) {
        page(p, QRectF(2.5, 1.5, 11, 13));
        p.setPen(QPen(blue, 1));
        // Lines at 4, 7, 10 and 13, the last still above the sheet's lower edge at 14.5.
        for (int y = 4; y < 14; y += 3)
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
    });
    add("bk1", "", [](QPainter& p) { arrow(p, false, green.darker(110)); });
    add("nx1", "", [](QPainter& p) { arrow(p, true, green.darker(110)); });
    add("rl", "Повернуть на 90° влево", [](QPainter& p) { turn(p, true); });
    add("rr", "Повернуть на 90° вправо", [](QPainter& p) { turn(p, false); });
    add("fh", "Отразить горизонтально", [](QPainter& p) { flip(p, true); });
    add("fv", "Отразить вертикально", [](QPainter& p) { flip(p, false); });
    add("bk", "Предыдущая страница", [](QPainter& p) { arrow(p, false, green); });
    add("nx", "Следующая страница", [](QPainter& p) { arrow(p, true, green); });
    // Shares the left-turn arrow; the label tells it from the quarter turn.
    add("r180", "Повернуть на 180°", [](QPainter& p) { turn(p, true, QStringLiteral("180")); });
    add("pr", "Печать", [](QPainter& p) { printer(p); });
    add("th1", "", [](QPainter& p) { thumbs(p, QColor(160, 160, 160)); });
    add("sp", "Сохранить страницу", [](QPainter& p) { disk(p); });
    // The second sheet is drawn later, so it hides the corner of the first.
    add("co", "Копировать в буфер", [](QPainter& p) {
        page(p, QRectF(1.5, 1.5, 8, 10));
        page(p, QRectF(6.5, 4.5, 8, 10));
    });
    add("th", "", [](QPainter& p) { thumbs(p, blue); });
    add("sa", "", [](QPainter& p) {
        disk(p);
        p.setPen(QPen(red, 1.6));
        p.drawLine(QPointF(11, 9), QPointF(15, 9));
        p.drawLine(QPointF(13, 7), QPointF(13, 11));
    });
    add("in", "Сглаженное масштабирование", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        QLinearGradient g(0, 0, 16, 16);
        g.setColorAt(0, blue.lighter(160));
        g.setColorAt(1, blue.darker(140));
        p.setBrush(g);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
    });
    add("au", "Автоматическая цветовая коррекция", [](QPainter& p) {
        p.setPen(Qt::NoPen);
        p.setBrush(red);
        p.drawEllipse(QRectF(1, 1, 8, 8));
        p.setBrush(green);
        p.drawEllipse(QRectF(7, 1, 8, 8));
        p.setBrush(blue);
        p.drawEllipse(QRectF(4, 7, 8, 8));
    });
    add("ab", "О программе", [](QPainter& p) {
        p.setPen(QPen(blue.darker(130), 1));
        p.setBrush(blue);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(Qt::white, 2));
        // A point drawn with a pen 2 units wide makes the dot of the letter "i".
        p.drawPoint(QPointF(8, 4.5));
        p.drawLine(QPointF(8, 7), QPointF(8, 12));
    });
    add("sh", "Автоматическое повышение четкости", [](QPainter& p) {
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(240, 200, 60));
        p.drawPolygon(QPolygonF() << QPointF(8, 1) << QPointF(10, 6) << QPointF(15, 8) << QPointF(10, 10)
                                  << QPointF(8, 15) << QPointF(6, 10) << QPointF(1, 8) << QPointF(6, 6));
    });
    add("fs", "Полноэкранный режим", [](QPainter& p) { screen(p, true); });
    add("iw", "Выйти из полноэкранного режима", [](QPainter& p) { screen(p, false); });
    add("opf", "Открыть папку с изображениями", [](QPainter& p) { openFolder(p); });
    add("run", "Запустить слайдшоу", [](QPainter& p) {
        p.setPen(QPen(green.darker(130), 1));
        p.setBrush(green);
        p.drawPolygon(QPolygonF() << QPointF(3, 2) << QPointF(14, 8) << QPointF(3, 14));
    });
    add("st", "Остановить слайдшоу", [](QPainter& p) {
        p.setPen(QPen(red.darker(130), 1));
        p.setBrush(red);
        p.drawRect(QRectF(2.5, 2.5, 11, 11));
    });
    add("sld", "Слайдшоу", [](QPainter& p) {
        page(p, QRectF(1.5, 3.5, 9, 11));
        page(p, QRectF(5.5, 1.5, 9, 11));
        p.setBrush(green);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF() << QPointF(8, 4) << QPointF(13, 7) << QPointF(8, 10));
    });
    add("opt", "Настройки", [](QPainter& p) {
        p.setPen(QPen(ink, 2.5));
        // Each stroke crosses the whole wheel, so four strokes, at 0, 45, 90 and 135 degrees, give
        // eight teeth. The disc drawn afterwards covers their middles.
        for (int a = 0; a < 180; a += 45) {
            p.save();
            p.translate(8, 8);
            p.rotate(a);
            p.drawLine(QPointF(-7, 0), QPointF(7, 0));
            p.restore();
        }
        p.setPen(QPen(ink, 1));
        p.setBrush(QColor(190, 190, 190));
        p.drawEllipse(QRectF(3.5, 3.5, 9, 9));
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(6, 6, 4, 4));
    });
    add("lt", "", [](QPainter& p) {
        p.setPen(QPen(blue, 1.2));
        p.setBrush(QColor(220, 235, 255));
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        p.drawLine(QPointF(1.5, 8), QPointF(14.5, 8));
        p.drawEllipse(QRectF(5, 1.5, 6, 13));
    });
}

// Compares whole keys, case included, so "bk" doesn't find "bk1"; if a key were added twice, the
// first entry would win. The pointer leads into m_entries and holds only while that list is
// unchanged.
const IconSet::Entry* IconSet::find(const QString& key) const
{
    for (const Entry& e : m_entries) {
        if (e.key == key)
            return &e;
    }
    return nullptr;
}

// Gives the icon its own disabled pictures, so Qt doesn't generate them from the normal ones. The
// pictures carry their pixel ratio, which lets Qt choose the 1x or 2x one for the screen.
QIcon IconSet::iconOf(const Entry& entry)
{
    QIcon icon(entry.pixmap);
    icon.addPixmap(entry.pixmap2x);
    icon.addPixmap(entry.disabled, QIcon::Disabled);
    icon.addPixmap(entry.disabled2x, QIcon::Disabled);
    return icon;
}

// An unknown key gives a null icon, not an error.
QIcon IconSet::icon(const QString& key) const
{
    const Entry* e = find(key);
    return e ? iconOf(*e) : QIcon();
}

// Gives the normal 1x picture only; icon is the way to the 2x and disabled ones.
QPixmap IconSet::pixmap(const QString& key) const
{
    const Entry* e = find(key);
    return e ? e->pixmap : QPixmap();
}

// An empty result doesn't prove the key unknown, since several entries have an empty tag.
QString IconSet::tag(const QString& key) const
{
    const Entry* e = find(key);
    return e ? e->tag : QString();
}

QIcon IconSet::iconForCaption(const QString& caption) const
{
    const MenuCaption parsed = MenuCaption::parse(caption);
    if (parsed.mark() == MenuCaption::Mark::Separator)
        return {};
    // Entries with empty tags are listed too: the index that match returns is used directly on
    // m_entries, so both lists must keep the same length and order.
    QStringList tags;
    for (const Entry& e : m_entries)
        tags << e.tag;
    const int index = MenuIconRule::match(tags, parsed.text());
    // A negative index means no tag matched, and the item gets a null icon.
    return index < 0 ? QIcon() : iconOf(m_entries.at(index));
}

} // namespace strivela
