#pragma once

#include <QByteArray>
#include <QtEndian>

// A PNG made of its signature and a well-formed header chunk claiming a size, with no pixel data:
// what a damaged or hostile page looks like to a decoder that trusts the header.
namespace fixtures {

inline quint32 pngCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray bigEndian32(quint32 v)
{
    QByteArray b(4, 0);
    qToBigEndian(v, b.data());
    return b;
}

inline QByteArray pngHeaderOnly(quint32 width, quint32 height, bool interlaced = false)
{
    const QByteArray chunk = "IHDR" + bigEndian32(width) + bigEndian32(height) + QByteArray("\x08\x02\0\0", 4)
        + char(interlaced ? 1 : 0);
    return QByteArray("\x89PNG\r\n\x1A\n", 8) + bigEndian32(13) + chunk + bigEndian32(pngCrc(chunk));
}

} // namespace fixtures
