#pragma once

#include "archives/ArchiveExtraction.h"
#include "archives/DiskSpaceGuard.h"
#include "common/Error.h"
#include "loading/ComicFileCheck.h"
#include "loading/ComicInfo.h"
#include "loading/PageList.h"

#include <QMultiHash>
#include <QObject>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace strivela {

class CTKUnrar;
class ComicUnpacker;
struct ArchivePages;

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
    // The same, with the listing (and the archive's ComicInfo.xml) read on the worker too, so
    // that a slow archive never holds up the window: listed() or listingFailed() then
    // listed() follows, unless the session is stopped first.
    void openInBackground(const QString& path, const QString& workFolder, const QStringList& patterns);
    // Runs on the worker just before a background listing reads the archive; a listing can be
    // held or made to fail there.
    void setListingGate(std::function<void()> gate) { m_listingGate = std::move(gate); }
    // What the listing found, once listed() was sent.
    const PageList& pages() const { return m_pages; }
    const ComicInfo& info() const { return m_info; }
    // What was wrong with the file when the background listing found it was no archive a
    // reader could take (then no page was listed); readable otherwise.
    const ComicFileCheck& fileCheck() const { return m_fileCheck; }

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
    // Asks the worker to stop and returns at once: nothing the worker would still tell
    // (messages, password questions, signals) reaches the window after this.
    void requestStop();
    // Waits for the worker to end after requestStop(); from any thread, once.
    void joinWorker();

Q_SIGNALS:
    // The pages of an archive listed in the background (none when it holds none).
    void listed();
    // The listing in the background failed; listed() follows with no pages.
    void listingFailed(const strivela::Error& error);
    void pageReady(int page);
    // Every member was tried (or unpacking could not go on); problems have been told.
    void finished();

private:
    class WorkerUi;
    void run(int firstPage);
    void takeListing(ArchivePages listed, const ComicInfo& info);
    void announceListed();
    // From the worker: runs on this object's thread unless the session was stopped meanwhile.
    void postUnlessStopped(std::function<void()> call);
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
    ComicInfo m_info;
    ComicFileCheck m_fileCheck;
    std::function<void()> m_listingGate;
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
