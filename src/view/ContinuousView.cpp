/*
 * Shows a comic's pages as one vertical strip that scrolls under the viewport. The layout holds
 * each page's place, and m_scrollTop and m_scrollLeft say which part of the strip is seen. Page
 * sizes arrive from the size reader after the file names do, and each batch corrects the layout
 * and the scroll position. Scrolling, zooming and resizing lead to requestNearPages(), which asks
 * the decoder for the pages in and around the viewport; painting takes only what the decoder has
 * cached. Layout changes must be followed by updateScrollRange(), which brings the scroll position
 * and both bars back within range.
 */
#include "view/ContinuousView.h"

#include "view/BrokenPageMark.h"
#include "decoder/PageFile.h"
#include "view/Loupe.h"
#include "view/LoupeFeed.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace strivela {

ContinuousView::ContinuousView(PageDecoder& decoder, QWidget* parent)
    : QWidget(parent)
    , m_decoder(decoder)
    , m_vbar(new QScrollBar(Qt::Vertical, this))
    , m_hbar(new QScrollBar(Qt::Horizontal, this))
{
    m_loupeFeed = std::make_unique<LoupeFeed>(m_decoder, this);
    setObjectName(QStringLiteral("ContinuousView"));
    // Qt does not clear the background for an opaque widget, so paintEvent() has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    m_hbar->hide();
    m_vbar->setFocusPolicy(Qt::NoFocus);
    m_hbar->setFocusPolicy(Qt::NoFocus);
    // The bar also emits valueChanged when the view sets it; m_settingBars marks those changes so
    // that only other moves of the bar scroll the strip.
    connect(m_vbar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_settingBars)
            scrollTo(value);
    });
    connect(m_hbar, &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settingBars)
            return;
        m_scrollLeft = value;
        requestNearPages();
        update();
    });
    connect(&m_decoder, &PageDecoder::decoded, this, &ContinuousView::onDecoded);
    connect(&m_sizes, &PageSizeReader::sizesRead, this, &ContinuousView::onSizesRead);
    // The view covers its parent. The event filter follows the parent's later resizes, and each
    // change of size comes back through resizeEvent().
    if (parent) {
        parent->installEventFilter(this);
        setGeometry(parent->rect());
    }
    m_layout = StripLayout({}, stripZoom(), m_gap);
}

ContinuousView::~ContinuousView()
{
    m_sizes.cancel();
}

bool ContinuousView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

// The vertical bar's width is taken off at all times, so a fit-to-width page does not change size
// with the strip's length. The result is at least 1, even for a view narrower than the bar.
int ContinuousView::viewportWidth() const
{
    return std::max(1, width() - m_vbar->sizeHint().width());
}

// isVisibleTo() answers for the bar alone, so the height is right even while the view itself is
// not shown yet.
int ContinuousView::viewportHeight() const
{
    return std::max(1, height() - (m_hbar->isVisibleTo(this) ? m_hbar->sizeHint().height() : 0));
}

// Rounded up so that the picture covers its place: 801 logical pixels at a ratio of 1.5 are
// 1201.5, which becomes 1202.
QSize ContinuousView::deviceSize(const QSize& logical) const
{
    const double ratio = devicePixelRatioF();
    return QSize(int(std::ceil(logical.width() * ratio)), int(std::ceil(logical.height() * ratio)));
}

StripZoom ContinuousView::stripZoom() const
{
    switch (m_zoom.mode) {
    case ZoomMode::FitWidth:
        return StripZoom::fitWidth(viewportWidth());
    case ZoomMode::WholePage:
        return StripZoom::wholePage(viewportWidth(), viewportHeight());
    // A factor of 1 at a ratio of 2 gives a scale of 0.5: a page 2000 pixels wide takes 1000
    // logical pixels, which are 2000 on the screen.
    case ZoomMode::Factor:
        // One pixel of the page is one pixel of the screen at 100 %, as in the single view.
        return StripZoom::scaledBy(m_zoom.factor() / devicePixelRatioF());
    }
    return StripZoom::fitWidth(viewportWidth());
}

// Starts a new strip at its top with every size unknown; onSizesRead() puts the real ones in. An
// empty name stands for a page whose file has yet to come through setPageFile(), and its size is
// not read until then. m_middle is set without a signal, and before readSizes(), which passes it
// on.
void ContinuousView::setPages(const QStringList& files)
{
    m_sizes.cancel();
    m_files = files;
    m_sourceSizes = QVector<QSize>(files.size());
    m_broken.clear();
    m_scrollTop = 0;
    m_scrollLeft = 0;
    m_middle = files.isEmpty() ? -1 : 0;
    m_layout = StripLayout(m_sourceSizes, stripZoom(), m_gap);
    updateScrollRange();
    QVector<int> ready;
    for (int page = 0; page < files.size(); ++page) {
        if (!files.at(page).isEmpty())
            ready << page;
    }
    readSizes(ready);
    requestNearPages();
    update();
}

void ContinuousView::setPageFile(int page, const QString& file)
{
    if (page < 0 || page >= m_files.size() || m_files.at(page) == file)
        return;
    m_files[page] = file;
    // A page marked broken is left out of requests, so a new file has to lift the mark. The
    // decoding itself is asked for when the size arrives and onSizesRead() calls
    // requestNearPages().
    m_broken.remove(page);
    readSizes({page});
}

void ContinuousView::clear()
{
    m_loupeFeed->empty();
    m_sizes.cancel();
    m_files.clear();
    m_sourceSizes.clear();
    m_broken.clear();
    m_layout = StripLayout({}, stripZoom(), m_gap);
    m_scrollTop = 0;
    m_scrollLeft = 0;
    // No page is in the middle of an empty strip. This is set directly, so middlePageChanged is
    // not emitted for it.
    m_middle = -1;
    m_decoder.clear();
    updateScrollRange();
    update();
}

void ContinuousView::readSizes(const QVector<int>& pages)
{
    if (pages.isEmpty())
        return;
    QStringList files;
    for (const int page : pages)
        files << m_files.at(page);
    m_sizes.read(pages, files, std::max(0, m_middle));
}

void ContinuousView::onSizesRead(const QVector<PageSize>& sizes)
{
    const int height = viewportHeight();
    for (const PageSize& read : sizes) {
        if (read.page < 0 || read.page >= m_sourceSizes.size() || !read.size.isValid() || read.size.isEmpty())
            continue;
        if (m_sourceSizes.at(read.page) == read.size)
            continue;
        m_sourceSizes[read.page] = read.size;
        // Each new size can move the pages below it, so the layout hands back a scroll position to
        // match. The next size in the batch must start from that one, not from the position before
        // the loop.
        m_scrollTop = m_layout.setHeaderSize(read.page, read.size, m_scrollTop, height);
    }
    updateScrollRange();
    requestNearPages();
    update();
    Q_EMIT sizesRead();
}

void ContinuousView::setGap(int gap)
{
    m_gap = std::max(0, gap);
    m_scrollTop = m_layout.setGap(m_gap, m_scrollTop, viewportHeight());
    updateScrollRange();
    requestNearPages();
    update();
}

void ContinuousView::setZoom(const Zoom& zoom)
{
    m_zoom = zoom;
    relayout();
}

void ContinuousView::relayout()
{
    // The layout takes the old scroll position and returns the one that belongs to the new zoom;
    // the bars' ranges can be set only after that.
    m_scrollTop = m_layout.setZoom(stripZoom(), m_scrollTop, viewportHeight());
    updateScrollRange();
    // What was asked for at the old size is not wanted any more.
    m_decoder.supersede();
    requestNearPages();
    update();
}

void ContinuousView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeScrollBars();
    relayout();
}

// The vertical bar stops above the horizontal one when that is shown, and the horizontal one ends
// where the vertical one begins, so they never overlap.
void ContinuousView::placeScrollBars()
{
    const int barWidth = m_vbar->sizeHint().width();
    const int barHeight = m_hbar->sizeHint().height();
    const bool across = m_hbar->isVisibleTo(this);
    m_vbar->setGeometry(width() - barWidth, 0, barWidth, height() - (across ? barHeight : 0));
    m_hbar->setGeometry(0, height() - barHeight, width() - barWidth, barHeight);
}

// Brings the bars and the scroll position in line with the layout. It emits no scroll signals and
// asks for no pages, so callers follow it with their own requests and repaint.
void ContinuousView::updateScrollRange()
{
    const bool across = m_layout.stripWidth() > viewportWidth();
    // Showing or hiding the horizontal bar changes the viewport's height, and with it the
    // whole-page zoom, so the strip is laid out again. This is done once and not repeated until it
    // settles, which keeps the bar from flickering on and off.
    if (across != m_hbar->isVisibleTo(this)) {
        m_hbar->setVisible(across);
        placeScrollBars();
        m_scrollTop = m_layout.setZoom(stripZoom(), m_scrollTop, viewportHeight());
    }
    // setRange() can move a bar's value too, so the mark has to be up before the ranges are
    // touched and stay up until both values are set.
    m_settingBars = true;
    const int height = viewportHeight();
    m_scrollTop = std::clamp<qint64>(m_scrollTop, 0, m_layout.maxScroll(height));
    // The strip's length is counted in 64 bits but a scroll bar takes an int, so its maximum is
    // capped.
    m_vbar->setRange(0, int(std::min<qint64>(m_layout.maxScroll(height), std::numeric_limits<int>::max())));
    m_vbar->setPageStep(height);
    m_vbar->setSingleStep(LineStep);
    m_vbar->setValue(int(m_scrollTop));
    // A strip 1200 wide in a viewport of 1000 can move sideways by 200; a narrower strip gives 0,
    // which also resets m_scrollLeft.
    const int wider = std::max(0, m_layout.stripWidth() - viewportWidth());
    m_scrollLeft = std::clamp(m_scrollLeft, 0, wider);
    m_hbar->setRange(0, wider);
    m_hbar->setPageStep(viewportWidth());
    m_hbar->setSingleStep(LineStep);
    m_hbar->setValue(m_scrollLeft);
    m_settingBars = false;
}

// The way in for vertical scrolling by bar, wheel, keys and dragging. The target is clamped first,
// so a push against either end changes nothing and causes no requests or signals.
void ContinuousView::scrollTo(qint64 top)
{
    top = std::clamp<qint64>(top, 0, m_layout.maxScroll(viewportHeight()));
    if (top == m_scrollTop)
        return;
    m_scrollTop = top;
    m_settingBars = true;
    m_vbar->setValue(int(top));
    m_settingBars = false;
    scrollChanged();
}

void ContinuousView::scrollBy(qint64 delta)
{
    scrollTo(m_scrollTop + delta);
}

void ContinuousView::scrollChanged()
{
    updateLoupe();
    requestNearPages();
    checkMiddle();
    update();
}

void ContinuousView::checkMiddle()
{
    const int middle = m_layout.middlePage(m_scrollTop, viewportHeight());
    // Many small scrolls stay on one page; the signal goes out only when the middle moves to
    // another.
    if (middle == m_middle)
        return;
    m_middle = middle;
    Q_EMIT middlePageChanged(middle);
}

void ContinuousView::showPage(int page)
{
    if (page < 0 || page >= pageCount())
        return;
    m_scrollTop = m_layout.scrollToPage(page, viewportHeight());
    // Set ahead of any scrolling, so a jump the caller asked for is not reported back as
    // middlePageChanged. Near the strip's ends another page may really be in the middle;
    // checkMiddle() finds that out at the next scroll.
    m_middle = page;
    updateScrollRange();
    requestNearPages();
    update();
}

// False means that the strip was already at its end and nothing moved, which lets the caller do
// something else instead.
bool ContinuousView::scrollOneScreen()
{
    if (isAtEnd())
        return false;
    scrollTo(m_layout.nextScreen(m_scrollTop, viewportHeight()));
    return true;
}

bool ContinuousView::isAtEnd() const
{
    return m_scrollTop >= m_layout.maxScroll(viewportHeight());
}

QRect ContinuousView::pageRect(int page) const
{
    // From strip to widget coordinates: a page at 3000 with the strip scrolled to 2800 starts at y
    // = 200. The subtraction comes before the cast to int, since positions far down the strip may
    // not fit one.
    return QRect(QPoint(m_layout.pageLeft(page, viewportWidth()) - m_scrollLeft, int(m_layout.pageTop(page) - m_scrollTop)),
                 m_layout.pageSize(page));
}

// around: the part of the page worth having, in the page's own drawn (logical) pixels.
QVector<DecodeKey> ContinuousView::keysOf(int page, const QRect& around, const QSize& tile) const
{
    // Names the pictures a page is made of: one key with an empty part when it is decoded whole,
    // else one key for each part that meets the area. Requests and painting both build their keys
    // here with the same tile size; if they differed, paintPage() would not find what was decoded.
    const QSize drawn = deviceSize(m_layout.pageSize(page));
    const QSize viewport = deviceSize(QSize(viewportWidth(), viewportHeight()));
    if (!PageDecoder::decodesInParts(drawn, viewport))
        return {DecodeKey{page, m_files.at(page), drawn, QRect(), {}}};
    const double ratio = devicePixelRatioF();
    // At a ratio of 2, an area at (0, 100) of 800 x 600 becomes (0, 200) of 1600 x 1200 device
    // pixels.
    const QRect device(QPoint(int(around.left() * ratio), int(around.top() * ratio)),
                       QSize(int(std::ceil(around.width() * ratio)), int(std::ceil(around.height() * ratio))));
    QVector<DecodeKey> keys;
    for (const QRect& part : PageDecoder::partsMeeting(drawn, device, tile))
        keys.push_back(DecodeKey{page, m_files.at(page), drawn, part, {}});
    return keys;
}

// Tells the decoder what is wanted now: first the pictures on screen, then those up to one
// viewport height above and below. Work for pages outside that range is cancelled before anything
// new is asked for.
void ContinuousView::requestNearPages()
{
    if (m_files.isEmpty()) {
        m_decoder.setOnScreen({});
        return;
    }
    const int height = viewportHeight();
    const StripLayout::PageRange seen = m_layout.pagesMeeting(m_scrollTop, height, 0);
    const StripLayout::PageRange near = m_layout.pagesMeeting(m_scrollTop, height, height);
    m_decoder.cancelOutside(near.first, near.last);
    const QSize tile = deviceSize(QSize(viewportWidth(), height));
    // Pages without a file have nothing to decode, and broken ones would only fail again at every
    // scroll.
    auto wanted = [&](int page) { return !m_files.at(page).isEmpty() && !m_broken.contains(page); };
    // The viewport in the page's own coordinates, widened by margin above and below.
    auto around = [&](int page, int margin) {
        // With a viewport of 800 x 600 and a page whose top is at y = -200, a margin of 0 gives y
        // from 200, 600 high; a margin of 600 gives y from -400, 1800 high. The area may reach
        // beyond the page.
        return QRect(0, -margin, viewportWidth(), height + 2 * margin).translated(-pageRect(page).topLeft());
    };
    QVector<DecodeKey> onScreen;
    for (int page = seen.first; page <= seen.last; ++page) {
        if (wanted(page))
            onScreen += keysOf(page, around(page, 0), tile);
    }
    m_decoder.setOnScreen(onScreen);
    for (const DecodeKey& key : onScreen)
        m_decoder.request(key, PageDecoder::Priority::Shown);
    // Readers go down the strip: what follows before what came before.
    QVector<int> ahead;
    for (int page = near.first; page <= near.last; ++page)
        ahead << page;
    // With pages 4 to 5 seen and 3 to 7 near, the order becomes 4, 5, 6, 7, 3. The seen pages stay
    // in the list because a page decoded in parts can have some just off the screen.
    std::stable_partition(ahead.begin(), ahead.end(), [&](int page) { return page >= seen.first; });
    for (const int page : ahead) {
        if (!wanted(page))
            continue;
        for (const DecodeKey& key : keysOf(page, around(page, height), tile)) {
            // Pictures already asked for as shown are not asked for again at the lower priority.
            if (!onScreen.contains(key))
                m_decoder.request(key, PageDecoder::Priority::ReadAhead);
        }
    }
}

// Results can come late, after the page list or a page's file has changed; comparing the file name
// as well as the page number drops those.
void ContinuousView::onDecoded(const DecodeResult& result)
{
    const int page = result.key.page;
    // The strip's thumbnails of the same pages are not these drawings.
    if (result.key.isThumbnail() || page < 0 || page >= m_files.size() || m_files.at(page) != result.key.file)
        return;
    if (!result.ok()) {
        // A page in parts can fail once for each part; only the first failure is kept and
        // reported.
        if (!m_broken.contains(page)) {
            m_broken.insert(page, result.error->description);
            update();
            Q_EMIT pageFailed(page, *result.error);
        }
        return;
    }
    // A page off the screen needs no repaint: its picture is taken from the decoder's cache when
    // it scrolls into view.
    if (m_layout.pagesMeeting(m_scrollTop, viewportHeight(), 0).contains(page)) {
        update();
        Q_EMIT pageDrawn(page);
    }
}

void ContinuousView::paintEvent(QPaintEvent* event)
{
    if (!m_painted) {
        m_painted = true;
        Q_EMIT firstPainted();
    }
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Dark));
    if (m_files.isEmpty())
        return;
    painter.setClipRect(QRect(0, 0, viewportWidth(), viewportHeight()));
    const StripLayout::PageRange seen = m_layout.pagesMeeting(m_scrollTop, viewportHeight(), 0);
    for (int page = seen.first; page <= seen.last; ++page)
        paintPage(painter, page);
}

void ContinuousView::paintPage(QPainter& painter, int page)
{
    const QRect placed = pageRect(page);
    const QColor placeholder = palette().color(QPalette::Dark).lighter(125);
    if (m_broken.contains(page)) {
        BrokenPageMark::paint(painter, placed, m_broken.value(page));
        return;
    }
    if (m_files.at(page).isEmpty()) {
        painter.fillRect(placed, placeholder);
        return;
    }
    const double ratio = devicePixelRatioF();
    const QRect screen(0, 0, viewportWidth(), viewportHeight());
    // The seen part of the page in the page's own coordinates, which is what keysOf() expects.
    const QRect visibleInPage = (screen & placed).translated(-placed.topLeft());
    const QSize tile = deviceSize(QSize(viewportWidth(), viewportHeight()));
    for (const DecodeKey& key : keysOf(page, visibleInPage, tile)) {
        const QImage picture = m_decoder.cached(key);
        // Parts are measured in device pixels and the painter in logical ones: at a ratio of 2, a
        // part starting at 1000 is drawn 500 from the page's left edge.
        const QRectF target = key.isWholePage()
            ? QRectF(placed)
            : QRectF(placed.left() + key.part.left() / ratio, placed.top() + key.part.top() / ratio,
                     key.part.width() / ratio, key.part.height() / ratio);
        if (!picture.isNull()) {
            painter.drawImage(target, picture);
            continue;
        }
        // The page at another size (before a zoom or a resize) stands in until its own comes.
        const QImage earlier = key.isWholePage() ? m_decoder.anyCachedOf(page, key.file) : QImage();
        if (!earlier.isNull())
            painter.drawImage(target, earlier);
        else
            painter.fillRect(target, placeholder);
    }
}

void ContinuousView::wheelEvent(QWheelEvent* event)
{
    {
        // The loupe is offered the wheel first; a turn that changes its look does not scroll the
        // strip.
        if (const std::optional<LoupeLook> look = m_loupeFeed->lookAfterWheel(*event)) {
            setLoupeLook(*look);
            Q_EMIT loupeLookChanged(*look);
            event->accept();
            return;
        }
    }
    // Fine wheels and touchpads send parts of a notch; they count once they add up.
    m_wheelDelta += event->angleDelta().y();
    // Three turns of 50 add up to 150: one notch is used and 30 is kept. Division rounds towards
    // zero, so turning the other way works alike.
    const int notches = m_wheelDelta / 120;
    m_wheelDelta -= notches * 120;
    // A positive delta means the wheel was turned away from the user, which moves up the strip,
    // hence the minus sign.
    if (notches != 0)
        scrollBy(qint64(-notches) * LineStep * std::max(1, QApplication::wheelScrollLines()));
    event->accept();
}

void ContinuousView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Down:
        scrollBy(LineStep);
        break;
    case Qt::Key_Up:
        scrollBy(-LineStep);
        break;
    case Qt::Key_Right:
        // Going through the bar keeps the value within its range, and its valueChanged handler
        // updates m_scrollLeft and repaints.
        m_hbar->setValue(m_hbar->value() + LineStep);
        break;
    case Qt::Key_Left:
        m_hbar->setValue(m_hbar->value() - LineStep);
        break;
    case Qt::Key_Home:
        if (pageCount() > 0)
            Q_EMIT pageWanted(0);
        break;
    case Qt::Key_End:
        if (pageCount() > 0)
            Q_EMIT pageWanted(pageCount() - 1);
        break;
    default:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void ContinuousView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_dragFrom = event->position().toPoint();
        setCursor(Qt::ClosedHandCursor);
    } else if (event->button() == Qt::RightButton) {
        Q_EMIT contextMenuWanted(event->globalPosition().toPoint());
    }
}

void ContinuousView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_loupeFeed->isShown())
        moveLoupeTo(event->position().toPoint());
    if (!m_dragging)
        return;
    const QPoint now = event->position().toPoint();
    const QPoint moved = now - m_dragFrom;
    // Each move is measured from the last one, not from where the drag began. A pointer going from
    // y = 300 to 280 gives -20, which scrolls the strip down by 20.
    m_dragFrom = now;
    // The page follows the hand.
    m_hbar->setValue(m_hbar->value() - moved.x());
    scrollBy(-moved.y());
}

void ContinuousView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        unsetCursor();
    }
}

void ContinuousView::setLoupeShown(bool shown)
{
    // Without tracking, Qt reports mouse moves only while a button is held, and the loupe has to
    // follow the bare pointer.
    setMouseTracking(shown);
    m_loupeFeed->setShown(shown);
    if (!shown)
        return;
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    moveLoupeTo(rect().contains(pointer) ? pointer : rect().center());
}

void ContinuousView::setLoupeLook(LoupeLook look)
{
    m_loupeFeed->setLook(look);
    updateLoupe();
}

// Finds the page under the point and the matching spot in its file. Where there is no readable
// page, under stays empty, but the loupe is still placed so that it keeps up with the pointer.
void ContinuousView::moveLoupeTo(QPoint position)
{
    const int page = m_layout.pageAt(m_scrollTop + position.y());
    const QString file = pageFile(page);
    const QSize source = pageSourceSize(page);
    const double ratio = devicePixelRatioF();
    std::optional<LoupeFeed::Under> under;
    if (m_loupeFeed->isShown() && page >= 0 && !file.isEmpty() && source.isValid() && !isPageBroken(page)) {
        const QRect placed = pageRect(page);
        // With the page at (100, -200) and a ratio of 2, the point (300, 400) lies at (200, 600)
        // in the page, or (400, 1200) in device pixels; loupeTarget() carries that over to the
        // file's own size.
        if (const std::optional<LoupeTarget> target =
                loupeTarget(QPointF(position - placed.topLeft()) * ratio, deviceSize(placed.size()), source))
            under = LoupeFeed::Under{PageFile{file, source, QMargins(), nullptr, -1}, target->onFile};
    }
    m_loupeFeed->place(position, under, ratio);
}

void ContinuousView::updateLoupe()
{
    // After a scroll the pointer is where it was but another spot lies beneath it, so the loupe is
    // placed again at its last position.
    if (m_loupeFeed->isShown())
        moveLoupeTo(m_loupeFeed->at());
}

} // namespace strivela
