/*
 * Puts retired comics away in two stages on two threads. retire() queues a job and starts the
 * thread on first use; there run() takes jobs in order and putAway() waits for the worker and
 * removes the folder. It then posts deleteEnded() to this object's thread, which destroys the
 * session. m_mutex guards the state both threads share, and the slow steps run outside it.
 */
#include "loading/SessionReaper.h"

#include "common/Error.h"
#include "loading/ComicSession.h"
#include "loading/WorkFolder.h"

#include <algorithm>

namespace strivela {

SessionReaper::SessionReaper(QObject* parent)
    : QObject(parent)
{
}

SessionReaper::~SessionReaper()
{
    {
        // Quitting does not drop work: run() returns only once the queue is empty.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
        m_wake.notify_all();
    }
    if (m_thread.joinable())
        m_thread.join();
    // Every worker has ended by now: the sessions go here, on their own thread.
    m_sessions.clear();
}

void SessionReaper::retire(std::unique_ptr<ComicSession> session, std::unique_ptr<WorkFolder> folder)
{
    if (!session && !folder)
        return;
    Job job;
    // The job keeps a plain pointer, taken before ownership moves to m_sessions.
    job.session = session.get();
    job.folder = std::move(folder);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (session)
        m_sessions.push_back(std::move(session));
    m_jobs.push_back(std::move(job));
    ++m_pending;
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
    m_wake.notify_all();
}

bool SessionReaper::isBusy() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_pending > 0;
}

void SessionReaper::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_quit || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        putAway(job);
    }
}

void SessionReaper::putAway(Job& job)
{
    if (job.session)
        job.session->joinWorker();
    // Nothing writes into the folder once the worker has ended. A folder that cannot be
    // deleted now is left to the purge of the next start.
    if (job.folder)
        runCaught([&job] { job.folder->remove(); }, [](const Error&) {});
    job.folder.reset();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (job.session)
            m_ended.push_back(job.session);
        // Counted down only after the folder is dealt with, so isBusy() also covers the job
        // already taken off the queue.
        --m_pending;
    }
    QMetaObject::invokeMethod(this, [this] { deleteEnded(); }, Qt::QueuedConnection);
}

void SessionReaper::deleteEnded()
{
    std::vector<std::unique_ptr<ComicSession>> ended;
    bool idleNow = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // One call may collect several sessions, leaving none for the calls posted after it;
        // idle() can therefore be sent more than once.
        for (ComicSession* session : m_ended) {
            const auto owned = std::find_if(m_sessions.begin(), m_sessions.end(),
                                            [session](const auto& s) { return s.get() == session; });
            if (owned != m_sessions.end()) {
                ended.push_back(std::move(*owned));
                m_sessions.erase(owned);
            }
        }
        m_ended.clear();
        idleNow = m_pending == 0;
    }
    // Sessions are destroyed without the lock held and before idle() is sent.
    ended.clear();
    if (idleNow)
        Q_EMIT idle();
}

} // namespace strivela
