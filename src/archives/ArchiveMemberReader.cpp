#include "archives/ArchiveMemberReader.h"

#include "archives/ArchiveExtraction.h"
#include "archives/ArchiveHandle.h"
#include "archives/SevenZipStartHeader.h"
#include "archives/UnarrRarReader.h"
#include "archives/ZipCentralDirectory.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <optional>

namespace strivela {

namespace {

ArchivePtr openArchive(const QString& path, ArchiveFamily family)
{
    // A 7z whose header lies outside the file, or unpacks to more than any header, is damaged;
    // libarchive would first ask for as much memory as the damaged lengths say.
    if (family == ArchiveFamily::SevenZip && !SevenZipStartHeader::fileIsSound(path))
        return {};
    ArchivePtr a = newArchiveReader(family);
    if (!a)
        return {};
    // Small blocks: finding the member reads a header per member, not whole members.
    if (archive_read_open_filename(a.get(), QFile::encodeName(path).constData(), kListingBlockSize) != ARCHIVE_OK)
        return {};
    return a;
}

bool isTopLevelNamed(QString path, const QString& name)
{
    if (path.startsWith(QLatin1String("./")))
        path.remove(0, 2);
    return !path.contains(QLatin1Char('/')) && path.compare(name, Qt::CaseInsensitive) == 0;
}

// Up to maxSize bytes of the member the reader stands on; nullopt when it is larger or its
// data cannot be read.
template <typename Read>
std::optional<QByteArray> readCapped(qint64 maxSize, Read read)
{
    QByteArray data;
    QByteArray block(int(kArchiveBlockSize), Qt::Uninitialized);
    for (;;) {
        // One byte past the cap is enough to know the member is too large.
        const qint64 room = maxSize + 1 - data.size();
        const qint64 n = read(block.data(), std::min<qint64>(block.size(), room));
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            return data;
        data.append(block.constData(), int(n));
        if (data.size() > maxSize)
            return std::nullopt;
    }
}

bool isRar4(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(7) == QByteArray("Rar!\x1a\x07\x00", 7);
}

// libarchive lists only the first member of a solid RAR 4 archive and cannot go on after it;
// unarr reads such archives whole (and no RAR 5 at all).
QByteArray readWithUnarr(const QString& archivePath, const QString& name, qint64 maxSize)
{
    if (!isRar4(archivePath))
        return {};
    const std::unique_ptr<UnarrRarReader> reader = UnarrRarReader::open(archivePath);
    if (!reader)
        return {};
    while (reader->next()) {
        if (!isTopLevelNamed(reader->name(), name))
            continue;
        if (reader->size() > maxSize)
            return {};
        const auto data = readCapped(maxSize, [&reader](char* buffer, qint64 capacity) {
            return reader->read(buffer, capacity);
        });
        return data.value_or(QByteArray());
    }
    return {};
}

// The file from a member's local header on, in blocks, for libarchive's streaming reader.
struct FileWindow {
    QFile file;
    QByteArray block = QByteArray(int(kListingBlockSize), Qt::Uninitialized);
};

la_ssize_t readWindow(archive*, void* data, const void** buffer)
{
    auto* window = static_cast<FileWindow*>(data);
    const qint64 n = window->file.read(window->block.data(), window->block.size());
    *buffer = window->block.constData();
    return n < 0 ? ARCHIVE_FATAL : la_ssize_t(n);
}

// The member whose local header is at offset, read by libarchive's streaming reader from
// there: the seekable reader would read every local header before it. Nothing when anything
// there is not as the directory said, or the data cannot be read whole.
std::optional<QByteArray> readZipMemberAt(const QString& archivePath, quint64 offset, const QString& name, qint64 maxSize)
{
    FileWindow window;
    window.file.setFileName(archivePath);
    if (!window.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !window.file.seek(qint64(offset)))
        return std::nullopt;
    ArchivePtr a(archive_read_new());
    if (!a || archive_read_support_format_zip_streamable(a.get()) != ARCHIVE_OK
        || archive_read_open(a.get(), &window, nullptr, &readWindow, nullptr) != ARCHIVE_OK)
        return std::nullopt;
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a.get(), &entry);
    if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || archive_entry_filetype(entry) != AE_IFREG
        || !isTopLevelNamed(memberPath(entry), name) || archive_entry_is_encrypted(entry)
        || (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxSize))
        return std::nullopt;
    return readCapped(maxSize, [&a](char* buffer, qint64 capacity) {
        return qint64(archive_read_data(a.get(), buffer, size_t(capacity)));
    });
}

// What a ZIP's central directory settles: that no top-level member of the name can be read
// (empty), or the member's data, read from its own place. Nothing where it settles nothing,
// and the archive is walked as before: every local header up to the member.
std::optional<QByteArray> readThroughZipDirectory(const QString& archivePath, const QString& name, qint64 maxSize)
{
    const auto members = ZipCentralDirectory::readFile(archivePath, ZipCentralDirectory::currentLocale());
    if (!members)
        return std::nullopt;
    // The first member of that name in libarchive's order decides, as in the walk.
    const auto found = std::find_if(members->begin(), members->end(), [&name](const ZipCentralDirectory::Member& m) {
        return !m.directory && isTopLevelNamed(m.path, name);
    });
    // Not there, or never read: encrypted, or larger than asked for by its own account.
    if (found == members->end() || found->encrypted || found->size > quint64(maxSize))
        return QByteArray();
    return readZipMemberAt(archivePath, found->localHeaderOffset, name, maxSize);
}

} // namespace

QByteArray ArchiveMemberReader::readTopLevel(const QString& archivePath, const QString& name, qint64 maxSize)
{
    if (maxSize < 0)
        return {};
    const ArchiveFamily family = archiveFamilyOfFile(archivePath);
    if (family == ArchiveFamily::Zip) {
        if (const std::optional<QByteArray> settled = readThroughZipDirectory(archivePath, name, maxSize))
            return *settled;
    }
    ArchivePtr a = openArchive(archivePath, family);
    if (!a)
        return {};
    archive_entry* entry = nullptr;
    int r = ARCHIVE_OK;
    while ((r = archive_read_next_header(a.get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
        const QString path = memberPath(entry);
        if (archive_entry_filetype(entry) != AE_IFREG || !isTopLevelNamed(path, name))
            continue;
        // The first member of that name decides; no second one is looked for.
        if (archive_entry_is_encrypted(entry) || (archive_entry_size_is_set(entry) && archive_entry_size(entry) > maxSize))
            return {};
        const auto data = readCapped(maxSize, [&a](char* buffer, qint64 capacity) {
            return qint64(archive_read_data(a.get(), buffer, size_t(capacity)));
        });
        if (data)
            return *data;
        return family == ArchiveFamily::Rar ? readWithUnarr(archivePath, name, maxSize) : QByteArray();
    }
    return r != ARCHIVE_EOF && family == ArchiveFamily::Rar ? readWithUnarr(archivePath, name, maxSize) : QByteArray();
}

} // namespace strivela
