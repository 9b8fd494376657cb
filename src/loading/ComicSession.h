#pragma once

#include "archives/ArchiveExtraction.h"
#include "archives/DiskSpaceGuard.h"
#include "loading/PageList.h"

#include <QMultiHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace strivela {

class CTKUnrar;
class ComicUnpacker;

// One opened archive on its way into the work folder. open() lists the pages at once; the
// members are then unpacked on a worker thread, the page to be shown first before the rest,
// and the window is told of each step through queued signals. A page asked for before it is
// unpacked is unpacked next. Password requests and messages of the archive readers cross to
// the thread the session lives on, and the answers come back to the worker.
class ComicSession : public QObject {
    Q_OBJECT
public:
    // ui is used on this object's thread only; unrar only by the worker while it runs.
    ComicSession(CTKUnrar& unrar, ExtractionUi& ui, const DiskSpaceGuard& guard = DiskSpaceGuard::system(),
                 QObject* parent = nullptr);
    // Stops the worker between two members and waits for it; no half-written page is left.
    ~ComicSession() override;

    // Lists the archive's pages (a password for its names is asked here) and starts
    // unpacking into workFolder, page firstPage first. The pages are those matching patterns
    // among the names unpacking will write, in page order.
    PageList open(const QString& path, const QString& workFolder, const QStringList& patterns, int firstPage = 0);

    bool isReady(int page) const;
    // Unpacks this page next, when it is still to do.
    void want(int page);
    // True once finished() was sent: every pageReady() came before it.
    bool isFinished() const;
    // With the pause on, the pages after the first wait until resumeUnpacking() (the first
    // page is on screen), a page is asked for, or a second has passed: on a machine with few
    // cores they would otherwise slow down the first page's decoding.
    void setPauseAfterFirstPage(bool pause);
    void resumeUnpacking();
    // Stops unpacking and waits for the worker; the pages already unpacked stay.
    void stop();

Q_SIGNALS:
    void pageReady(int page);
    // Every member was tried (or unpacking could not go on); problems have been told.
    void finished();

private:
    class WorkerUi;
    void run(int firstPage);
    int takeWanted();
    void markUnpacked(const QString& name);
    // From the worker: finished() is sent on this object's thread.
    void announceFinished();
    bool waitWhilePaused(std::chrono::steady_clock::time_point until);

    CTKUnrar& m_unrar;
    ExtractionUi& m_ui;
    DiskSpaceGuard m_guard;
    std::unique_ptr<WorkerUi> m_workerUi;
    std::unique_ptr<ComicUnpacker> m_unpacker;
    PageList m_pages;
    std::vector<QStringList> m_pageMembers;   // the member names each page needs
    QMultiHash<QString, int> m_members;       // member name to the pages that need it

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<int> m_missing;   // members each page still waits for
    std::deque<int> m_wanted;
    bool m_stop = false;
    bool m_pauseAfterFirst = false;
    bool m_resumed = false;
    bool m_finished = true;
    std::thread m_worker;
};

} // namespace strivela
