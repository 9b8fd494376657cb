/*
 * Opens a DjVu book through DjVuLibre and turns its pages into pictures. Each wait is a loop that
 * checks for the end, asks stop, then sleeps in handleMessages(true) until the library posts
 * something. The public drawing calls differ in how they map the page's own size to the drawn one
 * and in the part they want; all end in render(). Error texts gather in m_errors until errorText()
 * puts them into a thrown Error. No lock guards this state, so calls on one document must come one
 * at a time.
 */
#include "loading/DjvuDocument.h"

#include "common/Error.h"

#include <QFile>
#include <QSize>

#include <libdjvu/ddjvuapi.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace strivela {

namespace {

// Releases the page on each return and throw in render(); unique_ptr skips the call for a null
// page.
struct PageDeleter {
    void operator()(ddjvu_page_t* page) const { ddjvu_page_release(page); }
};
struct FormatDeleter {
    void operator()(ddjvu_format_t* format) const { ddjvu_format_release(format); }
};
using PageHandle = std::unique_ptr<ddjvu_page_t, PageDeleter>;
using FormatHandle = std::unique_ptr<ddjvu_format_t, FormatDeleter>;

// Expects RGB888, three bytes a point. The first point with unequal channels ends the search, so
// only a grey picture is read in full.
bool isGrey(const QImage& rgb)
{
    for (int y = 0; y < rgb.height(); ++y) {
        // Rows are padded to a multiple of four bytes, so each is fetched by its number: 5 points
        // take 15 bytes but the next row starts after 16.
        const uchar* pixel = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x, pixel += 3) {
            if (pixel[0] != pixel[1] || pixel[1] != pixel[2])
                return false;
        }
    }
    return true;
}

// Keeps the first channel of each point, which loses nothing only once isGrey() has found all
// three equal.
QImage greyFromRgb(const QImage& rgb)
{
    QImage grey(rgb.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* from = rgb.constScanLine(y);
        uchar* to = grey.scanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            to[x] = from[3 * x];
    }
    return grey;
}

} // namespace

void DjvuDocument::ContextDeleter::operator()(ddjvu_context_s* context) const
{
    ddjvu_context_release(context);
}

void DjvuDocument::DocumentDeleter::operator()(ddjvu_document_s* document) const
{
    ddjvu_document_release(document);
}

DjvuDocument::DjvuDocument(const QString& path, const StopRequested& stop)
{
    // Checked first so that a missing file is told as ENOENT; the failures further down come out
    // as EIO.
    if (!QFile::exists(path))
        throw Error(ENOENT, QStringLiteral("Не удалось открыть книгу DjVu %1: %2")
                                .arg(path, QString::fromLocal8Bit(std::strerror(ENOENT))));
    m_context.reset(ddjvu_context_create("strivela"));
    if (!m_context)
        throw Error(ENOMEM, QStringLiteral("Не хватает памяти, чтобы открыть книгу DjVu %1.").arg(path));
    // Returns before the book is decoded, hence the loop below. The final 0 asks the library not
    // to cache decoded pages.
    m_document.reset(ddjvu_document_create_by_filename_utf8(m_context.get(), path.toUtf8().constData(), 0));
    if (!m_document)
        throw Error(EIO, errorText(QStringLiteral("Файл не открывается как книга DjVu.")));
    while (!ddjvu_document_decoding_done(m_document.get())) {
        // A stop ends the constructor without an Error and leaves m_pageCount at 0, so
        // checkIndex() then refuses every index.
        if (stop && stop())
            return;
        handleMessages(true);
    }
    if (ddjvu_document_decoding_error(m_document.get()))
        throw Error(EIO, errorText(QStringLiteral("Файл не открывается как книга DjVu.")));
    m_pageCount = qMax(0, ddjvu_document_get_pagenum(m_document.get()));
}

DjvuDocument::~DjvuDocument()
{
    // The document goes before the context it lives in.
    m_document.reset();
    m_context.reset();
}

QSize DjvuDocument::renderSize(int width, int height, int dpi)
{
    if (width <= 0 || height <= 0)
        return {};
    // A resolution of 0 or below is taken here too, so the division below has a dpi above kMaxDpi.
    if (dpi <= kMaxDpi || dpi <= 0)
        return {width, height};
    // 4960x7016 at 600 dpi is halved to 2480x3508. A very thin page could round to 0, so each side
    // is kept at 1 or more.
    const double scale = double(kMaxDpi) / dpi;
    return {qMax(1, int(std::lround(width * scale))), qMax(1, int(std::lround(height * scale)))};
}

QImage DjvuDocument::renderPage(int index, const StopRequested& stop)
{
    return render(index, [](const QSize& size) { return size; }, QRect(), stop);
}

QImage DjvuDocument::renderPageWithin(int index, int longerSide, const StopRequested& stop)
{
    if (longerSide < 1)
        throw Error(EINVAL, QStringLiteral("Размер меньше одной точки."));
    return renderThumbnail(index, QSize(longerSide, longerSide), stop);
}

QImage DjvuDocument::renderThumbnail(int index, const QSize& box, const StopRequested& stop)
{
    if (box.width() < 1 || box.height() < 1)
        throw Error(EINVAL, QStringLiteral("Размер меньше одной точки."));
    // A page that fits is not enlarged. 2000x3000 in a 200x200 box becomes 133x200; 5000x10 in
    // 100x100 would become 100x0, and expandedTo() makes that 100x1.
    const auto within = [box](const QSize& size) {
        if (size.width() <= box.width() && size.height() <= box.height())
            return size;
        return size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
    return render(index, within, QRect(), stop);
}

QImage DjvuDocument::renderPageAt(int index, const QSize& size, const QRect& area, const StopRequested& stop)
{
    if (size.width() < 1 || size.height() < 1)
        throw Error(EINVAL, QStringLiteral("Размер меньше одной точки."));
    if (size.width() > kMaxDrawnSide || size.height() > kMaxDrawnSide)
        throw Error(EFBIG, QStringLiteral("Размер %1x%2 слишком велик.").arg(size.width()).arg(size.height()));
    // For a 1000x1500 drawing, a 200x200 area at (900, 1400) is cut to 100x100. An area wholly
    // outside comes out empty and is refused.
    const QRect part = area.isNull() ? QRect(QPoint(0, 0), size) : area & QRect(QPoint(0, 0), size);
    if (part.isEmpty())
        throw Error(EINVAL, QStringLiteral("Часть страницы лежит за её краем."));
    // Only the part is held in memory, so the limit applies to it and not to the whole size. The
    // product is taken in 64 bits: 50000x50000 would overflow an int.
    if (qint64(part.width()) * part.height() > kMaxPixels)
        throw Error(EFBIG, QStringLiteral("Часть страницы %1x%2 слишком велика.").arg(part.width()).arg(part.height()));
    return render(index, [size](const QSize&) { return size; }, part, stop);
}

QSize DjvuDocument::pageSize(int index, const StopRequested& stop)
{
    checkIndex(index);
    ddjvu_pageinfo_t info{};
    ddjvu_status_t status;
    // The status values rise from not started and started to OK, failed and stopped, so anything
    // below OK is still under way.
    while ((status = ddjvu_document_get_pageinfo(m_document.get(), index, &info)) < DDJVU_JOB_OK) {
        if (stop && stop())
            return {};
        handleMessages(true);
    }
    if (status >= DDJVU_JOB_FAILED)
        throw Error(EIO, errorText(QStringLiteral("Страница %1 книги DjVu не читается.").arg(index + 1)));
    // DjVuLibre gives the size already turned as the book says, as it draws the page.
    const QSize size = renderSize(info.width, info.height, info.dpi);
    // Throws on an empty size, so an empty result of pageSize() can only mean a stop; render()
    // relies on that.
    checkRenderSize(size, index);
    return size;
}

void DjvuDocument::checkIndex(int index) const
{
    if (index < 0 || index >= m_pageCount)
        throw Error(EINVAL, QStringLiteral("Страницы %1 в книге DjVu нет.").arg(index + 1));
}

void DjvuDocument::checkRenderSize(const QSize& size, int index)
{
    if (size.isEmpty())
        throw Error(EINVAL, QStringLiteral("Страница %1 книги DjVu не имеет размера.").arg(index + 1));
    if (qint64(size.width()) * size.height() > kMaxPixels)
        throw Error(EFBIG, QStringLiteral("Страница %1 книги DjVu объявляет немыслимый размер %2x%3.")
                               .arg(index + 1)
                               .arg(size.width())
                               .arg(size.height()));
}

QImage DjvuDocument::render(int index, const std::function<QSize(const QSize&)>& target, const QRect& area,
                            const StopRequested& stop)
{
    // An absurd size is refused from the book's directory, before the page is decoded.
    if (pageSize(index, stop).isEmpty())
        return {};
    const QString where = QStringLiteral("Страница %1 книги DjVu не читается.").arg(index + 1);
    PageHandle page(ddjvu_page_create_by_pageno(m_document.get(), index));
    if (!page)
        throw Error(EIO, errorText(where));
    while (!ddjvu_page_decoding_done(page.get())) {
        if (stop && stop()) {
            // Tells the library to give up decoding; the handle then releases the page on return.
            ddjvu_job_stop(ddjvu_page_job(page.get()));
            return {};
        }
        handleMessages(true);
    }
    if (ddjvu_page_decoding_error(page.get()))
        throw Error(EIO, errorText(where));

    // The decoded page is measured and checked again, as its size need not agree with the one read
    // before decoding.
    const QSize own = renderSize(ddjvu_page_get_width(page.get()), ddjvu_page_get_height(page.get()),
                                 ddjvu_page_get_resolution(page.get()));
    checkRenderSize(own, index);
    const QSize size = target(own);
    const QRect part = area.isNull() ? QRect(QPoint(0, 0), size) : area;

    // Bilevel pages get eight bits a point too, since drawing them smaller smooths edges into
    // greys.
    const bool bilevel = ddjvu_page_get_type(page.get()) == DDJVU_PAGETYPE_BITONAL;
    QImage picture(part.size(), bilevel ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (picture.isNull())
        throw Error(ENOMEM, QStringLiteral("Не хватает памяти для страницы %1 книги DjVu.").arg(index + 1));
    FormatHandle format(ddjvu_format_create(bilevel ? DDJVU_FORMAT_GREY8 : DDJVU_FORMAT_RGB24, 0, nullptr));
    // Rows are stored from the top and y grows downwards, as QImage and QRect count. The library's
    // defaults run the other way and would turn the picture upside down.
    ddjvu_format_set_row_order(format.get(), 1);
    ddjvu_format_set_y_direction(format.get(), 1);
    // pageRect sets the scale of the whole page and partRect the window cut from it, in the same
    // coordinates; the picture is only as large as the window.
    const ddjvu_rect_t pageRect{0, 0, unsigned(size.width()), unsigned(size.height())};
    const ddjvu_rect_t partRect{part.x(), part.y(), unsigned(part.width()), unsigned(part.height())};
    if (!ddjvu_page_render(page.get(), DDJVU_RENDER_COLOR, &pageRect, &partRect, format.get(),
                           static_cast<unsigned long>(picture.bytesPerLine()),
                           reinterpret_cast<char*>(picture.bits())))
        throw Error(EIO, errorText(where));
    // No wait here: rendering is over, and with no further message due a wait could block for
    // good.
    handleMessages(false);
    // A grey photo is decoded as colour; it is kept at a third of the size.
    if (!bilevel && isGrey(picture))
        return greyFromRgb(picture);
    return picture;
}

void DjvuDocument::handleMessages(bool wait)
{
    if (wait)
        ddjvu_message_wait(m_context.get());
    // A peeked message belongs to the library until it is popped, so its text is copied into a
    // QString first. An empty queue gives null and ends the loop.
    while (const ddjvu_message_t* message = ddjvu_message_peek(m_context.get())) {
        // The library posts a fault once from each of its stages that meets it; it is told once.
        if (message->m_any.tag == DDJVU_ERROR && message->m_error.message) {
            const QString text = QString::fromUtf8(message->m_error.message);
            if (!m_errors.contains(text))
                m_errors << text;
        }
        ddjvu_message_pop(m_context.get());
    }
}

QString DjvuDocument::errorText(const QString& what)
{
    // Takes in messages already queued, so that a fault posted just before the failure is in the
    // text, one line for each after the opening sentence.
    handleMessages(false);
    QString text = what;
    if (!m_errors.isEmpty())
        text += QLatin1Char('\n') + m_errors.join(QLatin1Char('\n'));
    m_errors.clear();
    return text;
}

} // namespace strivela
