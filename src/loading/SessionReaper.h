#pragma once

#include <QObject>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace strivela {

class ComicSession;
class WorkFolder;

// Puts closed comics away off the window's thread: the unpacking worker is waited for (it
// stops between two members, or once a slow listing returns) and then the work folder is
// deleted, comic after comic, on a thread of its own. A comic opened meanwhile does not wait
// for any of it: each session reads its archive through a reader of its own. A session is
// deleted, on this object's thread, only once its worker has ended.
class SessionReaper : public QObject {
    Q_OBJECT
public:
    explicit SessionReaper(QObject* parent = nullptr);
    // Finishes every comic handed over, so the work folders are removed at exit too.
    ~SessionReaper() override;

    // session has been asked to stop (requestStop) and is no longer listened to; either may
    // be null.
    void retire(std::unique_ptr<ComicSession> session, std::unique_ptr<WorkFolder> folder);
    // True while a comic handed over is still being put away.
    bool isBusy() const;

Q_SIGNALS:
    // Every comic handed over so far has been put away.
    void idle();

private:
    struct Job {
        ComicSession* session = nullptr;
        std::unique_ptr<WorkFolder> folder;
    };
    void run();
    void putAway(Job& job);
    void deleteEnded();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    int m_pending = 0;
    bool m_quit = false;
    std::vector<std::unique_ptr<ComicSession>> m_sessions;   // retired, owned here until deleted
    std::vector<ComicSession*> m_ended;                        // whose workers have ended
    std::thread m_thread;
};

} // namespace strivela
