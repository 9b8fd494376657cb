/*
 * Queues decodes and other jobs, runs the most urgent eligible one on a thread pool and keeps page
 * pictures in a least-recently-used cache bounded in bytes. A request goes through startWork to a
 * worker running decode; the result returns by a queued call to finished, which keeps it, emits it
 * and starts the next. Queue, cache and counters have no lock, so whatever touches them must run
 * on the thread this object lives on; a worker shares only the stop flag of its decode with that
 * thread.
 */
#include "decoder/PageDecoder.h"

#include "decoder/PageFile.h"
#include "decoder/PageThumbnail.h"
#include "engine/ImageEngine.h"

#include <QHashFunctions>

#include <algorithm>

#include <malloc.h>

namespace strivela {

namespace {
// A page of the single-page view as its look says: decoded at the size drawn (a part of it for
// a huge page), or read whole (trimmed, corrected) and resampled smoothly.
QImage drawLook(const DecodeKey& key, const std::function<bool()>& stop)
{
    const PageLook& look = key.look;
    const PageFile page{key.file, look.sourceSize, look.crop, look.document, look.documentPage};
    // stop is passed only to the two resampling paths below. A part, or a page decoded straight at
    // its drawn size, runs to its end once begun, and finished drops it if it was forgotten
    // meanwhile.
    if (!key.isWholePage())
        return page.loadPart(key.drawnSize, key.part);
    if (!look.resampled)
        return page.loadDrawn(key.drawnSize);
    if (!look.smooth)
        return page.loadWhole(look.colourCorrection, look.sharpening)
            .toQImageScaled(key.drawnSize.width(), key.drawnSize.height(), false, stop);
    return page.drawSmoothly(look.colourCorrection, look.sharpening, key.drawnSize, stop);
}
} // namespace

size_t qHash(const DecodeKey& key, size_t seed)
{
    // Equality compares more fields than are mixed in here, which is allowed: equal keys still
    // hash alike, and keys differing only in, say, fileSize merely collide. The flags take one bit
    // each, so colour correction with smooth resampling gives 1 | 8 = 9, and a thumbnail adds 16.
    return qHashMulti(seed, key.page, key.file, key.drawnSize.width(), key.drawnSize.height(), key.part.x(),
                      key.part.y(), key.part.width(), key.part.height(), key.look.modified, key.look.crop.left(),
                      key.look.crop.top(), int(key.look.colourCorrection) | int(key.look.sharpening) << 1
                          | int(key.look.resampled) << 2 | int(key.look.smooth) << 3 | int(key.kind) << 4);
}

PageDecoder::PageDecoder(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<DecodeResult>();
    m_pool.setMaxThreadCount(m_threads);
}

PageDecoder::~PageDecoder()
{
    m_queue.clear();
    // Workers hold this, so the members must outlive them. Results they post during the wait are
    // never delivered, since Qt discards calls still queued for a destroyed object.
    m_pool.waitForDone();
}

void PageDecoder::setByteBound(qint64 bytes)
{
    // A negative bound counts as 0, under which no picture with any bytes is kept.
    m_byteBound = std::max<qint64>(0, bytes);
    evict();
}

void PageDecoder::setThreadCount(int threads)
{
    m_threads = std::max(1, threads);
    // Lowering the count interrupts nothing: startWork just starts no more until enough running
    // work has ended.
    m_pool.setMaxThreadCount(m_threads);
    startWork();
}

void PageDecoder::hold()
{
    m_held = true;
}

void PageDecoder::resume()
{
    m_held = false;
    startWork();
}

QImage PageDecoder::cached(const DecodeKey& key)
{
    const auto found = m_index.constFind(key);
    if (found == m_index.constEnd())
        return QImage();
    // Brought to the front: the least recently used stands at the back, where eviction starts.
    m_cache.splice(m_cache.begin(), m_cache, found.value());
    // Splicing relinks the list node without invalidating its iterator, so the one stored in
    // m_index stays good.
    return m_cache.front().image;
}

QImage PageDecoder::anyCachedOf(int page, const QString& file) const
{
    // The list runs from the most recently used, so the first match is the newest. Unlike cached,
    // this leaves the order as it is.
    for (const Kept& kept : m_cache) {
        if (kept.key.page == page && kept.key.file == file && kept.key.isWholePage())
            return kept.image;
    }
    return QImage();
}

void PageDecoder::request(const DecodeKey& key, Priority priority)
{
    if (m_index.contains(key))
        return;
    if (const auto running = m_underWay.constFind(key); running != m_underWay.constEnd()) {
        // Joined: its result is handed to whoever waits for it. One told to stop is made again.
        const bool stopping = running.value()->load();
        const bool alreadyAsked = std::any_of(m_askedAgain.begin(), m_askedAgain.end(),
                                              [&](const auto& asked) { return asked.first == key; });
        if (stopping && !alreadyAsked)
            m_askedAgain.push_back({key, priority});
        return;
    }
    for (Queued& queued : m_queue) {
        if (queued.key == key) {
            // Priorities are declared most urgent first, so the smaller value is the more urgent
            // one: Rest asked again as Shown becomes Shown, and never the reverse.
            queued.priority = std::min(queued.priority, priority);
            queued.generation = m_generation;
            return;
        }
    }
    m_queue.push_back({key, priority, m_generation, m_order++, {}});
    startWork();
}

bool PageDecoder::isUnderWay(const DecodeKey& key) const
{
    if (const auto running = m_underWay.constFind(key); running != m_underWay.constEnd())
        return !running.value()->load();
    return std::any_of(m_queue.begin(), m_queue.end(), [&](const Queued& queued) { return !queued.job && queued.key == key; });
}

void PageDecoder::forget(const DecodeKey& key)
{
    // Jobs carry a default key, so the test for a job keeps them from being taken for a decode.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&](const Queued& queued) { return !queued.job && queued.key == key; }),
                  m_queue.end());
    m_askedAgain.erase(std::remove_if(m_askedAgain.begin(), m_askedAgain.end(),
                                      [&](const auto& asked) { return asked.first == key; }),
                       m_askedAgain.end());
    // The entry stays in m_underWay until finished removes it, so the same key is not decoded
    // twice at once; a new request waits in m_askedAgain.
    if (const auto running = m_underWay.constFind(key); running != m_underWay.constEnd())
        running.value()->store(true);
    if (const auto kept = m_index.constFind(key); kept != m_index.constEnd()) {
        m_cachedBytes -= kept.value()->bytes;
        m_cache.erase(kept.value());
        m_index.erase(kept);
    }
    m_onScreen.removeAll(key);
}

void PageDecoder::run(Priority priority, std::function<void()> job)
{
    if (!job)
        return;
    m_queue.push_back({DecodeKey(), priority, m_generation, m_order++, std::move(job)});
    startWork();
}

void PageDecoder::supersede()
{
    ++m_generation;
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(), [](const Queued& queued) { return queued.isPageDecode(); }),
                  m_queue.end());
}

void PageDecoder::cancelOutside(int first, int last)
{
    // Both ends are inclusive: with 3 and 5, pages 2 and 6 are dropped. Decodes already running
    // and jobs are not touched.
    m_queue.erase(std::remove_if(m_queue.begin(), m_queue.end(),
                                 [&](const Queued& queued) {
                                     return queued.isPageDecode() && (queued.key.page < first || queued.key.page > last);
                                 }),
                  m_queue.end());
}

void PageDecoder::setOnScreen(const QVector<DecodeKey>& keys)
{
    // A key may be listed before its picture arrives; evict compares keys, so the picture is
    // spared from the moment it is kept.
    m_onScreen = keys;
}

void PageDecoder::clear()
{
    supersede();
    // Left in place, these would be queued anew by finished when their stopped decodes end,
    // bringing back pages of the closed comic.
    m_askedAgain.erase(std::remove_if(m_askedAgain.begin(), m_askedAgain.end(),
                                      [](const auto& asked) { return !asked.first.isThumbnail(); }),
                       m_askedAgain.end());
    ++m_clearings;
    m_cache.clear();
    // The index holds iterators into m_cache, so the two must be emptied together.
    m_index.clear();
    m_onScreen.clear();
    m_cachedBytes = 0;
}

bool PageDecoder::isEligible(const Queued& queued) const
{
    // Page jobs and strip work each have a counter that must be 0 before another of that sort
    // starts. A plain page decode, with no look set, belongs to neither and may fill every free
    // thread.
    if (queued.job)
        return (queued.isPageJob() ? m_pageJobsRunning : m_stripWorkRunning) == 0;
    if ((queued.isPageJob() && m_pageJobsRunning > 0) || (queued.isStripWork() && m_stripWorkRunning > 0))
        return false;
    // A thumbnail stays wanted until the strip forgets it, whatever the pages' generation.
    const bool current = queued.generation == m_generation || queued.key.isThumbnail();
    return current && !m_underWay.contains(queued.key);
}

int PageDecoder::nextQueued() const
{
    int best = -1;
    for (int i = 0; i < m_queue.size(); ++i) {
        const Queued& q = m_queue.at(i);
        if (!isEligible(q))
            continue;
        // Among equal priorities the lower order number wins, so requests are served in the order
        // they were made. With Rest 0, Shown 1 and Shown 2 queued, number 1 goes first.
        if (best < 0 || q.priority < m_queue.at(best).priority
            || (q.priority == m_queue.at(best).priority && q.order < m_queue.at(best).order))
            best = i;
    }
    return best;
}

void PageDecoder::startWork()
{
    // Ineligible entries are passed over, not waited for: with one page job running on two
    // threads, a second one stays queued while a thumbnail takes the free thread.
    while (!m_held && m_running < m_threads) {
        const int next = nextQueued();
        if (next < 0)
            return;
        Queued queued = m_queue.takeAt(next);
        if (queued.job)
            startJob(std::move(queued));
        else
            startDecode(queued);
    }
}

void PageDecoder::startDecode(const Queued& queued)
{
    const DecodeKey key = queued.key;
    const bool pageJob = queued.isPageJob();
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    m_underWay.insert(key, stopped);
    ++m_running;
    m_pageJobsRunning += pageJob ? 1 : 0;
    m_stripWorkRunning += queued.isStripWork() ? 1 : 0;
    ++m_decodesRun;
    // Taken now and compared in finished: if clear() has raised the count by then, a page's result
    // is dropped.
    const quint64 clearing = m_clearings;
    m_pool.start([this, key, clearing, pageJob, stopped] {
        const DecodeResult result = decode(key, [stopped] { return stopped->load(); });
        // A page's working memory is free again; give it back before the next one is made.
        if (pageJob)
            malloc_trim(0);
        QMetaObject::invokeMethod(
            this, [this, result, clearing, pageJob] { finished(result, clearing, pageJob); }, Qt::QueuedConnection);
    });
}

void PageDecoder::startJob(Queued queued)
{
    const bool pageJob = queued.isPageJob();
    ++m_running;
    ++(pageJob ? m_pageJobsRunning : m_stripWorkRunning);
    ++m_jobsRun;
    m_pool.start([this, job = std::move(queued.job), pageJob] {
        try {
            job();
        } catch (...) {
            // A job reports its own failures; whatever still escapes ends here, not in the pool.
        }
        // Posted even after an exception; otherwise the counters would stay raised and block later
        // jobs of the same sort.
        QMetaObject::invokeMethod(this, [this, pageJob] { jobFinished(pageJob); }, Qt::QueuedConnection);
    });
}

void PageDecoder::jobFinished(bool pageJob)
{
    --m_running;
    --(pageJob ? m_pageJobsRunning : m_stripWorkRunning);
    startWork();
}

void PageDecoder::finished(const DecodeResult& result, quint64 clearing, bool pageJob)
{
    --m_running;
    m_pageJobsRunning -= pageJob ? 1 : 0;
    m_stripWorkRunning -= result.key.isThumbnail() ? 1 : 0;
    // The flag must be read before the entry is removed, and the entry removed before the request
    // below, which would otherwise still find the key under way.
    const bool stopped = m_underWay.value(result.key) && m_underWay.value(result.key)->load();
    m_underWay.remove(result.key);
    for (auto asked = m_askedAgain.begin(); asked != m_askedAgain.end(); ++asked) {
        if (asked->first == result.key) {
            const auto [key, priority] = *asked;
            m_askedAgain.erase(asked);
            request(key, priority);
            break;
        }
    }
    // A decode started for a comic since closed belongs to nobody; one that was forgotten
    // meanwhile is wanted by nobody either. A thumbnail is the strip's to forget.
    if ((clearing == m_clearings || result.key.isThumbnail()) && !stopped) {
        // Kept before it is emitted, so a directly connected receiver can already find it with
        // cached(), unless it was a thumbnail or did not fit.
        if (result.ok())
            keep(result);
        Q_EMIT decoded(result);
    }
    startWork();
}

void PageDecoder::keep(const DecodeResult& result)
{
    const qint64 bytes = result.image.sizeInBytes();
    // What could never fit is handed over and not kept; so is a thumbnail, which the strip
    // keeps (see the class's comment).
    if (bytes > m_byteBound || result.key.isThumbnail())
        return;
    // The key cannot be in the cache already: request turns away keys that are kept or under way,
    // so no entry is doubled and the byte count stays exact.
    m_cache.push_front({result.key, result.image, bytes});
    m_index.insert(result.key, m_cache.begin());
    m_cachedBytes += bytes;
    evict();
}

void PageDecoder::evict()
{
    // Walks from the oldest towards the front, passing over what is on screen. With a bound of 100
    // and, newest first, A 40, B 30 and C 40 on screen, C is spared and B goes, leaving 80. The
    // picture just added can go too if the others are all on screen.
    auto candidate = m_cache.end();
    while (m_cachedBytes > m_byteBound && candidate != m_cache.begin()) {
        --candidate;
        if (m_onScreen.contains(candidate->key))
            continue;
        m_cachedBytes -= candidate->bytes;
        m_index.remove(candidate->key);
        // erase returns the entry after the removed one, so the next decrement lands on the next
        // newer picture.
        candidate = m_cache.erase(candidate);
    }
    // Only what is on screen is left and it still does not fit: the oldest of it goes too.
    while (m_cachedBytes > m_byteBound && !m_cache.empty()) {
        m_cachedBytes -= m_cache.back().bytes;
        m_index.remove(m_cache.back().key);
        m_cache.pop_back();
    }
}

DecodeResult PageDecoder::decode(const DecodeKey& key, const std::function<bool()>& stop)
{
    DecodeResult result;
    result.key = key;
    try {
        // Thrown inside the try like the failures below, so the caller gets it as the result's
        // error and no exception leaves the worker.
        if (key.drawnSize.isEmpty())
            throw Error(ImageEngine::ErrorArgument, QStringLiteral("Размер страницы не задан."));
        if (key.isThumbnail()) {
            result.image = PageThumbnail::make(key.file, key.drawnSize, key.look.document.get());
            if (result.image.isNull())
                throw std::bad_alloc();
            return result;
        }
        if (key.look.isSet()) {
            result.image = drawLook(key, stop);
            result.sourceSize = key.look.sourceSize;
            // A null picture means failure only if nobody asked to stop; a stopped decode returns
            // with no error, so ok() is true although the image is null.
            if (result.image.isNull() && !(stop && stop()))
                throw std::bad_alloc();
            return result;
        }
        ImageEngine page;
        if (key.isWholePage())
            page.LoadScaled(key.file, key.drawnSize.width(), key.drawnSize.height());
        else
            page.LoadRegion(key.file, key.drawnSize, key.part);
        page.NormalizeColorDepth();
        result.image = page.toQImage();
        result.sourceSize = QSize(page.SourceWidth(), page.SourceHeight());
        if (result.image.isNull())
            throw std::bad_alloc();
    } catch (const std::exception& caught) {
        result.image = QImage();
        result.error = toError(caught);
    } catch (...) {
        result.image = QImage();
        result.error = toError(std::current_exception());
    }
    return result;
}

bool PageDecoder::decodesInParts(const QSize& drawnSize, const QSize& viewport)
{
    // Widened before multiplying, as large zooms could overflow int. A 1920x1080 viewport allows 4
    // * 2073600 = 8294400 pixels: 3000x2000 is decoded whole, 3000x4000 in parts, and exactly the
    // limit still whole. An empty viewport side counts as 1.
    const qint64 drawn = qint64(drawnSize.width()) * drawnSize.height();
    const qint64 screen = qint64(std::max(1, viewport.width())) * std::max(1, viewport.height());
    return drawn > WholePageViewports * screen;
}

QVector<QRect> PageDecoder::partsMeeting(const QSize& drawnSize, const QRect& visible, const QSize& tileSize)
{
    QVector<QRect> parts;
    const QRect page(QPoint(0, 0), drawnSize);
    const QRect seen = visible & page;
    if (seen.isEmpty() || tileSize.isEmpty())
        return parts;
    const int tileWidth = tileSize.width(), tileHeight = tileSize.height();
    // QRect's bottom and right are the last pixels inside, hence <=. For a 1000x1500 page,
    // 512-pixel tiles and a visible area from (0, 500) sized 800x600, rows 0 to 2 and columns 0
    // and 1 give six parts; clipping to the page cuts the last one to 488x476.
    for (int row = seen.top() / tileHeight; row * tileHeight <= seen.bottom(); ++row) {
        for (int column = seen.left() / tileWidth; column * tileWidth <= seen.right(); ++column)
            parts.push_back(QRect(column * tileWidth, row * tileHeight, tileWidth, tileHeight) & page);
    }
    return parts;
}

} // namespace strivela
