#include "fullscreen/SlideshowTicker.h"

namespace strivela {

void SlideshowTicker::start(int seconds)
{
    m_seconds = seconds;
    m_ticks = 0;
    m_running = true;
}

SlideTurn SlideshowTicker::tick(int current, int count)
{
    if (!m_running)
        return SlideTurn::Stay;
    ++m_ticks;
    if (m_ticks < m_seconds)
        return SlideTurn::Stay;
    m_ticks = 0;
    // A comic closed under a running show leaves nothing to turn to.
    if (count <= 0)
        return SlideTurn::Stay;
    return current < count - 1 ? SlideTurn::Next : SlideTurn::First;
}

} // namespace strivela
