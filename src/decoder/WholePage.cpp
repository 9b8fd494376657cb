/*
 * Keeps one page whole in memory and runs queued work on it, one piece at a time, on the decoder's
 * threads. run() queues, startNext() sends the first piece off with the page held or the means to
 * read it, and finish() takes the result back on the object's thread and starts the next. A
 * generation number, raised by setSource(), marks results that belong to an earlier page.
 */
#include "decoder/WholePage.h"

#include <QPointer>

namespace strivela {

WholePage::WholePage(PageDecoder& decoder, QObject* parent)
    : QObject(parent)
    , m_decoder(decoder)
{
}

void WholePage::setSource(Reader read)
{
    ++m_generation;
    m_read = std::move(read);
    release();
    m_waiting.clear();
    // Work still running belongs to the page before; its result is dropped when it comes.
    m_working = false;
}

void WholePage::run(Work work)
{
    // Without a source the work is dropped and its done is never called.
    if (!m_read)
        return;
    m_waiting.append(std::move(work));
    if (!m_working)
        startNext();
}

const ImageEngine& WholePage::readNow()
{
    // Reading here blocks the caller; with no source the empty page is returned.
    if (m_held.isEmpty() && m_read)
        m_held = m_read();
    return m_held;
}

const QImage& WholePage::picture()
{
    if (m_picture.isNull())
        m_picture = readNow().toQImage();
    return m_picture;
}

void WholePage::startNext()
{
    if (m_waiting.isEmpty())
        return;
    m_working = true;
    const Work work = m_waiting.takeFirst();
    const quint64 generation = m_generation;
    QPointer<WholePage> self(this);
    // The reader is waiting for this: before any drawing, read-ahead or thumbnail.
    m_decoder.run(PageDecoder::Priority::Shown, [self, generation, held = m_held, read = m_read, work] {
        ImageEngine page = held;
        QImage picture;
        std::optional<Error> error;
        runCaught([&] {
            if (page.isEmpty())
                page = read();
            work.onWorker(page);
            // What is drawn from the page later costs the window's thread nothing.
            page.computeInMemory();
            if (work.changesPage)
                picture = page.toQImage();
        }, [&](const Error& e) { error = e; });
        QMetaObject::invokeMethod(self.data(), [self, generation, page, picture, work, error] {
            if (self)
                self->finish(generation, page, picture, work, error);
        }, Qt::QueuedConnection);
    });
}

void WholePage::finish(quint64 generation, const ImageEngine& page, const QImage& picture, const Work& work,
                       const std::optional<Error>& error)
{
    if (generation != m_generation)
        return;
    m_working = false;
    if (error) {
        // The waiting pieces were meant to follow this one's result, so they go with it and their
        // done never runs. The page held is not replaced.
        m_waiting.clear();
        Q_EMIT failed(*error);
        return;
    }
    if (work.changesPage) {
        // Page and picture are replaced together, before changed() is emitted, so its receivers
        // already find the new ones.
        m_held = page;
        m_picture = picture;
    } else if (m_held.isEmpty()) {
        // Work that changes nothing still leaves the page it read behind, which spares the next
        // piece a second reading.
        m_held = page;
    }
    if (work.changesPage)
        Q_EMIT changed();
    if (work.done)
        runCaught([&] { work.done(page); }, [this](const Error& e) { Q_EMIT failed(e); });
    startNext();
}

} // namespace strivela
