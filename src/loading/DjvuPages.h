#pragma once

#include "loading/PageSource.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace strivela {

class DjvuDocument;

// The pages of an open DjVu book, drawn on demand from the document as a document viewer
// does: the page box and the strip ask for a page at the size they show it. A DjvuDocument
// serves one thread at a time, so each drawing borrows one of its own; the page on screen and
// the strip's thumbnails are then drawn side by side. The page files a book's import writes
// into the work folder stand for these pages (DjvuImport::pageFileName).
class DjvuPages : public PageSource {
public:
    // Opens the book; throws Error when it cannot be read as one.
    DjvuPages(const QString& book, const QString& workFolder);
    ~DjvuPages() override;
    DjvuPages(const DjvuPages&) = delete;
    DjvuPages& operator=(const DjvuPages&) = delete;

    int pageCount() const { return m_pageCount; }
    // The names of the page files in the work folder, page 1 first.
    QStringList pageFileNames() const;

    int pageOf(const QString& path) const override;
    QSize pageSize(int page) override;
    QImage renderAt(int page, const QSize& size) override;
    QImage renderPart(int page, const QSize& size, const QRect& area) override;
    QImage renderThumbnail(int page, const QSize& box) override;
    void close() override;

    // Documents kept open between drawings; one more is opened when all are lent out.
    static constexpr int kIdleDocuments = 2;

private:
    class Lease;
    std::unique_ptr<DjvuDocument> borrow();
    void giveBack(std::unique_ptr<DjvuDocument> document);
    bool stopRequested() const { return m_closed; }
    // A drawing cut short by close() comes back null; the caller hears why.
    QImage checked(const QImage& picture) const;

    const QString m_book;
    const QString m_folder;
    int m_pageCount = 0;
    std::atomic<bool> m_closed{false};
    std::mutex m_mutex;
    std::vector<std::unique_ptr<DjvuDocument>> m_idle;
    QVector<QSize> m_sizes;   // a page's own size once asked for
};

} // namespace strivela
