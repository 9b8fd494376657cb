/*
 * Drives a pair of scroll bars with its own line step and wheel handling, and reports their
 * movements as Scroll while the slider is held down and as Change otherwise. Clicks on a bar come
 * through onAction(), wheel events through eventFilter(), and program changes through the setters.
 * They all end in notify(), which compares the value with the last one reported, so a movement
 * seen by several paths is signalled once.
 */
#include "view/cScrollBars.h"

#include <QApplication>
#include <QScrollBar>
#include <QWheelEvent>

namespace strivela {

cScrollBars::cScrollBars(QScrollBar* horizontal, QScrollBar* vertical, QObject* parent)
    : QObject(parent)
    , m_bars{horizontal, vertical}
{
    for (int i = 0; i < 2; ++i) {
        QScrollBar* sb = m_bars[i];
        const eBar which = eBar(i);
        sb->setSingleStep(1);
        // The controller applies line steps itself so that SmallChange is honoured and every
        // change is reported exactly once.
        connect(sb, &QScrollBar::actionTriggered, this, [this, which](int action) { onAction(which, action); });
        connect(sb, &QScrollBar::valueChanged, this, [this, which, sb] { notify(which, sb->isSliderDown()); });
        // isHidden() tells whether the bar itself was hidden; isVisible() would also be false
        // while its parent window isn't shown yet.
        m_visible[i] = !sb->isHidden();
        // The wheel over a bar scrolls as it does over the window, not by the bar's own step.
        sb->installEventFilter(this);
    }
}

void cScrollBars::Create(QWidget* window)
{
    // Without this, the wheel over the earlier window would still reach the filter.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window)
        window->installEventFilter(this);
    // Replaces any number of lines set earlier by the system's.
    setWheelLines(QApplication::wheelScrollLines());
}

QScrollBar* cScrollBars::bar(eBar which) const
{
    return m_bars[which];
}

bool cScrollBars::Visible(eBar bar) const { return m_visible[bar]; }

void cScrollBars::setVisible(eBar bar, bool state)
{
    // Kept apart from the widget's own state, so Visible() answers as set even while the window is
    // hidden.
    m_visible[bar] = state;
    m_bars[bar]->setVisible(state);
}

int cScrollBars::SmallChange(eBar bar) const { return m_smallChange[bar]; }
void cScrollBars::setSmallChange(eBar bar, int change) { m_smallChange[bar] = change; }
void cScrollBars::setEnabled(eBar bar, bool enabled) { m_bars[bar]->setEnabled(enabled); }
int cScrollBars::Min(eBar bar) const { return m_bars[bar]->minimum(); }

void cScrollBars::setMin(eBar bar, int min)
{
    m_bars[bar]->setMinimum(min);
    // A new minimum can push the value up. If valueChanged has already reported that, this call
    // does nothing.
    notify(bar, false);
}

int cScrollBars::Max(eBar bar) const { return m_bars[bar]->maximum(); }

void cScrollBars::setMax(eBar bar, int max)
{
    m_bars[bar]->setMaximum(max);
    // Lowering the maximum can pull the value down, for example from 900 to a new maximum of 500.
    notify(bar, false);
}

int cScrollBars::Value(eBar bar) const { return m_bars[bar]->value(); }

void cScrollBars::setValue(eBar bar, int value)
{
    if (value == m_bars[bar]->value())
        return;
    m_bars[bar]->setValue(value);
    notify(bar, false);
}

int cScrollBars::LargeChange(eBar bar) const { return m_bars[bar]->pageStep(); }
void cScrollBars::setLargeChange(eBar bar, int change) { m_bars[bar]->setPageStep(change); }

void cScrollBars::setOrientation(Orientation orientation)
{
    m_orientation = orientation;
    setVisible(Horizontal, orientation != Orientation::Vertical);
    setVisible(Vertical, orientation != Orientation::Horizontal);
}

void cScrollBars::setWheelLines(int lines)
{
    // Zero or a negative count would stop or reverse the wheel, so 3 lines are used instead.
    m_wheelLines = lines > 0 ? lines : 3;
}

int cScrollBars::wheelAmount(int delta) const
{
    // Turning the wheel away from the user gives a positive delta and must lower the value: 120
    // with a SmallChange of 20 and 3 lines gives -60. Less than a notch gives 0.
    return -(delta / 120) * m_smallChange[Vertical] * m_wheelLines;
}

void cScrollBars::notify(eBar bar, bool tracking)
{
    const int value = m_bars[bar]->value();
    if (value == m_lastReported[bar])
        return;
    // Stored before the signal goes out, so a handler that sets the bar again compares with this
    // value and not the older one.
    m_lastReported[bar] = value;
    if (tracking)
        Q_EMIT Scroll(bar);
    else
        Q_EMIT Change(bar);
}

void cScrollBars::onAction(eBar bar, int action)
{
    QScrollBar* sb = m_bars[bar];
    // actionTriggered runs before the bar moves; set the position the controller wants.
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub:
        // value() is still the old one here, so this replaces the bar's own step of 1: from 100
        // with a SmallChange of 20 the position becomes 80, not 99. The bar then takes it as its
        // value, and valueChanged leads to notify().
        sb->setSliderPosition(qMax(sb->minimum(), sb->value() - m_smallChange[bar]));
        break;
    case QAbstractSlider::SliderSingleStepAdd:
        sb->setSliderPosition(qMin(sb->maximum(), sb->value() + m_smallChange[bar]));
        break;
    case QAbstractSlider::SliderToMinimum:
        sb->setSliderPosition(sb->minimum());
        break;
    case QAbstractSlider::SliderToMaximum:
        sb->setSliderPosition(sb->maximum());
        break;
    default:
        // Page steps and drags keep the position the bar has worked out.
        break;
    }
}

bool cScrollBars::eventFilter(QObject* watched, QEvent* event)
{
    const bool ownBar = watched == m_bars[Horizontal] || watched == m_bars[Vertical];
    if ((watched == m_window || ownBar) && m_window && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        // Touchpads and fine wheels send fractions of a notch; they count once they add up.
        m_wheelDelta += wheel->angleDelta().y();
        const int notches = m_wheelDelta / 120;
        // The rest is carried over: three events of 50 make 150, which is one notch with 30 left.
        // Turning back cancels the rest first. The window and both bars share this sum.
        m_wheelDelta -= notches * 120;
        const int amount = wheelAmount(notches * 120);
        // Over a bar the event is swallowed even without a full notch, or the bar would scroll by
        // its own step; over the window it is passed on.
        if (amount == 0)
            return ownBar;
        // A hidden bar's range is left over from an earlier page: there is nothing to scroll.
        if (!Visible(Vertical))
            return true;
        // A sum past either end is limited by the bar, and at the end already nothing is reported.
        setValue(Vertical, Value(Vertical) + amount);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace strivela
