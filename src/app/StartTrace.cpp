/*
 * Prints timed start-up steps to stderr, some marked by direct calls and the rest by the signals
 * and the paint event that watch() hooks up. A flag for each of the latter makes it print once,
 * however many pages follow. With tracing off, watch() connects nothing and mark() returns before
 * reading the clock.
 */
#include "app/StartTrace.h"

#include "reading/Reader.h"
#include "view/PagePicture.h"
#include "view/PageView.h"

#include <QEvent>
#include <QFile>

#include <cstdio>
#include <ctime>

#include <unistd.h>

namespace strivela {

StartTrace::StartTrace()
    : m_on(!qEnvironmentVariableIsEmpty("STRIVELA_TRACE") && qgetenv("STRIVELA_TRACE") != "0")
{
}

double StartTrace::sinceProcessStart()
{
    timespec now{};
    // The start time in stat counts from boot with suspended time included, as this clock does;
    // CLOCK_MONOTONIC leaves suspend out, so the difference would be wrong.
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double nowMs = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    // The 22nd field of /proc/self/stat: the start, in clock ticks since boot. The name in
    // the second field may hold spaces, so counting starts after its closing parenthesis.
    QFile stat(QStringLiteral("/proc/self/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return nowMs;
    const QByteArray line = stat.readAll();
    // Skipping the parenthesis and the blank makes field 3 index 0, so field 22 is index 19.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return nowMs;
    // At 100 ticks a second, 12345 ticks become 123450 ms.
    const double startMs = fields.at(19).toDouble() * 1000.0 / double(sysconf(_SC_CLK_TCK));
    return nowMs - startMs;
}

void StartTrace::mark(const char* step)
{
    if (!m_on)
        return;
    const double now = sinceProcessStart();
    std::fprintf(stderr, "strivela start: %-28s %8.1f ms  (+%.1f)\n", step, now, now - m_last);
    m_last = now;
}

void StartTrace::watch(Reader& reader, PageView& view)
{
    if (!m_on)
        return;
    m_view = &view;
    connect(&reader, &Reader::listed, this, [this] {
        if (!m_listed) {
            m_listed = true;
            mark("pages listed");
        }
    });
    connect(&reader, &Reader::pageReady, this, [this] {
        if (!m_unpacked) {
            m_unpacked = true;
            mark("first page unpacked");
        }
    });
    connect(&view, &PageView::pageDrawn, this, &StartTrace::onPageDrawn);
    view.picture()->installEventFilter(this);
}

void StartTrace::onPageDrawn()
{
    if (!m_drawn) {
        m_drawn = true;
        mark("first page drawn");
    }
    // A first drawing with no smooth one pending prints both steps at once; otherwise a later
    // drawing prints this one.
    if (!m_final && !m_view->isSmoothDrawPending()) {
        m_final = true;
        mark("first page final");
    }
}

bool StartTrace::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Paint && m_drawn && !m_painted) {
        // The paint itself is part of the step: it ends once the widget has painted.
        watched->removeEventFilter(this);
        // The direct call paints now, so that the time can be taken after it; returning true then
        // keeps Qt from delivering the same paint again.
        watched->event(event);
        m_painted = true;
        mark("first page painted");
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace strivela
