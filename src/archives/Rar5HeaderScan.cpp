/*
 * Walks the block headers of one RAR5 volume to learn whether its headers are encrypted and which
 * members are. scan() reads a header, hands file headers to noteFileHeader() and jumps over the
 * data; hasEncryptionRecord() looks through a file header's extra area. Sizes from the archive are
 * checked against the bytes present before they move an offset, and a malformed or cut block
 * header ends the walk with what was found so far.
 */
#include "archives/Rar5HeaderScan.h"

#include <QFile>

#include <algorithm>

namespace strivela {

namespace {

bool readVint(const QByteArray& bytes, qint64& at, quint64& value)
{
    value = 0;
    // Seven bits a byte, lowest group first, the high bit meaning that more follows: AC 02 gives
    // 44 + 2 * 128 = 300. A number still unfinished after ten bytes is refused.
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const auto byte = static_cast<quint8>(bytes[at++]);
        value |= static_cast<quint64>(byte & 0x7f) << shift;
        if (!(byte & 0x80))
            return true;
    }
    return false;
}

// The bytes after at, for comparing with a size the archive gives (up to 2^64) before it is
// added to anything.
quint64 bytesLeft(const QByteArray& bytes, qint64 at)
{
    return static_cast<quint64>(std::max<qint64>(0, bytes.size() - at));
}

bool hasEncryptionRecord(const QByteArray& extra)
{
    qint64 at = 0;
    quint64 size = 0;
    while (at < extra.size() && readVint(extra, at, size)) {
        if (size == 0 || size > bytesLeft(extra, at))
            return false;
        // The size counts from the type field on, so the next record's place is fixed before the
        // type is read.
        const qint64 next = at + static_cast<qint64>(size);
        quint64 type = 0;
        if (!readVint(extra, at, type))
            return false;
        if (type == 0x01)
            return true;
        at = next;
    }
    return false;
}

void noteFileHeader(const QByteArray& header, qint64 at, quint64 extraSize, Rar5HeaderScan::Result& result)
{
    quint64 fileFlags = 0, unpackedSize = 0, attributes = 0, compression = 0, hostOs = 0, nameLength = 0;
    if (!readVint(header, at, fileFlags) || !readVint(header, at, unpackedSize) || !readVint(header, at, attributes))
        return;
    // If these steps lead past the end of the header, the next readVint() fails and the member is
    // left out.
    at += (fileFlags & 0x0002) ? 4 : 0; // modification time
    at += (fileFlags & 0x0004) ? 4 : 0; // CRC32
    if (!readVint(header, at, compression) || !readVint(header, at, hostOs) || !readVint(header, at, nameLength))
        return;
    if (nameLength > bytesLeft(header, at) || extraSize > static_cast<quint64>(header.size()))
        return;
    if (hasEncryptionRecord(header.right(static_cast<qint64>(extraSize))))
        result.encryptedFiles.insert(QString::fromUtf8(header.mid(at, static_cast<qint64>(nameLength))));
}

} // namespace

Rar5HeaderScan::Result Rar5HeaderScan::scan(QIODevice& file)
{
    Result result;
    if (!file.seek(0) || file.read(8) != QByteArray("Rar!\x1a\x07\x01\x00", 8))
        return result;
    qint64 position = 8;
    for (int block = 0; block < kMaxBlocks && file.seek(position); ++block) {
        // Four bytes precede the size, which may take three more; three groups of seven bits reach
        // 2097151.
        const QByteArray start = file.read(4 + 3);
        qint64 at = 4;
        quint64 headerSize = 0;
        if (!readVint(start, at, headerSize) || headerSize == 0 || headerSize > kMaxHeaderSize || !file.seek(position + at))
            break;
        const QByteArray header = file.read(static_cast<qint64>(headerSize));
        qint64 h = 0;
        quint64 type = 0, flags = 0, extraSize = 0, dataSize = 0;
        // The two optional sizes stay 0 unless their flag bit is set.
        if (header.size() != static_cast<qint64>(headerSize) || !readVint(header, h, type) || !readVint(header, h, flags)
            || ((flags & 0x0001) && !readVint(header, h, extraSize)) || ((flags & 0x0002) && !readVint(header, h, dataSize)))
            break;
        // The headers after this block are encrypted, so no member names can be read from them.
        if (type == 4) {
            result.headersEncrypted = true;
            break;
        }
        if (type == 5)
            break;
        if (type == 2)
            noteFileHeader(header, h, extraSize, result);
        // The data size is the archive's own word, up to 2^64: data said to run past the end
        // of this file leaves no further header here to read.
        const qint64 dataStart = position + at + static_cast<qint64>(headerSize);
        if (dataSize > static_cast<quint64>(std::max<qint64>(0, file.size() - dataStart)))
            break;
        // From position 8, with at = 5, a 30-byte header and 1000 data bytes, the next block
        // starts at 1043.
        position = dataStart + static_cast<qint64>(dataSize);
    }
    return result;
}

Rar5HeaderScan::Result Rar5HeaderScan::scanFile(const QString& path)
{
    QFile file(path);
    // An unreadable file gives the same empty result as one that is not RAR5.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return scan(file);
}

} // namespace strivela
