/*
 * Decides which archive reader a comic needs, from its kind or from the file itself, and tells
 * which member names count as images.
 */
#include "archives/ArchiveExtraction.h"

#include "common/PageExtensions.h"
#include "common/PathHelpers.h"

#include <QFile>

namespace strivela {

ArchiveFamily archiveFamilyOf(ComicKind kind)
{
    switch (kind) {
    case ComicKind::Rar:
        return ArchiveFamily::Rar;
    case ComicKind::Zip:
    case ComicKind::OfficePackage:
    case ComicKind::Extended:
        return ArchiveFamily::Zip;
    case ComicKind::SevenZip:
        return ArchiveFamily::SevenZip;
    case ComicKind::Tar:
        return ArchiveFamily::Tar;
    case ComicKind::Djvu:
    case ComicKind::None:
        break;
    }
    return ArchiveFamily::None;
}

ArchiveFamily archiveFamilyOfFile(const QString& path)
{
    const ArchiveFamily byName = archiveFamilyOf(comicKindOf(path));
    // Such a file is not even opened, whatever its contents.
    if (byName == ArchiveFamily::None)
        return byName;
    QFile file(path);
    const ArchiveFamily byContent =
        file.open(QIODevice::ReadOnly) ? ArchiveProbe::sniff(file.read(ArchiveProbe::HeadSize)) : ArchiveFamily::None;
    // Contents win over the extension: a RAR file named as a ZIP comic is read as RAR.
    return byContent == ArchiveFamily::None ? byName : byContent;
}

bool isImageMemberName(const QString& name)
{
    return PageExtensions::isArchiveMemberName(name);
}

int countImageNames(const QStringList& names)
{
    int count = 0;
    for (const QString& name : names) {
        // Names after a gap are not counted: "1.jpg", "", "2.jpg" gives 1.
        if (name.isEmpty())
            break;
        count += isImageMemberName(name) ? 1 : 0;
    }
    return count;
}

} // namespace strivela
