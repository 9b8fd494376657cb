#include "view/PageView.h"

#include "common/Error.h"
#include "engine/CropMargins.h"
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

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <malloc.h>

namespace strivela {

namespace {
// A toggle the view reads from the toolbars; off when it was not given.
bool isOn(const std::function<bool()>& toggle)
{
    return toggle && toggle();
}

qint64 pixelCount(QSize size)
{
    return qint64(size.width()) * size.height();
}

// The small copy of a page its borders are looked for on: enough to tell a border from a
// picture, and quick to decode with the decoders' own shrinking.
constexpr qint64 kCropProbePixels = 160'000;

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
    const bool correct = correctionsOn();
    const bool sharpen = isOn(m_inputs.sharpening);
    const bool colour = isOn(m_inputs.colourCorrection);
    const bool crop = cropOn();
    const QSize viewport = viewportPixels();
    // Below the page on screen: its smooth drawing goes first when both wait.
    m_prefetchJob = QtConcurrent::run(&m_workers, [path, view, colour, sharpen, correct, crop, viewport,
                                                   decodes = m_decodesRun, source = m_pageSource] {
        ++*decodes;
        Prefetched result;
        const QFileInfo info(path);
        result.modified = info.lastModified();
        result.size = info.size();
        result.colourCorrection = colour;
        result.sharpening = sharpen;
        result.cropping = crop;
        try {
            const PageFile page = readSource(path, crop, source);
            result.pageSize = page.shown();
            result.sourceSize = page.size;
            result.crop = page.crop;
            if (const auto size = smoothDrawingSize(view, result.pageSize.width(), result.pageSize.height())) {
                // A page drawn in parts has no one drawing to make ahead.
                const PageDrawing drawing = choosePageDrawing(page.size, *size, viewport);
                if (drawing == PageDrawing::Scaled && !correct)
                    result.smooth = loadDrawn(page, *size);
                else if (drawing != PageDrawing::Parts)
                    result.smooth = drawSmoothly(page, colour, sharpen, *size);
            }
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
        || result.colourCorrection != correct || result.sharpening != sharpen || result.cropping != cropOn())
        return false;
    m_pageImage.clear();
    m_pageSize = result.pageSize;
    m_sourceSize = result.sourceSize;
    m_crop = result.crop;
    m_prepared = result.smooth;
    m_preparedFile = path;
    return true;
}

PageView::PageFile PageView::currentSource() const
{
    PageFile page{m_currentPageFile, m_sourceSize, m_crop, m_pageSource, -1};
    if (m_pageSource)
        page.documentPage = m_pageSource->pageOf(m_currentPageFile);
    return page;
}

PageView::PageFile PageView::readSource(const QString& path, bool crop, const std::shared_ptr<PageSource>& document)
{
    if (const int drawn = document ? document->pageOf(path) : -1; drawn >= 0)
        return PageFile{path, document->pageSize(drawn), QMargins(), document, drawn};
    PageFile page{path, ImageEngine::ReadSize(path), QMargins(), nullptr, -1};
    if (crop)
        page.crop = findCrop(path, page.size);
    return page;
}

ImageEngine PageView::loadFromDocument(const PageFile& page, QSize drawn)
{
    ImageEngine image;
    image.LoadDrawn(page.document->renderAt(page.documentPage, drawn), page.size);
    return image;
}

QMargins PageView::findCrop(const QString& path, QSize size)
{
    const QSize probe = sizeWithin(size, kCropProbePixels);
    ImageEngine small;
    small.LoadThumbnail(path, probe.width(), probe.height());
    const QImage picture = small.toQImage();
    return CropMargins::scaled(CropMargins::find(picture), picture.size(), size);
}

ImageEngine PageView::loadForDrawing(const PageFile& source, bool correct, bool sharpen, ImageEngine::Loading loading)
{
    ImageEngine page;
    const QSize shown = source.shown();
    const QSize held = qint64(shown.width()) * shown.height() > kOrdinaryPagePixels ? sizeWithin(shown, kHeldPagePixels)
                                                                                   : shown;
    if (source.isDrawnByDocument()) {
        page = loadFromDocument(source, held);
    } else if (held != shown) {
        // Held whole at its own size it would take more memory than the program may: read at
        // the largest size allowed.
        page.LoadRegion(source.path, uncroppedDrawing(held, source.size, source.crop),
                        onUncroppedDrawing(QRect(QPoint(0, 0), held), held, source.size, source.crop));
    } else {
        // Corrections look at the whole picture before they change it, so they need it in memory.
        page.LoadFile(source.path, correct || sharpen ? ImageEngine::Loading::InMemory : loading);
        if (!source.crop.isNull())
            page.Crop(QRect(QPoint(source.crop.left(), source.crop.top()), shown));
    }
    page.NormalizeColorDepth(0, 0, 0);
    if (correct)
        page.AutoCorrectColors();
    if (sharpen)
        page.Sharpen(70);
    return page;
}

QImage PageView::drawSmoothly(const PageFile& page, bool correct, bool sharpen, QSize size)
{
    // Read strictly first, so that a JPEG whose data ends early is not shown filled with grey;
    // a file that only makes its decoder warn otherwise is read again as it always was.
    try {
        return loadForDrawing(page, correct, sharpen, ImageEngine::Loading::StreamedStrictly)
            .toQImageScaled(size.width(), size.height(), true);
    } catch (const Error& e) {
        if (ImageEngine::isDataCutShort(e))
            throw Error(e.number, QStringLiteral("Данные изображения обрываются раньше, чем указывает его заголовок\n")
                                      + e.description);
    }
    return loadForDrawing(page, correct, sharpen).toQImageScaled(size.width(), size.height(), true);
}

QImage PageView::loadDrawn(const PageFile& page, QSize drawn)
{
    return loadPart(page, drawn, QRect(QPoint(0, 0), drawn));
}

QImage PageView::loadPart(const PageFile& page, QSize drawn, const QRect& part)
{
    if (page.isDrawnByDocument())
        return page.document->renderPart(page.documentPage, drawn, part);
    ImageEngine image;
    image.LoadRegion(page.path, uncroppedDrawing(drawn, page.size, page.crop),
                     onUncroppedDrawing(part, drawn, page.size, page.crop));
    image.NormalizeColorDepth(0, 0, 0);
    return image.toQImage();
}

void PageView::ShowPic(const QString& path)
{
    m_prepared = QImage();
    if (!takePrefetched(path)) {
        // The header says the page's size; the pixels are read when it is drawn.
        const PageFile page = readSource(path, cropOn(), m_pageSource);
        // An ordinary page is opened as it is drawn, so that a file that cannot be decoded
        // leaves the page before on screen; a larger one is opened only in parts.
        if (pixelCount(page.size) <= kOrdinaryPagePixels && !page.isDrawnByDocument())
            loadForDrawing(page, false, false);
        m_pageSize = page.shown();
        m_sourceSize = page.size;
        m_crop = page.crop;
        m_pageImage.clear();
    }
    m_pinned = false;
    m_currentPageFile = path;
    m_secondPageFile.clear();
    m_spread.reset();
    m_pageChanged = true;
}

ImageEngine PageView::joinSpread(const std::pair<PageFile, PageFile>& spread, bool correct, bool sharpen)
{
    return ImageEngine::sideBySide(loadForDrawing(spread.first, correct, sharpen, ImageEngine::Loading::InMemory),
                                   loadForDrawing(spread.second, correct, sharpen, ImageEngine::Loading::InMemory));
}

void PageView::ShowSpread(const QString& left, const QString& right)
{
    PageFile leftPage = readSource(left, false, m_pageSource);
    PageFile rightPage = readSource(right, false, m_pageSource);
    if (cropOn() && !leftPage.isDrawnByDocument() && !rightPage.isDrawnByDocument()) {
        // Both pages lose the same share of each side, so the spread stays one picture.
        const auto [leftCrop, rightCrop] = CropMargins::forSpread(findCrop(left, leftPage.size), leftPage.size,
                                                                  findCrop(right, rightPage.size), rightPage.size);
        leftPage.crop = leftCrop;
        rightPage.crop = rightCrop;
    }
    // Only the headers are read here: the two pages are read and joined where they are
    // drawn, on a worker for the smooth drawing, and whenever the whole picture is needed.
    m_spread = std::make_pair(leftPage, rightPage);
    m_prepared = QImage();
    m_pageImage.clear();
    m_pageSize = spreadSize(leftPage.shown(), rightPage.shown());
    m_sourceSize = m_pageSize;
    m_crop = QMargins();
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
    m_pageImage = m_spread ? joinSpread(*m_spread, isOn(m_inputs.colourCorrection), isOn(m_inputs.sharpening))
                           : loadForDrawing(currentSource(), isOn(m_inputs.colourCorrection),
                                            isOn(m_inputs.sharpening), ImageEngine::Loading::InMemory);
}

ImageEngine& PageView::pageForChange()
{
    ensurePageImage();
    m_pinned = true;
    m_smoothDrawing.reset();
    return m_pageImage;
}

// A page held only for a copy may be held reduced; the page is laid out at its own size
// unless what is held is what is shown (turned, flipped, a spread).
int PageView::pageWidth() const
{
    return m_pinned && !m_pageImage.isEmpty() ? m_pageImage.Width() : m_pageSize.width();
}

int PageView::pageHeight() const
{
    return m_pinned && !m_pageImage.isEmpty() ? m_pageImage.Height() : m_pageSize.height();
}

bool PageView::correctionsOn() const
{
    return isOn(m_inputs.colourCorrection) || isOn(m_inputs.sharpening);
}

bool PageView::cropOn() const
{
    return isOn(m_inputs.cropMargins);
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
    const QSize device = devicePixels(m_picture->size(), devicePixelRatioF());
    return m_smoothDrawing && m_smoothDrawing->file == m_currentPageFile && m_smoothDrawing->size == device
        && (chooseDrawMethod(currentZoom(), false, isOn(m_inputs.smoothScaling)) == DrawMethod::Smooth
            || drawingFor(device) == PageDrawing::Scaled);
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
    updateParts();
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
    const PageDrawing drawing = drawingFor(device);
    // Only a page decoded at the size drawn is never held whole: it has no plain stretch.
    const bool scaled = drawing == PageDrawing::Scaled;
    // Any drawing supersedes a smooth one still on its way.
    supersedeDrawings();
    m_finalDrawnEarly = false;
    if (drawing != PageDrawing::Parts)
        forgetParts();
    try {
        if (!hasPage() || w <= 0 || h <= 0) {
            m_picture->clearPicture();
        } else if (drawing == PageDrawing::Parts) {
            drawInParts(device);
        } else if (fastresize && drawPrepared(device.width(), device.height())) {
            m_finalDrawnEarly = true;
        } else if (fastresize && m_pageChanged && (scaled || chooseDrawMethod(zoom, false, smooth) == DrawMethod::Smooth)) {
            // A new page: its smooth drawing starts at once and is the first one shown.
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
            if (m_lastMethod == DrawMethod::PlainStretch && fastresize && (m_pageImage.isEmpty() || scaled)
                && m_picture->hasPicture()) {
                // The quick pass of a resize stretches what is on screen; the final pass follows.
                m_picture->setStretched(m_picture->picture());
            } else if (m_lastMethod == DrawMethod::Smooth || scaled) {
                m_lastMethod = DrawMethod::Smooth;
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
    // A page kept in memory (turned, flipped) is drawn from there; any other from its file,
    // a large one decoded straight at the size drawn.
    const bool scaled = drawingFor(QSize(width, height)) == PageDrawing::Scaled;
    const ImageEngine kept = scaled ? ImageEngine() : m_pageImage;
    const PageFile page = currentSource();
    const QString path = m_currentPageFile;
    const bool correct = isOn(m_inputs.colourCorrection);
    const bool sharpen = isOn(m_inputs.sharpening);
    m_smoothPending = true;
    m_smoothDrawing = SmoothDrawing{path, QSize(width, height)};
    ++m_smoothDrawsStarted;
    QPointer<PageView> self(this);
    // The page on screen goes before pages decoded ahead.
    m_workers.start(
        [self, kept, page, spread = m_spread, scaled, correct, sharpen, width, height, generation, live = m_drawGeneration,
         decodes = m_decodesRun] {
            if (live->load() != generation)
                return;
            ++*decodes;
            QImage screen;
            int errorNumber = 0;
            QString error;
            // Whatever fails is the drawing's failure: nothing may leave a pool thread.
            runCaught([&] {
                if (scaled) {
                    screen = loadDrawn(page, QSize(width, height));
                    return;
                }
                if (kept.isEmpty() && spread) {
                    screen = joinSpread(*spread, correct, sharpen).toQImageScaled(width, height, true);
                    return;
                }
                screen = kept.isEmpty() ? drawSmoothly(page, correct, sharpen, QSize(width, height))
                                        : kept.toQImageScaled(width, height, true);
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
    m_standInPending = true;
    const quint64 generation = ++*m_standInGeneration;
    const PageFile page = currentSource();
    const QSize size = standInSize(device, viewportPixels());
    QPointer<PageView> self(this);
    // After the part on screen, which is what the reader looks at.
    m_workers.start(
        [self, page, size, generation, live = m_standInGeneration, decodes = m_decodesRun] {
            if (live->load() != generation)
                return;
            ++*decodes;
            QImage image;
            int errorNumber = 0;
            QString error;
            runCaught([&] { image = loadDrawn(page, size); }, [&](const Error& e) {
                errorNumber = e.number;
                error = e.description;
            });
            malloc_trim(0);
            runCaught([&] {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation, image, errorNumber, error] {
                        if (self)
                            self->finishStandIn(generation, image, errorNumber, error);
                    },
                    Qt::QueuedConnection);
            }, [](const Error&) {});
        },
        1);
}

void PageView::finishStandIn(quint64 generation, const QImage& image, int errorNumber, const QString& error)
{
    if (generation != m_standInGeneration->load())
        return;
    m_standInPending = false;
    if (!error.isEmpty()) {
        Q_EMIT drawingFailed(Error(errorNumber, error));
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
    m_partPending = true;
    const quint64 generation = ++*m_partGeneration;
    const PageFile page = currentSource();
    const QSize drawn = m_partsDrawn;
    const QRect part = m_partWanted;
    QPointer<PageView> self(this);
    // Before anything else: the reader is looking at the place it is for.
    m_workers.start(
        [self, page, drawn, part, generation, live = m_partGeneration, decodes = m_decodesRun] {
            if (live->load() != generation)
                return;
            ++*decodes;
            QImage image;
            int errorNumber = 0;
            QString error;
            runCaught([&] { image = loadPart(page, drawn, part); }, [&](const Error& e) {
                errorNumber = e.number;
                error = e.description;
            });
            malloc_trim(0);
            runCaught([&] {
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, generation, part, image, errorNumber, error] {
                        if (self)
                            self->finishPart(generation, part, image, errorNumber, error);
                    },
                    Qt::QueuedConnection);
            }, [](const Error&) {});
        },
        2);
}

void PageView::finishPart(quint64 generation, const QRect& part, const QImage& image, int errorNumber,
                          const QString& error)
{
    if (generation != m_partGeneration->load())
        return;   // the page, its size or the place on it changed meanwhile
    m_partPending = false;
    if (!error.isEmpty()) {
        // Asked again only when the reader moves on.
        Q_EMIT drawingFailed(Error(errorNumber, error));
        return;
    }
    ++m_partsDecoded;
    m_picture->setPart(image, QRect(part.topLeft(), image.size()));
    drawn();
}

void PageView::forgetParts(bool standInToo)
{
    ++*m_partGeneration;
    m_partPending = false;
    m_partWanted = QRect();
    m_partsDrawn = QSize();
    m_picture->clearPart();
    if (!standInToo)
        return;
    ++*m_standInGeneration;
    m_standInPending = false;
    m_standInFile.clear();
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
    updateParts();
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
    m_resizeTimer.stop();
    m_prefetchPath.clear();
    m_prepared = QImage();
    m_finalDrawnEarly = false;
    m_prefetchJob.cancel();
    supersedeDrawings();
    m_pageImage.clear();
    m_pageSource.reset();
    m_pageSize = QSize();
    m_sourceSize = QSize();
    m_crop = QMargins();
    forgetParts();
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
