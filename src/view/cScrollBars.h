#pragma once

#include <QObject>
#include <QPointer>

class QScrollBar;
class QWidget;

namespace strivela {

// Scroll-bar controller for one window: a horizontal and a vertical bar with BASIC-style
// properties (Max is the largest value, LargeChange both the page step and the thumb size)
// and the events Change and Scroll. The wheel over the attached window or its bars scrolls
// the vertical bar by whole notches times SmallChange times the system's wheel lines; parts
// of a notch add up until they make one.
class cScrollBars : public QObject {
    Q_OBJECT
public:
    enum eBar { Horizontal = 0, Vertical = 1 };
    // Which bars the controller shows.
    enum class Orientation { Horizontal, Vertical, Both };

    cScrollBars(QScrollBar* horizontal, QScrollBar* vertical, QObject* parent = nullptr);

    // Attaches to the window whose wheel events the controller handles.
    void Create(QWidget* window);

    bool Visible(eBar bar) const;
    void setVisible(eBar bar, bool state);
    int SmallChange(eBar bar) const;
    void setSmallChange(eBar bar, int change);
    void setEnabled(eBar bar, bool enabled);
    int Min(eBar bar) const;
    void setMin(eBar bar, int min);
    int Max(eBar bar) const;
    void setMax(eBar bar, int max);
    int Value(eBar bar) const;
    void setValue(eBar bar, int value);
    int LargeChange(eBar bar) const;
    void setLargeChange(eBar bar, int change);

    Orientation orientation() const { return m_orientation; }
    void setOrientation(Orientation orientation);

    int wheelLines() const { return m_wheelLines; }
    void setWheelLines(int lines);
    // Amount of one wheel event: -(delta / 120, truncated) x vertical SmallChange x lines.
    int wheelAmount(int delta) const;

    QScrollBar* bar(eBar which) const;

Q_SIGNALS:
    void Scroll(int bar);
    void Change(int bar);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void notify(eBar bar, bool tracking);
    void onAction(eBar bar, int action);

    QScrollBar* m_bars[2];
    int m_smallChange[2] = {1, 1};
    int m_lastReported[2] = {0, 0};
    bool m_visible[2] = {false, false};
    Orientation m_orientation = Orientation::Both;
    int m_wheelLines = 3;
    int m_wheelDelta = 0;   // wheel distance not yet amounting to a notch
    QPointer<QWidget> m_window;
};

} // namespace strivela
