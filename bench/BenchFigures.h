#pragma once

// What the benchmark programs measure the same way: the process's peak resident memory and
// the longest stall of the window's event loop.

#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

namespace strivela::bench {

// VmHWM of this process in KiB; -1 where /proc says nothing.
inline long peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Ticks every millisecond and keeps the largest gap seen since the last reset.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_timer.start();
        m_clock.start();
    }

    void reset()
    {
        m_last = m_clock.nsecsElapsed();
        m_longest = 0;
    }

    double longestMs() const { return double(qMax<qint64>(0, m_longest - 1000000)) / 1e6; }

private:
    void tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        m_longest = qMax(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

} // namespace strivela::bench
