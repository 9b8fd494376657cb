/*
 * Adapts two libarchive tasks to the program: freeing a reader and getting an entry's path as a
 * QString.
 */
#include "archives/ArchiveHandle.h"

#include <QFile>

#include <archive.h>
#include <archive_entry.h>

namespace strivela {

void ArchiveReadFree::operator()(archive* a) const
{
    archive_read_free(a);
}

QString memberPath(archive_entry* entry)
{
    // This is null when the stored name cannot be given as UTF-8; the raw bytes are then decoded
    // as a local file name.
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    if (const char* raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return {};
}

} // namespace strivela
