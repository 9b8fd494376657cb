#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

struct ddjvu_context_s;
struct ddjvu_document_s;

namespace strivela {

// One DjVu book opened through DjVuLibre, owning its context and document. Decoding runs on
// DjVuLibre's own threads; the calls here wait for it on the caller's thread, asking stop
// between messages, so a caller on a worker can give up within a page. Failures are thrown
// as Error.
class DjvuDocument {
public:
    using StopRequested = std::function<bool()>;

    // Pages are rendered at their own resolution, but never finer than this.
    static constexpr int kMaxDpi = 300;
    // A declared page size beyond this many rendered pixels is taken as damage, not drawn.
    static constexpr qint64 kMaxPixels = 150'000'000;

    explicit DjvuDocument(const QString& path, const StopRequested& stop = {});
    ~DjvuDocument();
    DjvuDocument(const DjvuDocument&) = delete;
    DjvuDocument& operator=(const DjvuDocument&) = delete;

    int pageCount() const { return m_pageCount; }
    // Page index (from 0): bilevel and grey pages as 8-bit grey (a grey palette), colour pages
    // as 24-bit RGB. A null picture when stop asked for an end before it was done.
    QImage renderPage(int index, const StopRequested& stop = {});
    // The same page drawn no larger than longerSide on its longer side: DjVuLibre scales while
    // it renders, so the full-size picture is never made.
    QImage renderPageWithin(int index, int longerSide, const StopRequested& stop = {});

    // The size a page of width x height at dpi is rendered at.
    static QSize renderSize(int width, int height, int dpi);

private:
    struct ContextDeleter {
        void operator()(ddjvu_context_s* context) const;
    };
    struct DocumentDeleter {
        void operator()(ddjvu_document_s* document) const;
    };

    // longerSide 0 draws the page at its render size.
    QImage render(int index, int longerSide, const StopRequested& stop);
    // Handles pending messages, keeping error texts; waits for one first when wait is set.
    void handleMessages(bool wait);
    QString errorText(const QString& what);

    std::unique_ptr<ddjvu_context_s, ContextDeleter> m_context;
    std::unique_ptr<ddjvu_document_s, DocumentDeleter> m_document;
    QStringList m_errors;
    int m_pageCount = 0;
};

} // namespace strivela
