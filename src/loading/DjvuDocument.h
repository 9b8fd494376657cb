#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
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
    // Pages are drawn for the screen no wider or higher than this: far past any zoom of a real
    // page, and well inside the coordinates DjVuLibre scales with.
    static constexpr int kMaxDrawnSide = 100'000;

    explicit DjvuDocument(const QString& path, const StopRequested& stop = {});
    ~DjvuDocument();
    DjvuDocument(const DjvuDocument&) = delete;
    DjvuDocument& operator=(const DjvuDocument&) = delete;

    int pageCount() const { return m_pageCount; }
    // Page index (from 0) at its render size: bilevel and grey pages as 8-bit grey, colour
    // pages as 24-bit RGB. A null picture when stop asked for an end before it was done.
    QImage renderPage(int index, const StopRequested& stop = {});
    // The same page drawn no larger than longerSide on its longer side: DjVuLibre scales while
    // it renders, so the full-size picture is never made.
    QImage renderPageWithin(int index, int longerSide, const StopRequested& stop = {});

    // The render size of a page, turned as the book says, from the book's directory and the
    // page's header, without decoding the page.
    QSize pageSize(int index, const StopRequested& stop = {});
    // For the screen: the page drawn at size (each side scaled on its own; the caller keeps
    // the aspect), or only the part area of it (clipped to the page) when area is given.
    // DjVuLibre renders the part straight at that scale.
    QImage renderPageAt(int index, const QSize& size, const QRect& area = QRect(), const StopRequested& stop = {});
    // A thumbnail: the page at the largest size within box that keeps its aspect.
    QImage renderThumbnail(int index, const QSize& box, const StopRequested& stop = {});

    // The size a page of width x height at dpi is rendered at.
    static QSize renderSize(int width, int height, int dpi);

private:
    struct ContextDeleter {
        void operator()(ddjvu_context_s* context) const;
    };
    struct DocumentDeleter {
        void operator()(ddjvu_document_s* document) const;
    };

    // target maps the page's render size to the size it is drawn at; a null area draws it all.
    QImage render(int index, const std::function<QSize(const QSize&)>& target, const QRect& area,
                  const StopRequested& stop);
    void checkIndex(int index) const;
    // Refuses a render size of nothing or beyond kMaxPixels.
    static void checkRenderSize(const QSize& size, int index);
    // Handles pending messages, keeping error texts; waits for one first when wait is set.
    void handleMessages(bool wait);
    QString errorText(const QString& what);

    std::unique_ptr<ddjvu_context_s, ContextDeleter> m_context;
    std::unique_ptr<ddjvu_document_s, DocumentDeleter> m_document;
    QStringList m_errors;
    int m_pageCount = 0;
};

} // namespace strivela
