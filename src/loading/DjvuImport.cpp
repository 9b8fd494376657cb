#include "loading/DjvuImport.h"

#include "common/Error.h"
#include "engine/ImageEngine.h"
#include "loading/DjvuDocument.h"

#include <QDir>
#include <QImage>
#include <QSaveFile>

#include <cerrno>
#include <optional>

namespace strivela {

namespace {

// zlib's level 4: a text page comes out within a few per cent of the smallest file zlib
// makes, in a fraction of the time of its strongest levels.
constexpr int kPngCompression = 4;

bool isBlackAndWhite(const QImage& grey)
{
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* pixel = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (pixel[x] != 0 && pixel[x] != 255)
                return false;
        }
    }
    return true;
}

// A grey or RGB page as PNG, as small as it stays lossless: a page of only black and white at
// one bit a pixel (Qt writes such a page with a palette, which readers then expand to colour).
QByteArray encodePng(const QImage& picture)
{
    const bool bilevel = picture.format() == QImage::Format_Grayscale8 && isBlackAndWhite(picture);
    try {
        return ImageEngine::EncodePng(picture, kPngCompression, bilevel);
    } catch (const Error& error) {
        throw Error(EIO, error.description);
    }
}

} // namespace

DjvuImport::DjvuImport(const DiskSpaceGuard& guard, QObject* parent)
    : QObject(parent)
    , m_guard(guard)
{
}

DjvuImport::~DjvuImport()
{
    cancel();
    if (m_worker.joinable())
        m_worker.join();
}

QString DjvuImport::pageFileName(int page)
{
    return QStringLiteral("%1.png").arg(page, 5, 10, QLatin1Char('0'));
}

void DjvuImport::start(const QString& path, const QString& workFolder)
{
    cancel();
    if (m_worker.joinable())
        m_worker.join();
    m_cancel = false;
    m_worker = std::thread([this, path, workFolder] {
        runCaught([&] { run(path, workFolder); }, [this](const Error& e) {
            QMetaObject::invokeMethod(
                this, [this, e] { Q_EMIT failed(e.number, e.description); }, Qt::QueuedConnection);
        });
        runCaught([this] { QMetaObject::invokeMethod(this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection); },
                  [](const Error&) {});
    });
}

void DjvuImport::run(const QString& path, const QString& workFolder)
{
    const auto stop = [this] { return m_cancel.load(); };
    DjvuDocument book(path, stop);
    const int count = book.pageCount();
    std::optional<Error> firstFailure;
    int failedPages = 0;
    for (int index = 0; index < count && !stop(); ++index) {
        QImage picture;
        try {
            picture = book.renderPage(index, stop);
        } catch (const Error& e) {
            // One damaged page (or a missing file of an indirect book) leaves a gap in the
            // page list; the others are still worth reading.
            if (!firstFailure)
                firstFailure = e;
            ++failedPages;
            continue;
        }
        if (picture.isNull())
            break;
        writePage(picture, QDir(workFolder).filePath(pageFileName(index + 1)), workFolder);
        // Direct receivers hear of the page before the next one starts.
        Q_EMIT pageWritten(index + 1, count);
    }
    if (firstFailure) {
        QString text = firstFailure->description;
        if (failedPages > 1)
            text += QStringLiteral("\nНе прочитано страниц: %1 из %2.").arg(failedPages).arg(count);
        throw Error(firstFailure->number, text);
    }
}

void DjvuImport::writePage(const QImage& picture, const QString& file, const QString& workFolder)
{
    const QByteArray encoded = encodePng(picture);
    if (!m_guard.allows(workFolder, encoded.size()))
        throw Error(ENOSPC, DiskSpaceGuard::message());
    // Written under a temporary name and renamed when whole: a half-written page is never
    // listed as a page.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(encoded) != encoded.size() || !out.commit())
        throw Error(EIO, QStringLiteral("Не удалось записать файл %1: %2").arg(file, out.errorString()));
}

} // namespace strivela
