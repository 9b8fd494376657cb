#pragma once

#include "app/PageSurface.h"
#include "common/Error.h"

#include <QObject>

#include <functional>

class QWidget;

namespace strivela {

class ContinuousView;
class PageCaption;
class PageDecoder;
class Reader;
class ThumbnailPanel;

// The pages one under the other in the continuous view, which stands over the page view
// while it is on screen. The page at the viewport's middle is the reader's place: scrolling
// moves the place, and a place chosen elsewhere scrolls the view.
class ContinuousSurface : public QObject, public PageSurface {
    Q_OBJECT
public:
    struct Hooks {
        // The zoom applied again and the controls put in step.
        std::function<void()> applyZoom;
        // The caption, the page box and the panel follow the place.
        std::function<void()> followPlace;
        std::function<void(const Error&)> workFailed;
    };

    // pagePicture is the page view's picture, which passes the focus on to the pages.
    ContinuousSurface(Reader& reader, ContinuousView& view, QWidget& pagePicture, PageDecoder& decoder,
                      ThumbnailPanel& strip, PageCaption& caption, Hooks hooks, QObject* parent = nullptr);

    void enter(bool pageHadFocus) override;
    void leave(bool pageHadFocus) override;
    bool holdsFocus() const override;
    void comicListed() override {}
    void setOutPages() override;
    void pageReady(int page) override;
    void show(const ReadingPosition& position) override;
    void showAgain() override {}
    bool applyZoom(const Zoom& zoom) override;
    void describe() override;
    QString shownPageFile() const override;
    void workOnShown(WholePage::Work work) override;
    void clear() override;

private:
    void onMiddlePageChanged(int page);
    void onPageFailed(int page, const Error& e);

    Reader& m_reader;
    ContinuousView& m_view;
    QWidget& m_pagePicture;
    ThumbnailPanel& m_strip;
    PageCaption& m_caption;
    Hooks m_hooks;
    // The page at the middle whole, as it is copied, saved and printed.
    WholePage* m_middlePage = nullptr;
    QString m_middleFile;
    // The reader is moving because the view scrolled: it is not scrolled back.
    bool m_followingScroll = false;
    bool m_onScreen = false;
};

} // namespace strivela
