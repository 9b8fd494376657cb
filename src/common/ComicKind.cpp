/*
 * Looks the path's extension up in a hash table built once, on the first call, and answers with
 * the kind it finds.
 */
#include "common/ComicKind.h"

#include "common/PathHelpers.h"

#include <QHash>

namespace strivela {

ComicKind comicKindOf(const QString& path)
{
    static const QHash<QString, ComicKind> kinds{
        {QStringLiteral("cbz"), ComicKind::Zip},           {QStringLiteral("zip"), ComicKind::Zip},
        {QStringLiteral("docx"), ComicKind::OfficePackage}, {QStringLiteral("xlsx"), ComicKind::OfficePackage},
        {QStringLiteral("pptx"), ComicKind::OfficePackage}, {QStringLiteral("mvok"), ComicKind::Extended},
        {QStringLiteral("cbr"), ComicKind::Rar},           {QStringLiteral("rar"), ComicKind::Rar},
        {QStringLiteral("cb7"), ComicKind::SevenZip},      {QStringLiteral("7z"), ComicKind::SevenZip},
        {QStringLiteral("cbt"), ComicKind::Tar},           {QStringLiteral("tar"), ComicKind::Tar},
        {QStringLiteral("djvu"), ComicKind::Djvu},         {QStringLiteral("djv"), ComicKind::Djvu},
    };
    // GetExt answers in lower case without the dot, so the keys must be lower case too: "A.CBZ" is
    // looked up as "cbz" and gives Zip.
    return kinds.value(GetExt(path), ComicKind::None);
}

} // namespace strivela
