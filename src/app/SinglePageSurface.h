#pragma once

#include "app/PageSurface.h"
#include "common/Error.h"
#include "reading/SpreadLayout.h"

#include <QObject>

#include <functional>

namespace strivela {

class PageCaption;
class PageView;
class Reader;
class ThumbnailPanel;

// A page, one of its halves or a spread at a time, in the page view. A page still being
// unpacked is shown once it comes; the page after it is read ahead once it is on screen.
class SinglePageSurface : public QObject, public PageSurface {
    Q_OBJECT
public:
    struct Hooks {
        // The zoom applied again and the controls put in step, once a page was taken.
        std::function<void()> applyZoom;
        // A spread's later page stands on the left.
        std::function<bool()> mangaOrder;
        // A copy, save, print, turn or flip failed.
        std::function<void(const Error&)> workFailed;
    };

    SinglePageSurface(Reader& reader, PageView& view, ThumbnailPanel& strip, PageCaption& caption, Hooks hooks,
                      QObject* parent = nullptr);

    void enter(bool pageHadFocus) override;
    void leave(bool pageHadFocus) override;
    bool holdsFocus() const override;
    void comicListed() override;
    void setOutPages() override {}
    void pageReady(int page) override;
    void show(const ReadingPosition& position) override;
    void showAgain() override;
    bool applyZoom(const Zoom& zoom) override;
    void describe() override;
    QString shownPageFile() const override;
    void workOnShown(WholePage::Work work) override;
    void clear() override;

private:
    // A page whole (half 0) or one of its halves; one that cannot be read shows its broken mark.
    void showPage(int page, int half);
    void showSpread(const ReadingPosition& position);
    void readAhead();
    void onPageDrawn();
    void onDrawingFailed(const Error& e);
    ReadingDirection direction() const;

    Reader& m_reader;
    PageView& m_view;
    ThumbnailPanel& m_strip;
    PageCaption& m_caption;
    Hooks m_hooks;
    // The page of the place to show that is still being unpacked; -1 when none.
    int m_waitingPage = -1;
    // The page the view was last given (the left one of a spread), by its index.
    int m_shownPage = -1;
};

} // namespace strivela
