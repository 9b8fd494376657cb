/*
 * Holds the start arguments until both a request to open and the first painting have come, in
 * either order, then opens from the event loop.
 */
#include "app/CommandLineLaunch.h"

#include <QTimer>

namespace strivela {

CommandLineLaunch::CommandLineLaunch(Open open, QObject* parent)
    : QObject(parent)
    , m_open(std::move(open))
{
}

void CommandLineLaunch::take()
{
    if (!m_pending)
        return;
    const LaunchRequest request = parseCommandLine(m_arguments);
    if (request.path.isEmpty())
        return;
    // Cleared before the call, so neither a nested take() nor a failed opening leads to a second
    // try.
    m_pending = false;
    try {
        m_open(request);
    } catch (...) {
        // The window stays up with nothing open; opening reports its own failures.
    }
}

void CommandLineLaunch::takeWhenShown()
{
    if (m_painted)
        takeSoon();
    else
        m_waits = true;
}

void CommandLineLaunch::viewPainted()
{
    if (m_painted)
        return;
    m_painted = true;
    if (m_waits)
        takeSoon();
}

void CommandLineLaunch::takeSoon()
{
    QTimer::singleShot(0, this, &CommandLineLaunch::take);
}

} // namespace strivela
