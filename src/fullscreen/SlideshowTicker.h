#pragma once

namespace strivela {

// What a second of a running slideshow does to the page shown.
enum class SlideTurn { Stay, Next, First };

// The counting of a slideshow, apart from any timer: each tick is one second. Pages turned by
// hand do not reset the count.
class SlideshowTicker {
public:
    void start(int seconds);
    void stop() { m_running = false; }
    bool isRunning() const { return m_running; }
    int seconds() const { return m_seconds; }

    // One second has passed with page current of count shown.
    SlideTurn tick(int current, int count);

private:
    bool m_running = false;
    int m_seconds = 0;
    int m_ticks = 0;
};

} // namespace strivela
