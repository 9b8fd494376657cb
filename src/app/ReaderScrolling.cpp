#include "app/ReaderScrolling.h"

#include "view/PageView.h"
#include "view/cScrollBars.h"

#include <QWheelEvent>

#include <cstdlib>

namespace strivela {

ReaderScrolling::ReaderScrolling(PageView& view, Turn turn, QObject* parent)
    : QObject(parent)
    , m_view(view)
    , m_turn(std::move(turn))
{
    // Installed after the scroll bars' own filter, so it sees the wheel first.
    m_view.installEventFilter(this);
}

int ReaderScrolling::value() const
{
    const cScrollBars& bars = *m_view.scrollBars();
    return bars.Visible(cScrollBars::Vertical) ? bars.Value(cScrollBars::Vertical) : 0;
}

int ReaderScrolling::max() const
{
    const cScrollBars& bars = *m_view.scrollBars();
    return bars.Visible(cScrollBars::Vertical) ? bars.Max(cScrollBars::Vertical) : 0;
}

void ReaderScrolling::line(int direction)
{
    apply(ReaderScroll::line(value(), max(), m_view.innerHeight(), direction));
}

void ReaderScrolling::screen(int direction, Press press)
{
    apply(ReaderScroll::screen(value(), max(), m_view.innerHeight(), direction), press);
}

void ReaderScrolling::apply(const ScrollStep& step, Press press)
{
    if (step.turn != ScrollTurn::None) {
        m_wheelDelta = 0;
        m_turn(step.turn, press);
        return;
    }
    if (step.value != value())
        m_view.scrollBars()->setValue(cScrollBars::Vertical, step.value);
}

bool ReaderScrolling::wheel(int delta, bool gesture, bool gestureStarts)
{
    if (gestureStarts)
        m_turnedInGesture = false;
    // Touchpads and fine wheels send fractions of a notch; they count once they add up.
    m_wheelDelta += delta;
    const int notches = m_wheelDelta / 120;
    m_wheelDelta -= notches * 120;
    for (int n = 0; n < std::abs(notches); ++n) {
        const ScrollStep step = ReaderScroll::notch(value(), max(), m_view.innerHeight(), notches > 0 ? -1 : 1);
        // One swipe of a touchpad turns one page, however far it goes on gliding.
        if (step.turn != ScrollTurn::None && gesture && m_turnedInGesture)
            return true;
        apply(step);
        if (step.turn != ScrollTurn::None) {
            m_turnedInGesture = gesture;
            return true;
        }
    }
    return true;
}

bool ReaderScrolling::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_view || event->type() != QEvent::Wheel || !m_on || !m_view.hasPage())
        return QObject::eventFilter(watched, event);
    const auto* w = static_cast<QWheelEvent*>(event);
    // Ctrl and Shift with the wheel are the loupe's.
    if (w->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier))
        return QObject::eventFilter(watched, event);
    const bool gesture = w->phase() != Qt::NoScrollPhase;
    return wheel(w->angleDelta().y(), gesture, w->phase() == Qt::ScrollBegin);
}

} // namespace strivela
