#pragma once

#include "view/RenderMath.h"

#include <QDateTime>
#include <QFuture>
#include <QFutureWatcher>
#include <QImage>
#include <QTimer>

#include <vips/vips8>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QScrollBar;

namespace strivela {

class ImageEngine;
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

    PageView(ImageEngine& pageImage, ImageEngine& viewImage, QWidget* parent = nullptr);
    ~PageView() override;

    void setInputs(Inputs inputs);

    // Loads, corrects and shows a page file; throws Error and keeps the page on screen when
    // the file cannot be decoded. Does not redraw: the caller applies the zoom.
    void ShowPic(const QString& path);
    // Decodes a page that is likely to be shown next, away from the window's thread, so that
    // ShowPic finds it ready.
    void prefetch(const QString& path);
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

    QString currentPageFile() const { return m_currentPageFile; }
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
    bool isSmoothDrawPending() const { return m_smoothJob.isRunning(); }

Q_SIGNALS:
    void failure(const QString& message);
    void contextMenuWanted(QPoint globalPosition);
    void fileDropped(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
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
    void finishSmoothDraw();

    struct Prefetched {
        std::shared_ptr<ImageEngine> page;   // loaded and normalised; null when decoding failed
        QDateTime modified;
        qint64 size = -1;
    };
    bool takePrefetched(const QString& path);

    struct SmoothResult {
        vips::VImage picture;
        QImage screen;
        QString error;
        int errorNumber = 0;
    };

    ImageEngine& m_pageImage;
    ImageEngine& m_viewImage;
    Inputs m_inputs;
    PagePicture* m_picture = nullptr;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    QWidget* m_corner = nullptr;
    cScrollBars* m_scroll = nullptr;
    QTimer m_resizeTimer;
    int m_scrollBarWidth = 0;

    QString m_currentPageFile;
    std::optional<QString> m_lastViewFile;   // none: the next page is drawn afresh
    float m_lastViewWidth = 0;
    float m_lastViewHeight = 0;
    QPoint m_dragStart;
    bool m_isDragging = false;
    DrawMethod m_lastMethod = DrawMethod::PlainStretch;
    int m_drawCount = 0;
    QFutureWatcher<SmoothResult> m_smoothJob;
    QFuture<Prefetched> m_prefetchJob;
    QString m_prefetchPath;
    quint64 m_drawGeneration = 0;
    quint64 m_smoothGeneration = 0;
};

} // namespace strivela
