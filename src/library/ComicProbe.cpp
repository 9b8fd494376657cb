/*
 * Turns a file or page folder into a ComicEntry for the shelf. For a file, the content key comes
 * first, then the page count: DjVu books are asked directly, while other kinds go through one pass
 * over the archive's headers that counts pages and picks up ComicInfo.xml on the way. The archive
 * helpers report failure by throwing Error, which probeFile turns into the entry's problem text.
 */
#include "library/ComicProbe.h"

#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveHandle.h"
#include "archives/SevenZipStartHeader.h"
#include "common/ComicKind.h"
#include "common/Error.h"
#include "common/PageExtensions.h"
#include "loading/ComicInfo.h"
#include "loading/DjvuDocument.h"
#include "loading/ReadingPlaces.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>

namespace strivela {

namespace {

struct Listing {
    int pages = 0;
    QByteArray comicInfo;
};

// Returns a reader placed before the first header. The family and the 7z header are checked before
// libarchive opens the file, so the order matters.
ArchivePtr openListing(const QString& path)
{
    const ArchiveFamily family = archiveFamilyOfFile(path);
    if (family == ArchiveFamily::None)
        throw Error(EILSEQ, QStringLiteral("Файл не является архивом комикса"));
    // A 7z whose header lies outside the file, or unpacks to more than any header, is damaged;
    // libarchive would first ask for as much memory as the damaged lengths say.
    if (family == ArchiveFamily::SevenZip && !SevenZipStartHeader::fileIsSound(path))
        throw Error(EILSEQ, QStringLiteral("Архив повреждён"));
    ArchivePtr a = newArchiveReader(family);
    if (!a)
        throw Error(ENOMEM, QStringLiteral("Не хватает памяти"));
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), kListingBlockSize) != ARCHIVE_OK)
        throw Error(archive_errno(a.get()), QString::fromUtf8(archive_error_string(a.get())));
    return a;
}

// Reads the current member whole or gives nothing: a read error or a size over the cap returns an
// empty array, never a truncated one.
QByteArray readMember(archive* a)
{
    QByteArray data;
    char block[16 * 1024];
    for (;;) {
        const la_ssize_t n = archive_read_data(a, block, sizeof block);
        if (n <= 0)
            return n < 0 ? QByteArray() : data;
        // Checked before appending, so data never grows past the cap, whatever size the header
        // declares.
        if (data.size() + n > ComicInfo::MaxFileSize)
            return {};
        data.append(block, int(n));
    }
}

// "./ComicInfo.xml" and "comicinfo.xml" both match ComicInfo.xml; "meta/ComicInfo.xml" does not.
bool isTopLevel(QString name, const QString& wanted)
{
    if (name.startsWith(QLatin1String("./")))
        name.remove(0, 2);
    return !name.contains(QLatin1Char('/')) && name.compare(wanted, Qt::CaseInsensitive) == 0;
}

Listing listArchive(const QString& path, bool extended)
{
    ArchivePtr a = openListing(path);
    Listing listing;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(a.get(), &entry);
        if (status == ARCHIVE_EOF)
            break;
        // A warning still leaves a usable entry; only the codes below it end the listing.
        if (status < ARCHIVE_WARN)
            throw Error(archive_errno(a.get()), QString::fromUtf8(archive_error_string(a.get())));
        if (archive_entry_filetype(entry) != AE_IFREG)
            continue;
        const QString name = memberPath(entry);
        // An extended comic is counted by its thumbnails, so 20 members ending in ".thumb.jpg"
        // make 20 pages and its other pictures add none. The first ComicInfo.xml that yields data
        // wins; an unreadable one leaves the field empty, so a later one may still fill it.
        if (extended ? name.endsWith(QLatin1String(".thumb.jpg"), Qt::CaseInsensitive)
                     : PageExtensions::isArchiveMemberName(name))
            ++listing.pages;
        else if (listing.comicInfo.isEmpty() && isTopLevel(name, ComicInfo::fileName()))
            listing.comicInfo = readMember(a.get());
    }
    return listing;
}

} // namespace

bool ComicProbe::isComicFile(const QString& path)
{
    switch (comicKindOf(path)) {
    case ComicKind::Zip:
    case ComicKind::Extended:
    case ComicKind::Rar:
    case ComicKind::SevenZip:
    case ComicKind::Tar:
    case ComicKind::Djvu: return true;
    // Office documents open as comics but are not what a shelf of comics holds.
    case ComicKind::OfficePackage:
    case ComicKind::None: return false;
    }
    return false;
}

ComicEntry ComicProbe::probeFile(const QString& path, qint64 size, qint64 mtime)
{
    ComicEntry comic;
    comic.path = path;
    comic.size = size;
    comic.mtime = mtime;
    // The key is set before the contents are opened, so a damaged comic whose key could be made
    // keeps it.
    comic.key = ReadingPlaces::comicKey(path);
    if (comic.key.isEmpty()) {
        // Still listed under its path, so that it shows with its reason.
        comic.key = QStringLiteral("path:") + path;
        comic.problem = QStringLiteral("Файл не удалось прочитать");
        return comic;
    }
    try {
        if (comicKindOf(path) == ComicKind::Djvu) {
            comic.pages = DjvuDocument(path).pageCount();
        } else {
            const Listing listing = listArchive(path, comicKindOf(path) == ComicKind::Extended);
            comic.pages = listing.pages;
            const ComicInfo info = ComicInfo::parse(listing.comicInfo);
            comic.series = info.series;
            comic.number = info.number;
            comic.infoTitle = info.title;
        }
        if (comic.pages == 0)
            comic.problem = QStringLiteral("Файл не содержит страниц для просмотра");
    } catch (const Error& e) {
        // The count is copied only after listArchive returns, so a listing that fails midway
        // leaves pages at 0, not at a partial count.
        comic.problem = e.description.isEmpty() ? QStringLiteral("Файл не удалось прочитать") : e.description;
    }
    return comic;
}

// With 24 pages, size is 24, so adding a page changes the stamp.
ComicEntry ComicProbe::probeFolder(const QString& path, int pages, qint64 mtime)
{
    ComicEntry comic;
    comic.path = path;
    comic.key = ReadingPlaces::comicKey(path);
    comic.pages = pages;
    comic.size = pages;   // a folder's stamp: its page count and its own time
    comic.mtime = mtime;
    return comic;
}

} // namespace strivela
