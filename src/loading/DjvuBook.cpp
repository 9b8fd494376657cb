/*
 * Joins the pages of a DjVu book with the import that writes them out as files. Reading goes
 * through the shared DjvuPages and does not depend on the import. The import's signals keep the
 * count and the running flag, and are passed on as this object's own.
 */
#include "loading/DjvuBook.h"

#include "loading/DjvuImport.h"
#include "loading/DjvuPages.h"

namespace strivela {

DjvuBook::DjvuBook(const QString& book, const QString& workFolder, QObject* parent)
    : QObject(parent)
    , m_book(book)
    , m_folder(workFolder)
    , m_pages(std::make_shared<DjvuPages>(book, workFolder))
    , m_import(std::make_unique<DjvuImport>())
{
    connect(m_import.get(), &DjvuImport::pageWritten, this, [this] { ++m_written; });
    connect(m_import.get(), &DjvuImport::failed, this,
            [this](int number, const QString& description) { Q_EMIT importFailed(Error(number, description)); });
    connect(m_import.get(), &DjvuImport::finished, this, [this] {
        // Cleared before the signal, so that a slot already sees isImporting() as false.
        m_importing = false;
        Q_EMIT importEnded(m_written > 0 || m_import->isCancelled());
    });
}

DjvuBook::~DjvuBook()
{
    // Reset by hand, so that the import is gone before the pages are closed.
    m_import.reset();
    // Views and the strip may still hold the pages for a drawing under way.
    m_pages->close();
}

int DjvuBook::pageCount() const
{
    return m_pages->pageCount();
}

QStringList DjvuBook::pageFileNames() const
{
    return m_pages->pageFileNames();
}

std::shared_ptr<PageSource> DjvuBook::pages() const
{
    return m_pages;
}

void DjvuBook::startImport()
{
    m_importing = true;
    m_written = 0;
    m_import->start(m_book, m_folder);
}

} // namespace strivela
