#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QtEndian>

// JPEGs whose frame header lies about their size: what a damaged or hostile page looks like to
// a decoder that trusts the header.
namespace fixtures {

// A real JPEG of noise, size pixels: nothing in it compresses away.
inline QByteArray noiseJpeg(QSize size)
{
    QImage noise(size, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < noise.height(); ++y) {
        for (int x = 0; x < noise.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            noise.setPixel(x, y, seed >> 8);
        }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPG", 90);
    return jpeg;
}

// jpeg with its frame header made to claim another size.
inline QByteArray jpegClaiming(const QByteArray& jpeg, quint16 width, quint16 height)
{
    QByteArray patched = jpeg;
    const int sof = patched.indexOf("\xFF\xC0");
    qToBigEndian<quint16>(height, patched.data() + sof + 5);
    qToBigEndian<quint16>(width, patched.data() + sof + 7);
    return patched;
}

} // namespace fixtures
