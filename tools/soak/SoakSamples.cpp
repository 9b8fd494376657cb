/*
 * Builds the list of samples for a soak run, from a tree of fixture files and from comics made on
 * the spot. Generated pages are encoded once in memory, then packed into two zip archives by
 * writeZip and also written as loose files, so the same pictures are opened in different ways.
 */
#include "SoakSamples.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QImage>

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace {

const QStringList archiveFolders = {QStringLiteral("comics"), QStringLiteral("zip"), QStringLiteral("rar"),
                                    QStringLiteral("7z"), QStringLiteral("office"), QStringLiteral("djvu")};

// shade must lie in 0 to 255, as both it and 255 - shade become colour parts; the caller's 40 to
// 240 keep to that.
QByteArray jpeg(int w, int h, int shade)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(shade, 255 - shade, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

// libarchive handles are opaque C objects, so unique_ptr needs these deleters to free them on
// every early return.
struct WriteFree {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryFree {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Returns false at the first failure, which may leave a partial file at path.
bool writeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& members)
{
    std::unique_ptr<archive, WriteFree> zip(archive_write_new());
    if (!zip || archive_write_set_format_zip(zip.get()) != ARCHIVE_OK
        || archive_write_open_filename(zip.get(), QFile::encodeName(path).constData()) != ARCHIVE_OK)
        return false;
    for (const auto& member : members) {
        std::unique_ptr<archive_entry, EntryFree> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), member.first.constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        // The size goes into the entry before its header is written, because the header comes
        // ahead of the data.
        archive_entry_set_size(entry.get(), member.second.size());
        if (archive_write_header(zip.get(), entry.get()) != ARCHIVE_OK
            || archive_write_data(zip.get(), member.second.constData(), size_t(member.second.size())) < 0)
            return false;
    }
    // Closed explicitly because the zip directory is written here; an error in the deleter would
    // go unnoticed.
    return archive_write_close(zip.get()) == ARCHIVE_OK;
}

} // namespace

namespace SoakSamples {

QList<SoakSample> fromFixtures(const QString& root)
{
    QList<SoakSample> samples;
    for (const QString& sub : archiveFolders) {
        QDirIterator files(root + QLatin1Char('/') + sub, QDir::Files, QDirIterator::Subdirectories);
        QStringList paths;
        while (files.hasNext())
            paths << files.next();
        // Directory iteration has no fixed order, so sorting keeps the order of samples the same
        // between runs.
        paths.sort();
        for (const QString& path : paths)
            samples << SoakSample{path, false};
    }
    // Only folders directly under images count, unlike the archives, which are searched for at any
    // depth.
    QDirIterator folders(root + QStringLiteral("/images"), QDir::Dirs | QDir::NoDotAndDotDot);
    QStringList paths;
    while (folders.hasNext())
        paths << folders.next();
    paths.sort();
    for (const QString& path : paths)
        samples << SoakSample{path, true};
    return samples;
}

QList<SoakSample> generated(const QString& folder)
{
    QList<QPair<QByteArray, QByteArray>> pages;
    QList<QPair<QByteArray, QByteArray>> extended;
    const QString pageFolder = folder + QStringLiteral("/pages");
    // mkpath creates missing parents too, so folder itself exists before the archives are written
    // into it.
    QDir().mkpath(pageFolder);
    for (int i = 1; i <= 6; ++i) {
        // Padding turns 1 into 00001, so sorting by name keeps the page order.
        const QByteArray number = QByteArray::number(i).rightJustified(5, '0');
        const QByteArray page = jpeg(400, 600, i * 40);
        pages.append({"page" + number + ".jpg", page});
        // Each page goes in twice, as an 80 x 120 thumbnail and a 400 x 600 picture under the same
        // number, so six pages make twelve members.
        extended.append({number + ".thumb.jpg", jpeg(80, 120, i * 40)});
        extended.append({number + ".fullpic.jpg", page});
        QFile file(pageFolder + QStringLiteral("/page") + QString::fromLatin1(number) + QStringLiteral(".jpg"));
        if (file.open(QIODevice::WriteOnly))
            file.write(page);
    }
    QList<SoakSample> samples;
    // An archive is listed only if it was written completely.
    if (writeZip(folder + QStringLiteral("/made.cbz"), pages))
        samples << SoakSample{folder + QStringLiteral("/made.cbz"), false};
    if (writeZip(folder + QStringLiteral("/made.mvok"), extended))
        samples << SoakSample{folder + QStringLiteral("/made.mvok"), false};
    samples << SoakSample{pageFolder, true};
    return samples;
}

} // namespace SoakSamples
