#pragma once

#include "archives/DiskSpaceGuard.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <thread>

namespace strivela {

// Renders a DjVu book page by page into a work folder as 00001.png, 00002.png... on a
// worker thread, each page as small as it stays lossless: a page of only black and white at
// one bit a pixel, other grey pages at 8-bit grey, colour pages as RGB. Each page file is
// complete on disk before pageWritten() is sent; cancel() ends the import within the page
// being rendered, and the pages written so far stay.
class DjvuImport : public QObject {
    Q_OBJECT
public:
    explicit DjvuImport(const DiskSpaceGuard& guard = DiskSpaceGuard::system(), QObject* parent = nullptr);
    // Cancels and waits for the worker.
    ~DjvuImport() override;

    void start(const QString& path, const QString& workFolder);
    // Safe from any thread.
    void cancel() { m_cancel = true; }
    bool isCancelled() const { return m_cancel; }

    // The name of page n (from 1) in the work folder.
    static QString pageFileName(int page);

Q_SIGNALS:
    // page counts from 1; count is the book's page count.
    void pageWritten(int page, int count);
    // The import stopped on this; the pages written before it stay.
    void failed(int number, const QString& description);
    // Sent last, after every other signal of this import.
    void finished();

private:
    void run(const QString& path, const QString& workFolder);
    void writePage(const QImage& picture, const QString& file, const QString& workFolder);

    DiskSpaceGuard m_guard;
    std::atomic<bool> m_cancel{false};
    std::thread m_worker;
};

} // namespace strivela
