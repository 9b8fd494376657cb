#include "archives/ArchiveExtraction.h"

#include "archives/ComicUnpacker.h"
#include "loading/PageExtensions.h"
#include "loading/PathHelpers.h"

namespace strivela {

ArchiveFamily archiveFamilyOf(const QString& ext)
{
    static const QStringList rar{QStringLiteral("cbr"), QStringLiteral("rar")};
    static const QStringList zip{QStringLiteral("cbz"),  QStringLiteral("zip"),  QStringLiteral("docx"),
                                 QStringLiteral("xlsx"), QStringLiteral("pptx"), QStringLiteral("mvok")};
    if (rar.contains(ext))
        return ArchiveFamily::Rar;
    if (zip.contains(ext))
        return ArchiveFamily::Zip;
    return ArchiveFamily::None;
}

bool isImageMemberName(const QString& name)
{
    return PageExtensions::isArchiveMemberName(name);
}

int countImageNames(const QStringList& names)
{
    int count = 0;
    for (const QString& name : names) {
        if (name.isEmpty())
            break;
        count += isImageMemberName(name) ? 1 : 0;
    }
    return count;
}

void extractComic(const QString& path, const QString& workFolder, CTKUnrar& unrar, ExtractionUi& ui,
                  const DiskSpaceGuard& guard)
{
    ComicUnpacker unpacker(path, workFolder, unrar, ui, guard);
    if (unpacker.list().isEmpty())
        return;
    unpacker.unpack({}, nullptr, nullptr);
    unpacker.reportProblems();
}

} // namespace strivela
