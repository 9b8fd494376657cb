#include "archives/ArchiveExtraction.h"

#include "archives/ComicUnpacker.h"
#include "common/PageExtensions.h"
#include "common/PathHelpers.h"

#include <QFile>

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
    if (ext == QLatin1String("cb7") || ext == QLatin1String("7z"))
        return ArchiveFamily::SevenZip;
    if (ext == QLatin1String("cbt") || ext == QLatin1String("tar"))
        return ArchiveFamily::Tar;
    return ArchiveFamily::None;
}

ArchiveFamily archiveFamilyOfFile(const QString& path)
{
    const ArchiveFamily byName = archiveFamilyOf(GetExt(path));
    if (byName == ArchiveFamily::None)
        return byName;
    QFile file(path);
    const ArchiveFamily byContent =
        file.open(QIODevice::ReadOnly) ? ArchiveProbe::sniff(file.read(ArchiveProbe::HeadSize)) : ArchiveFamily::None;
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
