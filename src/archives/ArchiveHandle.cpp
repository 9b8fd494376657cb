/*
 * Creates libarchive read handles limited to one archive family and decodes member names. The
 * handles come back unopened; ArchivePtr frees them.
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

ArchivePtr newArchiveReader(ArchiveFamily family)
{
    if (family == ArchiveFamily::None)
        return {};
    ArchivePtr a(archive_read_new());
    if (!a)
        return {};
    switch (family) {
    case ArchiveFamily::Zip: archive_read_support_format_zip(a.get()); break;
    case ArchiveFamily::SevenZip: archive_read_support_format_7zip(a.get()); break;
    case ArchiveFamily::Tar: archive_read_support_format_tar(a.get()); break;
    case ArchiveFamily::Rar:
        // libarchive has separate readers for the two RAR formats, so both are enabled and the
        // file's contents decide.
        archive_read_support_format_rar(a.get());
        archive_read_support_format_rar5(a.get());
        break;
    case ArchiveFamily::None: break;
    }
    return a;
}

QString memberPath(archive_entry* entry)
{
    if (const char* utf8 = archive_entry_pathname_utf8(entry))
        return QString::fromUtf8(utf8);
    // Reached when libarchive has no UTF-8 form of the name; with no raw name either, the result
    // is a null string.
    if (const char* raw = archive_entry_pathname(entry))
        return QFile::decodeName(raw);
    return {};
}

} // namespace strivela
