#include "view/PageView.h"

#include "view/BrokenPageMark.h"

#include "common/Error.h"
#include "engine/CropMargins.h"
#include "engine/ImageEngine.h"
#include "view/Loupe.h"
#include "view/LoupeFeed.h"
#include "view/PagePicture.h"
#include "view/TouchSteps.h"
#include "view/cScrollBars.h"

#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QPointer>
#include <QWheelEvent>

#include <utility>

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <malloc.h>

namespace strivela {

namespace {
qint64 pixelCount(QSize size)
{
    return qint64(size.width()) * size.height();
}

// Sizes no page can have, so the next drawing is never skipped.
constexpr float forgottenWidth = 0.222f;
constexpr float forgottenHeight = 0.111f;
} // namespace

PageView::PageView(PageDecoder& decoder, QWidget* parent)
    : QWidget(parent)
    , m_decoder(decoder)
    , m_decoderAlive(&decoder)
    , m_whole(new WholePage(decoder, this))
{
    connect(m_whole, &WholePage::changed, this, &PageView::onPageTransformed);
    connect(m_whole, &WholePage::failed, this, &PageView::workFailed);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    setPalette(pal);
    setAcceptDrops(true);
    setFocusPolicy(Qt::NoFocus);

    m_scrollBarWidth = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_picture = new PagePicture(this);
    m_picture->setGeometry(0, 0, 30, 30);
    m_hbar = new QScrollBar(Qt::Horizontal, this);
    m_vbar = new QScrollBar(Qt::Vertical, this);
    m_corner = new QWidget(this);
    m_corner->setAutoFillBackground(true);
    m_hbar->hide();
    m_vbar->hide();
    m_corner->hide();

    m_scroll = new cScrollBars(m_hbar, m_vbar, this);
    m_scroll->Create(this);
    m_scroll->setSmallChange(cScrollBars::Horizontal, 10);
    m_scroll->setSmallChange(cScrollBars::Vertical, 10);
    connect(m_scroll, &cScrollBars::Change, this, &PageView::onScrollChange);
    connect(m_scroll, &cScrollBars::Scroll, this, &PageView::onScrollChange);

    m_resizeTimer.setInterval(100);
    m_resizeTimer.setSingleShot(true);
    connect(&m_resizeTimer, &QTimer::timeout, this, &PageView::onResizeTimer);

    connect(m_picture, &PagePicture::dragStarted, this, [this](QPoint p) {
        m_dragStart = p;
        m_isDragging = true;
    });
    connect(m_picture, &PagePicture::dragMoved, this, &PageView::dragTo);
    connect(m_picture, &PagePicture::dragEnded, this, [this] { m_isDragging = false; });
    connect(m_picture, &PagePicture::contextMenuWanted, this, &PageView::contextMenuWanted);
    m_loupeFeed = std::make_unique<LoupeFeed>(m_decoder, this);
    connect(&m_decoder, &PageDecoder::decoded, this, &PageView::onDecoded);
    m_picture->installEventFilter(this);
}

// Jobs hold their own copies of what they read; their results queued to this view die with it.
// What the decoder keeps for the view goes with it.
PageView::~PageView()
{
    // In the main window the decoder is a member, gone before the window's child widgets.
    if (!m_decoderAlive)
        return;
    QVector<DecodeKey> keys = std::exchange(m_toForget, {});
    keys << std::exchange(m_aheadKey, {}) << std::exchange(m_shownKey, {}) << std::exchange(m_wantedKey, {})
         << std::exchange(m_partKey, {}) << std::exchange(m_standInKey, {});
    for (const DecodeKey& key : keys) {
        if (!key.file.isEmpty())
            m_decoder.forget(key);
    }
}

Zoom PageView::currentZoom() const
{
    if (m_framed)
        return Zoom{};
    return m_options.zoom();
}

int PageView::innerWidth() const
{
    return width() - (m_scroll->Visible(cScrollBars::Vertical) ? m_scrollBarWidth : 0);
}

int PageView::innerHeight() const
{
    return height() - (m_scroll->Visible(cScrollBars::Horizontal) ? m_scrollBarWidth : 0);
}

ViewGeometry PageView::currentGeometry() const
{
    ViewGeometry view;
    view.zoom = currentZoom();
    view.fullWidth = width();
    view.fullHeight = height();
    view.innerWidth = innerWidth();
    view.innerHeight = innerHeight();
    view.scrollBarWidth = m_scrollBarWidth;
    view.smoothScaling = m_options.smoothScaling;
    view.devicePixelRatio = devicePixelRatioF();
    return view;
}

namespace {
// The file as it is now: a page rewritten since it was read is another picture.
std::pair<qint64, qint64> stampOf(const QString& path)
{
    const QFileInfo info(path);
    return {info.size(), info.lastModified().toMSecsSinceEpoch()};
}
} // namespace

DecodeKey PageView::lookKey(const PageFile& page, QSize size, bool scaled) const
{
    DecodeKey key;
    key.file = page.path;
    key.drawnSize = size;
    key.look.sourceSize = page.size;
    key.look.crop = page.crop;
    key.look.resampled = !scaled;
    key.look.colourCorrection = !scaled && m_options.colourCorrection;
    key.look.sharpening = !scaled && m_options.sharpening;
    std::tie(key.look.fileSize, key.look.modified) = stampOf(page.path);
    key.look.document = page.document;
    key.look.documentPage = page.documentPage;
    return key;
}

void PageView::prefetch(const QString& path)
{
    if (path.isEmpty() || path == m_aheadPath)
        return;
    // The page it replaces is not wanted any more; if its turn has not come it never comes.
    forgetAhead();
    m_aheadPath = path;
    const quint64 generation = ++*m_aheadGeneration;
    // Its header first, off this thread: the size it is drawn at follows from it. A page that
    // cannot be read ahead is read again when it is shown, which says why.
    readOffThread<AheadPage>(
        PageDecoder::Priority::ReadAhead, m_aheadGeneration, generation,
        [path, crop = cropOn(), source = m_pageSource] {
            return AheadPage{PageFile::read(path, crop, source), stampOf(path), crop};
        },
        [this, generation](const std::optional<AheadPage>& ahead) { aheadRead(generation, ahead); });
}

template <typename Result>
void PageView::readOffThread(PageDecoder::Priority priority, const std::shared_ptr<std::atomic<quint64>>& live,
                             quint64 generation, std::function<Result()> work,
                             std::function<void(const std::optional<Result>&)> done)
{
    ++*m_jobsUnderWay;
    QPointer<PageView> self(this);
    m_decoder.run(priority, [self, live, generation, work = std::move(work), done = std::move(done),
                             underWay = m_jobsUnderWay] {
        bool handedOver = false;
        if (live->load() == generation) {
            std::optional<Result> result;
            runCaught([&] { result = work(); }, [](const Error&) {});
            // Still under way until the view has taken the result.
            runCaught([&] {
                handedOver = QMetaObject::invokeMethod(
                    self.data(),
                    [self, done, result, underWay] {
                        if (self)
                            done(result);
                        --*underWay;
                    },
                    Qt::QueuedConnection);
            }, [](const Error&) {});
        }
        if (!handedOver)
            --*underWay;
    });
}

void PageView::aheadRead(quint64 generation, const std::optional<AheadPage>& ahead)
{
    if (generation != m_aheadGeneration->load() || !ahead)
        return;
    m_ahead = ahead;
    const PageFile& page = ahead->page;
    const QSize shown = page.shown();
    const std::optional<QSize> size = smoothDrawingSize(currentGeometry(), shown.width(), shown.height());
    if (!size)
        return;
    // A page drawn in parts has no one drawing to make ahead.
    const PageDrawing drawing = choosePageDrawing(page.size, *size, viewportPixels());
    if (drawing == PageDrawing::Parts)
        return;
    m_aheadKey = lookKey(page, *size, drawing == PageDrawing::Scaled && !correctionsOn());
    // Below the page on screen: its smooth drawing goes first when both wait.
    m_decoder.request(m_aheadKey, PageDecoder::Priority::ReadAhead);
}

std::optional<PageFile> PageView::takeAhead(const QString& path)
{
    if (path != m_aheadPath)
        return std::nullopt;
    // Taken or not, the read ahead is over; a drawing asked for stays for the page to join.
    std::optional<AheadPage> ahead = std::exchange(m_ahead, std::nullopt);
    m_aheadPath.clear();
    ++*m_aheadGeneration;
    if (!ahead || ahead->cropping != cropOn() || ahead->stamp != stampOf(path))
        return std::nullopt;
    return ahead->page;
}

void PageView::forgetAhead()
{
    ++*m_aheadGeneration;
    m_aheadPath.clear();
    m_ahead.reset();
    forgetKey(std::exchange(m_aheadKey, DecodeKey()));
}

void PageView::forgetKey(const DecodeKey& key)
{
    if (key.file.isEmpty())
        return;
    // Once this drawing pass is over: a pass that lets go of a drawing and asks for the same
    // one again joins it. What is on screen, waited for or read ahead then stays.
    if (!m_toForget.contains(key))
        m_toForget.push_back(key);
    if (m_toForget.size() == 1)
        QTimer::singleShot(0, this, &PageView::forgetLetGo);
}

void PageView::forgetLetGo()
{
    for (const DecodeKey& key : std::exchange(m_toForget, {})) {
        if (key != m_aheadKey && key != m_shownKey && key != m_wantedKey && key != m_partKey && key != m_standInKey
            && m_decoderAlive)
            m_decoder.forget(key);
    }
}

PageFile PageView::currentSource() const
{
    PageFile page{m_currentPageFile, m_sourceSize, m_crop, m_pageSource, -1};
    if (m_pageSource)
        page.documentPage = m_pageSource->pageOf(m_currentPageFile);
    return page;
}

void PageView::ShowPic(const QString& path)
{
    showFile(path, 0, ReadingDirection::LeftToRight);
}

void PageView::ShowHalf(const QString& path, int half, ReadingDirection direction)
{
    showFile(path, half, direction);
}

void PageView::showFile(const QString& path, int half, ReadingDirection direction)
{
    dropCropProbe();
    if (half != 0 || m_half != 0) {
        // The other half of the same file is another picture: nothing drawn of it is kept.
        supersedeDrawings();
        forgetParts();
        m_lastViewFile.reset();
    }
    // A page read ahead has its header read, its borders found, and its drawing made or under
    // way: a failure to decode it comes from there.
    std::optional<PageFile> page = half == 0 ? takeAhead(path) : std::nullopt;
    const bool findBorders = !page && cropOn();
    // Otherwise the header says the page's size here (a few hundred bytes); the pixels are read
    // when it is drawn, on the decoder's threads, and a page that cannot be decoded is marked
    // broken from there.
    if (!page)
        page = PageFile::read(path, false, m_pageSource);
    placeFile(*page, half, direction);
    m_pinned = false;
    m_brokenReason.reset();
    m_currentPageFile = path;
    m_secondPageFile.clear();
    m_spread.reset();
    m_pageChanged = true;
    m_atBottom = std::exchange(m_nextAtBottom, false);
    m_zoomAnchor.reset();
    readWholeFrom(currentSource());
    if (findBorders && !page->isDrawnByDocument())
        probeCrop({{*page}, half, direction});
}

void PageView::placeFile(const PageFile& page, int half, ReadingDirection direction)
{
    m_pageSize = page.shown();
    m_sourceSize = page.size;
    m_crop = page.crop;
    // A document draws its pages whole; a half is the rest of the page trimmed away.
    m_half = half != 0 && !m_pageSource ? half : 0;
    if (m_half != 0) {
        const QRect shownPart = SpreadLayout::halfOf(m_pageSize, m_half, direction);
        m_crop.setLeft(m_crop.left() + shownPart.x());
        m_crop.setRight(m_crop.right() + m_pageSize.width() - shownPart.x() - shownPart.width());
        m_pageSize = shownPart.size();
    }
}

void PageView::placeSpread(const PageFile& left, const PageFile& right)
{
    m_spread = std::make_pair(left, right);
    m_pageSize = spreadSize(left.shown(), right.shown());
    m_sourceSize = m_pageSize;
    m_crop = QMargins();
    m_half = 0;
}

void PageView::probeCrop(CropProbe probe)
{
    m_cropProbe = probe;
    const quint64 generation = ++*m_cropGeneration;
    // A decode of a small copy of each page: on the decoder's threads, ahead of any drawing,
    // which waits for the borders it is drawn without.
    readOffThread<QVector<QMargins>>(
        PageDecoder::Priority::Shown, m_cropGeneration, generation,
        [pages = std::move(probe.pages)] {
            QVector<QMargins> found;
            for (const PageFile& page : pages)
                found << PageFile::findCrop(page.path, page.size);
            return found;
        },
        [this, generation](const std::optional<QVector<QMargins>>& crops) { cropFound(generation, crops); });
}

void PageView::cropFound(quint64 generation, const std::optional<QVector<QMargins>>& crops)
{
    if (generation != m_cropGeneration->load() || !m_cropProbe)
        return;
    CropProbe probe = *std::exchange(m_cropProbe, std::nullopt);
    // A page whose borders could not be found is drawn whole, and its drawing says what is
    // wrong with it.
    if (crops && crops->size() == int(probe.pages.size())) {
        if (probe.pages.size() == 2) {
            // Both pages lose the same share of each side, so the spread stays one picture.
            PageFile& left = probe.pages[0];
            PageFile& right = probe.pages[1];
            std::tie(left.crop, right.crop) = CropMargins::forSpread(crops->at(0), left.size, crops->at(1), right.size);
            placeSpread(left, right);
            Q_EMIT sourceSizeChanged();
        } else {
            probe.pages[0].crop = crops->at(0);
            placeFile(probe.pages[0], probe.half, probe.direction);
        }
        readWholeFrom(currentSource());
    }
    forgetLastSize();
    resizeHandler();
}

void PageView::dropCropProbe()
{
    ++*m_cropGeneration;
    m_cropProbe.reset();
}

void PageView::showBroken(const QString& path, const QString& reason)
{
    dropCropProbe();
    supersedeDrawings();
    forgetParts();
    m_finalDrawnEarly = false;
    m_pinned = false;
    m_whole->setSource({});
    m_currentPageFile = path;
    m_secondPageFile.clear();
    m_spread.reset();
    m_crop = QMargins();
    m_half = 0;
    m_brokenReason = reason;
    // The mark keeps the page's shape when its header can still be read.
    try {
        m_pageSize = ImageEngine::ReadSize(path);
    } catch (const Error&) {
        m_pageSize = QSize(2, 3) * 600;
    }
    m_sourceSize = m_pageSize;
    m_lastViewFile.reset();
    m_pageChanged = true;
    m_atBottom = std::exchange(m_nextAtBottom, false);
    m_zoomAnchor.reset();
}

// The mark is not a drawing of the page, so pageDrawn is not told: whoever waits for one hears
// of the failure instead.
void PageView::drawBroken()
{
    m_scroll->setVisible(cScrollBars::Vertical, false);
    m_scroll->setVisible(cScrollBars::Horizontal, false);
    layoutScrollBars();
    const QSizeF size = wholePageSize(innerWidth(), innerHeight(), pageWidth(), pageHeight());
    m_picture->resize(roundPixels(size.width()), roundPixels(size.height()));
    const qreal ratio = devicePixelRatioF();
    m_picture->setPicture(BrokenPageMark::picture((QSizeF(m_picture->size()) * ratio).toSize(), ratio, *m_brokenReason));
    placePicture();
}

void PageView::failDrawing(const Error& error)
{
    showBroken(m_currentPageFile, error.description);
    drawBroken();
    Q_EMIT drawingFailed(error);
}

void PageView::readWholeFrom(const PageFile& page)
{
    m_whole->setSource([page, spread = m_spread, correct = m_options.colourCorrection,
                        sharpen = m_options.sharpening] { return loadWholePage(page, spread, correct, sharpen); });
}

void PageView::ShowSpread(const QString& left, const QString& right)
{
    dropCropProbe();
    // Only the headers are read here: the two pages are read and joined where they are
    // drawn, on a worker for the smooth drawing, and whenever the whole picture is needed.
    const PageFile leftPage = PageFile::read(left, false, m_pageSource);
    const PageFile rightPage = PageFile::read(right, false, m_pageSource);
    placeSpread(leftPage, rightPage);
    m_pinned = false;
    m_brokenReason.reset();
    m_currentPageFile = left;
    m_secondPageFile = right;
    m_pageChanged = true;
    m_atBottom = std::exchange(m_nextAtBottom, false);
    m_zoomAnchor.reset();
    readWholeFrom(currentSource());
    if (cropOn() && !leftPage.isDrawnByDocument() && !rightPage.isDrawnByDocument())
        probeCrop({{leftPage, rightPage}, 0, ReadingDirection::LeftToRight});
}

void PageView::workOnPage(WholePage::Work work)
{
    if (hasPage())
        m_whole->run(std::move(work));
}

void PageView::onPageTransformed()
{
    // Drawn from the page held from now on, until the page changes.
    m_pinned = true;
    m_smoothDrawing.reset();
    forgetLastSize();
    resizeHandler();
}

// A page held only for a copy may be held reduced; the page is laid out at its own size
// unless what is held is what is shown (turned, flipped, a spread).
int PageView::pageWidth() const
{
    return m_pinned && m_whole->isHeld() ? m_whole->held().Width() : m_pageSize.width();
}

int PageView::pageHeight() const
{
    return m_pinned && m_whole->isHeld() ? m_whole->held().Height() : m_pageSize.height();
}

bool PageView::correctionsOn() const
{
    return m_options.colourCorrection || m_options.sharpening;
}

bool PageView::cropOn() const
{
    return m_options.cropMargins;
}

QSize PageView::viewportPixels() const
{
    return devicePixels(QSizeF(width(), height()), devicePixelRatioF());
}

PageDrawing PageView::drawingFor(QSize device) const
{
    // A page held in memory (turned, flipped, a spread, corrected) is drawn from there, within
    // the bound it was read at.
    if (!hasPage() || m_pinned || correctionsOn() || !m_secondPageFile.isEmpty())
        return PageDrawing::Whole;
    return choosePageDrawing(m_sourceSize, device, viewportPixels());
}

PageDrawing PageView::pageDrawing() const
{
    return drawingFor(devicePixels(m_picture->size(), devicePixelRatioF()));
}

void PageView::resizeHandler()
{
    m_resizeTimer.stop();
    // The page is laid out once its borders are known.
    if (!hasPage() || m_cropProbe)
        return;
    if (m_waitForScreen) {
        // Once the window system gave the window its size, a new page's quick pass asks for its
        // drawing at that size; the pass after the first paint asks for the same one and joins it.
        if (m_windowPlaced)
            ResizePicture(Pass::Quick);
        return;
    }
    ResizePicture(Pass::Quick);
    // The wait gathers a burst of resizes into one final drawing; a new page comes alone, so
    // its final drawing starts at once.
    m_resizeTimer.start(m_pageChanged ? 0 : 100);
    m_pageChanged = false;
}

void PageView::onResizeTimer()
{
    m_resizeTimer.stop();
    if (m_finalDrawnEarly) {
        // The quick pass drew the smooth drawing made ahead; nothing changed since.
        m_finalDrawnEarly = false;
        return;
    }
    if (hasPage() && !smoothDrawingStillFits())
        ResizePicture(Pass::Final);
}

bool PageView::smoothDrawingStillFits() const
{
    const QSize device = devicePixels(m_picture->size(), devicePixelRatioF());
    return m_smoothDrawing && m_smoothDrawing->file == m_currentPageFile && m_smoothDrawing->size == device
        && (chooseDrawMethod(currentZoom(), false, m_options.smoothScaling) == DrawMethod::Smooth
            || drawingFor(device) == PageDrawing::Scaled);
}

void PageView::ResizePicture(Pass pass)
{
    if (m_brokenReason) {
        drawBroken();
        return;
    }
    if (const std::optional<PageFraming> framing = m_framer ? m_framer() : std::nullopt) {
        layOutFramed(*framing, pass);
        return;
    }
    m_framed = false;
    const int index = m_options.zoomIndex;
    const int pageWidth = this->pageWidth();
    const int pageHeight = this->pageHeight();
    bool wholePage = index == 1;
    bool scrollsAfterDrawing = false;
    if (index == 0) {
        const QSizeF candidate = fitWidthCandidate(width(), m_scrollBarWidth, pageWidth, pageHeight);
        if (fitsWithoutScrolling(candidate, innerWidth(), innerHeight())) {
            wholePage = true;
        } else {
            m_picture->resize(roundPixels(candidate.width()), roundPixels(candidate.height()));
            scrollsAfterDrawing = true;
        }
    }
    if (wholePage) {
        m_scroll->setVisible(cScrollBars::Vertical, false);
        m_scroll->setVisible(cScrollBars::Horizontal, false);
        layoutScrollBars();
        const QSizeF size = wholePageSize(innerWidth(), innerHeight(), pageWidth, pageHeight);
        m_picture->resize(roundPixels(size.width()), roundPixels(size.height()));
    } else if (index != 0) {
        ScrollApply(true, true);
    }
    RefreshPic(pass);
    if (m_brokenReason) {
        drawBroken();
        return;
    }
    // The drawing is asked for before a scroll bar is shown: showing one asks the X server
    // where the pointer is, and the answer waits until the server has taken the window's
    // last picture, a while when the window has just come up.
    if (scrollsAfterDrawing || index > 1 || index < 0)
        ScrollApply(true, true);
    placePicture();
    updateParts();
}

void PageView::layOutFramed(const PageFraming& framing, Pass pass)
{
    m_framed = true;
    m_scroll->setVisible(cScrollBars::Vertical, false);
    m_scroll->setVisible(cScrollBars::Horizontal, false);
    layoutScrollBars();
    // On the way from one framing to the next the picture at hand is stretched over the new
    // size; the final pass draws the page at that size.
    if (pass == Pass::Quick && !m_pageChanged && m_picture->hasPicture() && !m_picture->isStretched()
        && m_picture->size() != framing.size)
        m_picture->setStretched(m_picture->picture());
    m_picture->resize(framing.size);
    RefreshPic(pass);
    if (m_brokenReason) {
        drawBroken();
        return;
    }
    m_picture->move(framing.offset);
    // Parts of the page belong to where the move ends.
    if (pass == Pass::Final)
        updateParts();
}

void PageView::placePicture()
{
    // The bar tells no change when it already stands at the value asked for: the picture is
    // put where the bar says in any case.
    if (m_picture->height() < innerHeight()) {
        m_picture->move(m_picture->x(), centredOffset(innerHeight(), m_picture->height()));
    } else {
        const int top = m_zoomAnchor ? TouchSteps::anchoredScroll(m_zoomAnchor->fraction.y(), m_picture->height(),
                                                                  m_zoomAnchor->inView.y())
                        : m_atBottom ? m_scroll->Max(cScrollBars::Vertical)
                                     : 0;
        m_scroll->setValue(cScrollBars::Vertical, top);
        m_picture->move(m_picture->x(), top == 0 ? 0 : -m_scroll->Value(cScrollBars::Vertical));
    }
    if (m_picture->width() < innerWidth()) {
        m_picture->move(centredOffset(innerWidth(), m_picture->width()), m_picture->y());
    } else {
        const int left = m_zoomAnchor ? TouchSteps::anchoredScroll(m_zoomAnchor->fraction.x(), m_picture->width(),
                                                                   m_zoomAnchor->inView.x())
                                      : 0;
        m_scroll->setValue(cScrollBars::Horizontal, left);
        m_picture->move(left == 0 ? 0 : -m_scroll->Value(cScrollBars::Horizontal), m_picture->y());
    }
}

QPointF PageView::pageFractionAt(QPoint inView) const
{
    if (m_picture->width() <= 0 || m_picture->height() <= 0)
        return QPointF(0.5, 0.5);
    const QPoint onPicture = m_picture->mapFrom(this, inView);
    return QPointF(double(onPicture.x()) / m_picture->width(), double(onPicture.y()) / m_picture->height());
}

void PageView::holdPointAt(QPointF fraction, QPoint inView)
{
    m_zoomAnchor = ZoomAnchor{fraction, inView};
}

void PageView::RefreshPic(Pass pass)
{
    const bool afterInterpolation = pass == Pass::Final;
    const bool fastresize = pass == Pass::Quick;
    const Zoom zoom = currentZoom();
    QSizeF target;
    if (zoom.mode != ZoomMode::Factor) {
        target = QSizeF(m_picture->width(), m_picture->height());
    } else {
        target = factorSizeOnScreen(pageWidth(), pageHeight(), zoom, devicePixelRatioF());
        m_picture->resize(roundPixels(target.width()), roundPixels(target.height()));
    }
    const float targetWidth = float(target.width());
    const float targetHeight = float(target.height());
    if (!afterInterpolation && m_currentPageFile == m_lastViewFile && targetWidth == m_lastViewWidth
        && targetHeight == m_lastViewHeight)
        return;

    const int w = roundPixels(targetWidth);
    const int h = roundPixels(targetHeight);
    // Laid out in logical pixels, drawn in the screen's own.
    const QSize device = devicePixels(QSizeF(w, h), devicePixelRatioF());
    const bool smooth = m_options.smoothScaling;
    const PageDrawing drawing = drawingFor(device);
    // Only a page decoded at the size drawn is never held whole: it has no plain stretch.
    const bool scaled = drawing == PageDrawing::Scaled;
    // Any drawing supersedes a smooth one still on its way.
    supersedeDrawings();
    m_finalDrawnEarly = false;
    if (drawing != PageDrawing::Parts)
        forgetParts();
    bool drawnLater = false;
    try {
        if (!hasPage() || w <= 0 || h <= 0) {
            m_picture->clearPicture();
        } else if (drawing == PageDrawing::Parts) {
            drawInParts(device);
        } else if (fastresize && drawKept(device)) {
            m_finalDrawnEarly = true;
        } else if (fastresize && (m_pageChanged || !(m_picture->hasPicture() || m_whole->isHeld()))
                   && (scaled || chooseDrawMethod(zoom, false, smooth) == DrawMethod::Smooth)) {
            // A new page, or one not on screen yet (the window took its size before the page
            // came): its smooth drawing starts at once and is the first one shown, rather
            // than a full decode here for a plain stretch.
            m_lastMethod = DrawMethod::Smooth;
            startSmoothDraw(device.width(), device.height());
            m_finalDrawnEarly = true;
        } else {
            m_lastMethod = scaled ? (fastresize ? DrawMethod::PlainStretch : DrawMethod::Smooth)
                                  : chooseDrawMethod(zoom, fastresize, smooth);
            // A page held in memory and drawn far larger than the screen is stretched: a
            // smooth drawing of it would cost more than the program may take.
            if (m_lastMethod == DrawMethod::Smooth && !scaled && pixelCount(device) > drawingBudget(viewportPixels()))
                m_lastMethod = DrawMethod::PlainStretch;
            if (m_lastMethod == DrawMethod::PlainStretch && fastresize && (!m_whole->isHeld() || scaled)
                && m_picture->hasPicture() && !m_pageChanged) {
                // The quick pass of a resize stretches what is on screen; the final pass follows.
                m_picture->setStretched(m_picture->picture());
            } else if (m_lastMethod == DrawMethod::Smooth || scaled) {
                m_lastMethod = DrawMethod::Smooth;
                startSmoothDraw(device.width(), device.height());
            } else if (!m_whole->isHeld() && drawsFromFile(device)) {
                // Drawn plainly on the decoder's threads: the page is not read on this one.
                requestPlainDrawing(device);
                drawnLater = true;
            } else {
                const ImageEngine& page = m_whole->readNow();
                if (m_lastMethod == DrawMethod::Unscaled)
                    m_picture->setPicture(m_whole->picture());
                else if (device.width() <= page.Width() && device.height() <= page.Height())
                    m_picture->setPicture(page.toQImageScaled(device.width(), device.height(), false));
                else
                    m_picture->setStretched(m_whole->picture());
            }
            if (m_lastMethod != DrawMethod::Smooth && !drawnLater)
                drawn();
        }
    } catch (const std::exception& caught) {
        const Error e = toError(caught);
        showBroken(m_currentPageFile, e.description);
        Q_EMIT drawingFailed(e);
        return;
    }
    m_lastViewHeight = targetHeight;
    m_lastViewWidth = targetWidth;
    m_lastViewFile = m_currentPageFile;
}

void PageView::drawOnceOnScreen()
{
    m_waitForScreen = !m_painted;
    if (m_waitForScreen)
        window()->installEventFilter(this);
}

bool PageView::drawKept(QSize device)
{
    // Drawn only where the final pass would make this very picture.
    if (!drawsFromFile(device) || chooseDrawMethod(currentZoom(), false, m_options.smoothScaling) != DrawMethod::Smooth)
        return false;
    const DecodeKey key = lookKey(currentSource(), device, drawingFor(device) == PageDrawing::Scaled);
    const QImage kept = m_decoder.cached(key);
    if (kept.isNull())
        return false;
    supersedeDrawings();
    m_lastMethod = DrawMethod::Smooth;
    m_smoothDrawing = SmoothDrawing{m_currentPageFile, device};
    showDecoded(key, kept);
    return true;
}

bool PageView::drawsFromFile(QSize device) const
{
    // A spread is joined, and a page held in memory (turned, flipped, read for a copy) is
    // drawn from there, unless it is decoded straight at the size drawn.
    return hasPage() && !m_spread && (drawingFor(device) == PageDrawing::Scaled || !m_whole->isHeld());
}

void PageView::requestPlainDrawing(QSize device)
{
    // A page drawn larger than its own size is stretched from its own pixels as it is painted.
    const QSize own = pageSize();
    const bool stretched = device.width() > own.width() || device.height() > own.height();
    DecodeKey key = lookKey(currentSource(), stretched ? own : device, false);
    key.look.resampled = true;
    key.look.smooth = false;
    key.look.colourCorrection = m_options.colourCorrection;
    key.look.sharpening = m_options.sharpening;
    m_smoothDrawing.reset();
    m_plainStretched = stretched;
    if (const QImage kept = m_decoder.cached(key); !kept.isNull()) {
        showDecoded(key, kept);
        return;
    }
    m_smoothPending = true;
    m_wantedKey = key;
    m_decoder.request(key, PageDecoder::Priority::Shown);
}

void PageView::showDecoded(const DecodeKey& key, const QImage& picture)
{
    if (!key.look.smooth && m_plainStretched)
        m_picture->setStretched(picture);
    else
        m_picture->setPicture(picture);
    const DecodeKey before = std::exchange(m_shownKey, key);
    if (before != key)
        forgetKey(before);
    drawn();
    // The full page is read again when something needs it; until then it costs no memory.
    if (!m_pinned)
        m_whole->release();
}

void PageView::onDecoded(const DecodeResult& result)
{
    // Anything else is stale: the page, its size or the place on it changed meanwhile.
    if (!m_partKey.file.isEmpty() && result.key == m_partKey) {
        finishPart(result.key.part, result.image, result.error);
        return;
    }
    if (!m_standInKey.file.isEmpty() && result.key == m_standInKey) {
        finishStandIn(result.image, result.error);
        return;
    }
    if (m_wantedKey.file.isEmpty() || result.key != m_wantedKey)
        return;
    m_wantedKey = DecodeKey();
    m_smoothPending = false;
    if (result.error) {
        m_smoothDrawing.reset();
        failDrawing(*result.error);
        return;
    }
    showDecoded(result.key, result.image);
}

void PageView::makePicture(PageDecoder::Priority priority, const std::shared_ptr<std::atomic<quint64>>& live,
                           quint64 generation, std::function<QImage()> make, Finish finish)
{
    ++*m_jobsUnderWay;
    QPointer<PageView> self(this);
    m_decoder.run(priority, [self, live, generation, make = std::move(make), finish = std::move(finish),
                             underWay = m_jobsUnderWay] {
        if (live->load() == generation) {
            QImage picture;
            std::optional<Error> error;
            // Whatever fails is the drawing's failure: nothing may leave a decoder thread.
            runCaught([&] { picture = make(); }, [&](const Error& e) { error = e; });
            // The decoder's working memory is free again; give it back now.
            malloc_trim(0);
            runCaught([&] {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, finish, picture, error] {
                        if (self)
                            runCaught([&] { finish(picture, error); }, [&](const Error& e) { Q_EMIT self->drawingFailed(e); });
                    },
                    Qt::QueuedConnection);
            }, [](const Error&) {});
        }
        --*underWay;
    });
}

void PageView::startSmoothDraw(int width, int height)
{
    const QSize size(width, height);
    if (drawsFromFile(size)) {
        requestDrawing(size);
        return;
    }
    const quint64 generation = m_drawGeneration->load();
    // A page kept in memory (turned, flipped) is drawn from there; any other from its file,
    // a large one decoded straight at the size drawn.
    const bool scaled = drawingFor(size) == PageDrawing::Scaled;
    const ImageEngine kept = scaled ? ImageEngine() : m_whole->held();
    const PageFile page = currentSource();
    const QString path = m_currentPageFile;
    const bool correct = m_options.colourCorrection;
    const bool sharpen = m_options.sharpening;
    m_smoothPending = true;
    m_smoothDrawing = SmoothDrawing{path, size};
    makePicture(
        PageDecoder::Priority::Final, m_drawGeneration, generation,
        [kept, page, spread = m_spread, scaled, correct, sharpen, size, live = m_drawGeneration, generation] {
            if (scaled)
                return page.loadDrawn(size);
            if (kept.isEmpty() && spread)
                return joinSpread(*spread, correct, sharpen).toQImageScaled(size.width(), size.height(), true);
            // A drawing superseded while it is made (the window took another size) stops.
            const auto stale = [live, generation] { return live->load() != generation; };
            return kept.isEmpty() ? page.drawSmoothly(correct, sharpen, size, stale)
                                  : kept.toQImageScaled(size.width(), size.height(), true, stale);
        },
        [this, generation](const QImage& screen, const std::optional<Error>& error) {
            finishSmoothDraw(generation, screen, error);
        });
}

void PageView::requestDrawing(QSize size)
{
    const DecodeKey key = lookKey(currentSource(), size, drawingFor(size) == PageDrawing::Scaled);
    m_smoothDrawing = SmoothDrawing{m_currentPageFile, size};
    if (const QImage kept = m_decoder.cached(key); !kept.isNull()) {
        showDecoded(key, kept);
        return;
    }
    m_smoothPending = true;
    m_wantedKey = key;
    // Joins the page's drawing made ahead when that is still under way.
    m_decoder.request(key, PageDecoder::Priority::Final);
}

void PageView::finishSmoothDraw(quint64 generation, const QImage& screen, const std::optional<Error>& error)
{
    if (generation != m_drawGeneration->load())
        return;   // the page, its size or the mode changed meanwhile
    m_smoothPending = false;
    if (error) {
        m_smoothDrawing.reset();
        failDrawing(*error);
        return;
    }
    m_picture->setPicture(screen);
    drawn();
    // The full page is read again when something needs it; until then it costs no memory.
    if (!m_pinned)
        m_whole->release();
}

void PageView::drawInParts(QSize device)
{
    m_lastMethod = DrawMethod::Smooth;
    const bool samePage = m_standInFile == m_currentPageFile;
    if (!samePage) {
        // The page before stays until this one's stand-in or first part comes, or fails.
        forgetParts();
        requestStandIn(device);
    } else if (m_partsDrawn != device) {
        // The stand-in keeps the page's proportions at any size; the parts belong to one size.
        const QImage standIn = m_picture->picture();
        forgetParts(false);
        if (!standIn.isNull())
            m_picture->setStretched(standIn);
    }
    // The parts are asked for once the drawing is placed, where the reader will see it.
    m_partsDrawn = device;
}

void PageView::requestStandIn(QSize device)
{
    m_standInFile = m_currentPageFile;
    forgetKey(std::exchange(m_standInKey, lookKey(currentSource(), standInSize(device, viewportPixels()), true)));
    if (const QImage kept = m_decoder.cached(m_standInKey); !kept.isNull()) {
        finishStandIn(kept, std::nullopt);
        return;
    }
    m_standInPending = true;
    // The first picture of the page: the reader is waiting for it.
    m_decoder.request(m_standInKey, PageDecoder::Priority::Shown);
}

void PageView::finishStandIn(const QImage& image, const std::optional<Error>& error)
{
    m_standInPending = false;
    if (error) {
        failDrawing(*error);
        return;
    }
    m_picture->setStretched(image);
    drawn();
}

QRect PageView::visiblePart() const
{
    const QRect logical = QRect(-m_picture->pos(), QSize(innerWidth(), innerHeight())) & m_picture->rect();
    if (logical.isEmpty())
        return {};
    const double ratio = devicePixelRatioF();
    const QPoint topLeft(int(std::floor(logical.x() * ratio)), int(std::floor(logical.y() * ratio)));
    const QPoint end(int(std::ceil((logical.x() + logical.width()) * ratio)),
                     int(std::ceil((logical.y() + logical.height()) * ratio)));
    return QRect(topLeft, end - QPoint(1, 1)) & QRect(QPoint(0, 0), m_partsDrawn);
}

void PageView::updateParts()
{
    if (m_partsDrawn.isEmpty() || !hasPage())
        return;
    const QRect visible = visiblePart();
    if (visible.isEmpty() || !needsNewPart(visible, m_partWanted, m_partsDrawn))
        return;
    m_partWanted = partAround(visible, m_partsDrawn);
    DecodeKey key = lookKey(currentSource(), m_partsDrawn, true);
    key.part = m_partWanted;
    forgetKey(std::exchange(m_partKey, key));
    if (const QImage kept = m_decoder.cached(m_partKey); !kept.isNull()) {
        finishPart(m_partKey.part, kept, std::nullopt);
        return;
    }
    m_partPending = true;
    // Before anything else: the reader is looking at the place it is for.
    m_decoder.request(m_partKey, PageDecoder::Priority::Shown);
}

void PageView::finishPart(const QRect& part, const QImage& image, const std::optional<Error>& error)
{
    m_partPending = false;
    if (error) {
        failDrawing(*error);
        return;
    }
    m_picture->setPart(image, QRect(part.topLeft(), image.size()));
    drawn();
}

void PageView::forgetParts(bool standInToo)
{
    forgetKey(std::exchange(m_partKey, DecodeKey()));
    m_partPending = false;
    m_partWanted = QRect();
    m_partsDrawn = QSize();
    m_picture->clearPart();
    if (!standInToo)
        return;
    forgetKey(std::exchange(m_standInKey, DecodeKey()));
    m_standInPending = false;
    m_standInFile.clear();
}

void PageView::supersedeDrawings()
{
    ++*m_drawGeneration;
    m_smoothPending = false;
    m_smoothDrawing.reset();
    forgetKey(std::exchange(m_wantedKey, DecodeKey()));
}

void PageView::ScrollApply(bool vertVis, bool horVis)
{
    const ScrollRange v = scrollRange(m_picture->height(), innerHeight());
    if (!v.visible) {
        m_scroll->setVisible(cScrollBars::Vertical, false);
    } else {
        m_scroll->setLargeChange(cScrollBars::Vertical, v.largeChange);
        m_scroll->setMax(cScrollBars::Vertical, v.max);
        m_scroll->setVisible(cScrollBars::Vertical, vertVis);
    }
    // The horizontal page step is measured against the viewport's width, as the vertical one
    // is against its height. Measured against the window's width in 1/1440 inch it was the
    // whole range: the thumb filled half the bar however little of the page was in view.
    const ScrollRange h = scrollRange(m_picture->width(), innerWidth());
    if (!h.visible) {
        m_scroll->setVisible(cScrollBars::Horizontal, false);
    } else {
        m_scroll->setLargeChange(cScrollBars::Horizontal, h.largeChange);
        m_scroll->setMax(cScrollBars::Horizontal, h.max);
        m_scroll->setVisible(cScrollBars::Horizontal, horVis);
    }
    layoutScrollBars();
}

void PageView::layoutScrollBars()
{
    const bool v = m_scroll->Visible(cScrollBars::Vertical);
    const bool h = m_scroll->Visible(cScrollBars::Horizontal);
    const int sbw = m_scrollBarWidth;
    m_vbar->setGeometry(width() - sbw, 0, sbw, height() - (h ? sbw : 0));
    m_hbar->setGeometry(0, height() - sbw, width() - (v ? sbw : 0), sbw);
    m_corner->setGeometry(width() - sbw, height() - sbw, sbw, sbw);
    m_corner->setVisible(v && h);
    m_vbar->raise();
    m_hbar->raise();
    m_corner->raise();
}

void PageView::onScrollChange(int bar)
{
    const auto which = cScrollBars::eBar(bar);
    // A framed page stands where its framing puts it.
    if (m_framed)
        return;
    if (!m_scroll->Visible(which)) {
        m_picture->move(0, 0);
        return;
    }
    const int value = m_scroll->Value(which);
    if (which == cScrollBars::Vertical)
        m_picture->move(m_picture->x(), -value);
    else
        m_picture->move(-value, m_picture->y());
    updateParts();
    updateLoupe();
}

void PageView::dragTo(QPoint position)
{
    if (!m_isDragging)
        return;
    if (m_scroll->Visible(cScrollBars::Horizontal))
        m_scroll->setValue(cScrollBars::Horizontal, -(position.x() - m_dragStart.x() + m_picture->x()));
    if (m_scroll->Visible(cScrollBars::Vertical))
        m_scroll->setValue(cScrollBars::Vertical, -(position.y() - m_dragStart.y() + m_picture->y()));
}

void PageView::forgetLastSize()
{
    m_lastViewWidth = forgottenWidth;
    m_lastViewHeight = forgottenHeight;
}

void PageView::forgetLastFile()
{
    m_currentPageFile.clear();
    m_secondPageFile.clear();
    m_spread.reset();
    m_lastViewFile.reset();
}

void PageView::clearPage()
{
    dropCropProbe();
    m_resizeTimer.stop();
    m_loupeFeed->empty();
    m_finalDrawnEarly = false;
    forgetAhead();
    supersedeDrawings();
    forgetKey(std::exchange(m_shownKey, DecodeKey()));
    m_whole->setSource({});
    m_pageSource.reset();
    m_pageSize = QSize();
    m_sourceSize = QSize();
    m_crop = QMargins();
    m_half = 0;
    m_brokenReason.reset();
    forgetParts();
    m_pinned = false;
    m_framed = false;
    m_picture->clearPicture();
    m_picture->resize(30, 30);
    // No page, no bars, whatever size the view has: a view not laid out yet would otherwise
    // show bars for the 30 x 30 placeholder, and they would stay over the continuous view.
    ScrollApply(false, false);
    forgetLastFile();
}

void PageView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutScrollBars();
    resizeHandler();
}

void PageView::drawn()
{
    updateLoupe();
    Q_EMIT pageDrawn();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        Q_EMIT firstPainted();
        if (m_waitForScreen) {
            m_waitForScreen = false;
            // After this paint: the page is laid out for the size the view has on screen.
            window()->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                forgetLastSize();
                resizeHandler();
            });
        }
    }
}

void PageView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton)
        Q_EMIT contextMenuWanted(event->globalPosition().toPoint());
    QWidget::mousePressEvent(event);
}

void PageView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void PageView::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.first().isLocalFile())
        return;
    event->acceptProposedAction();
    Q_EMIT fileDropped(urls.first().toLocalFile());
}

void PageView::setLoupeShown(bool shown)
{
    m_picture->setMouseTracking(shown);
    m_loupeFeed->setShown(shown);
    if (!shown)
        return;
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    moveLoupeTo(rect().contains(pointer) ? pointer : rect().center());
}

void PageView::setLoupeLook(LoupeLook look)
{
    m_loupeFeed->setLook(look);
    updateLoupe();
}

void PageView::moveLoupeTo(QPoint position)
{
    const double ratio = devicePixelRatioF();
    const QPointF onPicture = QPointF(m_picture->mapFrom(this, position)) * ratio;
    const QSize drawn(int(std::lround(m_picture->width() * ratio)), int(std::lround(m_picture->height() * ratio)));
    std::optional<LoupeTarget> target;
    if (m_loupeFeed->isShown() && hasPage() && !isBroken() && !m_pinned && m_picture->hasPicture()) {
        if (m_spread)
            target = loupeTarget(onPicture, drawn, m_spread->first.shown(), m_spread->second.shown());
        else
            target = loupeTarget(onPicture, drawn, currentSource().shown());
    }
    std::optional<LoupeFeed::Under> under;
    if (target) {
        const PageFile page = !m_spread ? currentSource() : target->page == 0 ? m_spread->first : m_spread->second;
        under = LoupeFeed::Under{page, target->onFile};
    }
    m_loupeFeed->place(position, under, ratio);
}

void PageView::updateLoupe()
{
    if (m_loupeFeed->isShown())
        moveLoupeTo(m_loupeFeed->at());
}

bool PageView::wheelOverLoupe(const QWheelEvent& wheel)
{
    const std::optional<LoupeLook> look = m_loupeFeed->lookAfterWheel(wheel);
    if (!look)
        return false;
    setLoupeLook(*look);
    Q_EMIT loupeLookChanged(*look);
    return true;
}

bool PageView::eventFilter(QObject* watched, QEvent* event)
{
    // The window system's size for the window, as a window manager gives it on mapping: the
    // view is laid out for it by the time the window hears of it, and its paint comes later.
    if (watched == window() && event->type() == QEvent::Resize && event->spontaneous() && m_waitForScreen) {
        m_windowPlaced = true;
        if (hasPage() && !m_cropProbe)
            ResizePicture(Pass::Quick);
    }
    if (watched == m_picture && m_loupeFeed->isShown()) {
        if (event->type() == QEvent::MouseMove)
            moveLoupeTo(m_picture->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint()));
        else if (event->type() == QEvent::Wheel && wheelOverLoupe(*static_cast<QWheelEvent*>(event)))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace strivela
