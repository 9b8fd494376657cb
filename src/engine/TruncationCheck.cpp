#include "engine/TruncationCheck.h"


#include <QFile>

#include <algorithm>
#include <cstring>

namespace strivela {

namespace {

using Kind = FormatProbe::Kind;

quint32 be16At(QByteArrayView bytes, qsizetype at)
{
    return quint32(uchar(bytes[at])) << 8 | uchar(bytes[at + 1]);
}

quint32 be32At(QByteArrayView bytes, qsizetype at)
{
    return be16At(bytes, at) << 16 | be16At(bytes, at + 2);
}

bool standsAlone(uchar marker)
{
    return marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// Where the entropy-coded data that starts at at ends: the next marker, or -1 at the end of
// the file. Inside it, 0xFF is followed by a stuffed zero or a restart marker.
qsizetype endOfCodedData(QByteArrayView file, qsizetype at)
{
    const qsizetype size = file.size();
    while (at < size) {
        const void* found = std::memchr(file.data() + at, 0xFF, size_t(size - at));
        if (!found)
            return -1;
        at = static_cast<const char*>(found) - file.data();
        if (at + 1 >= size)
            return -1;
        const uchar next = uchar(file[at + 1]);
        if (next == 0x00 || (next >= 0xD0 && next <= 0xD7))
            at += 2;
        else if (next == 0xFF)
            at += 1;
        else
            return at;
    }
    return -1;
}

bool isChunkType(QByteArrayView type)
{
    return std::all_of(type.begin(), type.end(), [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

} // namespace

bool TruncationCheck::jpegIsCutShort(QByteArrayView file)
{
    const qsizetype size = file.size();
    qsizetype at = 2;   // past the start-of-image marker
    for (;;) {
        if (at >= size)
            return true;
        // Bytes where a marker should be are skipped, as libjpeg skips them (with a warning).
        if (uchar(file[at]) != 0xFF) {
            const void* next = std::memchr(file.data() + at, 0xFF, size_t(size - at));
            if (!next)
                return true;
            at = static_cast<const char*>(next) - file.data();
        }
        while (at < size && uchar(file[at]) == 0xFF)
            ++at;
        if (at >= size)
            return true;
        const uchar marker = uchar(file[at++]);
        if (marker == 0xD9)
            return false;
        if (standsAlone(marker))
            continue;
        if (at + 2 > size)
            return true;
        const quint32 length = be16At(file, at);
        if (length < 2)
            return false;
        if (at + qsizetype(length) > size)
            return true;
        at += length;
        if (marker == 0xDA) {
            at = endOfCodedData(file, at);
            if (at < 0)
                return true;
        }
    }
}

bool TruncationCheck::pngIsCutShort(QByteArrayView file)
{
    const qsizetype size = file.size();
    qsizetype at = 8;   // past the signature
    // A file that ends exactly between two chunks is left to the decoder: only a chunk that
    // runs past the end is certain to have lost its data.
    while (at < size) {
        if (at + 12 > size)
            return true;
        const qint64 length = be32At(file, at);
        // A length beyond the format's limit, or a type that is not four letters, is damage of
        // another kind: the decoder says what.
        if (length > 0x7FFFFFFF || !isChunkType(file.sliced(at + 4, 4)))
            return false;
        if (at + 12 + length > size)
            return true;
        if (file.sliced(at + 4, 4) == QByteArrayView("IEND"))
            return false;
        at += 12 + length;
    }
    return false;
}

bool TruncationCheck::isCutShort(FormatProbe::Kind kind, const QString& path)
{
    if (kind != Kind::Jpeg && kind != Kind::Png)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0)
        return false;   // the decoder says why it cannot read the file
    // Mapped, not read: a page of tens of megabytes costs no memory of its own here.
    const uchar* bytes = file.map(0, file.size());
    if (!bytes)
        return false;
    const QByteArrayView view(reinterpret_cast<const char*>(bytes), file.size());
    const bool cut = kind == Kind::Jpeg ? jpegIsCutShort(view) : pngIsCutShort(view);
    file.unmap(const_cast<uchar*>(bytes));
    return cut;
}

} // namespace strivela
