#include "app/RuntimeVersions.h"

#include <vips/vips.h>

#include <archive.h>
#include <dlfcn.h>

#include <QtGlobal>

namespace strivela {

namespace {

// "ImageMagick 6.9.11-60 Q16 x86_64 ..." gives "6.9.11-60". The symbol is looked up in what
// the process has loaded, so asking costs nothing and loads nothing.
QString imageMagickVersion()
{
    using GetVersion = const char* (*)(size_t*);
    const auto get = reinterpret_cast<GetVersion>(dlsym(RTLD_DEFAULT, "GetMagickVersion"));
    if (!get)
        return {};
    size_t number = 0;
    const QStringList words = QString::fromUtf8(get(&number)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.size() > 1 ? words.at(1) : QString();
}

} // namespace

QVector<AboutInfo::Library> runtimeLibraries()
{
    QVector<AboutInfo::Library> libraries;
    libraries.push_back({QStringLiteral("Qt"), QString::fromLatin1(qVersion()),
                         QStringLiteral("окна, меню, диалоги и печать")});
    libraries.push_back({QStringLiteral("libvips"), QString::fromUtf8(vips_version_string()),
                         QStringLiteral("чтение, коррекция и запись изображений")});
    libraries.push_back({QStringLiteral("libarchive"),
                         QString::fromUtf8(archive_version_string()).remove(QStringLiteral("libarchive ")),
                         QStringLiteral("архивы ZIP, RAR и 7z")});
    libraries.push_back({QStringLiteral("DjVuLibre"), QStringLiteral(STRIVELA_DJVULIBRE_VERSION),
                         QStringLiteral("документы DjVu")});
    const QString magick = imageMagickVersion();
    libraries.push_back({magick.isEmpty() ? QStringLiteral("ImageMagick (через libvips)") : QStringLiteral("ImageMagick"),
                         magick,
                         magick.isEmpty() ? QStringLiteral("файлы PSD") : QStringLiteral("файлы PSD, через libvips")});
    return libraries;
}

} // namespace strivela
