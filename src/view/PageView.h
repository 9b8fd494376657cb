#pragma once

#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "view/RenderMath.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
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
    };

    // The quick pass draws at once by plain stretching; the final one resamples smoothly when
    // smooth scaling is on.
    enum class Pass { Quick, Final };

    explicit PageView(ImageEngine& pageImage, QWidget* parent = nullptr);
    ~PageView() override;

    void setInputs(Inputs inputs);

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

    // The page in memory at full size, read from its file when it was not kept: for what
    // needs the whole picture (copy). pageForChange() also keeps it for the page's life
    // (turns and flips).
    void ensurePageImage();
    ImageEngine& pageForChange();
    // The page's size as drawn, and as its file has it (before any turn).
    QSize pageSize() const { return QSize(pageWidth(), pageHeight()); }
    QSize sourceSize() const { return m_sourceSize; }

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
    static ImageEngine loadForDrawing(const QString& path, bool correct, bool sharpen,
                                      ImageEngine::Loading loading = ImageEngine::Loading::Streamed);
    // A spread's two pages joined when second is given, else the one page.
    static ImageEngine loadSpreadOrPage(const QString& path, const QString& second, bool correct, bool sharpen,
                                        ImageEngine::Loading loading = ImageEngine::Loading::Streamed);

    struct Prefetched {
        bool decoded = false;
        QSize pageSize;
        QSize sourceSize;
        QImage smooth;                       // its smooth drawing, when one was foreseen
        QDateTime modified;
        qint64 size = -1;
        bool colourCorrection = false;
        bool sharpening = false;
    };
    bool takePrefetched(const QString& path);

    ImageEngine& m_pageImage;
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
};

} // namespace strivela
