#pragma once

#include "common/Error.h"
#include "decoder/PageDecoder.h"
#include "decoder/PageSizeReader.h"
#include "reading/StripLayout.h"
#include "view/LoupeFeed.h"
#include "view/LoupeMath.h"
#include "view/RenderMath.h"

#include <QHash>
#include <QStringList>
#include <QWidget>

#include <atomic>
#include <memory>

class QScrollBar;

namespace strivela {
class Loupe;

}

namespace strivela {

// Continuous reading: the comic's pages one under the other, scrolled by the wheel, the keys,
// the scroll bars and dragging. Places come from the pages' header sizes (read away from the
// window's thread), so nothing on screen moves when pixels arrive, and an anchor holds what is
// on screen when a size becomes known. Only the pages near the viewport are asked of the
// decoder, at the size they are drawn; a page not decoded yet is a plain placeholder of its
// final size. It stands over the single-page view and covers it, so that full screen and the
// window's layout, which carry that view, carry this one too.
class ContinuousView : public QWidget {
    Q_OBJECT
public:
    // Pixels of one arrow key or wheel line.
    static constexpr int LineStep = 40;

    ContinuousView(PageDecoder& decoder, QWidget* parent);
    ~ContinuousView() override;

    // The comic's pages, a file for each; an empty name for a page still being unpacked.
    void setPages(const QStringList& files);
    // A page's file came (unpacked).
    void setPageFile(int page, const QString& file);
    void clear();
    int pageCount() const { return int(m_files.size()); }
    QString pageFile(int page) const { return m_files.value(page); }
    // The page's own size as its header gives it; invalid while not known.
    QSize pageSourceSize(int page) const { return m_sourceSizes.value(page); }
    bool isPageBroken(int page) const { return m_broken.contains(page); }
    QString failureOf(int page) const { return m_broken.value(page); }

    void setGap(int gap);
    void setZoom(const Zoom& zoom);

    // Scrolls so that page's top stands at the top of the viewport; page is current from here
    // until the user scrolls, even where the strip's end keeps it from reaching the top.
    void showPage(int page);
    // The page the caption, the page box and the strip follow: the one at the viewport's middle.
    int middlePage() const { return m_middle; }
    qint64 scrollTop() const { return m_scrollTop; }
    void scrollTo(qint64 top);
    void scrollBy(qint64 delta);
    // One screen further, or to the next page's top when that comes first; false at the end.
    bool scrollOneScreen();
    bool isAtEnd() const;
    const StripLayout& layout() const { return m_layout; }
    int viewportWidth() const;
    int viewportHeight() const;
    // Header sizes being read still.
    bool isReadingSizes() const { return m_sizes.isReading(); }

    // The magnifier over the pages, as the single-page view has it: the file's own pixels
    // under the pointer, a region at a time on the decoder's threads.
    void setLoupeShown(bool shown);
    bool isLoupeShown() const { return m_loupeFeed->isShown(); }
    void setLoupeLook(LoupeLook look);
    LoupeLook loupeLook() const { return m_loupeFeed->look(); }
    void moveLoupeTo(QPoint position);
    Loupe* loupe() const { return m_loupeFeed->loupe(); }
    bool isLoupePending() const { return m_loupeFeed->isPending(); }

Q_SIGNALS:
    // Scrolling brought another page to the middle of the viewport.
    void middlePageChanged(int page);
    // A key asked for a page (Home, End).
    void pageWanted(int page);
    void contextMenuWanted(QPoint globalPosition);
    // A page could not be decoded; it stays a placeholder with a broken mark.
    void pageFailed(int page, const strivela::Error& error);
    // A decoded picture was put on screen.
    void pageDrawn(int page);
    // A batch of header sizes was read and the pages placed by them.
    void sizesRead();
    // The view was first put on the screen.
    void firstPainted();
    // The wheel changed the loupe's power or size.
    void loupeLookChanged(strivela::LoupeLook look);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    StripZoom stripZoom() const;
    void relayout();
    void placeScrollBars();
    void updateScrollRange();
    void scrollChanged();
    void checkMiddle();
    void requestNearPages();
    QVector<DecodeKey> keysOf(int page, const QRect& around, const QSize& tile) const;
    QRect pageRect(int page) const;
    QSize deviceSize(const QSize& logical) const;
    void readSizes(const QVector<int>& pages);
    void onSizesRead(const QVector<PageSize>& sizes);
    void onDecoded(const DecodeResult& result);
    void paintPage(QPainter& painter, int page);
    void updateLoupe();

    PageDecoder& m_decoder;
    PageSizeReader m_sizes;
    QScrollBar* m_vbar = nullptr;
    QScrollBar* m_hbar = nullptr;
    QStringList m_files;
    QVector<QSize> m_sourceSizes;
    QHash<int, QString> m_broken;   // why each broken page could not be read
    StripLayout m_layout;
    Zoom m_zoom;
    int m_gap = 8;
    qint64 m_scrollTop = 0;
    int m_scrollLeft = 0;
    int m_middle = -1;
    bool m_settingBars = false;
    QPoint m_dragFrom;
    bool m_dragging = false;
    int m_wheelDelta = 0;
    bool m_painted = false;
    std::unique_ptr<LoupeFeed> m_loupeFeed;
};

} // namespace strivela
