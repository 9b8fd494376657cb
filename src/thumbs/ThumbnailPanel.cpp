#include "thumbs/ThumbnailPanel.h"

#include "loading/PageList.h"
#include "loading/PageSource.h"
#include "thumbs/ThumbnailHost.h"
#include "view/RenderMath.h"
#include "view/cScrollBars.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>

namespace strivela {

namespace {
const QColor unselectedGrey(128, 128, 128);
} // namespace

ThumbnailPanel::ThumbnailPanel(ThumbnailHost& host, PageDecoder& decoder, QWidget* parent)
    : QWidget(parent)
    , m_host(host)
    , m_feed(decoder)
{
    setObjectName(QStringLiteral("Picture7"));
    // Click focus so that Up and Down reach the panel after a slot was clicked; the slots
    // themselves never take the focus.
    setFocusPolicy(Qt::ClickFocus);

    m_captionFont = QFont(QStringLiteral("Tahoma"));
    m_captionFont.setPointSizeF(8.25);
    m_captionHeight = QFontMetrics(m_captionFont).height();
    m_pitch = m_captionHeight + FrameHeight + CaptionGap + SlotGap;

    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_hbar->setFocusPolicy(Qt::NoFocus);
    m_vbar->setFocusPolicy(Qt::NoFocus);
    m_scroll = new cScrollBars(m_hbar, m_vbar, this);
    m_scroll->Create(this);
    m_scroll->setOrientation(cScrollBars::Orientation::Vertical);
    m_scroll->setSmallChange(cScrollBars::Vertical, 1);
    // A page step of 0 keeps clicks in the track from moving the strip.
    m_scroll->setLargeChange(cScrollBars::Vertical, 0);
    m_scroll->setMin(cScrollBars::Vertical, 0);
    m_scroll->setMax(cScrollBars::Vertical, 0);
    connect(m_scroll, &cScrollBars::Change, this, &ThumbnailPanel::onScrollChange);
    // Dragging the thumb reports Scroll and no final Change, so it must refill too.
    connect(m_scroll, &cScrollBars::Scroll, this, &ThumbnailPanel::onScrollChange);

    m_thumbTimer.setInterval(ThumbTimerMs);
    m_thumbTimer.setSingleShot(true);
    connect(&m_thumbTimer, &QTimer::timeout, this, &ThumbnailPanel::onThumbTimer);
    connect(&m_feed, &ThumbnailFeed::thumbnailMade, this, &ThumbnailPanel::thumbnailMade);

    createSlot(SlotLook::Selected);
    layoutScrollBar();
}

void ThumbnailPanel::ThumbInit()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ThumbInit(screen ? screen->size().height() : 0);
}

void ThumbnailPanel::ThumbInit(int screenHeight)
{
    // Indices run from 0 to lastIndex: a screen of 1000 with a pitch of 150 gives 6, so seven
    // slots. Slots already there are kept, and a second call with the same height adds none.
    const int lastIndex = screenHeight / m_pitch;
    while (slotCount() <= lastIndex)
        createSlot(SlotLook::Fresh);
}

void ThumbnailPanel::createSlot(SlotLook look)
{
    const int index = slotCount();
    ThumbSlot slot;
    const int frameTop = FirstFrameTop + index * m_pitch;
    slot.frame = QRect(FrameLeft, frameTop, FrameWidth, FrameHeight);

    slot.picture = new QLabel(this);
    slot.picture->setGeometry(FrameLeft + 2, frameTop + 2, PictureWidth, PictureHeight);
    slot.picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    slot.caption = new QLabel(this);
    slot.caption->setFont(m_captionFont);
    slot.caption->setAlignment(Qt::AlignCenter);
    slot.caption->setAutoFillBackground(true);
    // The horizontal place is provisional; setCaptionText centres the label once the text's width
    // is known. The vertical place is final.
    slot.caption->move(CaptionCentre, frameTop + FrameHeight + CaptionGap);
    slot.caption->setFixedHeight(m_captionHeight);

    for (QLabel* label : {slot.picture, slot.caption}) {
        label->setFocusPolicy(Qt::NoFocus);
        // The labels cover the slot, so eventFilter has to turn presses on them into clicks on the
        // slot.
        label->installEventFilter(this);
        label->hide();
    }
    applyLook(slot, look);
    m_slots.push_back(slot);
}

void ThumbnailPanel::applyLook(ThumbSlot& slot, SlotLook look)
{
    // The active colours, whatever the panel's state: the strip is disabled while a comic is
    // being opened, and the disabled group would paint the selection grey.
    const QPalette& system = palette();
    const auto active = [&system](QPalette::ColorRole role) { return system.color(QPalette::Active, role); };
    QColor background;
    QColor text = active(QPalette::ButtonText);
    switch (look) {
    case SlotLook::Fresh:
        background = active(QPalette::Button);
        break;
    case SlotLook::Selected:
        background = active(QPalette::Highlight);
        text = active(QPalette::HighlightedText);
        break;
    case SlotLook::Unselected:
        background = unselectedGrey;
        break;
    }
    QPalette captionPalette = slot.caption->palette();
    captionPalette.setColor(QPalette::Window, background);
    captionPalette.setColor(QPalette::WindowText, text);
    slot.caption->setPalette(captionPalette);
    // The frame takes the caption's background, and SelectThumb compares this colour to tell
    // whether a slot's look has changed.
    slot.frameColour = background;
}

void ThumbnailPanel::prepareForComic()
{
    m_scroll->setMin(cScrollBars::Vertical, 0);
    // Must come before scrollMaxFor, which subtracts the number of visible slots counted here.
    ThumbVisible();
    m_scroll->setMax(cScrollBars::Vertical, scrollMaxFor(m_host.pages().count()));
    // A value left over from the previous comic would not match the first slot.
    m_scroll->setValue(cScrollBars::Vertical, 0);
    m_scroll->setVisible(cScrollBars::Vertical, true);
    // With no current page, the refill below paints the filled slots unselected until GotoThumb
    // selects one.
    m_selectedSlot = -1;
    m_currentPage = -1;
    // Makes LoadThumbs fill the slots even if the previous comic also stood at page 0. A timer
    // started by the scroll bar changes above then finds the same first page and does nothing.
    m_firstSlotPage = RefillMarker;
    LoadThumbs(0, false);
}

void ThumbnailPanel::selectFirstPage()
{
    // As a click would: the reader is asked for the page.
    ThumbMouseDown(0, Qt::LeftButton);
}

void ThumbnailPanel::clear()
{
    m_scroll->setMax(cScrollBars::Vertical, 0);
    // Setting the range may have started a refill; there is nothing left to refill from.
    m_thumbTimer.stop();
    for (int i = 0; i < slotCount(); ++i)
        emptySlot(i);
    m_firstSlotPage = RefillMarker;
    m_currentPage = -1;
    m_selectedSlot = -1;
    m_feed.clear();
    m_bookmarks.clear();
    update();
}

void ThumbnailPanel::onWindowResized()
{
    if (!m_host.isComicOpen())
        return;
    // A taller window needs no refill by itself, since LoadThumbs also fills the slots below the
    // visible edge. The count of visible slots changes, and with it the scroll range.
    ThumbVisible();
    m_scroll->setMax(cScrollBars::Vertical, scrollMaxFor(m_host.pages().count()));
}

// The result is the highest page the first slot may show: 20 pages with 6 visible slots give 14,
// so the last screen holds pages 14 to 19.
int ThumbnailPanel::scrollMaxFor(int pageCount) const
{
    // A strip with room for every page does not scroll.
    return qMax(0, pageCount - m_visibleSlots);
}

int ThumbnailPanel::captionBottom(int index) const
{
    const ThumbSlot& s = m_slots[size_t(index)];
    return s.caption->y() + m_captionHeight;
}

// Counts the slots there is room for, whether or not they hold a page. A caption that just touches
// the bottom edge does not count.
void ThumbnailPanel::ThumbVisible()
{
    const int inner = contentsRect().height();
    int visible = 0;
    while (visible < slotCount() && captionBottom(visible) < inner)
        ++visible;
    m_visibleSlots = visible;
}

// Unlike ThumbVisible, this stops at the first hidden caption: a comic of 3 pages in a panel with
// room for 6 gives slot 2. When not even the first slot qualifies, the last slot of all is
// returned.
int ThumbnailPanel::GetLastVisibleThumb() const
{
    const int inner = contentsRect().height();
    const int last = slotCount() - 1;
    int run = 0;
    while (run < slotCount() && !m_slots[size_t(run)].caption->isHidden() && captionBottom(run) < inner)
        ++run;
    if (run == 0)
        return last;
    return run - 1;
}

// The range test lets callers pass a computed index, as GotoThumb does with the slot just past the
// visible ones, which may not exist.
bool ThumbnailPanel::isFilled(int index) const
{
    return index >= 0 && index < slotCount() && m_slots[size_t(index)].page >= 0;
}

void ThumbnailPanel::LoadThumbs(int firstIndex, bool ignoreSelection)
{
    if (firstIndex == m_firstSlotPage)
        return;
    const int pageCount = m_host.pages().count();
    for (int i = 0; i < slotCount(); ++i) {
        const int page = firstIndex + i;
        if (page < 0 || page >= pageCount) {
            emptySlot(i);
            continue;
        }
        fillSlot(i, page);
        if (!ignoreSelection)
            SelectThumb(i, page == m_currentPage);
    }
    m_firstSlotPage = firstIndex;
    askForSlotThumbnails();
    update();
    Q_EMIT slotsFilled(firstIndex);
}

QString ThumbnailPanel::fileOf(int page) const
{
    // An extended-format page is listed by its small thumbnail member, but the page shown and
    // the cache key are its full picture.
    const QString path = m_host.pages().pathOf(page);
    return m_host.isExtendedFormat() ? Thumb2Full(path) : path;
}

void ThumbnailPanel::fillSlot(int index, int page)
{
    ThumbSlot& slot = m_slots[size_t(index)];
    setCaptionText(slot, captionOf(page));
    slot.caption->setToolTip(m_host.pages().files.at(page));
    slot.file = fileOf(page);
    slot.page = page;
    setSlotShown(slot, true);
    // A page still unpacking, or one not made yet, waits for thumbnailMade.
    if (m_host.isPageReady(page) && cache().contains(slot.file))
        drawThumbnail(slot, cache().value(slot.file));
    else
        slot.picture->clear();
}

void ThumbnailPanel::pageReady(int page)
{
    for (int i = 0; i < slotCount(); ++i) {
        if (m_slots[size_t(i)].page == page)
            fillSlot(i, page);
    }
    askForSlotThumbnails();
}

DecodeKey ThumbnailPanel::thumbnailKey(int page) const
{
    DecodeKey key;
    key.kind = DecodeKind::Thumbnail;
    key.page = page;
    // The listed file: an extended-format page's small member is its thumbnail.
    key.file = m_host.pages().pathOf(page);
    key.drawnSize = thumbnailPixels();
    key.look.document = m_host.pageSource();
    return key;
}

void ThumbnailPanel::askForSlotThumbnails()
{
    QVector<ThumbnailFeed::Wish> wishes;
    for (const ThumbSlot& slot : m_slots) {
        if (slot.page >= 0 && m_host.isPageReady(slot.page))
            wishes.push_back({slot.file, thumbnailKey(slot.page)});
    }
    m_feed.want(wishes);
}

void ThumbnailPanel::thumbnailMade(const QString& file, const QImage& thumbnail)
{
    for (ThumbSlot& slot : m_slots) {
        if (slot.file == file && slot.page >= 0)
            drawThumbnail(slot, thumbnail);
    }
}

void ThumbnailPanel::drawThumbnail(ThumbSlot& slot, const QImage& thumbnail)
{
    // A page that could not be decoded shows a mark, so the reader sees which one it is.
    QPixmap picture = QPixmap::fromImage(thumbnail.isNull() ? brokenPageMark() : thumbnail);
    // Made at the screen's own pixels (see thumbnailPixels), so shown at its logical size;
    // the mark is drawn at logical size.
    if (!thumbnail.isNull())
        picture.setDevicePixelRatio(devicePixelRatioF());
    slot.picture->setPixmap(picture);
}

QImage ThumbnailPanel::brokenPageMark()
{
    QImage mark(PictureWidth, PictureHeight, QImage::Format_RGB32);
    mark.fill(QColor(0xee, 0xee, 0xee));
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x99, 0x99, 0x99), 1));
    // One pixel less each way, since drawRect with a 1-pixel pen covers one pixel more than the
    // rectangle's width and height.
    painter.drawRect(mark.rect().adjusted(0, 0, -1, -1));
    painter.setPen(QPen(QColor(0xc0, 0x30, 0x30), 3));
    const QRect cross = mark.rect().adjusted(mark.width() / 4, mark.height() / 3, -mark.width() / 4, -mark.height() / 3);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
    return mark;
}

void ThumbnailPanel::markBroken(int page)
{
    if (page >= 0 && page < m_host.pages().count())
        m_feed.markBroken(fileOf(page));
}

QSize ThumbnailPanel::thumbnailPixels() const
{
    return devicePixels(QSizeF(PictureWidth, PictureHeight), devicePixelRatioF());
}

void ThumbnailPanel::emptySlot(int index)
{
    ThumbSlot& slot = m_slots[size_t(index)];
    slot.file.clear();
    slot.page = -1;
    slot.picture->clear();
    setSlotShown(slot, false);
}

void ThumbnailPanel::setSlotShown(ThumbSlot& slot, bool shown)
{
    slot.picture->setVisible(shown);
    slot.caption->setVisible(shown);
    slot.frameShown = shown;
}

void ThumbnailPanel::setBookmarks(const QVector<int>& pages)
{
    m_bookmarks = pages;
    for (int i = 0; i < slotCount(); ++i) {
        if (isFilled(i))
            setCaptionText(m_slots[size_t(i)], captionOf(m_slots[size_t(i)].page));
    }
}

QString ThumbnailPanel::captionOf(int page) const
{
    const QString label = pageLabel(page + 1);
    return m_bookmarks.contains(page) ? QStringLiteral("★ ") + label : label;
}

void ThumbnailPanel::setCaptionText(ThumbSlot& slot, const QString& text)
{
    slot.caption->setText(text);
    // The 6 extra pixels leave a margin around the text. Text 20 wide gives a label of 26 that
    // starts 13 to the left of CaptionCentre.
    const int width = QFontMetrics(m_captionFont).horizontalAdvance(text) + 6;
    slot.caption->setFixedWidth(width);
    slot.caption->move(CaptionCentre - width / 2, slot.caption->y());
}

// Changes the look alone; m_selectedSlot and m_currentPage are left to ThumbMouseDown. An index
// without a slot is ignored.
void ThumbnailPanel::SelectThumb(int index, bool selected)
{
    if (index < 0 || index >= slotCount())
        return;
    ThumbSlot& slot = m_slots[size_t(index)];
    const QColor before = slot.frameColour;
    applyLook(slot, selected ? SlotLook::Selected : SlotLook::Unselected);
    // Only a slot whose look changed is painted again: on a page turn, two of them, not the
    // whole strip.
    if (slot.frameColour != before)
        update(slot.frame);
}

void ThumbnailPanel::ThumbMouseDown(int slot, Qt::MouseButton button)
{
    if (button != Qt::LeftButton || !isFilled(slot))
        return;
    // The reader decides where the user is; the strip follows it through GotoThumb.
    const int page = m_slots[size_t(slot)].page;
    if (page != m_currentPage)
        Q_EMIT pageChosen(page);
}

void ThumbnailPanel::selectSlot(int slot)
{
    if (!isFilled(slot))
        return;
    for (int i = 0; i < slotCount(); ++i)
        SelectThumb(i, i == slot);
    m_selectedSlot = slot;
    m_currentPage = m_slots[size_t(slot)].page;
}

// The current page stays as it is, so a refill that sets the selection removes this mark again.
void ThumbnailPanel::markAlsoSelected(int page)
{
    // The other page of a spread wears the selection too, when its slot is in view.
    const int slot = page >= 0 ? visibleSlotOfPage(page) : -1;
    if (slot >= 0 && slot != m_selectedSlot)
        SelectThumb(slot, true);
}

// Slots past the visible ones are left out, so a page that is filled in but cut off by the edge
// gives -1 and GotoThumb scrolls to it.
int ThumbnailPanel::visibleSlotOfPage(int page) const
{
    for (int i = 0; i < m_visibleSlots && i < slotCount(); ++i) {
        if (m_slots[size_t(i)].page == page && !m_slots[size_t(i)].caption->isHidden())
            return i;
    }
    return -1;
}

void ThumbnailPanel::GotoThumb(int index)
{
    if (!m_host.isComicOpen() || index < 0 || index >= m_host.pages().count())
        return;
    ThumbVisible();
    const int visibleSlot = visibleSlotOfPage(index);
    if (visibleSlot >= 0) {
        selectSlot(visibleSlot);
        return;
    }
    ThumbVisible();
    const int below = m_visibleSlots;
    if (isFilled(below) && m_slots[size_t(below)].page == index) {
        // One step down from the pages the slots show, which a pending refill may not match yet.
        SetScrollValue(m_firstSlotPage + 1);
        LoadThumbs(scrollValue(), true);
        selectSlot(GetLastVisibleThumb());
        return;
    }
    SetScrollValue(index);
    LoadThumbs(scrollValue(), false);
    int slot = index - scrollValue();
    if (GetLastVisibleThumb() < slot)
        --slot;
    selectSlot(slot);
}

int ThumbnailPanel::scrollValue() const
{
    return m_scroll->Value(cScrollBars::Vertical);
}

// Moves the bar within its range and fills no slots itself; a caller that needs them at once calls
// LoadThumbs next.
void ThumbnailPanel::SetScrollValue(int value)
{
    const int bounded = qBound(m_scroll->Min(cScrollBars::Vertical), value, m_scroll->Max(cScrollBars::Vertical));
    m_scroll->setValue(cScrollBars::Vertical, bounded);
}

void ThumbnailPanel::onScrollChange(int bar)
{
    // Steps that arrive while the timer runs end in its one refill.
    if (bar == cScrollBars::Vertical && !m_thumbTimer.isActive())
        m_thumbTimer.start();
}

void ThumbnailPanel::onThumbTimer()
{
    // Reads the bar's value now, not at the first change, so a long drag ends at its latest place.
    LoadThumbs(scrollValue(), false);
}

int ThumbnailPanel::slotOfWidget(const QObject* widget) const
{
    for (int i = 0; i < slotCount(); ++i) {
        if (m_slots[size_t(i)].picture == widget || m_slots[size_t(i)].caption == widget)
            return i;
    }
    return -1;
}

bool ThumbnailPanel::eventFilter(QObject* watched, QEvent* event)
{
    const int slot = slotOfWidget(watched);
    if (slot < 0)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        ThumbMouseDown(slot, mouse->button());
        return true;
    }
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        // Kept from the panel: only a mouse-up on its own background hands the focus away.
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void ThumbnailPanel::keyPressEvent(QKeyEvent* event)
{
    const Press press = event->isAutoRepeat() ? Press::Repeated : Press::Fresh;
    switch (event->key()) {
    case Qt::Key_Down:
        Q_EMIT commandWanted(Command::Next, press);
        break;
    case Qt::Key_Up:
        Q_EMIT commandWanted(Command::Prev, press);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

void ThumbnailPanel::mouseReleaseEvent(QMouseEvent* event)
{
    Q_EMIT focusAwayWanted();
    event->accept();
}

// A null image brings back the gradient that paintEvent makes from the palette.
void ThumbnailPanel::setBackground(const QImage& gradient)
{
    m_gradient = gradient;
    update();
}

void ThumbnailPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inner = contentsRect();
    // The gradient is stretched to three times the height, so only its light top third shows
    // behind the slots.
    const QRect stretched(inner.left(), inner.top(), inner.width(), 3 * inner.height());
    if (!m_gradient.isNull()) {
        painter.drawImage(stretched, m_gradient);
    } else {
        QLinearGradient gradient(inner.topLeft(), QPointF(inner.left(), inner.top() + 3.0 * inner.height()));
        gradient.setColorAt(0, palette().color(QPalette::Light));
        gradient.setColorAt(1, palette().color(QPalette::Mid));
        painter.fillRect(stretched, gradient);
    }

    // Only the frames are painted here, as four filled bars each; pictures and captions are child
    // widgets that paint themselves.
    for (const ThumbSlot& slot : m_slots) {
        if (!slot.frameShown)
            continue;
        const QRect& f = slot.frame;
        painter.fillRect(f.left(), f.top(), f.width(), FrameLine, slot.frameColour);
        // QRect's bottom is the last row inside the rectangle, hence the + 1: for a frame from row
        // 0 to 99 and a line of 2, the bar starts at 98 and fills rows 98 and 99.
        painter.fillRect(f.left(), f.bottom() - FrameLine + 1, f.width(), FrameLine, slot.frameColour);
        painter.fillRect(f.left(), f.top(), FrameLine, f.height(), slot.frameColour);
        painter.fillRect(f.right() - FrameLine + 1, f.top(), FrameLine, f.height(), slot.frameColour);
    }
}

void ThumbnailPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutScrollBar();
    // Does nothing while no comic is open; prepareForComic counts the visible slots itself when
    // one is.
    onWindowResized();
}

void ThumbnailPanel::layoutScrollBar()
{
    const QRect inner = contentsRect();
    const int width = m_vbar->sizeHint().width();
    m_vbar->setGeometry(inner.right() - width + 1, inner.top(), width, inner.height());
}

} // namespace strivela
