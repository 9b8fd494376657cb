/*
 * Builds the extension lists from two fixed parts, with the newer formats shared, so that a format
 * added there counts both in folders and in archives.
 */
#include "common/PageExtensions.h"

#include "common/PathHelpers.h"

namespace strivela {

namespace {

// Pages of formats that came after the classic ones, read through libvips's own loaders.
QStringList newerFormats()
{
    return {QStringLiteral("webp"), QStringLiteral("avif"), QStringLiteral("heic"), QStringLiteral("heif"),
            QStringLiteral("jxl")};
}

} // namespace

QStringList PageExtensions::archiveMembers()
{
    return QStringList{QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                       QStringLiteral("png"), QStringLiteral("gif")}
        + newerFormats();
}

QStringList PageExtensions::pages()
{
    return QStringList{QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("jpe"),
                       QStringLiteral("gif"), QStringLiteral("png"), QStringLiteral("psd"), QStringLiteral("psb"),
                       QStringLiteral("tif"), QStringLiteral("tiff")}
        + newerFormats();
}

bool PageExtensions::isArchiveMemberName(const QString& name)
{
    // The list is searched with case counting, which works because GetExt lowers the name's ending
    // first: "Cover.JPG" is found as "jpg".
    return archiveMembers().contains(GetExt(name));
}

} // namespace strivela
