#include "view/PageView.h"

#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "view/PagePicture.h"
#include "view/cScrollBars.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>

#include <algorithm>
#include <cmath>

#include <malloc.h>

namespace strivela {

namespace {
// A toggle the view reads from the toolbars; off when it was not given.
bool isOn(const std::function<bool()>& toggle)
{
    return toggle && toggle();
}

// The size ImageEngine::sideBySide gives two pages: both at the shorter one's height.
QSize spreadSize(QSize left, QSize right)
{
    const int height = std::min(left.height(), right.height());
    const auto widthAt = [height](QSize page) {
        return page.height() == height ? page.width()
                                       : std::max(1, int(std::lround(double(page.width()) * height / page.height())));
    };
    return QSize(widthAt(left) + widthAt(right), height);
}

// Sizes no page can have, so the next drawing is never skipped.
constexpr float forgottenWidth = 0.222f;
constexpr float forgottenHeight = 0.111f;
} // namespace

PageView::PageView(ImageEngine& pageImage, QWidget* parent)
    : QWidget(parent)
    , m_pageImage(pageImage)
{
    // One page at a time: two decoded side by side would double the memory a page costs
    // while it is made. The page on screen's drawing goes before a page decoded ahead.
    m_workers.setMaxThreadCount(1);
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
}

PageView::~PageView()
{
    // Jobs hold their own copies of the pictures; results queued to this view die with it.
    m_workers.clear();
    m_workers.waitForDone();
}

void PageView::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
}

Zoom PageView::currentZoom() const
{
    if (!m_inputs.zoomIndex)
        return Zoom{};
    return zoomFromBox(m_inputs.zoomIndex(), m_inputs.zoomText());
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
    view.smoothScaling = isOn(m_inputs.smoothScaling);
    view.devicePixelRatio = devicePixelRatioF();
    return view;
}

void PageView::prefetch(const QString& path)
{
    if (path.isEmpty() || path == m_prefetchPath)
        return;
    // The page it replaces is not wanted any more; if its turn has not come it never comes.
    m_prefetchJob.cancel();
    m_prefetchPath = path;
    const ViewGeometry view = currentGeometry();
    const bool correct = isOn(m_inputs.colourCorrection);
    const bool sharpen = isOn(m_inputs.sharpening);
    // Below the page on screen: its smooth drawing goes first when both wait.
    m_prefetchJob = QtConcurrent::run(&m_workers, [path, view, correct, sharpen, decodes = m_decodesRun] {
        ++*decodes;
        Prefetched result;
        const QFileInfo info(path);
        result.modified = info.lastModified();
        result.size = info.size();
        result.colourCorrection = correct;
        result.sharpening = sharpen;
        try {
            ImageEngine page = loadForDrawing(path, correct, sharpen);
            result.pageSize = QSize(page.Width(), page.Height());
            result.sourceSize = QSize(page.SourceWidth(), page.SourceHeight());
            if (const auto size = smoothDrawingSize(view, page.Width(), page.Height()))
                result.smooth = page.toQImageScaled(size->width(), size->height(), true);
            result.decoded = true;
        } catch (...) {
            // ShowPic reads the file again itself and reports what went wrong.
            result = Prefetched();
        }
        // The decoder's working memory is free again; give it back before the page is wanted.
        malloc_trim(0);
        return result;
    });
}

bool PageView::takePrefetched(const QString& path)
{
    if (path != m_prefetchPath || m_prefetchJob.isCanceled())
        return false;
    m_prefetchPath.clear();
    // A decode still under way is not waited for: the window would stall for as long as it
    // takes (most of a second with sharpening). The page is drawn the usual way, off this
    // thread, instead.
    if (!m_prefetchJob.isFinished()) {
        m_prefetchJob = QFuture<Prefetched>();
        return false;
    }
    Prefetched result = m_prefetchJob.result();
    m_prefetchJob = QFuture<Prefetched>();
    const QFileInfo info(path);
    const bool correct = isOn(m_inputs.colourCorrection);
    const bool sharpen = isOn(m_inputs.sharpening);
    if (!result.decoded || info.lastModified() != result.modified || info.size() != result.size
        || result.colourCorrection != correct || result.sharpening != sharpen)
        return false;
    m_pageImage.clear();
    m_pageSize = result.pageSize;
    m_sourceSize = result.sourceSize;
    m_prepared = result.smooth;
    m_preparedFile = path;
    return true;
}

ImageEngine PageView::loadForDrawing(const QString& path, bool correct, bool sharpen, ImageEngine::Loading loading)
{
    // Corrections look at the whole picture before they change it, so they need it in memory.
    ImageEngine page;
    page.LoadFile(path, correct || sharpen ? ImageEngine::Loading::InMemory : loading);
    page.NormalizeColorDepth(0, 0, 0);
    if (correct)
        page.AutoCorrectColors();
    if (sharpen)
        page.Sharpen(70);
    return page;
}

void PageView::ShowPic(const QString& path)
{
    m_prepared = QImage();
    if (!takePrefetched(path)) {
        // The header says the page's size; the pixels are read when it is drawn.
        const ImageEngine page = loadForDrawing(path, false, false);
        m_pageSize = QSize(page.Width(), page.Height());
        m_sourceSize = QSize(page.SourceWidth(), page.SourceHeight());
        m_pageImage.clear();
    }
    m_pinned = false;
    m_currentPageFile = path;
    m_secondPageFile.clear();
    m_pageChanged = true;
}

ImageEngine PageView::loadSpreadOrPage(const QString& path, const QString& second, bool correct, bool sharpen,
                                       ImageEngine::Loading loading)
{
    if (second.isEmpty())
        return loadForDrawing(path, correct, sharpen, loading);
    return ImageEngine::sideBySide(loadForDrawing(path, correct, sharpen, ImageEngine::Loading::InMemory),
                                   loadForDrawing(second, correct, sharpen, ImageEngine::Loading::InMemory));
}

void PageView::ShowSpread(const QString& left, const QString& right)
{
    // Only the headers are read here: the two pages are read and joined where they are
    // drawn, on a worker for the smooth drawing, and whenever the whole picture is needed.
    const ImageEngine leftHeader = loadForDrawing(left, false, false);
    const ImageEngine rightHeader = loadForDrawing(right, false, false);
    m_prepared = QImage();
    m_pageImage.clear();
    m_pageSize = spreadSize(QSize(leftHeader.Width(), leftHeader.Height()),
                            QSize(rightHeader.Width(), rightHeader.Height()));
    m_sourceSize = m_pageSize;
    m_pinned = false;
    m_currentPageFile = left;
    m_secondPageFile = right;
    m_pageChanged = true;
}

void PageView::ensurePageImage()
{
    if (!m_pageImage.isEmpty() || !hasPage())
        return;
    // This one serves every drawing until the page changes, so it is read whole.
    m_pageImage = loadSpreadOrPage(m_currentPageFile, m_secondPageFile, isOn(m_inputs.colourCorrection),
                                   isOn(m_inputs.sharpening), ImageEngine::Loading::InMemory);
    m_pageSize = QSize(m_pageImage.Width(), m_pageImage.Height());
}

ImageEngine& PageView::pageForChange()
{
    ensurePageImage();
    m_pinned = true;
    m_smoothDrawing.reset();
    return m_pageImage;
}

int PageView::pageWidth() const
{
    return m_pageImage.isEmpty() ? m_pageSize.width() : m_pageImage.Width();
}

int PageView::pageHeight() const
{
    return m_pageImage.isEmpty() ? m_pageSize.height() : m_pageImage.Height();
}

void PageView::resizeHandler()
{
    m_resizeTimer.stop();
    if (!hasPage())
        return;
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
    return m_smoothDrawing && m_smoothDrawing->file == m_currentPageFile
        && m_smoothDrawing->size == devicePixels(m_picture->size(), devicePixelRatioF())
        && chooseDrawMethod(currentZoom(), false, isOn(m_inputs.smoothScaling)) == DrawMethod::Smooth;
}

void PageView::ResizePicture(Pass pass)
{
    const int index = m_inputs.zoomIndex ? m_inputs.zoomIndex() : 0;
    const int pageWidth = this->pageWidth();
    const int pageHeight = this->pageHeight();
    bool wholePage = index == 1;
    if (index == 0) {
        const QSizeF candidate = fitWidthCandidate(width(), m_scrollBarWidth, pageWidth, pageHeight);
        if (fitsWithoutScrolling(candidate, innerWidth(), innerHeight())) {
            wholePage = true;
        } else {
            m_picture->resize(roundPixels(candidate.width()), roundPixels(candidate.height()));
            ScrollApply(true, true);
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
    RefreshPic(pass == Pass::Final, pass == Pass::Quick);
    if (index > 1)
        ScrollApply(true, true);
    placePicture();
}

void PageView::placePicture()
{
    if (m_picture->height() < innerHeight()) {
        m_picture->move(m_picture->x(), centredOffset(innerHeight(), m_picture->height()));
    } else {
        m_picture->move(m_picture->x(), 0);
        m_scroll->setValue(cScrollBars::Vertical, 0);
    }
    if (m_picture->width() < innerWidth()) {
        m_picture->move(centredOffset(innerWidth(), m_picture->width()), m_picture->y());
    } else {
        m_picture->move(0, m_picture->y());
        m_scroll->setValue(cScrollBars::Horizontal, 0);
    }
}

void PageView::RefreshPic(bool afterInterpolation, bool fastresize)
{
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
    const bool smooth = isOn(m_inputs.smoothScaling);
    // Any drawing supersedes a smooth one still on its way.
    supersedeDrawings();
    m_finalDrawnEarly = false;
    try {
        if (!hasPage() || w <= 0 || h <= 0) {
            m_picture->clearPicture();
        } else if (fastresize && drawPrepared(device.width(), device.height())) {
            m_finalDrawnEarly = true;
        } else if (fastresize && m_pageChanged && chooseDrawMethod(zoom, false, smooth) == DrawMethod::Smooth) {
            // A new page: its smooth drawing starts at once and is the first one shown.
            m_lastMethod = DrawMethod::Smooth;
            startSmoothDraw(device.width(), device.height());
            m_finalDrawnEarly = true;
        } else {
            m_lastMethod = chooseDrawMethod(zoom, fastresize, smooth);
            if (m_lastMethod == DrawMethod::PlainStretch && fastresize && m_pageImage.isEmpty()
                && m_picture->hasPicture()) {
                // The quick pass of a resize stretches what is on screen; the final pass follows.
                m_picture->setStretched(m_picture->picture());
            } else if (m_lastMethod == DrawMethod::Smooth) {
                startSmoothDraw(device.width(), device.height());
            } else {
                ensurePageImage();
                if (m_lastMethod == DrawMethod::Unscaled)
                    m_picture->setPicture(m_pageImage.toQImage());
                else if (device.width() <= m_pageImage.Width() && device.height() <= m_pageImage.Height())
                    m_picture->setPicture(m_pageImage.toQImageScaled(device.width(), device.height(), false));
                else
                    m_picture->setStretched(m_pageImage.toQImage());
            }
            if (m_lastMethod != DrawMethod::Smooth)
                drawn();
        }
    } catch (const std::exception& caught) {
        const Error e = toError(caught);
        Q_EMIT drawingFailed(e);
        return;
    }
    m_lastViewHeight = targetHeight;
    m_lastViewWidth = targetWidth;
    m_lastViewFile = m_currentPageFile;
}

bool PageView::drawPrepared(int width, int height)
{
    // Drawn only where the final pass would make this very picture.
    const bool usable = !m_prepared.isNull() && m_preparedFile == m_currentPageFile
        && m_prepared.size() == QSize(width, height)
        && chooseDrawMethod(currentZoom(), false, isOn(m_inputs.smoothScaling)) == DrawMethod::Smooth;
    if (!usable)
        return false;
    m_picture->setPicture(m_prepared);
    m_prepared = QImage();
    m_lastMethod = DrawMethod::Smooth;
    m_smoothDrawing = SmoothDrawing{m_currentPageFile, QSize(width, height)};
    drawn();
    return true;
}

void PageView::startSmoothDraw(int width, int height)
{
    const quint64 generation = m_drawGeneration->load();
    // A page kept in memory (turned, flipped) is drawn from there; any other from its file.
    const ImageEngine kept = m_pageImage;
    const QString path = m_currentPageFile;
    const QString second = m_secondPageFile;
    const bool correct = isOn(m_inputs.colourCorrection);
    const bool sharpen = isOn(m_inputs.sharpening);
    m_smoothPending = true;
    m_smoothDrawing = SmoothDrawing{path, QSize(width, height)};
    ++m_smoothDrawsStarted;
    QPointer<PageView> self(this);
    // The page on screen goes before pages decoded ahead.
    m_workers.start(
        [self, kept, path, second, correct, sharpen, width, height, generation, live = m_drawGeneration,
         decodes = m_decodesRun] {
            if (live->load() != generation)
                return;
            ++*decodes;
            QImage screen;
            int errorNumber = 0;
            QString error;
            // Whatever fails is the drawing's failure: nothing may leave a pool thread.
            runCaught([&] {
                const ImageEngine source = kept.isEmpty() ? loadSpreadOrPage(path, second, correct, sharpen) : kept;
                screen = source.toQImageScaled(width, height, true);
            }, [&](const Error& e) {
                errorNumber = e.number;
                error = e.description;
            });
            runCaught([&] {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation, screen, errorNumber, error] {
                        if (self)
                            runCaught([&] { self->finishSmoothDraw(generation, screen, errorNumber, error); },
                                      [&](const Error& e) { Q_EMIT self->drawingFailed(e); });
                    },
                    Qt::QueuedConnection);
            }, [](const Error&) {});
        },
        1);
}

void PageView::finishSmoothDraw(quint64 generation, const QImage& screen, int errorNumber, const QString& error)
{
    if (generation != m_drawGeneration->load())
        return;   // the page, its size or the mode changed meanwhile
    m_smoothPending = false;
    if (!error.isEmpty()) {
        m_smoothDrawing.reset();
        Q_EMIT drawingFailed(Error(errorNumber, error));
        return;
    }
    m_picture->setPicture(screen);
    drawn();
    // The full page is read again when something needs it; until then it costs no memory.
    if (!m_pinned)
        m_pageImage.clear();
    // Decoders leave their freed working memory scattered over the heap; hand it back now
    // that the page is drawn.
    malloc_trim(0);
}

void PageView::supersedeDrawings()
{
    ++*m_drawGeneration;
    m_smoothPending = false;
    m_smoothDrawing.reset();
}

void PageView::ScrollApply(bool vertVis, bool horVis)
{
    const ScrollRange v = scrollRange(m_picture->height(), innerHeight(), innerHeight());
    if (!v.visible) {
        m_scroll->setVisible(cScrollBars::Vertical, false);
    } else {
        m_scroll->setLargeChange(cScrollBars::Vertical, v.largeChange);
        m_scroll->setMax(cScrollBars::Vertical, v.max);
        m_scroll->setVisible(cScrollBars::Vertical, vertVis);
    }
    // The horizontal page step is measured against the window's width in 1/1440 inch.
    const QWidget* window = this->window();
    const ScrollRange h = scrollRange(m_picture->width(), innerWidth(), window->width() * 15.0);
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
    if (!m_scroll->Visible(which)) {
        m_picture->move(0, 0);
        return;
    }
    const int value = m_scroll->Value(which);
    if (which == cScrollBars::Vertical)
        m_picture->move(m_picture->x(), -value);
    else
        m_picture->move(-value, m_picture->y());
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
    m_lastViewFile.reset();
}

void PageView::clearPage()
{
    m_resizeTimer.stop();
    m_prefetchPath.clear();
    m_prepared = QImage();
    m_finalDrawnEarly = false;
    m_prefetchJob.cancel();
    supersedeDrawings();
    m_pageImage.clear();
    m_pageSize = QSize();
    m_sourceSize = QSize();
    m_pinned = false;
    m_picture->clearPicture();
    m_picture->resize(30, 30);
    ScrollApply(true, true);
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
    ++m_drawCount;
    Q_EMIT pageDrawn();
}

void PageView::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (!m_painted) {
        m_painted = true;
        Q_EMIT firstPainted();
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

} // namespace strivela
