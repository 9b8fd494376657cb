#pragma once

// Comic pages and archive damage for the cover tests.

#include "support/ArchiveFixtures.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>
#include <QSize>

namespace fixtures {

// A page of one colour, encoded as format.
inline QByteArray pagePicture(const QColor& colour, const QSize& size = QSize(600, 900), const char* format = "PNG")
{
    QImage page(size, QImage::Format_RGB32);
    page.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    page.save(&buffer, format);
    return bytes;
}

// Garbles the compressed data of the member called name, so that unpacking it fails.
inline bool damageZipMember(const QString& zipPath, const QByteArray& name)
{
    QByteArray zip = readAll(zipPath);
    int at = zip.indexOf("PK\x03\x04");
    while (at >= 0 && zip.mid(at + 30, name.size()) != name)
        at = zip.indexOf("PK\x03\x04", at + 4);
    if (at < 0)
        return false;
    const int nameLength = uchar(zip[at + 26]) | uchar(zip[at + 27]) << 8;
    const int extra = uchar(zip[at + 28]) | uchar(zip[at + 29]) << 8;
    const int data = at + 30 + nameLength + extra;
    for (int i = 2; i < 12 && data + i < zip.size(); ++i)
        zip[data + i] = char(zip[data + i] ^ 0x55);
    QFile out(zipPath);
    return out.open(QIODevice::WriteOnly) && out.write(zip) == zip.size();
}

// Files written into folder, each from its name and bytes.
inline bool writeFolder(const QString& folder, const QList<ZipMember>& members)
{
    if (!QDir().mkpath(folder))
        return false;
    for (const ZipMember& m : members) {
        QFile out(QDir(folder).filePath(QString::fromUtf8(m.name)));
        if (!out.open(QIODevice::WriteOnly) || out.write(m.data) != m.data.size())
            return false;
    }
    return true;
}

} // namespace fixtures
