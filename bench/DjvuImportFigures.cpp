// Time and disk of a DjVu import as the viewer runs it: the book is rendered page by page into
// a scratch work folder. Prints when the first page was on disk, the whole time, the time a
// page, and the bytes the pages take, beside what the same pages take as 8-bit BMP files.
//
//   strivela_djvuimport BOOK.djvu      (bench/gen_djvu_book.sh -n 12 makes a 12-page book)

#include "archives/DiskSpaceGuard.h"
#include "loading/DjvuImport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>
#include <QTemporaryDir>

#include <cstdio>

using strivela::DiskSpaceGuard;
using strivela::DjvuImport;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s BOOK.djvu\n", argv[0]);
        return 2;
    }
    QTemporaryDir work;
    if (!work.isValid())
        return 1;

    DjvuImport import(DiskSpaceGuard::unlimited());
    QElapsedTimer clock;
    qint64 firstPageMs = -1;
    int pages = 0;
    QObject::connect(
        &import, &DjvuImport::pageWritten, &import,
        [&](int, int) {
            if (firstPageMs < 0)
                firstPageMs = clock.elapsed();
            ++pages;
        },
        Qt::DirectConnection);
    QObject::connect(&import, &DjvuImport::failed, [](int number, const QString& text) {
        std::fprintf(stderr, "failed: %d %s\n", number, qPrintable(text));
    });
    QObject::connect(&import, &DjvuImport::finished, &app, &QCoreApplication::quit);
    clock.start();
    import.start(QString::fromLocal8Bit(argv[1]), work.path());
    app.exec();
    const qint64 totalMs = clock.elapsed();

    qint64 bytes = 0, largest = 0, bmpBytes = 0;
    for (const QFileInfo& page : QDir(work.path()).entryInfoList(QDir::Files)) {
        bytes += page.size();
        largest = qMax(largest, page.size());
        const QSize size = QImageReader(page.filePath()).size();
        // An 8-bit BMP with its palette, rows padded to four bytes.
        bmpBytes += 1078 + qint64((size.width() + 3) / 4 * 4) * size.height();
    }
    std::printf("pages %d, first page on disk %lld ms, all %lld ms (%.1f ms a page)\n", pages, firstPageMs, totalMs,
                pages ? double(totalMs) / pages : 0.0);
    std::printf("work folder %.2f MB (largest page %.0f KB); as 8-bit BMP %.1f MB\n", bytes / 1e6, largest / 1e3,
                bmpBytes / 1e6);
    return pages > 0 ? 0 : 1;
}
