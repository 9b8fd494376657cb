#pragma once

#include <QMetaType>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>
#include <QVector>

#include <atomic>
#include <memory>

namespace strivela {

// One page's size as its file's header gives it; invalid when it cannot be known.
struct PageSize {
    int page = -1;
    QSize size;
};

// Reads the sizes of pages from their headers on a thread of its own, in batches, so that a
// comic of thousands of pages is laid out without stalling the window. Each batch is reported
// as it is read; a newer read() or cancel() makes the batches still waiting stale.
class PageSizeReader : public QObject {
    Q_OBJECT
public:
    static constexpr int BatchSize = 32;

    explicit PageSizeReader(QObject* parent = nullptr);
    ~PageSizeReader() override;

    // The pages' files, page by page; the pages nearest to first come first. Batches asked
    // for before stay asked for until cancel().
    void read(const QVector<int>& pages, const QStringList& files, int first);
    void cancel();
    bool isReading() const { return m_pending > 0; }

    // The size of one file from its header (or, for formats whose header we do not read, from
    // the image library's), invalid when neither can tell. Any thread.
    static QSize sizeOf(const QString& file);

Q_SIGNALS:
    void sizesRead(const QVector<strivela::PageSize>& sizes);

private:
    QThreadPool m_pool;
    std::shared_ptr<std::atomic<quint64>> m_generation = std::make_shared<std::atomic<quint64>>(0);
    int m_pending = 0;
};

} // namespace strivela

Q_DECLARE_METATYPE(strivela::PageSize)
