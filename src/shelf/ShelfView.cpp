/*
 * Draws the shelf in a scroll area and turns keys and clicks into a selection and into signals to
 * open or remove a comic. setGroups() lays the groups out in a grid and flattens the shown part of
 * them into one list, so an item number means the same comic in the grid, the list and the
 * selection. Scrolling, resizing and regrouping each send a fresh list of wanted covers, and the
 * viewport is repainted when one is ready. The model is only read here.
 */
#include "shelf/ShelfView.h"

#include "shelf/ShelfCovers.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>

namespace strivela {

namespace {

const QColor kRead(0x2e, 0x9d, 0x4f);
const QColor kUnread(0x2f, 0x6f, 0xd6);
const QColor kProgress(0xe0, 0x8a, 0x1e);

// At most two lines: broken at a space where one fits, else where the width ends; the second
// line is cut with an ellipsis.
QStringList titleLines(const QFontMetrics& metrics, const QString& title, int width)
{
    if (metrics.horizontalAdvance(title) <= width)
        return {title};
    // Counts the characters that fit, starting at one so that even a very narrow width moves on.
    int fit = 1;
    while (fit < title.size() && metrics.horizontalAdvance(title.left(fit + 1)) <= width)
        ++fit;
    // The search starts at fit itself: a space right after the last fitting character is a good
    // break too.
    const int space = title.lastIndexOf(QLatin1Char(' '), fit);
    // A space in the first half would leave the first line too short. With 20 characters fitting,
    // a space at 14 breaks there, but one at 6 is passed over and the word is cut at 20.
    const int cut = space > fit / 2 ? space : fit;
    return {title.left(cut), metrics.elidedText(title.mid(cut).trimmed(), Qt::ElideRight, width)};
}

QRect coverArea(const QRect& cell)
{
    return QRect(cell.left(), cell.top(), cell.width(), ShelfGrid::CoverHeight);
}

} // namespace

ShelfView::ShelfView(const ShelfModel& model, ShelfCovers& covers, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_model(model)
    , m_covers(covers)
{
    setFocusPolicy(Qt::StrongFocus);
    // Not needed, as the number of columns follows the width.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalScrollBar()->setSingleStep(40);
    viewport()->setBackgroundRole(QPalette::Base);
    // The path the signal carries is dropped and the whole viewport repainted; Qt merges updates
    // that come close together.
    connect(&m_covers, &ShelfCovers::ready, viewport(), qOverload<>(&QWidget::update));
}

void ShelfView::setGroups(const QVector<ShelfGroup>& groups)
{
    // The selection is carried over by path, because item numbers change with the arrangement. It
    // must be read before layOut() replaces the list.
    const QString current = currentPath();
    m_groups = groups;
    layOut();
    m_current = -1;
    if (!current.isEmpty()) {
        for (int item = 0; item < m_entries.size(); ++item) {
            // A comic shown both in the row being read and in its group is selected at the first
            // of the two places.
            if (pathAt(item) == current) {
                m_current = item;
                break;
            }
        }
    }
    // The selected comic is gone or was filtered out, so the first takes over; on an empty shelf
    // the selection stays -1.
    if (m_current < 0 && !m_entries.isEmpty())
        m_current = 0;
    askCovers();
    viewport()->update();
}

void ShelfView::layOut()
{
    QVector<ShelfGrid::Section> sections;
    for (const ShelfGroup& group : std::as_const(m_groups))
        sections.push_back({int(group.items.size()), group.oneRow, !group.title.isEmpty()});
    m_grid = ShelfGrid(viewport()->width(), sections);
    m_entries.clear();
    m_entries.reserve(m_grid.itemCount());
    // Takes from each group just what the grid shows, so a one-row group cut to 4 comics adds 4
    // entries and the next group starts at item 4.
    for (int s = 0; s < m_groups.size(); ++s)
        m_entries += m_groups.at(s).items.mid(0, m_grid.shownCount(s));
    verticalScrollBar()->setPageStep(viewport()->height());
    // Set after the grid and the list are filled: a smaller range can move the scroll position,
    // which calls scrollContentsBy() and so askCovers(), and that reads both.
    verticalScrollBar()->setRange(0, std::max(0, m_grid.height() - viewport()->height()));
}

int ShelfView::entryOf(int item) const
{
    // Answers -1 for an item outside the list, so callers can pass on a miss from itemUnder()
    // unchecked.
    return item >= 0 && item < m_entries.size() ? m_entries.at(item) : -1;
}

QString ShelfView::pathAt(int item) const
{
    const int entry = entryOf(item);
    return entry >= 0 ? m_model.entry(entry).path : QString();
}

bool ShelfView::select(const QString& path)
{
    for (int item = 0; item < m_entries.size(); ++item) {
        if (pathAt(item) == path) {
            selectItem(item);
            return true;
        }
    }
    // The selection is left as it was when the path isn't shown.
    return false;
}

void ShelfView::selectItem(int item)
{
    if (item < 0 || item >= m_entries.size())
        return;
    m_current = item;
    const QRect cell = m_grid.cellRect(item);
    QScrollBar* bar = verticalScrollBar();
    // Scrolls no further than needed to show the cell with a margin. In a viewport 600 high at
    // position 0, a cell with its bottom at 855 moves the bar to 855 - 600 + 12 = 267. The move
    // asks for the new covers through scrollContentsBy().
    if (cell.top() < bar->value())
        bar->setValue(cell.top() - ShelfGrid::Margin);
    else if (cell.bottom() > bar->value() + viewport()->height())
        bar->setValue(cell.bottom() - viewport()->height() + ShelfGrid::Margin);
    viewport()->update();
}

void ShelfView::askCovers()
{
    const int top = verticalScrollBar()->value();
    const int height = viewport()->height();
    // What is on screen, then a screen below and above it.
    const auto onScreen = m_grid.itemsMeeting(top, top + height);
    const auto around = m_grid.itemsMeeting(top - height, top + 2 * height);
    QStringList paths;
    // The order of the list is the urgency, so the covers in sight go before their surroundings.
    for (int item = onScreen.first; item <= onScreen.second; ++item)
        paths << pathAt(item);
    for (int item = around.first; item <= around.second; ++item) {
        // With nothing on screen the range is 0 to -2, and this test then lets the whole
        // surroundings through.
        if (item < onScreen.first || item > onScreen.second)
            paths << pathAt(item);
    }
    QStringList available;
    for (const QString& path : std::as_const(paths)) {
        const int entry = m_model.indexOf(path);
        // A comic in a folder out of reach or with a known problem would only take up the
        // decoder's time.
        if (entry >= 0 && m_model.entry(entry).available && m_model.entry(entry).problem.isEmpty())
            available << path;
    }
    m_covers.want(available);
}

void ShelfView::scrollContentsBy(int, int)
{
    askCovers();
    viewport()->update();
}

void ShelfView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width can change the number of columns, and with it the rows, the length of one-row
    // groups and the scroll range.
    layOut();
    askCovers();
}

void ShelfView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const int top = verticalScrollBar()->value();
    // From here on the drawing uses content coordinates, the same as the grid's rectangles.
    painter.translate(0, -top);
    const QPalette& pal = palette();
    QFont headerFont = font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.15);
    for (int s = 0; s < m_groups.size(); ++s) {
        const QRect header = m_grid.headerRect(s);
        // The rectangle is empty for a group without a title or without comics.
        if (header.isEmpty() || header.bottom() < top || header.top() > top + viewport()->height())
            continue;
        painter.setFont(headerFont);
        painter.setPen(pal.color(QPalette::Text));
        // The 6 pixels left free at the bottom keep the text clear of the line drawn below it.
        painter.drawText(header.adjusted(0, 0, 0, -6), Qt::AlignLeft | Qt::AlignBottom, m_groups.at(s).title);
        painter.setPen(pal.color(QPalette::Mid));
        painter.drawLine(header.left(), header.bottom() - 2, header.right(), header.bottom() - 2);
    }
    // Puts back the plain font after the bold headers, since drawCell() measures and draws titles
    // with the painter's current font.
    painter.setFont(font());
    const auto [first, last] = m_grid.itemsMeeting(top, top + viewport()->height());
    for (int item = first; item <= last; ++item)
        drawCell(painter, item, m_grid.cellRect(item));
}

void ShelfView::drawCell(QPainter& painter, int item, const QRect& rect)
{
    const ComicEntry& comic = m_model.entry(entryOf(item));
    const QPalette& pal = palette();
    if (item == m_current) {
        // Drawn first, so that the cover lies on top and only a frame shows around it. It reaches
        // 5 pixels out on each side, and cells are 14 apart, so it doesn't touch a neighbour.
        painter.fillRect(rect.adjusted(-5, -5, 5, 5), pal.color(hasFocus() ? QPalette::Highlight : QPalette::Midlight));
    }
    const QRect area = coverArea(rect);
    drawCover(painter, comic, area);
    // The reading place out of the page count.
    const QRect bar(rect.left(), area.bottom() + 5, rect.width(), 5);
    painter.fillRect(bar, pal.color(QPalette::Mid));
    const double share = comic.progress();
    // The half rounds to the nearest pixel: a quarter of 150 is 37.5 and fills 38.
    if (share > 0)
        painter.fillRect(QRect(bar.left(), bar.top(), int(bar.width() * share + 0.5), bar.height()),
                         comic.isRead() ? kRead : kProgress);
    // Read: a green tick in the corner; never opened: a blue dot.
    const QRect mark(area.right() - 22, area.top() + 4, 18, 18);
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (comic.isRead()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kRead);
        painter.drawEllipse(mark);
        painter.setPen(QPen(Qt::white, 2.4));
        painter.drawPolyline(QPolygonF({QPointF(mark.left() + 4.5, mark.center().y() + 0.5),
                                        QPointF(mark.left() + 7.5, mark.bottom() - 4.5),
                                        QPointF(mark.right() - 3.5, mark.top() + 5)}));
    } else if (comic.page < 0) {
        // A comic begun but not finished gets neither mark; its bar tells enough.
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(kUnread);
        painter.drawEllipse(mark.adjusted(3, 3, -3, -3));
    }
    // The painter goes on to the next cell, whose fills and cover are drawn without smoothing.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QRect text(rect.left(), bar.bottom() + 4, rect.width(), rect.bottom() - bar.bottom() - 4);
    // Follows the frame's colour: without focus the frame is a pale one, on which the normal text
    // colour is used.
    painter.setPen(item == m_current && hasFocus() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text));
    const QStringList lines = titleLines(QFontMetrics(painter.font()), comic.title(), text.width());
    painter.drawText(text, Qt::AlignHCenter | Qt::AlignTop, lines.join(QLatin1Char('\n')));
}

void ShelfView::drawCover(QPainter& painter, const ComicEntry& comic, const QRect& area)
{
    const QImage cover = m_covers.cover(comic.path);
    const bool broken = !comic.problem.isEmpty() || !m_covers.problem(comic.path).isEmpty();
    // A picture already made is shown even when a problem is known; the cross is only for comics
    // without one.
    if (!cover.isNull()) {
        QRect target(QPoint(), cover.size());
        // Centres the picture across the area; the next line then changes only its height, so
        // covers of different shapes stand on one line.
        target.moveCenter(area.center());
        target.moveBottom(area.bottom());
        painter.drawImage(target, cover);
        // A half-transparent white veil fades the cover of a comic whose folder is out of reach.
        if (!comic.available)
            painter.fillRect(target, QColor(255, 255, 255, 150));
        return;
    }
    // Stands in for a cover that is still to be made, and is the ground for the cross when it
    // cannot be.
    painter.fillRect(area.adjusted(10, 0, -10, 0), QColor(0xd8, 0xd8, 0xd8));
    if (broken) {
        // The broken-page mark's look: a red cross on grey.
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(QColor(0xcc, 0x22, 0x22), 4));
        const QRect cross(area.center() - QPoint(22, 22), QSize(44, 44));
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
}

int ShelfView::itemUnder(const QPoint& viewportPoint) const
{
    // The grid knows nothing of scrolling: a click at height 100 with the bar at 267 is looked up
    // at 367.
    return m_grid.itemAt(viewportPoint + QPoint(0, verticalScrollBar()->value()));
}

bool ShelfView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QAbstractScrollArea::viewportEvent(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int entry = entryOf(itemUnder(help->pos()));
    if (entry < 0) {
        // Between the covers a tip left from the last one is taken away.
        QToolTip::hideText();
        return true;
    }
    const ComicEntry& comic = m_model.entry(entry);
    QString tip = comic.title() + QLatin1Char('\n') + comic.path;
    // Pages count from 0 and a comic never opened has a negative one, so page 4 of 20 reads as 5
    // of 20 and an unopened comic as 0. The line is left out while the page count isn't known.
    if (comic.pages > 0)
        tip += QStringLiteral("\nПрочитано страниц: %1 из %2").arg(std::max(comic.page + 1, 0)).arg(comic.pages);
    const QString problem = !comic.problem.isEmpty() ? comic.problem : m_covers.problem(comic.path);
    // A missing folder is named before a read problem, as only one reason is shown.
    if (!comic.available)
        tip += QStringLiteral("\nПапка недоступна (диск не подключён?)");
    else if (!problem.isEmpty())
        tip += QStringLiteral("\nНе удаётся прочитать: ") + problem;
    QToolTip::showText(help->globalPos(), tip, viewport());
    return true;
}

void ShelfView::keyPressEvent(QKeyEvent* event)
{
    using Move = ShelfGrid::Move;
    // Whole rows that fit the viewport, the length of a page move: a height of 600 gives 600 / 276
    // = 2. A viewport lower than a row still moves by one.
    const int rows = std::max(1, viewport()->height() / (ShelfGrid::CellHeight + ShelfGrid::Spacing));
    // On an empty shelf step() gives -1, and selectItem() does nothing with it.
    const auto move = [&](Move m) { selectItem(m_grid.step(m_current, m, rows)); };
    switch (event->key()) {
    case Qt::Key_Left: move(Move::Left); break;
    case Qt::Key_Right: move(Move::Right); break;
    case Qt::Key_Up: move(Move::Up); break;
    case Qt::Key_Down: move(Move::Down); break;
    case Qt::Key_Home: move(Move::Home); break;
    case Qt::Key_End: move(Move::End); break;
    case Qt::Key_PageUp: move(Move::PageUp); break;
    case Qt::Key_PageDown: move(Move::PageDown); break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_current >= 0)
            Q_EMIT openWanted(currentPath());
        break;
    case Qt::Key_Delete:
        if (m_current >= 0)
            Q_EMIT removeWanted(currentPath());
        break;
    // Returns without accepting, so keys not used here stay free for the base class and the
    // parents.
    default: QAbstractScrollArea::keyPressEvent(event); return;
    }
    event->accept();
}

void ShelfView::mousePressEvent(QMouseEvent* event)
{
    const int item = itemUnder(event->position().toPoint());
    // A click beside the covers keeps the selection but still brings the keys here.
    if (item >= 0)
        selectItem(item);
    setFocus();
}

void ShelfView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int item = itemUnder(event->position().toPoint());
    if (item < 0)
        return;
    selectItem(item);
    // Passes the path of the item clicked; opening the comic is left to whoever receives the
    // signal.
    Q_EMIT openWanted(pathAt(item));
}

} // namespace strivela
