#include "archives/SevenZipStartHeader.h"

#include <QFile>

namespace strivela {

namespace {

quint64 field64(const QByteArray& bytes, int at)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

} // namespace

bool SevenZipStartHeader::isSound(const QByteArray& start, qint64 fileSize)
{
    if (!start.startsWith(QByteArray("7z\xbc\xaf\x27\x1c", 6)))
        return true;
    if (start.size() < kSize || fileSize < kSize)
        return false;
    const quint64 offset = field64(start, 12);
    const quint64 size = field64(start, 20);
    // An archive without members has a header of no bytes, and libarchive reads nothing then.
    if (size == 0)
        return true;
    const quint64 room = quint64(fileSize) - kSize;
    return offset <= room && size <= room - offset;
}

bool SevenZipStartHeader::fileIsSound(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return true;
    return isSound(file.read(kSize), file.size());
}

} // namespace strivela
