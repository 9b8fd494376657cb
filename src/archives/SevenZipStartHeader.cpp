#include "archives/SevenZipStartHeader.h"

#include "archives/SevenZipEncodedHeader.h"

#include <QFile>

namespace strivela {

namespace {

// A packed header's own bytes say only where the packed data lies and what it unpacks to:
// tens of bytes. Beyond this much it is no header of a comic.
constexpr quint64 kMaxEncodedHeaderSize = 1024 * 1024;
constexpr char kEncodedHeader = 0x17;

bool opensSevenZip(const QByteArray& start)
{
    return start.startsWith(QByteArray("7z\xbc\xaf\x27\x1c", 6));
}

quint64 field64(const QByteArray& bytes, int at)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | quint8(bytes[at + i]);
    return value;
}

// A packed header where start points unpacks to no more than a header can hold; a plain
// header is bounded by the start header's length alone.
bool packedHeaderIsSound(QFile& file, const QByteArray& start)
{
    const quint64 size = field64(start, 20);
    if (size == 0 || !file.seek(qint64(SevenZipStartHeader::kSize + field64(start, 12))))
        return true;
    const QByteArray first = file.read(1);
    if (first.isEmpty() || first[0] != kEncodedHeader)
        return true;
    if (size > kMaxEncodedHeaderSize)
        return false;
    return !SevenZipEncodedHeader::unpacksTooLarge(first + file.read(qint64(size) - 1));
}

} // namespace

bool SevenZipStartHeader::isSound(const QByteArray& start, qint64 fileSize)
{
    if (!opensSevenZip(start))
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
    const QByteArray start = file.read(kSize);
    if (!isSound(start, file.size()))
        return false;
    return start.size() < kSize || !opensSevenZip(start) || packedHeaderIsSound(file, start);
}

} // namespace strivela
