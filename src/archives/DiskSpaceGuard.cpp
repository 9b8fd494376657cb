/*
 * Decides whether a chunk may be written by comparing the space it would leave free with a margin.
 * The free-space query is a replaceable function, and a guard without one allows everything.
 */
#include "archives/DiskSpaceGuard.h"

#include <QFile>

#include <sys/statvfs.h>

namespace strivela {

namespace {

constexpr qint64 kSystemMargin = 64 * 1024 * 1024;

qint64 statvfsFreeBytes(const QString& folder)
{
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    // f_bavail is counted in f_frsize units and leaves out the blocks reserved for root.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

} // namespace

DiskSpaceGuard DiskSpaceGuard::system()
{
    return DiskSpaceGuard{statvfsFreeBytes, kSystemMargin};
}

DiskSpaceGuard DiskSpaceGuard::unlimited()
{
    return DiskSpaceGuard{};
}

bool DiskSpaceGuard::allows(const QString& folder, qint64 bytes) const
{
    if (!freeBytes)
        return true;
    const qint64 available = freeBytes(folder);
    // An unknown answer (a file system without statvfs data) must not block every comic.
    if (available < 0)
        return true;
    // With 100 MiB free and a 64 MiB margin, 36 MiB pass and one byte more does not.
    return available - bytes >= margin;
}

QString DiskSpaceGuard::message()
{
    return QStringLiteral("Недостаточно места на диске: распаковка архива остановлена.\n"
                          "Уже распакованные страницы можно просматривать.");
}

} // namespace strivela
