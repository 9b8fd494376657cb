#include "loading/DjvuImport.h"

#include "common/Error.h"
#include "loading/DjvuDocument.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <optional>

namespace strivela {

namespace {

// What a BMP of this picture takes on disk: header, palette and rows padded to 4 bytes.
qint64 bmpBytes(const QImage& picture)
{
    const qint64 rowBytes = (qint64(picture.width()) * (picture.depth() == 8 ? 1 : 3) + 3) / 4 * 4;
    return 54 + 1024 + rowBytes * picture.height();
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
    return QStringLiteral("%1.bmp").arg(page, 5, 10, QLatin1Char('0'));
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
    if (!m_guard.allows(workFolder, bmpBytes(picture)))
        throw Error(ENOSPC, DiskSpaceGuard::message());
    if (!picture.save(file, "BMP")) {
        // A half-written page must not be listed as a page.
        QFile::remove(file);
        throw Error(EIO, QStringLiteral("Не удалось записать файл %1.").arg(file));
    }
}

} // namespace strivela
