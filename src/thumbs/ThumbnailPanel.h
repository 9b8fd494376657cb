#pragma once

#include "common/Command.h"
#include "decoder/PageDecoder.h"
#include "thumbs/ThumbCache.h"
#include "thumbs/ThumbSlot.h"
#include "thumbs/ThumbnailFeed.h"

#include <QTimer>
#include <QVector>
#include <QWidget>

#include <vector>

class QScrollBar;

namespace strivela {

class ThumbnailHost;
class cScrollBars;

// The strip of page thumbnails left of the viewport ("Picture7"). A fixed set of slots, enough
// for the screen's height, is refilled from a first page index; the strip's scroll value is the
// page wanted in the first slot. A click on a slot asks for its page (pageChosen); the strip
// marks the page the reader stands on when told so through GotoThumb. The pictures come from
// the page decoder through a ThumbnailFeed, each drawn in its slot when it comes.
//
// Owner's calls: ThumbInit() once at start-up; prepareForComic() when a comic's page list is
// ready; GotoThumb(index) whenever the reader's place changes; clear() when the comic is
// closed. Resizes are followed by the panel itself.
class ThumbnailPanel : public QWidget {
    Q_OBJECT
public:
    // firstSlotPage while the slots must be refilled whatever page is asked for.
    static constexpr int RefillMarker = -10;

    static constexpr int FrameWidth = 80;
    static constexpr int FrameHeight = 124;
    static constexpr int FrameLeft = 15;
    static constexpr int FirstFrameTop = 6;
    static constexpr int FrameLine = 3;
    static constexpr int PictureWidth = 76;
    static constexpr int PictureHeight = 120;
    static constexpr int CaptionCentre = 53;
    static constexpr int CaptionGap = 3;
    static constexpr int SlotGap = 10;
    static constexpr int ThumbTimerMs = 50;

    // Thumbnails are made on the decoder's threads, after the page on screen and its read-ahead.
    ThumbnailPanel(ThumbnailHost& host, PageDecoder& decoder, QWidget* parent = nullptr);

    // Creates the slots for the primary screen's height, or for the given height.
    void ThumbInit();
    void ThumbInit(int screenHeight);

    void prepareForComic();
    // As a click on the first slot would: asks for the first page.
    void selectFirstPage();
    void clear();
    // The window skin's gradient, shown behind the slots instead of the panel's own shading.
    void setBackground(const QImage& gradient);
    // A slot showing a page still waits for its picture.
    bool thumbnailsPending() const { return m_feed.isPending(); }
    // While the page the reader asked for is being drawn, no thumbnail is asked for: beside it
    // they would take the processor it needs. They are asked for once released, or after
    // ThumbnailFeed::HoldLimitMs. clear() releases too.
    void holdThumbnails() { m_feed.hold(); }
    void releaseThumbnails() { m_feed.release(); }
    bool thumbnailsHeld() const { return m_feed.isHeld(); }
    void onWindowResized();
    // The page's file is there now: a slot showing it gets its thumbnail.
    void pageReady(int page);
    // The page could not be decoded: its slot shows the broken-page mark.
    void markBroken(int page);
    static QImage brokenPageMark();

    void ThumbVisible();
    int GetLastVisibleThumb() const;
    void LoadThumbs(int firstIndex, bool ignoreSelection);
    void SelectThumb(int index, bool selected);
    // A click on a slot asks the reader for its page; the strip follows where the reader goes.
    void ThumbMouseDown(int slot, Qt::MouseButton button);
    // Marks a slot as the page being read, as the reader's place moves there.
    void selectSlot(int slot);
    void GotoThumb(int index);
    // After GotoThumb, the second page of a spread is marked as well; -1 for none.
    void markAlsoSelected(int page);
    void SetScrollValue(int value);
    // The bookmarked pages (from 0): their captions carry a star.
    void setBookmarks(const QVector<int>& pages);

    int currentPage() const { return m_currentPage; }
    int selectedSlot() const { return m_selectedSlot; }
    int firstSlotPage() const { return m_firstSlotPage; }
    int visibleSlots() const { return m_visibleSlots; }
    int slotCount() const { return int(m_slots.size()); }
    int pitch() const { return m_pitch; }
    const ThumbSlot& slot(int index) const { return m_slots.at(size_t(index)); }
    cScrollBars* scrollBars() const { return m_scroll; }
    ThumbCache& cache() { return m_feed.cache(); }
    const QTimer& thumbTimer() const { return m_thumbTimer; }

Q_SIGNALS:
    // A slot was clicked: the reader is asked to go to its page.
    void pageChosen(int page);
    // Down and Up in the strip: the page toolbar's "next" and "prev", for the window's dispatcher,
    // with whether the key is held down.
    void commandWanted(strivela::Command command, strivela::Press press);
    // A mouse-up on the panel's own background: the page picture should take the focus.
    void focusAwayWanted();
    // The slots now show the pages from firstPage on.
    void slotsFilled(int firstPage);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class SlotLook { Fresh, Selected, Unselected };

    void createSlot(SlotLook look);
    void applyLook(ThumbSlot& slot, SlotLook look);
    void fillSlot(int index, int page);
    void emptySlot(int index);
    void setSlotShown(ThumbSlot& slot, bool shown);
    void setCaptionText(ThumbSlot& slot, const QString& text);
    QString captionOf(int page) const;
    // The file a page's slot shows and its thumbnail is kept by.
    QString fileOf(int page) const;
    DecodeKey thumbnailKey(int page) const;
    void askForSlotThumbnails();
    void thumbnailMade(const QString& file, const QImage& thumbnail);
    void drawThumbnail(ThumbSlot& slot, const QImage& thumbnail);
    // The pictures' size in the screen's own pixels: twice PictureWidth x PictureHeight on a 2x
    // screen, so that thumbnails are as sharp there as elsewhere.
    QSize thumbnailPixels() const;
    int captionBottom(int index) const;
    bool isFilled(int index) const;
    int visibleSlotOfPage(int page) const;
    int scrollValue() const;
    int scrollMaxFor(int pageCount) const;
    int slotOfWidget(const QObject* widget) const;
    void onScrollChange(int bar);
    void onThumbTimer();
    void layoutScrollBar();

    ThumbnailHost& m_host;
    std::vector<ThumbSlot> m_slots;
    // Asked of the decoder shared with the pages: thumbnails queue behind the pages' own work.
    ThumbnailFeed m_feed;
    QImage m_gradient;
    QVector<int> m_bookmarks;
    QScrollBar* m_hbar = nullptr;
    QScrollBar* m_vbar = nullptr;
    cScrollBars* m_scroll = nullptr;
    QTimer m_thumbTimer;
    QFont m_captionFont;
    int m_captionHeight = 0;
    int m_pitch = 0;

    int m_currentPage = -1;
    int m_selectedSlot = -1;
    int m_firstSlotPage = RefillMarker;
    int m_visibleSlots = 0;
};

} // namespace strivela
