/*
 * Gathers the program's own version and a list of its libraries, each with a name, a version and a
 * line on its use.
 */
#include "app/RuntimeVersions.h"

#include "engine/ImageEngine.h"

#include <archive.h>

#include <QtGlobal>

namespace strivela {

QString programVersion()
{
    return QStringLiteral(STRIVELA_VERSION) + QLatin1Char(' ');
}

QVector<AboutInfo::Library> runtimeLibraries()
{
    QVector<AboutInfo::Library> libraries;
    libraries.push_back({QStringLiteral("Qt"), QString::fromLatin1(qVersion()),
                         QStringLiteral("окна, меню, диалоги и печать")});
    libraries.push_back({QStringLiteral("libvips"), ImageEngine::libraryVersion(),
                         QStringLiteral("чтение, коррекция и запись изображений")});
    // libarchive reports its name and version in one string; the name is cut off because the entry
    // already carries it.
    libraries.push_back({QStringLiteral("libarchive"),
                         QString::fromUtf8(archive_version_string()).remove(QStringLiteral("libarchive ")),
                         QStringLiteral("архивы ZIP, RAR и 7z")});
    // This version and unarr's are macros from the build, and QStringLiteral requires them to be
    // string literals.
    libraries.push_back({QStringLiteral("DjVuLibre"), QStringLiteral(STRIVELA_DJVULIBRE_VERSION),
                         QStringLiteral("документы DjVu")});
    libraries.push_back({QStringLiteral("unarr"), QStringLiteral(STRIVELA_UNARR_VERSION),
                         QStringLiteral("сплошные архивы RAR 4")});
    return libraries;
}

} // namespace strivela
