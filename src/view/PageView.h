#pragma once

#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "loading/PageSource.h"
#include "view/PageParts.h"
#include "view/RenderMath.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QMargins>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QScrollBar;

namespace strivela {

class PagePicture;
class cScrollBars;

// The viewport: shows the current page for the zoom mode, with its scroll bars, drag
// panning and the two drawing passes (a plain stretch at once, a smooth resample 100 ms
// after the last change).
class PageView : public QWidget {
    Q_OBJECT
public:
    // What the view reads from the toolbars; the toolbars stay the only copy of it.
    struct Inputs {
        std::function<int()> zoomIndex;
        std::function<QString()> zoomText;
        std::function<bool()> smoothScaling;
        std::function<bool()> colourCorrection;
        std::function<bool()> sharpening;
        // Uniform white or black borders are trimmed from each page before it is fitted.
        std::function<bool()> cropMargins;
    };

    // The quick pass draws at once by plain stretching; the final one resamples smoothly when
    // smooth scaling is on.
    enum class Pass { Quick, Final };

    explicit PageView(ImageEngine& pageImage, QWidget* parent = nullptr);
    ~PageView() override;

    void setInputs(Inputs inputs);
    // The open document that draws pages itself (a DjVu book), or none.
    void setPageSource(std::shared_ptr<PageSource> source) { m_pageSource = std::move(source); }

    // Loads, corrects and shows a page file; throws Error and keeps the page on screen when
    // the file cannot be decoded. Does not redraw: the caller applies the zoom.
    void ShowPic(const QString& path);
    // Shows two pages side by side as one picture, left and right as they stand on screen;
    // throws Error and keeps the picture on screen as ShowPic does.
    void ShowSpread(const QString& left, const QString& right);
    // Decodes a page that is likely to be shown next, away from the window's thread, with
    // its corrections and its smooth drawing at the size the viewport will give it, so that
    // ShowPic finds it ready and a turn shows the final picture at once.
    void prefetch(const QString& path);
    // The geometry a page is drawn for now.
    ViewGeometry currentGeometry() const;
    QString prefetchedPath() const { return m_prefetchPath; }
    void ResizePicture(Pass pass);
    void RefreshPic(bool afterInterpolation, bool fastresize);
    void ScrollApply(bool vertVis, bool horVis);
    // The viewport's resize handler: a quick pass now and the final pass later.
    void resizeHandler();
    void forgetLastSize();
    void forgetLastFile();
    // Back to the empty view of a closed comic.
    void clearPage();

    // The page in memory, read from its file when it was not kept: for what needs the whole
    // picture (copy, save, print). pageForChange() also keeps it for the page's life (turns
    // and flips). A page of more than kOrdinaryPagePixels is read reduced to kHeldPagePixels,
    // as large as memory allows; the view shows such a page from its file.
    void ensurePageImage();
    ImageEngine& pageForChange();
    // The page's size as drawn, and as its file has it (before any turn).
    QSize pageSize() const { return QSize(pageWidth(), pageHeight()); }
    QSize sourceSize() const { return m_sourceSize; }
    // The borders trimmed from the page on screen, in its file's pixels (none when cropping
    // is off or the page has no border to trim).
    QMargins cropMargins() const { return m_crop; }

    QString currentPageFile() const { return m_currentPageFile; }
    // The other page of a spread on screen; empty for a single page.
    QString currentSecondFile() const { return m_secondPageFile; }
    bool hasPage() const { return !m_currentPageFile.isEmpty(); }
    int innerWidth() const;
    int innerHeight() const;
    int scrollBarWidth() const { return m_scrollBarWidth; }
    PagePicture* picture() const { return m_picture; }
    cScrollBars* scrollBars() const { return m_scroll; }
    QTimer* resizeTimer() { return &m_resizeTimer; }

    // What the last drawing did, for the caption and for checks of the drawing passes.
    DrawMethod lastDrawMethod() const { return m_lastMethod; }
    int drawCount() const { return m_drawCount; }
    // A smooth drawing is resampled away from the window's thread and shown when ready.
    bool isSmoothDrawPending() const { return m_smoothPending; }
    // True when the page on screen came with its smooth drawing made ahead.
    bool shownFromPrefetch() const { return m_finalDrawnEarly; }
    int smoothDrawsStarted() const { return m_smoothDrawsStarted; }
    // Pages read and resampled on the worker so far, and whether it is busy: work that went
    // stale before its turn is dropped unread.
    int decodesRun() const { return m_decodesRun->load(); }
    bool isWorking() const { return m_workers.activeThreadCount() > 0; }
    // How the page on screen is drawn for its size now, and, for a page drawn in parts, the
    // part of the drawing (device pixels) asked for and whether it is still on its way.
    PageDrawing pageDrawing() const;
    QRect partWanted() const { return m_partWanted; }
    bool isPartPending() const { return m_partPending || m_standInPending; }
    int partsDecoded() const { return m_partsDecoded; }

Q_SIGNALS:
    // A drawing of the page failed; the page on screen stays as it was.
    void drawingFailed(const strivela::Error& error);
    void contextMenuWanted(QPoint globalPosition);
    void fileDropped(const QString& path);
    // The view was first put on the screen.
    void firstPainted();
    // A drawing of the page was put up.
    void pageDrawn();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void layoutScrollBars();
    void onScrollChange(int bar);
    void onResizeTimer();
    void dragTo(QPoint position);
    void placePicture();
    Zoom currentZoom() const;
    void startSmoothDraw(int width, int height);
    void finishSmoothDraw(quint64 generation, const QImage& screen, int errorNumber, const QString& error);
    bool drawPrepared(int width, int height);
    bool smoothDrawingStillFits() const;
    void drawn();
    void supersedeDrawings();
    int pageWidth() const;
    int pageHeight() const;

    // A page file as the view draws it: its size and the borders trimmed from it. A page of an
    // open document (a DjVu book) is drawn by the document at the size shown, never cropped.
    struct PageFile {
        QString path;
        QSize size;          // the file's own, turned as its orientation says
        QMargins crop;
        std::shared_ptr<PageSource> document;
        int documentPage = -1;
        QSize shown() const { return croppedSize(size, crop); }
        bool isDrawnByDocument() const { return documentPage >= 0; }
    };
    PageFile currentSource() const;
    static PageFile readSource(const QString& path, bool crop, const std::shared_ptr<PageSource>& document);
    static QMargins findCrop(const QString& path, QSize size);
    static ImageEngine loadForDrawing(const PageFile& page, bool correct, bool sharpen,
                                      ImageEngine::Loading loading = ImageEngine::Loading::Streamed);
    // The smooth drawing of a page at size, from its file.
    static QImage drawSmoothly(const PageFile& page, bool correct, bool sharpen, QSize size);
    // The page (cropped) decoded straight at drawn, or only the part of that drawing.
    static QImage loadDrawn(const PageFile& page, QSize drawn);
    static QImage loadPart(const PageFile& page, QSize drawn, const QRect& part);
    static ImageEngine loadFromDocument(const PageFile& page, QSize drawn);

    QSize viewportPixels() const;
    PageDrawing drawingFor(QSize device) const;
    bool correctionsOn() const;
    bool cropOn() const;
    QRect visiblePart() const;
    void drawInParts(QSize device);
    void requestStandIn(QSize device);
    void updateParts();
    void finishPart(quint64 generation, const QRect& part, const QImage& image, int errorNumber, const QString& error);
    void finishStandIn(quint64 generation, const QImage& image, int errorNumber, const QString& error);
    void forgetParts(bool standInToo = true);
    // A spread's two pages, each as its file has it, joined side by side.
    static ImageEngine joinSpread(const std::pair<PageFile, PageFile>& spread, bool correct, bool sharpen);

    struct Prefetched {
        bool decoded = false;
        QSize pageSize;
        QSize sourceSize;
        QImage smooth;                       // its smooth drawing, when one was foreseen
        QDateTime modified;
        qint64 size = -1;
        QMargins crop;
        bool colourCorrection = false;
        bool sharpening = false;
        bool cropping = false;
    };
    bool takePrefetched(const QString& path);

    ImageEngine& m_pageImage;
    std::shared_ptr<PageSource> m_pageSource;
    // The two pages of the spread on screen; none for a single page.
    std::optional<std::pair<PageFile, PageFile>> m_spread;
    // Decoding and resampling of pages run here, apart from the thumbnails' threads, so a
    // page never queues behind them; the page on screen goes before the pages ahead.
    QThreadPool m_workers;
    Inputs m_inputs;
    PagePicture* m_picture = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QWidget* m_corner = nullptr;
    cScrollBars* m_scroll = nullptr;
    QTimer m_resizeTimer;
    int m_scrollBarWidth = 0;

    QString m_currentPageFile;
    QString m_secondPageFile;
    std::optional<QString> m_lastViewFile;   // none: the next page is drawn afresh
    float m_lastViewWidth = 0;
    float m_lastViewHeight = 0;
    QPoint m_dragStart;
    bool m_isDragging = false;
    DrawMethod m_lastMethod = DrawMethod::PlainStretch;
    int m_drawCount = 0;
    bool m_smoothPending = false;
    QFuture<Prefetched> m_prefetchJob;
    QString m_prefetchPath;
    // The smooth drawing of the page just taken from the prefetch, until it is drawn.
    QImage m_prepared;
    QString m_preparedFile;
    // The quick pass already drew the final picture; the timer's pass then has nothing to do.
    bool m_finalDrawnEarly = false;
    bool m_pageChanged = false;
    QSize m_pageSize;     // of the page on screen while it is not held in m_pageImage
    QSize m_sourceSize;
    bool m_pinned = false;   // turned or flipped: kept in memory until the page changes
    bool m_painted = false;
    // Raised by every drawing; shared with the worker, so that a smooth drawing superseded
    // before it starts is not made at all.
    std::shared_ptr<std::atomic<quint64>> m_drawGeneration = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<int>> m_decodesRun = std::make_shared<std::atomic<int>>(0);
    // What the smooth drawing on screen, or on its way, shows. A size change that leaves the
    // picture's size alone (the viewport's height under a fit-width page) needs no new one.
    struct SmoothDrawing {
        QString file;
        QSize size;
    };
    std::optional<SmoothDrawing> m_smoothDrawing;
    int m_smoothDrawsStarted = 0;

    QMargins m_crop;
    // A page drawn in parts: the drawing's size, the part asked for last, and the small copy
    // standing in for the rest. Each has its own generation, so that a part or a stand-in
    // asked for before the page, its size or the place on it changed is dropped.
    QSize m_partsDrawn;
    QRect m_partWanted;
    QString m_standInFile;
    bool m_partPending = false;
    bool m_standInPending = false;
    int m_partsDecoded = 0;
    std::shared_ptr<std::atomic<quint64>> m_partGeneration = std::make_shared<std::atomic<quint64>>(0);
    std::shared_ptr<std::atomic<quint64>> m_standInGeneration = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace strivela
