#include "loading/ComicSession.h"

#include "archives/ComicUnpacker.h"
#include "archives/WipeSecret.h"
#include "common/Error.h"
#include "loading/ArchivePages.h"

#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <chrono>

#include <sys/resource.h>
#include <unistd.h>

namespace strivela {

// What the archive readers ask of the window, answered from the worker thread: requests
// travel to the session's thread and the worker waits for the answer, or for a stop.
class ComicSession::WorkerUi : public ExtractionUi {
public:
    WorkerUi(QObject& home, ExtractionUi& ui)
        : m_home(home)
        , m_ui(ui)
    {
    }

    QString askPassword(const QString& openingPath) override
    {
        if (onHomeThread())
            return m_ui.askPassword(openingPath);
        auto request = std::make_shared<Request>();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stopped)
                return {};
            m_request = request;
        }
        // The request owns what the answer needs: the session may be gone by the time a
        // modal password window returns.
        ExtractionUi* ui = &m_ui;
        QMetaObject::invokeMethod(
            &m_home,
            [ui, request, openingPath] {
                {
                    // A comic closed before the question came up is asked nothing.
                    std::lock_guard<std::mutex> lock(request->mutex);
                    if (request->cancelled)
                        return;
                }
                // The worker waits for an answer whatever happens here: a failure answers no
                // password, and the window is told why.
                QString answer;
                runCaught([&] { answer = ui->askPassword(openingPath); },
                          [ui](const Error& e) { ui->showWarning(errorMessage(e, QStringLiteral(" в LoadArc:"))); });
                std::lock_guard<std::mutex> lock(request->mutex);
                request->answer = answer;
                request->answered = true;
                request->changed.notify_all();
                wipeSecret(answer);
            },
            Qt::QueuedConnection);
        std::unique_lock<std::mutex> lock(request->mutex);
        request->changed.wait(lock, [&] { return request->answered || request->cancelled; });
        QString answer = request->cancelled ? QString() : request->answer;
        wipeSecret(request->answer);
        return answer;
    }

    void showPlainMessage(const QString& text) override
    {
        post([ui = &m_ui, text] { ui->showPlainMessage(text); });
    }

    void showWarning(const QString& text) override
    {
        post([ui = &m_ui, text] { ui->showWarning(text); });
    }

    // Any question still waiting gets no answer, none is asked later, and messages still on
    // their way are dropped: a closed comic says nothing more.
    void stop()
    {
        std::shared_ptr<Request> request;
        *m_cancelled = true;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopped = true;
            request = m_request.lock();
        }
        if (request) {
            std::lock_guard<std::mutex> lock(request->mutex);
            request->cancelled = true;
            request->changed.notify_all();
        }
    }

private:
    struct Request {
        std::mutex mutex;
        std::condition_variable changed;
        QString answer;
        bool answered = false;
        bool cancelled = false;
    };

    bool onHomeThread() const { return QThread::currentThread() == m_home.thread(); }

    // A message that cannot be shown (no memory left for it) is dropped: it must not end the
    // worker or reach the event loop.
    template <typename Call>
    void post(Call call)
    {
        const auto show = [call, cancelled = m_cancelled] {
            if (!*cancelled)
                runCaught(call, [](const Error&) {});
        };
        if (onHomeThread())
            show();
        else
            QMetaObject::invokeMethod(&m_home, show, Qt::QueuedConnection);
    }

    QObject& m_home;
    ExtractionUi& m_ui;
    std::mutex m_mutex;
    std::weak_ptr<Request> m_request;
    bool m_stopped = false;
    std::shared_ptr<std::atomic<bool>> m_cancelled = std::make_shared<std::atomic<bool>>(false);
};

ComicSession::ComicSession(CTKUnrar& unrar, ExtractionUi& ui, const DiskSpaceGuard& guard, QObject* parent)
    : QObject(parent)
    , m_unrar(unrar)
    , m_ui(ui)
    , m_guard(guard)
    , m_workerUi(std::make_unique<WorkerUi>(*this, ui))
{
}

ComicSession::~ComicSession()
{
    stop();
}

PageList ComicSession::open(const QString& path, const QString& workFolder, const QStringList& patterns,
                            int firstPage)
{
    stop();
    m_unpacker = std::make_unique<ComicUnpacker>(path, workFolder, m_unrar, *m_workerUi, m_guard);
    ArchivePages listed = archivePages(workFolder, m_unpacker->list(), patterns);
    m_pages = listed.pages;
    m_pageMembers = std::move(listed.members);
    m_members.clear();
    for (int page = 0; page < m_pages.count(); ++page) {
        for (const QString& member : m_pageMembers[size_t(page)])
            m_members.insert(member, page);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_missing.clear();
        for (const QStringList& members : m_pageMembers)
            m_missing.push_back(int(members.size()));
        m_stop = false;
        m_resumed = false;
        m_finished = m_pages.isEmpty();
        m_wanted.clear();
    }
    if (m_pages.isEmpty()) {
        m_unpacker.reset();
        return m_pages;
    }
    const int first = qBound(0, firstPage, m_pages.count() - 1);
    m_worker = std::thread([this, first] {
        // Out of memory or the like: unpacking ends here, and the window is told why.
        const bool ran = runCaught([this, first] { run(first); }, [this](const Error& e) {
            m_workerUi->showWarning(errorMessage(e, QStringLiteral(" в LoadArc:")));
        });
        if (!ran)
            runCaught([this] { announceFinished(); }, [](const Error&) {});
    });
    return m_pages;
}

bool ComicSession::isReady(int page) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return page >= 0 && size_t(page) < m_missing.size() && m_missing[size_t(page)] == 0;
}

bool ComicSession::isFinished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_finished;
}

void ComicSession::want(int page)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (page < 0 || size_t(page) >= m_missing.size() || m_missing[size_t(page)] == 0)
        return;
    m_wanted.push_front(page);
    m_wake.notify_all();
}

void ComicSession::setPauseAfterFirstPage(bool pause)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pauseAfterFirst = pause;
}

void ComicSession::resumeUnpacking()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_resumed = true;
    m_wake.notify_all();
}

void ComicSession::stop()
{
    requestStop();
    joinWorker();
    // A new open may ask again.
    m_workerUi = std::make_unique<WorkerUi>(*this, m_ui);
}

void ComicSession::requestStop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_wake.notify_all();
    }
    m_workerUi->stop();
}

void ComicSession::joinWorker()
{
    if (m_worker.joinable())
        m_worker.join();
    m_unpacker.reset();
}

void ComicSession::openInBackground(const QString& path, const QString& workFolder, const QStringList& patterns)
{
    stop();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_missing.clear();
        m_stop = false;
        m_resumed = false;
        m_finished = false;
        m_wanted.clear();
        m_pages = PageList();
        m_info = ComicInfo();
        m_fileCheck = ComicFileCheck();
    }
    m_worker = std::thread([this, path, workFolder, patterns] {
        // Out of memory or the like while listing: the window is told why, and no page is
        // listed; later, unpacking ends, as in the foreground.
        bool listing = true;
        const bool ran = runCaught(
            [&] {
                if (m_listingGate)
                    m_listingGate();
                // A file that cannot be read, or holds no archive, is told for what it is, not
                // as an archive without pages.
                const ComicFileCheck check = ComicFileCheck::of(path);
                if (!check.isReadable()) {
                    listing = false;
                    {
                        std::lock_guard<std::mutex> lock(m_mutex);
                        m_fileCheck = check;
                    }
                    takeListing({}, ComicInfo());
                    postUnlessStopped([this] { announceListed(); });
                    return;
                }
                // Even telling the archive's kind reads the file, which may be slow.
                m_unpacker = std::make_unique<ComicUnpacker>(path, workFolder, m_unrar, *m_workerUi, m_guard);
                ArchivePages found = archivePages(workFolder, m_unpacker->list(), patterns);
                ComicInfo info;
                runCaught([&] { info = ComicInfo::fromArchive(path); }, [](const Error&) {});
                listing = false;
                const bool any = !found.pages.isEmpty();
                takeListing(std::move(found), info);
                postUnlessStopped([this] { announceListed(); });
                if (!any)
                    return;
                // Unpacking starts with the first page at once; the window's wishes follow.
                run(0);
            },
            [&](const Error& e) {
                if (listing)
                    postUnlessStopped([this, e] {
                        Q_EMIT listingFailed(e);
                        announceListed();
                    });
                else
                    m_workerUi->showWarning(errorMessage(e, QStringLiteral(" в LoadArc:")));
            });
        if (!ran && !listing)
            runCaught([this] { announceFinished(); }, [](const Error&) {});
    });
}

void ComicSession::takeListing(ArchivePages listed, const ComicInfo& info)
{
    // The window reads the pages only once told they are listed, after this.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_pages = listed.pages;
    m_info = info;
    m_pageMembers = std::move(listed.members);
    m_members.clear();
    for (int page = 0; page < m_pages.count(); ++page) {
        for (const QString& member : m_pageMembers[size_t(page)])
            m_members.insert(member, page);
    }
    m_missing.clear();
    for (const QStringList& members : m_pageMembers)
        m_missing.push_back(int(members.size()));
}

void ComicSession::announceListed()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_pages.isEmpty())
            m_finished = true;
    }
    Q_EMIT listed();
}

void ComicSession::postUnlessStopped(std::function<void()> call)
{
    QMetaObject::invokeMethod(
        this,
        [this, call = std::move(call)] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stop)
                    return;
            }
            call();
        },
        Qt::QueuedConnection);
}

int ComicSession::takeWanted()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    while (!m_wanted.empty()) {
        const int page = m_wanted.front();
        m_wanted.pop_front();
        if (m_missing[size_t(page)] > 0)
            return page;
    }
    return -1;
}

void ComicSession::markUnpacked(const QString& name)
{
    QVector<int> ready;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_members.constFind(name); it != m_members.cend() && it.key() == name; ++it) {
            int& missing = m_missing[size_t(it.value())];
            if (missing > 0 && --missing == 0)
                ready << it.value();
        }
    }
    for (int page : ready)
        QMetaObject::invokeMethod(this, [this, page] { Q_EMIT pageReady(page); }, Qt::QueuedConnection);
}

bool ComicSession::waitWhilePaused(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    const auto free = [this] { return !m_pauseAfterFirst || m_resumed || m_stop; };
    m_wake.wait_until(lock, until, [&] { return free() || !m_wanted.empty(); });
    // True when woken for a page asked for while the pause goes on.
    return !free() && !m_wanted.empty();
}

void ComicSession::announceFinished()
{
    // Finished counts from the signal on, after every page-ready signal sent before it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_finished = true;
            }
            Q_EMIT finished();
        },
        Qt::QueuedConnection);
}

void ComicSession::run(int firstPage)
{
    const auto unpacked = [this](const QString& name) { markUnpacked(name); };
    const auto stopped = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    };
    // The rest gives way to a page someone asked for.
    const auto interrupted = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop || !m_wanted.empty();
    };
    m_unpacker->unpack(m_pageMembers[size_t(firstPage)], unpacked, stopped);
    // The first page is out; the rest must not slow down its decoding on a machine with few
    // cores: it waits until the page is on screen (a second at most), pages asked for meanwhile
    // aside, and from here on gets a lower share of the processor.
    setpriority(PRIO_PROCESS, pid_t(gettid()), 10);
    const auto pauseEnds = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!m_unpacker->isDone() && !stopped()) {
        const int page = takeWanted();
        if (page >= 0) {
            m_unpacker->unpack(m_pageMembers[size_t(page)], unpacked, stopped);
        } else if (waitWhilePaused(pauseEnds)) {
            continue;
        } else {
            m_unpacker->unpack({}, unpacked, interrupted);
        }
    }
    if (stopped())
        return;
    m_unpacker->reportProblems();
    announceFinished();
}

} // namespace strivela
