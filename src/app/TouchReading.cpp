#include "app/TouchReading.h"

#include "view/PagePicture.h"
#include "view/PageView.h"
#include "view/TouchSteps.h"
#include "view/cScrollBars.h"

#include <QLineF>
#include <QNativeGestureEvent>
#include <QTouchEvent>

#include <cmath>

namespace strivela {

namespace {

// A pinch that changes the fingers' distance by less than this is a swipe or a drag.
constexpr double kPinchThreshold = 0.08;

} // namespace

TouchReading::TouchReading(PageView& view, Hooks hooks, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_hooks(std::move(hooks))
{
    m_view.picture()->setAttribute(Qt::WA_AcceptTouchEvents);
    m_view.picture()->installEventFilter(this);
    m_view.installEventFilter(this);
}

double TouchReading::shownPercent() const
{
    const int width = m_view.pageSize().width();
    return width > 0 ? 100.0 * m_view.picture()->width() / width : 100.0;
}

QPoint TouchReading::inView(QObject* watched, QPointF position) const
{
    const QPoint point = position.toPoint();
    return watched == m_view.picture() ? m_view.picture()->mapTo(&m_view, point) : point;
}

void TouchReading::startPinch(QPoint anchor)
{
    m_pinching = true;
    m_startPercent = shownPercent();
    m_scale = 1;
    m_anchor = anchor;
    m_anchorOnPage = m_view.pageFractionAt(anchor);
}

bool TouchReading::eventFilter(QObject* watched, QEvent* event)
{
    // Only touches and gestures are looked at: the view's other events come also while it is
    // being destroyed, when it is no page view any more.
    const QEvent::Type type = event->type();
    const bool touchOrGesture = type == QEvent::NativeGesture || type == QEvent::TouchBegin
        || type == QEvent::TouchUpdate || type == QEvent::TouchEnd || type == QEvent::TouchCancel;
    if (!touchOrGesture || !m_view.hasPage())
        return QObject::eventFilter(watched, event);
    switch (type) {
    case QEvent::NativeGesture: {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Accepted, it goes no further up to the view, which would zoom again.
        const bool taken = nativeGesture(watched, *gesture);
        if (taken)
            gesture->accept();
        return taken;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        if (watched == m_view.picture())
            return touch(watched, *static_cast<QTouchEvent*>(event));
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool TouchReading::nativeGesture(QObject* watched, const QNativeGestureEvent& gesture)
{
    switch (gesture.gestureType()) {
    case Qt::BeginNativeGesture:
        m_pinching = false;
        return true;
    case Qt::EndNativeGesture:
        m_pinching = false;
        return true;
    case Qt::ZoomNativeGesture:
        // Each event brings the scale's change since the one before.
        if (!m_pinching)
            startPinch(inView(watched, gesture.position()));
        m_scale *= 1 + gesture.value();
        m_hooks.zoomTo(TouchSteps::pinchedPercent(m_startPercent, m_scale), m_anchorOnPage, m_anchor);
        return true;
    case Qt::SwipeNativeGesture: {
        // The motion itself where the platform gives it, else the swipe's angle (0° right, 90° up).
        QPointF motion = gesture.delta();
        if (motion.isNull()) {
            const double radians = gesture.value() * M_PI / 180.0;
            motion = QPointF(std::cos(radians), -std::sin(radians));
        }
        const ScrollTurn turn = TouchSteps::swipeTurn(motion.x(), motion.y(), 1e-6, m_hooks.mangaOrder());
        if (turn != ScrollTurn::None)
            m_hooks.turn(turn);
        return true;
    }
    default:
        return false;
    }
}

void TouchReading::dragBy(QPointF delta)
{
    cScrollBars& bars = *m_view.scrollBars();
    if (bars.Visible(cScrollBars::Horizontal))
        bars.setValue(cScrollBars::Horizontal, bars.Value(cScrollBars::Horizontal) - int(std::lround(delta.x())));
    if (bars.Visible(cScrollBars::Vertical))
        bars.setValue(cScrollBars::Vertical, bars.Value(cScrollBars::Vertical) - int(std::lround(delta.y())));
}

bool TouchReading::touch(QObject* watched, QTouchEvent& event)
{
    const QList<QEventPoint>& points = event.points();
    const bool ending = event.type() == QEvent::TouchEnd || event.type() == QEvent::TouchCancel;
    if (points.size() >= 2 && !ending) {
        const QPointF a = points.at(0).position();
        const QPointF b = points.at(1).position();
        const QPointF centre = (a + b) / 2;
        const double distance = QLineF(a, b).length();
        if (!m_twoFingers) {
            m_twoFingers = true;
            m_pinching = false;
            m_startDistance = distance;
            m_startCentre = centre;
            m_startPercent = shownPercent();
        }
        m_centre = centre;
        const double scale = m_startDistance > 0 ? distance / m_startDistance : 1;
        if (m_pinching || std::abs(scale - 1) > kPinchThreshold) {
            if (!m_pinching) {
                const double start = m_startPercent;
                startPinch(inView(watched, m_startCentre));
                m_startPercent = start;
            }
            m_hooks.zoomTo(TouchSteps::pinchedPercent(m_startPercent, scale), m_anchorOnPage, m_anchor);
        }
        event.accept();
        return true;
    }
    if (m_twoFingers && (ending || points.size() < 2)) {
        // Two fingers that did not pinch went across: a swipe, if far enough.
        if (!m_pinching) {
            const QPointF moved = m_centre - m_startCentre;
            const ScrollTurn turn
                = TouchSteps::swipeTurn(moved.x(), moved.y(), m_view.width() / 6.0, m_hooks.mangaOrder());
            if (turn != ScrollTurn::None)
                m_hooks.turn(turn);
        }
        m_twoFingers = false;
        m_pinching = false;
        event.accept();
        return true;
    }
    if (points.size() == 1) {
        // On the screen, not on the picture, which moves under the finger as it is dragged.
        if (event.type() != QEvent::TouchBegin)
            dragBy(points.at(0).globalPosition() - m_lastSingle);
        m_lastSingle = points.at(0).globalPosition();
    }
    event.accept();
    return true;
}

} // namespace strivela
