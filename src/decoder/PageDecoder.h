#pragma once

#include "common/Error.h"
#include "loading/PageSource.h"

#include <QHash>
#include <QImage>
#include <QMargins>
#include <QMetaType>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <optional>

namespace strivela {

// How a page is drawn whole by the single-page view, beyond its size: the borders trimmed off,
// the corrections, whether it is read whole and resampled or decoded at the size drawn, and
// the file as it was when asked (a file rewritten since is another picture). Unset (no source
// size) for a page decoded straight at its drawn size with nothing else done to it.
struct PageLook {
    QSize sourceSize;   // the file's own, from its header
    QMargins crop;      // in the file's pixels
    bool colourCorrection = false;
    bool sharpening = false;
    bool resampled = false;
    bool smooth = true;    // resampled smoothly, or by plain sampling
    qint64 fileSize = -1;
    qint64 modified = 0;   // ms since the epoch
    std::shared_ptr<PageSource> document;   // the open book that draws the page, if any
    int documentPage = -1;

    bool isSet() const { return sourceSize.isValid(); }
    bool operator==(const PageLook& other) const
    {
        return sourceSize == other.sourceSize && crop == other.crop && colourCorrection == other.colourCorrection
            && sharpening == other.sharpening && resampled == other.resampled && smooth == other.smooth && fileSize == other.fileSize
            && modified == other.modified && document == other.document && documentPage == other.documentPage;
    }
};

// What a decoding makes of a page: the page (or a part of it) as drawn, or its thumbnail for
// the strip, fitted in a box of drawnSize device pixels as PageThumbnail makes it.
enum class DecodeKind { Page, Thumbnail };

// What a decoding is asked for, and everything that changes its pixels.
struct DecodeKey {
    int page = -1;
    QString file;
    QSize drawnSize;   // the whole page as drawn, in device pixels; a thumbnail's box
    QRect part;        // the part of the drawn page wanted; empty for all of it
    PageLook look;     // of a thumbnail, only the document that draws its page, if any
    DecodeKind kind = DecodeKind::Page;

    bool isWholePage() const { return part.isEmpty(); }
    bool isThumbnail() const { return kind == DecodeKind::Thumbnail; }
    // The size of the picture this key decodes to.
    QSize pictureSize() const { return isWholePage() ? drawnSize : part.size(); }
    bool operator==(const DecodeKey& other) const
    {
        return page == other.page && file == other.file && drawnSize == other.drawnSize && part == other.part
            && look == other.look && kind == other.kind;
    }
    bool operator!=(const DecodeKey& other) const { return !(*this == other); }
};

size_t qHash(const DecodeKey& key, size_t seed = 0);

// A page decoded, or why it could not be.
struct DecodeResult {
    DecodeKey key;
    QImage image;
    QSize sourceSize;              // the file's own size
    std::optional<Error> error;

    bool ok() const { return !error.has_value(); }
};

// The program's page decoder: one queue of requests with priorities, worked off by threads of
// its own, and the pictures it made kept in a cache bounded in bytes. Pages are decoded at the
// size they are drawn (shrink-on-load), or, for a page drawn far larger than the screen, only
// the parts asked for. Requests made stale by a newer wish (a scroll, a turn, a zoom) are
// dropped before they start, and results reach the owner's thread as a signal. No widgets.
//
// Thumbnails are the strip's own: a newer wish of the pages' (supersede, cancelOutside, clear)
// leaves them be, the strip forgets those it does not want any more, and they are handed over
// and never kept here, so that a strip scrolled through a long comic cannot push the pages'
// drawings out of the bound; the strip keeps its small pictures itself.
class PageDecoder : public QObject {
    Q_OBJECT
public:
    // Most urgent first: the page asked for, its final drawing, the pages read next, the
    // thumbnails in view, anything else.
    enum class Priority { Shown, Final, ReadAhead, VisibleThumbnail, Rest };

    static constexpr qint64 DefaultByteBound = qint64(96) << 20;
    // A page drawn with more pixels than this many viewports is decoded a part at a time.
    static constexpr int WholePageViewports = 4;

    explicit PageDecoder(QObject* parent = nullptr);
    // Queued work is dropped and the running decodes are waited for.
    ~PageDecoder() override;

    void setByteBound(qint64 bytes);
    qint64 byteBound() const { return m_byteBound; }
    qint64 cachedBytes() const { return m_cachedBytes; }
    int cachedCount() const { return int(m_cache.size()); }
    void setThreadCount(int threads);

    // While held, requests are queued but none starts; resume() starts them in priority order.
    void hold();
    void resume();

    // The picture kept for key (now the most recently used), or a null image.
    QImage cached(const DecodeKey& key);
    bool isCached(const DecodeKey& key) const { return m_index.contains(key); }
    // The most recent whole-page picture kept of page's file at any size: something to stretch
    // over the page until its picture at the new size comes.
    QImage anyCachedOf(int page, const QString& file) const;

    // Asks for key. Nothing happens when it is kept or already under way; asked again while
    // queued, it keeps the more urgent priority and joins the current generation. decoded()
    // follows.
    void request(const DecodeKey& key, Priority priority);
    // Whether key is queued or being decoded now.
    bool isUnderWay(const DecodeKey& key) const;
    // Nobody wants key any more: it is dropped from the queue, a decode of it under way stops
    // where it can and is not kept, and what was kept of it goes.
    void forget(const DecodeKey& key);
    // Other work for the decoder's threads (a page drawn smoothly, a page read ahead, a
    // thumbnail), queued among the decodes by its priority. A job is never dropped unrun, so
    // one that may go stale checks that itself; nothing may leave it. Of the jobs for pages
    // (Shown to ReadAhead) one runs at a time: two pages decoded side by side would double the
    // memory a page costs while it is made. Of the others and the thumbnails' decodes one runs
    // at a time too, so that they never take every thread from the pages.
    void run(Priority priority, std::function<void()> job);

    // Every decode of a page queued before now is stale and is dropped unread.
    void supersede();
    // Queued requests for pages outside first..last are dropped, thumbnails' aside.
    void cancelOutside(int first, int last);
    // What is on screen now: evicted last, only when nothing else is left to evict.
    void setOnScreen(const QVector<DecodeKey>& keys);
    // The comic closed: no decode of a page queued, nothing kept. Running decodes of pages
    // finish unseen. The strip, which owns its thumbnails' requests, forgets them itself.
    void clear();

    int queuedCount() const { return int(m_queue.size()); }
    int runningCount() const { return m_running; }
    // Decodes actually run since the decoder was made.
    int decodesRun() const { return m_decodesRun; }
    // Jobs of run() started since the decoder was made (a job that finds itself stale when
    // its turn comes counts too: only the job knows).
    int jobsRun() const { return m_jobsRun; }

    // What a worker does for key; errors become the result's error. A decode that stop() ends
    // comes back with neither picture nor error. Any thread.
    static DecodeResult decode(const DecodeKey& key, const std::function<bool()>& stop = {});
    // Whether a page drawn at drawnSize is decoded in parts for a viewport of that size.
    static bool decodesInParts(const QSize& drawnSize, const QSize& viewport);
    // The parts of a page drawn at drawnSize that meet visible (page coordinates), as tiles of
    // tileSize aligned to the page's corner, so that a small scroll asks for the same ones.
    static QVector<QRect> partsMeeting(const QSize& drawnSize, const QRect& visible, const QSize& tileSize);

Q_SIGNALS:
    void decoded(const strivela::DecodeResult& result);

private:
    struct Queued {
        DecodeKey key;
        Priority priority;
        quint64 generation;
        quint64 order;
        std::function<void()> job;   // set for run()'s work, which has no key

        // Work on a page whole, of which one runs at a time.
        bool isPageJob() const { return job ? priority <= Priority::ReadAhead : key.look.isSet(); }
        // Work for the strip, of which one runs at a time too.
        bool isStripWork() const { return job ? priority > Priority::ReadAhead : key.isThumbnail(); }
        // What a newer wish of the pages' makes stale.
        bool isPageDecode() const { return !job && !key.isThumbnail(); }
    };
    struct Kept {
        DecodeKey key;
        QImage image;
        qint64 bytes;
    };
    using KeptList = std::list<Kept>;

    void startWork();
    void startJob(Queued queued);
    void startDecode(const Queued& queued);
    void jobFinished(bool pageJob);
    bool isEligible(const Queued& queued) const;
    int nextQueued() const;
    void finished(const DecodeResult& result, quint64 clearing, bool pageJob);
    void keep(const DecodeResult& result);
    void evict();

    QThreadPool m_pool;
    QVector<Queued> m_queue;
    // The decodes running, each with the flag that tells it it is not wanted any more.
    QHash<DecodeKey, std::shared_ptr<std::atomic<bool>>> m_underWay;
    // Forgotten while under way and asked for again: queued anew once the stopped one ends.
    QVector<std::pair<DecodeKey, Priority>> m_askedAgain;
    KeptList m_cache;   // most recently used first
    QHash<DecodeKey, KeptList::iterator> m_index;
    QVector<DecodeKey> m_onScreen;
    qint64 m_byteBound = DefaultByteBound;
    qint64 m_cachedBytes = 0;
    quint64 m_generation = 0;
    quint64 m_order = 0;
    quint64 m_clearings = 0;   // results of decodes started before a clear() are not kept
    int m_threads = 2;
    int m_running = 0;
    int m_pageJobsRunning = 0;
    int m_stripWorkRunning = 0;
    int m_decodesRun = 0;
    int m_jobsRun = 0;
    bool m_held = false;
};

} // namespace strivela

Q_DECLARE_METATYPE(strivela::DecodeResult)
