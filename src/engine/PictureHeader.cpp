#include "engine/PictureHeader.h"

#include "common/ByteOrder.h"
#include "engine/FormatProbe.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

#include <limits>
#include <optional>

namespace strivela {

namespace {

using Kind = FormatProbe::Kind;

// The most bytes a JPEG's segments may be searched through for its frame header; real files
// have it within their first few dozen KiB, after the EXIF and colour profile segments.
constexpr qint64 kJpegSearchLimit = 1024 * 1024;
constexpr int kMaxJpegSegments = 1000;
constexpr int kMaxTiffEntries = 1000;

QByteArray readAt(QIODevice& device, qint64 offset, qint64 size)
{
    if (offset < 0 || size <= 0 || !device.seek(offset))
        return {};
    return device.read(size);
}

QSize validSize(quint64 width, quint64 height)
{
    const quint64 most = quint64(std::numeric_limits<int>::max());
    if (width == 0 || height == 0 || width > most || height > most)
        return {};
    return QSize(int(width), int(height));
}

// Orientations 5 to 8 turn the picture a quarter, so width and height trade places.
QSize turned(const QSize& size, int orientation)
{
    return orientation >= 5 && orientation <= 8 ? size.transposed() : size;
}

// The first directory of a TIFF structure (a TIFF file, or the EXIF block of a JPEG): the
// size and orientation tags, classic or BigTIFF.
struct TiffFields {
    quint64 width = 0;
    quint64 height = 0;
    int orientation = 1;
};

std::optional<TiffFields> readTiffDirectory(QIODevice& device)
{
    const QByteArray head = readAt(device, 0, 16);
    if (head.size() < 8)
        return std::nullopt;
    const bool little = head.startsWith("II");
    if (!little && !head.startsWith("MM"))
        return std::nullopt;
    const auto u16 = [little](const QByteArray& b, qint64 at) { return little ? le16(b, at) : be16(b, at); };
    const auto u32 = [little](const QByteArray& b, qint64 at) { return little ? le32(b, at) : be32(b, at); };
    const auto u64 = [little, &u32](const QByteArray& b, qint64 at) {
        return little ? (quint64(u32(b, at + 4)) << 32) | u32(b, at) : (quint64(u32(b, at)) << 32) | u32(b, at + 4);
    };
    const quint16 magic = u16(head, 2);
    const bool big = magic == 43;
    if (magic != 42 && !(big && head.size() >= 16 && u16(head, 4) == 8))
        return std::nullopt;
    const quint64 directory = big ? u64(head, 8) : u32(head, 4);
    if (directory > quint64(std::numeric_limits<qint64>::max()))
        return std::nullopt;
    const int countSize = big ? 8 : 2;
    const int entrySize = big ? 20 : 12;
    const QByteArray countBytes = readAt(device, qint64(directory), countSize);
    if (countBytes.size() != countSize)
        return std::nullopt;
    // A directory cut short, or longer than any real one, could hide the orientation.
    const quint64 count = big ? u64(countBytes, 0) : u16(countBytes, 0);
    if (count > kMaxTiffEntries)
        return std::nullopt;
    const QByteArray entries = readAt(device, qint64(directory) + countSize, qint64(count) * entrySize);
    if (entries.size() != qint64(count) * entrySize)
        return std::nullopt;
    TiffFields fields;
    for (qint64 at = 0; at + entrySize <= entries.size(); at += entrySize) {
        const quint16 tag = u16(entries, at);
        const quint16 type = u16(entries, at + 2);
        const quint64 valueCount = big ? u64(entries, at + 4) : u32(entries, at + 4);
        const qint64 valueAt = at + (big ? 12 : 8);
        // Only single values held in the entry itself: SHORT, LONG or (BigTIFF) LONG8.
        if (valueCount != 1)
            continue;
        quint64 value = 0;
        if (type == 3)
            value = u16(entries, valueAt);
        else if (type == 4)
            value = u32(entries, valueAt);
        else if (type == 16 && big)
            value = u64(entries, valueAt);
        else
            continue;
        if (tag == 256)
            fields.width = value;
        else if (tag == 257)
            fields.height = value;
        else if (tag == 274)
            fields.orientation = value <= 8 ? int(value) : 1;
    }
    return fields;
}

QSize tiffSize(QIODevice& device)
{
    const std::optional<TiffFields> fields = readTiffDirectory(device);
    return fields ? turned(validSize(fields->width, fields->height), fields->orientation) : QSize();
}

// The orientation in a JPEG's EXIF block (the APP1 segment's data after "Exif\0\0").
int orientationInExif(const QByteArray& exif)
{
    QByteArray tiff = exif.mid(6);
    QBuffer buffer(&tiff);
    if (!buffer.open(QIODevice::ReadOnly))
        return 1;
    const std::optional<TiffFields> fields = readTiffDirectory(buffer);
    return fields ? fields->orientation : 1;
}

bool isFrameHeader(quint8 marker)
{
    // SOF0 to SOF15, except DHT (C4), JPG (C8) and DAC (CC), which share the range.
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Where the code of the next marker is: past any bytes that are not 0xFF and the 0xFF fill
// bytes before the code, as decoders skip them; -1 when none comes within the search limit.
qint64 nextMarkerCode(QIODevice& device, qint64 pos)
{
    bool afterFF = false;
    while (pos < kJpegSearchLimit) {
        const QByteArray block = readAt(device, pos, std::min<qint64>(512, kJpegSearchLimit - pos));
        if (block.isEmpty())
            return -1;
        for (int i = 0; i < block.size(); ++i) {
            const bool ff = quint8(block[i]) == 0xFF;
            if (afterFF && !ff)
                return pos + i;
            afterFF = ff;
        }
        pos += block.size();
    }
    return -1;
}

// Walks the segments from the start-of-image marker to the start of the picture's data,
// jumping over each by its length: the frame header gives the size, and an EXIF block,
// which the loader reads wherever it stands before the data, the orientation.
QSize jpegSize(QIODevice& device)
{
    qint64 pos = 2;
    int orientation = 1;
    QSize frameSize;
    for (int segment = 0; segment < kMaxJpegSegments; ++segment) {
        const qint64 at = nextMarkerCode(device, pos);
        const QByteArray codeByte = readAt(device, at, 1);
        if (codeByte.size() != 1)
            return {};
        const quint8 code = quint8(codeByte[0]);
        pos = at + 1;
        // Markers that stand alone: no length follows.
        if (code == 0x00 || code == 0x01 || (code >= 0xD0 && code <= 0xD8))
            continue;
        if (code == 0xDA)
            return turned(frameSize, orientation);
        if (code == 0xD9)
            return {};
        const QByteArray lengthBytes = readAt(device, pos, 2);
        if (lengthBytes.size() != 2 || be16(lengthBytes, 0) < 2)
            return {};
        const quint16 length = be16(lengthBytes, 0);
        if (isFrameHeader(code) && !frameSize.isValid()) {
            const QByteArray frame = readAt(device, pos + 2, 5);
            if (frame.size() != 5)
                return {};
            // A height of 0 is given later, in a DNL segment no header reader goes for.
            frameSize = validSize(be16(frame, 3), be16(frame, 1));
            if (!frameSize.isValid())
                return {};
        }
        if (code == 0xE1 && length > 8) {
            const QByteArray data = readAt(device, pos + 2, length - 2);
            if (data.startsWith(QByteArray("Exif\0\0", 6)))
                orientation = orientationInExif(data);
        }
        pos += length;
    }
    return {};
}

QSize webpSize(const QByteArray& head)
{
    if (head.size() < 30)
        return {};
    const QByteArray chunk = head.mid(12, 4);
    const auto u24 = [&head](int at) { return quint32(quint8(head[at])) | quint32(quint8(head[at + 1])) << 8 | quint32(quint8(head[at + 2])) << 16; };
    if (chunk == "VP8 ") {
        // A key frame's start code, then 14-bit sizes with 2 bits of scaling above them.
        if (quint8(head[23]) != 0x9D || quint8(head[24]) != 0x01 || quint8(head[25]) != 0x2A)
            return {};
        return validSize(le16(head, 26) & 0x3FFF, le16(head, 28) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (quint8(head[20]) != 0x2F)
            return {};
        const quint32 bits = le32(head, 21);
        return validSize((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X")
        return validSize(quint64(u24(24)) + 1, quint64(u24(27)) + 1);
    return {};
}

QSize sizeFromHead(Kind kind, const QByteArray& head)
{
    switch (kind) {
    case Kind::Png:
        if (head.size() >= 24 && head.mid(12, 4) == "IHDR")
            return validSize(be32(head, 16), be32(head, 20));
        return {};
    case Kind::Gif:
        return head.size() >= 10 ? validSize(le16(head, 6), le16(head, 8)) : QSize();
    case Kind::Bmp: {
        const auto bmp = FormatProbe::parseBmpHeader(head);
        return bmp && bmp->width > 0 ? validSize(quint64(bmp->width), quint64(bmp->height)) : QSize();
    }
    case Kind::Psd:
        return validSize(be32(head, 18), be32(head, 14));
    case Kind::Webp:
        return webpSize(head);
    default:
        return {};
    }
}

} // namespace

QSize PictureHeader::sizeOf(QIODevice& device)
{
    const QByteArray head = readAt(device, 0, FormatProbe::HeadSize);
    const Kind kind = FormatProbe::sniff(head);
    if (kind == Kind::Jpeg)
        return jpegSize(device);
    if (kind == Kind::Tiff)
        return tiffSize(device);
    return sizeFromHead(kind, head);
}

QSize PictureHeader::sizeOf(const QString& path)
{
    // A pipe or a device could block the read or never end.
    if (!QFileInfo(path).isFile())
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return sizeOf(file);
}

int PictureHeader::exifOrientation(const QByteArray& app1)
{
    return orientationInExif(app1);
}

} // namespace strivela
