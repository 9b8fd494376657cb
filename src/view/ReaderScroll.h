#pragma once

namespace strivela {

// Whether a step of scrolling turns the page instead.
enum class ScrollTurn { None, Next, Previous };

// Where a step of scrolling leaves the page: at value (0..max of the vertical bar), or turned.
struct ScrollStep {
    int value = 0;
    ScrollTurn turn = ScrollTurn::None;
    bool operator==(const ScrollStep& other) const { return value == other.value && turn == other.turn; }
};

// Scrolling as other readers do it, over one page whose vertical scroll range is 0..max (0 when
// the page fits): the arrows move a tenth of the view, Space a screen, the wheel a tenth a
// notch. Space and the wheel turn the page once it was already at its end in their direction,
// so that its last part is always seen before the turn. Direction is +1 down, -1 up.
class ReaderScroll {
public:
    static int tenth(int viewHeight);
    // Down or Up: never turns.
    static ScrollStep line(int value, int max, int viewHeight, int direction);
    // Space or Shift+Space.
    static ScrollStep screen(int value, int max, int viewHeight, int direction);
    // One notch of the wheel.
    static ScrollStep notch(int value, int max, int viewHeight, int direction);

private:
    static ScrollStep step(int value, int max, int distance, int direction, bool turns);
};

} // namespace strivela
