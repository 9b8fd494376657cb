#pragma once

#include "fullscreen/SlideshowTicker.h"

#include <QObject>

#include <functional>

class QTimer;

namespace strivela {

// A slideshow in the window or in full screen alike: a one-second timer drives the ticker
// while the show runs, and each turn it decides is reported.
class Slideshow : public QObject {
    Q_OBJECT
public:
    // The page shown and the number of pages, asked at every tick.
    using Position = std::function<void(int& current, int& count)>;

    explicit Slideshow(Position position, QObject* parent = nullptr);

    void start(int seconds);
    void stop();
    bool isRunning() const { return m_ticker.isRunning(); }
    int seconds() const { return m_ticker.seconds(); }
    bool isTimerActive() const;

    // One second of the show; the timer calls it, tests call it themselves.
    void tick();

Q_SIGNALS:
    void turnWanted(strivela::SlideTurn turn);

private:
    Position m_position;
    SlideshowTicker m_ticker;
    QTimer* m_timer;
};

} // namespace strivela
