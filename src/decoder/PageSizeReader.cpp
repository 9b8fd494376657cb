/*
 * Reads page sizes in batches on a one-thread pool and hands each batch back to the object's own
 * thread as a signal. read() sorts the pages by distance from the one being read and queues them
 * under the current generation. cancel() raises that counter, so older batches go unreported;
 * read() leaves it alone, so batches of successive calls all stay valid.
 */
#include "decoder/PageSizeReader.h"

#include "engine/ImageEngine.h"
#include "engine/PictureHeader.h"

#include <algorithm>

namespace strivela {

PageSizeReader::PageSizeReader(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<QVector<PageSize>>();
    m_pool.setMaxThreadCount(1);
}

PageSizeReader::~PageSizeReader()
{
    cancel();
    // The pool's jobs use this object, so they must end before its members go; after cancel() the
    // waiting ones skip their reading.
    m_pool.waitForDone();
}

QSize PageSizeReader::sizeOf(const QString& file)
{
    const QSize header = PictureHeader::sizeOf(file);
    if (header.isValid() && !header.isEmpty())
        return header;
    try {
        return ImageEngine::ReadSize(file);
    } catch (...) {
        // An unreadable page keeps a comic page's shape; its decoding says why.
        return QSize();
    }
}

void PageSizeReader::read(const QVector<int>& pages, const QStringList& files, int first)
{
    // Nearest to the page read first, after it before before it: that is where the reader is.
    QVector<int> order(pages.size());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // Indexes are sorted, not pages, so each page keeps its file. With first at 10 the keys are 0
    // for page 10, 2 for 11, 3 for 9, 4 for 12 and 5 for 8.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        const int da = pages.at(a) >= first ? 2 * (pages.at(a) - first) : 2 * (first - pages.at(a)) + 1;
        const int db = pages.at(b) >= first ? 2 * (pages.at(b) - first) : 2 * (first - pages.at(b)) + 1;
        return da < db;
    });
    const quint64 generation = *m_generation;
    for (int start = 0; start < order.size(); start += BatchSize) {
        QVector<PageSize> batch;
        for (int i = start; i < std::min<int>(order.size(), start + BatchSize); ++i)
            batch.push_back({pages.at(order.at(i)), QSize()});
        QStringList batchFiles;
        for (int i = start; i < std::min<int>(order.size(), start + BatchSize); ++i)
            batchFiles << files.at(order.at(i));
        ++m_pending;
        auto current = m_generation;
        m_pool.start([this, batch, batchFiles, generation, current]() mutable {
            if (*current == generation) {
                for (int i = 0; i < batch.size(); ++i)
                    batch[i].size = sizeOf(batchFiles.at(i));
            }
            QMetaObject::invokeMethod(
                this,
                [this, batch, generation, current] {
                    // Counted down for stale batches too, or isReading() would stay true after
                    // cancel(). It runs on the object's thread, so the plain int needs no lock.
                    --m_pending;
                    if (*current == generation)
                        Q_EMIT sizesRead(batch);
                },
                Qt::QueuedConnection);
        });
    }
}

void PageSizeReader::cancel()
{
    ++*m_generation;
}

} // namespace strivela
