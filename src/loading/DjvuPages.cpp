/*
 * Draws the pages of one DjVu book on demand from a small pool of open documents. A drawing takes
 * an idle document or opens another, works on it without holding the mutex, and hands it back
 * through a guard object. The mutex covers the idle list and the cache of page sizes. The closed
 * flag is atomic and is polled by the stop callbacks handed to the documents, so closing reaches
 * drawings under way, which then end in an ECANCELED error instead of a picture.
 */
#include "loading/DjvuPages.h"

#include "common/Error.h"
#include "loading/DjvuDocument.h"
#include "loading/DjvuImport.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace strivela {

// A document borrowed for one drawing, given back when the drawing ends however it ends.
class DjvuPages::Lease {
public:
    // When borrow() throws, the lease is never constructed, so its destructor does not run and
    // nothing is given back.
    explicit Lease(DjvuPages& pages)
        : m_pages(pages)
        , m_document(pages.borrow())
    {
    }
    ~Lease() { m_pages.giveBack(std::move(m_document)); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    DjvuDocument* operator->() const { return m_document.get(); }

private:
    DjvuPages& m_pages;
    std::unique_ptr<DjvuDocument> m_document;
};

DjvuPages::DjvuPages(const QString& book, const QString& workFolder)
    : m_book(book)
    , m_folder(QDir::cleanPath(workFolder))
{
    // Opening a document here makes an unreadable book fail at construction. It then goes into the
    // idle list, so the first drawing need not open the book again.
    auto first = std::make_unique<DjvuDocument>(book, [this] { return stopRequested(); });
    m_pageCount = first->pageCount();
    m_sizes.resize(m_pageCount);
    m_idle.push_back(std::move(first));
}

// Defined here because the unique_ptrs in m_idle need the complete DjvuDocument, which the header
// only declares.
DjvuPages::~DjvuPages() = default;

QStringList DjvuPages::pageFileNames() const
{
    QStringList names;
    names.reserve(m_pageCount);
    for (int page = 1; page <= m_pageCount; ++page)
        names << DjvuImport::pageFileName(page);
    return names;
}

int DjvuPages::pageOf(const QString& path) const
{
    const QFileInfo file(path);
    if (QDir::cleanPath(file.path()) != m_folder)
        return -1;
    // Only the names the import writes, so no other file is ever taken for a page.
    const QString name = file.fileName();
    bool number = false;
    // "00012.png" loses its last four characters and gives 12, so the result is index 11.
    // Rebuilding the name from the number turns away "12.png" and "00012.jpg".
    const int page = name.left(name.size() - 4).toInt(&number);
    if (!number || page < 1 || page > m_pageCount || name != DjvuImport::pageFileName(page))
        return -1;
    return page - 1;
}

QSize DjvuPages::pageSize(int page)
{
    {
        // This lock must end before the lease is taken, since borrow() locks the same mutex. Two
        // threads may therefore measure the same page at once; the later one overwrites the entry.
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (page >= 0 && page < m_sizes.size() && m_sizes.at(page).isValid())
            return m_sizes.at(page);
    }
    const Lease document(*this);
    const QSize size = document->pageSize(page, [this] { return stopRequested(); });
    if (size.isEmpty())
        throw Error(ECANCELED, QStringLiteral("Книга DjVu закрыта."));
    // Declared after the lease and so released before it: the lease's destructor calls giveBack(),
    // which needs this mutex.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_sizes[page] = size;
    return size;
}

QImage DjvuPages::renderAt(int page, const QSize& size)
{
    const Lease document(*this);
    const auto stop = [this] { return stopRequested(); };
    if (!size.isValid())
        return checked(document->renderPage(page, stop));
    return checked(document->renderPageAt(page, size, QRect(), stop));
}

QImage DjvuPages::renderPart(int page, const QSize& size, const QRect& area)
{
    const Lease document(*this);
    return checked(document->renderPageAt(page, size, area, [this] { return stopRequested(); }));
}

QImage DjvuPages::renderThumbnail(int page, const QSize& box)
{
    const Lease document(*this);
    return checked(document->renderThumbnail(page, box, [this] { return stopRequested(); }));
}

void DjvuPages::close()
{
    // Set before the list is emptied: giveBack() checks the flag under the mutex, so a document
    // returned after the swap is not put back. The swapped-out documents are destroyed on return,
    // when the lock is already released.
    m_closed = true;
    std::vector<std::unique_ptr<DjvuDocument>> idle;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        idle.swap(m_idle);
    }
}

QImage DjvuPages::checked(const QImage& picture) const
{
    if (picture.isNull())
        throw Error(ECANCELED, QStringLiteral("Книга DjVu закрыта."));
    return picture;
}

std::unique_ptr<DjvuDocument> DjvuPages::borrow()
{
    if (m_closed)
        throw Error(ECANCELED, QStringLiteral("Книга DjVu закрыта."));
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_idle.empty()) {
            std::unique_ptr<DjvuDocument> document = std::move(m_idle.back());
            m_idle.pop_back();
            return document;
        }
    }
    // Opened outside the lock: the others go on drawing meanwhile.
    return std::make_unique<DjvuDocument>(m_book, [this] { return stopRequested(); });
}

void DjvuPages::giveBack(std::unique_ptr<DjvuDocument> document)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_closed && int(m_idle.size()) < kIdleDocuments) {
            m_idle.push_back(std::move(document));
            return;
        }
    }
    // A document not kept closes here, outside the lock.
}

} // namespace strivela
