#include "app/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace strivela {

namespace {

constexpr int kWatched[] = {SIGTERM, SIGINT, SIGHUP};

// A signal handler can reach nothing but what is in reach of every thread; the write end of
// the pipe is all it needs.
volatile sig_atomic_t g_writeFd = -1;

void onSignal(int signalNumber)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signalNumber);
    if (g_writeFd >= 0) {
        const ssize_t written = ::write(g_writeFd, &number, 1);
        (void)written;   // a full pipe already holds a signal waiting to be read
    }
    errno = savedErrno;
}

void setHandler(void (*handler)(int))
{
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // After the first signal the default comes back: a second Ctrl+C ends a stuck shutdown.
    action.sa_flags = handler == SIG_DFL ? 0 : SA_RESTART | SA_RESETHAND;
    for (int number : kWatched)
        sigaction(number, &action, nullptr);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    m_readFd = fds[0];
    m_writeFd = fds[1];
    g_writeFd = m_writeFd;
    m_notifier = new QSocketNotifier(m_readFd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::readPending);
    setHandler(&onSignal);
}

TerminationSignals::~TerminationSignals()
{
    if (m_writeFd < 0)
        return;
    setHandler(SIG_DFL);
    g_writeFd = -1;
    ::close(m_writeFd);
    ::close(m_readFd);
}

void TerminationSignals::readPending()
{
    unsigned char number = 0;
    while (::read(m_readFd, &number, 1) == 1)
        Q_EMIT received(number);
}

} // namespace strivela
