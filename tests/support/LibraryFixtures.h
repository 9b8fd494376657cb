#pragma once

// Comics for the library tests, made at test time: small CBZ files of JPEG pages, with a
// ComicInfo.xml when asked.

#include "support/ArchiveFixtures.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QImage>

#include <archive.h>

namespace libraryfixtures {

inline QByteArray jpegPage(const QColor& colour, int width = 60, int height = 90)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

inline QByteArray comicInfo(const QString& series, const QString& number)
{
    return QStringLiteral("<?xml version=\"1.0\"?><ComicInfo><Series>%1</Series><Number>%2</Number></ComicInfo>")
        .arg(series, number)
        .toUtf8();
}

// A CBZ of pages JPEG pages, the first one of colour; "" or what failed.
inline QString writeComic(const QString& path, int pages, const QColor& colour = Qt::red,
                          const QByteArray& info = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QList<fixtures::ZipMember> members;
    for (int n = 1; n <= pages; ++n)
        members << fixtures::file(QByteArray("p") + QByteArray::number(n) + ".jpg", jpegPage(n == 1 ? colour : QColor(Qt::gray)));
    if (!info.isEmpty())
        members << fixtures::file("ComicInfo.xml", info);
    return fixtures::writeZip(path, members);
}

} // namespace libraryfixtures
