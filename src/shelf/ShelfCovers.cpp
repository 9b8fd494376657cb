/*
 * Loads shelf covers in the decoder's jobs and holds a limited number of them in memory. want()
 * queues a job for each path not yet settled, the job reads and scales the cover, and a queued
 * call brings the result back to arrived(), which stores an image or a problem and emits ready().
 * The set of wanted paths is shared with the jobs under its mutex.
 */
#include "shelf/ShelfCovers.h"

#include "decoder/PageDecoder.h"

#include <QPointer>

namespace strivela {

ShelfCovers::ShelfCovers(const CoverCache& cache, PageDecoder& decoder, const QSize& size, QObject* parent)
    : QObject(parent)
    , m_cache(cache)
    , m_decoder(decoder)
    , m_size(size)
{
}

void ShelfCovers::want(const QStringList& paths)
{
    {
        const QMutexLocker lock(&m_wanted->mutex);
        // Replaces the set rather than adding to it, so queued jobs for paths no longer in it skip
        // the reading.
        m_wanted->paths = QSet<QString>(paths.cbegin(), paths.cend());
    }
    for (const QString& path : paths) {
        if (m_kept.contains(path) || m_problems.contains(path) || m_underWay.contains(path))
            continue;
        m_underWay.insert(path);
        // Shared ownership keeps the set and its mutex alive for a job that runs after this object
        // is gone.
        const std::shared_ptr<Wanted> wanted = m_wanted;
        const CoverCache cache = m_cache;
        const QSize size = m_size;
        QPointer<ShelfCovers> self(this);
        m_decoder.run(PageDecoder::Priority::Rest, [=] {
            bool still = false;
            {
                const QMutexLocker lock(&wanted->mutex);
                still = wanted->paths.contains(path);
            }
            CoverCache::Cover cover;
            if (still) {
                cover = cache.coverOf(path);
                if (!cover.image.isNull())
                    cover.image = cover.image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            }
            QMetaObject::invokeMethod(
                self.data(),
                [self, path, cover, still] {
                    if (!self)
                        return;
                    // A skipped path leaves no problem behind, so a later want() can queue it
                    // again.
                    if (still)
                        self->arrived(path, cover.image, cover.problem);
                    else
                        self->m_underWay.remove(path);
                },
                Qt::QueuedConnection);
        });
    }
}

void ShelfCovers::arrived(const QString& path, const QImage& image, const QString& problem)
{
    m_underWay.remove(path);
    if (image.isNull())
        m_problems.insert(path, problem.isEmpty() ? QStringLiteral("Обложку не удалось прочитать") : problem);
    else
        keep(path, image);
    Q_EMIT ready(path);
}

void ShelfCovers::keep(const QString& path, const QImage& image)
{
    m_kept.insert(path, image);
    m_order.push_back(path);
    // The cover that arrived first goes first, however recently it was wanted.
    while (int(m_order.size()) > KeptCovers) {
        m_kept.remove(m_order.front());
        m_order.pop_front();
    }
}

void ShelfCovers::forget(const QString& path)
{
    m_kept.remove(path);
    m_problems.remove(path);
    // A stale entry left here would later evict the path's newer cover too early.
    m_order.remove(path);
}

} // namespace strivela
