#pragma once

#include "common/Command.h"
#include "view/ReaderScroll.h"

#include <QObject>

#include <functional>

namespace strivela {

class PageView;

// "Прокрутка как в читалках" over the single view: the keys' scrolling (a tenth of the view,
// a screen) and the wheel's (a tenth a notch, and a further notch at the page's end turns it).
// It watches the view's wheel before the scroll bars do, and only while it is on.
class ReaderScrolling : public QObject {
    Q_OBJECT
public:
    using Turn = std::function<void(ScrollTurn, Press)>;

    ReaderScrolling(PageView& view, Turn turn, QObject* parent = nullptr);

    void setOn(bool on) { m_on = on; }
    bool isOn() const { return m_on; }
    // Down (+1) or Up (-1).
    void line(int direction);
    // Space (+1) or Shift+Space (-1); a held key's repeats turn as repeats.
    void screen(int direction, Press press = Press::Fresh);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const ScrollStep& step, Press press = Press::Fresh);
    int value() const;
    int max() const;
    bool wheel(int delta, bool gesture, bool gestureStarts);

    PageView& m_view;
    Turn m_turn;
    bool m_on = false;
    int m_wheelDelta = 0;        // wheel distance not yet amounting to a notch
    bool m_turnedInGesture = false;
};

} // namespace strivela
