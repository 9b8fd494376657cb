#pragma once

#include "common/Error.h"
#include "decoder/PageDecoder.h"
#include "decoder/PageFile.h"
#include "decoder/PageParts.h"
#include "decoder/WholePage.h"
#include "loading/PageSource.h"
#include "view/LoupeFeed.h"
#include "view/LoupeMath.h"
#include "view/PageFraming.h"
#include "reading/SpreadLayout.h"
#include "view/RenderMath.h"
#include "view/ViewOptions.h"

#include <QDateTime>
#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class QScrollBar;
class QWheelEvent;

namespace strivela {

class Loupe;

class PagePicture;
class cScrollBars;

// The viewport: shows the current page for the zoom mode, with its scroll bars, drag
// panning and the two drawing passes (a plain stretch at once, a smooth resample 100 ms
// after the last change).
class PageView : public QWidget {
    Q_OBJECT
public:
    // What the view reads from the toolbars; the toolbars stay the only copy of it.
    // The quick pass draws at once by plain stretching; the final one resamples smoothly when
    // smooth scaling is on.
    enum class Pass { Quick, Final };

    // Pages are read and drawn on the decoder's threads.
    explicit PageView(PageDecoder& decoder, QWidget* parent = nullptr);
    ~PageView() override;

    // The options the page is drawn with from now on; the caller draws again where they matter.
    void setOptions(const ViewOptions& options) { m_options = options; }
    const ViewOptions& options() const { return m_options; }
    // The open document that draws pages itself (a DjVu book), or none.
    void setPageSource(std::shared_ptr<PageSource> source) { m_pageSource = std::move(source); }

    // Loads, corrects and shows a page file; throws Error and keeps the page on screen when
    // the file cannot be decoded. Does not redraw: the caller applies the zoom.
    void ShowPic(const QString& path);
    // Shows one half of a wide page as ShowPic shows a page (half 1 or 2, in reading order):
    // the half is the page for everything done with it, drawing, copying, saving, the loupe.
    void ShowHalf(const QString& path, int half, ReadingDirection direction);
    // The half on screen, 0 for a whole page.
    int shownHalf() const { return m_half; }
    // Shows the broken-page mark, with reason written in it, in the place of the page path
    // that cannot be read: the reader sees that the turn happened. The next page reads on.
    void showBroken(const QString& path, const QString& reason);
    bool isBroken() const { return m_brokenReason.has_value(); }
    // Shows two pages side by side as one picture, left and right as they stand on screen;
    // throws Error and keeps the picture on screen as ShowPic does.
    void ShowSpread(const QString& left, const QString& right);
    // Decodes a page that is likely to be shown next, away from the window's thread, with
    // its corrections and its smooth drawing at the size the viewport will give it, so that
    // ShowPic finds it ready and a turn shows the final picture at once.
    void prefetch(const QString& path);
    // The geometry a page is drawn for now.
    ViewGeometry currentGeometry() const;
    QString prefetchedPath() const { return m_aheadPath; }
    void ResizePicture(Pass pass);
    // Draws the page for its size now: the quick pass by plain stretching (nothing when file
    // and size are as last drawn), the final one smoothly when smoothing is on.
    void RefreshPic(Pass pass);
    void ScrollApply(bool vertVis, bool horVis);
    // A layout of the page in place of the zoom box's, asked for each time the page is laid
    // out (reading by panels frames one panel so); none from it, or no framer, lets the zoom
    // box lay the page out. A framed page has no scroll bars and is drawn as a fit mode is.
    using Framer = std::function<std::optional<PageFraming>()>;
    void setFramer(Framer framer) { m_framer = std::move(framer); }
    bool isFramed() const { return m_framed; }
    // The viewport's resize handler: a quick pass now and the final pass later.
    void resizeHandler();
    // Pages are drawn only from the view's first time on screen on (until then a page shown
    // waits): for a window whose size changes as it is mapped. Once the window system has
    // given the window its size, the page's drawing for it starts without waiting for the paint.
    void drawOnceOnScreen();
    void forgetLastSize();
    void forgetLastFile();
    // The next page shown opens scrolled to its bottom, as a reader going back through the
    // pages meets it; false takes back a wish no page came for.
    void openNextAtBottom(bool atBottom = true) { m_nextAtBottom = atBottom; }
    // Where inView (the view's coordinates) falls on the page, as fractions of its size.
    QPointF pageFractionAt(QPoint inView) const;
    // The point of the page at fraction stays under inView through the zoom changes that
    // follow, as under a pinch's fingers, until the page changes.
    void holdPointAt(QPointF fraction, QPoint inView);
    // Back to the empty view of a closed comic.
    void clearPage();

    // Work on the page whole (copy, save, print, turn, flip), on the decoder's threads. A
    // change (a turn, a flip) is kept for the page's life and drawn once made. A page of more
    // than kOrdinaryPagePixels is read reduced to kHeldPagePixels, as large as memory allows;
    // the view shows such a page from its file.
    void workOnPage(WholePage::Work work);
    const WholePage& wholePage() const { return *m_whole; }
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

    // A smooth drawing is resampled away from the window's thread and shown when ready: it is
    // on its way, or waits for the page's borders to be found.
    bool isSmoothDrawPending() const { return m_smoothPending || m_cropProbe.has_value(); }
    // True when the page on screen came with its smooth drawing made ahead.
    bool shownFromPrefetch() const { return m_finalDrawnEarly; }
    // Whether the decoder's threads still have work of this view's page on hand.
    bool isWorking() const
    {
        return m_jobsUnderWay->load() > 0 || m_whole->isWorking() || m_decoder.isUnderWay(m_aheadKey)
            || m_decoder.isUnderWay(m_wantedKey) || m_decoder.isUnderWay(m_partKey) || m_decoder.isUnderWay(m_standInKey);
    }
    // How the page on screen is drawn for its size now, and, for a page drawn in parts,
    // whether the part asked for is still on its way.
    PageDrawing pageDrawing() const;
    bool isPartPending() const { return m_partPending || m_standInPending; }

    // The magnifier over the page: it follows the pointer and shows the pixels of the page's
    // file itself, read a region at a time on the decoder's threads, never the drawing on
    // screen. A page turned or flipped shows nothing in it.
    void setLoupeShown(bool shown);
    bool isLoupeShown() const { return m_loupeFeed->isShown(); }
    void setLoupeLook(LoupeLook look);
    LoupeLook loupeLook() const { return m_loupeFeed->look(); }
    // The loupe centred on position (the view's coordinates), its pixels asked for there.
    void moveLoupeTo(QPoint position);
    Loupe* loupe() const { return m_loupeFeed->loupe(); }
    bool isLoupePending() const { return m_loupeFeed->isPending(); }

Q_SIGNALS:
    // A drawing of the page failed; the broken-page mark stands in its place.
    void drawingFailed(const strivela::Error& error);
    void contextMenuWanted(QPoint globalPosition);
    void fileDropped(const QString& path);
    // The view was first put on the screen.
    void firstPainted();
    // A drawing of the page was put up.
    void pageDrawn();
    // A spread's size changed once its borders were found.
    void sourceSizeChanged();
    // Work on the page whole failed (reading it, a turn, a copy, a save).
    void workFailed(const strivela::Error& error);
    // The wheel changed the loupe's power or size.
    void loupeLookChanged(strivela::LoupeLook look);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct CropProbe {
        std::vector<PageFile> pages;
        int half = 0;
        ReadingDirection direction = ReadingDirection::LeftToRight;
    };

    void layoutScrollBars();
    void layOutFramed(const PageFraming& framing, Pass pass);
    void onScrollChange(int bar);
    void onResizeTimer();
    void dragTo(QPoint position);
    void placePicture();
    Zoom currentZoom() const;
    void startSmoothDraw(int width, int height);
    void finishSmoothDraw(quint64 generation, const QImage& screen, const std::optional<Error>& error);
    bool smoothDrawingStillFits() const;
    void drawn();
    void supersedeDrawings();
    void drawBroken();
    // A drawing failed: the mark replaces the page, and the controller is told.
    void failDrawing(const Error& error);
    int pageWidth() const;
    int pageHeight() const;

    PageFile currentSource() const;
    void showFile(const QString& path, int half, ReadingDirection direction);
    // The page changed: what its whole picture is read from.
    void readWholeFrom(const PageFile& page);
    // The page's (or half's) size and crop, as the view lays it out.
    void placeFile(const PageFile& page, int half, ReadingDirection direction);
    void placeSpread(const PageFile& left, const PageFile& right);
    // Runs work on the decoder's threads, unless live has moved past generation by the time
    // its turn comes, and hands what it made (none when it failed) to done on this thread;
    // the view counts it as under way until then.
    template <typename Result>
    void readOffThread(PageDecoder::Priority priority, const std::shared_ptr<std::atomic<quint64>>& live,
                       quint64 generation, std::function<Result()> work,
                       std::function<void(const std::optional<Result>&)> done);
    void probeCrop(CropProbe probe);
    void cropFound(quint64 generation, const std::optional<QVector<QMargins>>& crops);
    void dropCropProbe();
    void onPageTransformed();
    // Makes a picture on the decoder's threads, unless live moved on from generation before its
    // turn came, and hands it or its failure to finish on this thread.
    using Finish = std::function<void(const QImage& picture, const std::optional<Error>& error)>;
    void makePicture(PageDecoder::Priority priority, const std::shared_ptr<std::atomic<quint64>>& live,
                     quint64 generation, std::function<QImage()> make, Finish finish);

    QSize viewportPixels() const;
    PageDrawing drawingFor(QSize device) const;
    bool correctionsOn() const;
    bool cropOn() const;
    QRect visiblePart() const;
    void drawInParts(QSize device);
    void requestStandIn(QSize device);
    void updateParts();
    void finishPart(const QRect& part, const QImage& image, const std::optional<Error>& error);
    void finishStandIn(const QImage& image, const std::optional<Error>& error);
    void forgetParts(bool standInToo = true);
    void updateLoupe();
    // Ctrl with the wheel changes the loupe's power, Shift its size; true when it did.
    bool wheelOverLoupe(const QWheelEvent& wheel);

    // A page read ahead: its header, read on the decoder's threads, and the file as it was.
    struct AheadPage {
        PageFile page;
        std::pair<qint64, qint64> stamp;
        bool cropping = false;
    };
    void aheadRead(quint64 generation, const std::optional<AheadPage>& ahead);
    // The header of path read ahead, when it still holds for the file and the view.
    std::optional<PageFile> takeAhead(const QString& path);
    void forgetAhead();
    // What the decoder is asked for to draw page at size from its file, as the view is set now.
    DecodeKey lookKey(const PageFile& page, QSize size, bool scaled) const;
    bool drawsFromFile(QSize device) const;
    bool drawKept(QSize device);
    void requestDrawing(QSize size);
    // The page drawn without smoothing, at size or, drawn larger than its own, at its own size
    // and stretched as it is painted.
    void requestPlainDrawing(QSize device);
    void showDecoded(const DecodeKey& key, const QImage& picture);
    void onDecoded(const DecodeResult& result);
    // Lets the decoder drop key unless it is on screen, waited for or read ahead.
    void forgetKey(const DecodeKey& key);
    void forgetLetGo();

    PageDecoder& m_decoder;
    QPointer<PageDecoder> m_decoderAlive;
    WholePage* m_whole = nullptr;
    std::shared_ptr<PageSource> m_pageSource;
    // The two pages of the spread on screen; none for a single page.
    std::optional<SpreadFiles> m_spread;
    // Pictures asked of the decoder and not yet handed back.
    std::shared_ptr<std::atomic<int>> m_jobsUnderWay = std::make_shared<std::atomic<int>>(0);
    ViewOptions m_options;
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
    bool m_smoothPending = false;
    // The page read ahead, its header once read, and the drawing asked for it. The drawing on
    // screen and the one waited for are the decoder's too, kept in its cache until replaced.
    QString m_aheadPath;
    std::optional<AheadPage> m_ahead;
    std::shared_ptr<std::atomic<quint64>> m_aheadGeneration = std::make_shared<std::atomic<quint64>>(0);
    DecodeKey m_aheadKey;
    // The borders of the page shown (or of the spread's two) being found on the decoder's
    // threads; the page is laid out and drawn once they are known.
    std::optional<CropProbe> m_cropProbe;
    std::shared_ptr<std::atomic<quint64>> m_cropGeneration = std::make_shared<std::atomic<quint64>>(0);
    DecodeKey m_shownKey;
    DecodeKey m_wantedKey;
    // Drawings let go of in this pass, forgotten once it is over.
    QVector<DecodeKey> m_toForget;
    bool m_plainStretched = false;
    // The quick pass already drew the final picture; the timer's pass then has nothing to do.
    bool m_finalDrawnEarly = false;
    bool m_pageChanged = false;
    QSize m_pageSize;     // of the page on screen as its file has it (cropped)
    QSize m_sourceSize;
    bool m_pinned = false;   // turned or flipped: kept in memory until the page changes
    bool m_nextAtBottom = false;
    bool m_atBottom = false;   // the page on screen was come to from the page after it
    struct ZoomAnchor {
        QPointF fraction;   // of the picture's size
        QPoint inView;
    };
    std::optional<ZoomAnchor> m_zoomAnchor;
    bool m_painted = false;
    bool m_waitForScreen = false;
    // Raised by every drawing; shared with the worker, so that a smooth drawing superseded
    // before it starts is not made at all.
    std::shared_ptr<std::atomic<quint64>> m_drawGeneration = std::make_shared<std::atomic<quint64>>(0);
    // What the smooth drawing on screen, or on its way, shows. A size change that leaves the
    // picture's size alone (the viewport's height under a fit-width page) needs no new one.
    struct SmoothDrawing {
        QString file;
        QSize size;
    };
    std::optional<SmoothDrawing> m_smoothDrawing;

    QMargins m_crop;
    int m_half = 0;
    // Why the page on screen could not be read, while its mark stands in its place.
    std::optional<QString> m_brokenReason;
    // A page drawn in parts: the drawing's size, the part asked for last, and the small copy
    // standing in for the rest. Each has its own generation, so that a part or a stand-in
    // asked for before the page, its size or the place on it changed is dropped.
    QSize m_partsDrawn;
    QRect m_partWanted;
    QString m_standInFile;
    bool m_partPending = false;
    bool m_standInPending = false;
    // The part of a huge page on screen and its reduced stand-in, as asked of the decoder.
    DecodeKey m_partKey;
    DecodeKey m_standInKey;
    // The window system gave the window its size while the view waits to be on screen.
    bool m_windowPlaced = false;
    std::unique_ptr<LoupeFeed> m_loupeFeed;
    Framer m_framer;
    bool m_framed = false;
};

} // namespace strivela
