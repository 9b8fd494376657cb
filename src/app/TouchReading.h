#pragma once

#include "view/ReaderScroll.h"

#include <QObject>
#include <QPoint>
#include <QPointF>

#include <functional>

class QNativeGestureEvent;
class QTouchEvent;

namespace strivela {

class PageView;

// Touch screens and touchpads over the single view: a pinch (the touchpad's native zoom
// gesture, or two fingers on the screen) zooms around the fingers, a swipe across (the native
// swipe, or two fingers moved sideways) turns the page, mirrored in the manga order, and one
// finger drags the page as the mouse does.
class TouchReading : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // The zoom box to percent, with the point of the page at fraction held under inView.
        std::function<void(int percent, QPointF fraction, QPoint inView)> zoomTo;
        std::function<void(ScrollTurn turn)> turn;
        std::function<bool()> mangaOrder;
    };

    TouchReading(PageView& view, Hooks hooks, QObject* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool nativeGesture(QObject* watched, const QNativeGestureEvent& gesture);
    bool touch(QObject* watched, QTouchEvent& event);
    // The zoom the page is drawn at now, in per cent of its pixels.
    double shownPercent() const;
    QPoint inView(QObject* watched, QPointF position) const;
    void startPinch(QPoint anchor);
    void dragBy(QPointF delta);

    PageView& m_view;
    Hooks m_hooks;
    // A pinch under way: the zoom it started from, how far it has scaled, around which point.
    bool m_pinching = false;
    double m_startPercent = 100;
    double m_scale = 1;
    QPoint m_anchor;
    QPointF m_anchorOnPage;
    // Two fingers on the screen: where they started, how far apart, where they are now.
    bool m_twoFingers = false;
    double m_startDistance = 0;
    QPointF m_startCentre;
    QPointF m_centre;
    QPointF m_lastSingle;
};

} // namespace strivela
