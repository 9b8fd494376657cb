/*
 * Feeds the ticker once a second with the position as it is at that moment, and emits only when a
 * page has to turn. Ticker and timer are started and stopped together; start() during a show
 * begins its count again.
 */
#include "fullscreen/Slideshow.h"

#include <QTimer>

namespace strivela {

Slideshow::Slideshow(Position position, QObject* parent)
    : QObject(parent)
    , m_position(std::move(position))
    , m_timer(new QTimer(this))
{
    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, &Slideshow::tick);
}

void Slideshow::start(int seconds)
{
    m_ticker.start(seconds);
    m_timer->start();
}

void Slideshow::stop()
{
    m_ticker.stop();
    m_timer->stop();
}

bool Slideshow::isTimerActive() const
{
    return m_timer->isActive();
}

void Slideshow::tick()
{
    int current = -1;
    int count = 0;
    m_position(current, count);
    const SlideTurn turn = m_ticker.tick(current, count);
    if (turn != SlideTurn::Stay)
        Q_EMIT turnWanted(turn);
}

} // namespace strivela
