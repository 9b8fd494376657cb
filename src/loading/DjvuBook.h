#pragma once

#include "common/Error.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace strivela {

class DjvuImport;
class DjvuPages;
class PageSource;

// An open DjVu book: its pages, drawn on demand from the document, and its import into the
// work folder as page files, which goes on behind them for saving the book as a comic. Every
// page can be read at once, whether the import has reached it or not.
class DjvuBook : public QObject {
    Q_OBJECT
public:
    // Opens the book (throws Error when it cannot be read as one); the import waits for
    // startImport().
    DjvuBook(const QString& book, const QString& workFolder, QObject* parent = nullptr);
    // The import stops and is waited for, so nothing is written into the work folder once
    // this is gone; drawings still under way end at once.
    ~DjvuBook() override;

    int pageCount() const;
    QStringList pageFileNames() const;
    std::shared_ptr<PageSource> pages() const;
    DjvuImport& import() { return *m_import; }

    void startImport();
    bool isImporting() const { return m_importing; }

Q_SIGNALS:
    // The import stopped on this; the pages written before it stay.
    void importFailed(const strivela::Error& error);
    // Sent last. anyPage is false when the import ended, not cancelled, without writing one
    // page: not one page of the book can be drawn, so there is nothing to read.
    void importEnded(bool anyPage);

private:
    QString m_book;
    QString m_folder;
    std::shared_ptr<DjvuPages> m_pages;
    std::unique_ptr<DjvuImport> m_import;
    bool m_importing = false;
    int m_written = 0;
};

} // namespace strivela
