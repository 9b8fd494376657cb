/*
 * Walks the streams info of a packed 7z header just far enough to learn the largest size it
 * unpacks to, without unpacking anything. unpacksTooLarge() drives one Cursor forward through the
 * pack info, the folders and their unpack sizes; each helper consumes its own part, so the next
 * starts where it stopped. A helper that meets the end of the bytes or a form it does not read
 * gives up, and the answer is then false. Loops over counts taken from the file end once the bytes
 * run out.
 */
#include "archives/SevenZipEncodedHeader.h"

#include <algorithm>
#include <optional>

namespace strivela {

namespace {

// The property identifiers of the streams info, as the 7z format numbers them.
enum Property : quint8 {
    kEnd = 0x00,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSize = 0x09,
    kCrc = 0x0a,
    kFolder = 0x0b,
    kCodersUnpackSize = 0x0c,
    kEncodedHeader = 0x17,
};

// The most coders and streams libarchive takes in one folder.
constexpr quint64 kMaxCoders = 4;
constexpr quint64 kMaxStreams = 100000000;

// Reads the header's numbers and bytes, each read checked against its end.
class Cursor {
public:
    // Keeps a reference, so the bytes must outlive the cursor.
    explicit Cursor(const QByteArray& bytes) : m_bytes(bytes) {}

    std::optional<quint8> byte()
    {
        if (m_at >= m_bytes.size())
            return {};
        return quint8(m_bytes[m_at++]);
    }

    // The format's variable-length number: the leading 1 bits of the first byte say how many
    // bytes follow, the rest of it is the highest part.
    std::optional<quint64> number()
    {
        const std::optional<quint8> first = byte();
        if (!first)
            return {};
        quint64 value = 0;
        quint8 mask = 0x80;
        for (int i = 0; i < 8; ++i) {
            // In 0x81 0x02 the top bit is set, so 0x02 becomes the low byte; the next bit is
            // clear, and the bits left of 0x81 add 1 << 8, which gives 258. A first byte of 0xff
            // goes through all eight rounds and the value is the eight bytes after it, lowest
            // first.
            if ((*first & mask) == 0)
                return value + (quint64(*first & (mask - 1)) << (8 * i));
            const std::optional<quint8> next = byte();
            if (!next)
                return {};
            value |= quint64(*next) << (8 * i);
            mask >>= 1;
        }
        return value;
    }

    bool skip(quint64 count)
    {
        // Compared as unsigned 64-bit before narrowing: a huge count fails here, and one that
        // passes fits the int.
        if (count > quint64(m_bytes.size() - m_at))
            return false;
        m_at += int(count);
        return true;
    }

    // Consumes the byte even when it does not match, so a caller has to give up on false rather
    // than try another property.
    bool expect(quint8 property)
    {
        const std::optional<quint8> next = byte();
        return next && *next == property;
    }

private:
    const QByteArray& m_bytes;
    int m_at = 0;
};

bool skipDigests(Cursor& in, quint64 count)
{
    const std::optional<quint8> allDefined = in.byte();
    if (!allDefined)
        return false;
    quint64 defined = count;
    if (*allDefined == 0) {
        defined = 0;
        for (quint64 i = 0; i < count; i += 8) {
            const std::optional<quint8> bits = in.byte();
            if (!bits)
                return false;
            // The bitmap runs from the highest bit down, and its last byte may be used in part:
            // for a count of 10, the bytes 0xff 0x40 mark 8 + 1 streams, so 36 bytes of digests
            // follow.
            for (int b = 0; b < 8 && i + quint64(b) < count; ++b)
                defined += (*bits >> (7 - b)) & 1;
        }
    }
    // The bound keeps 4 * defined from overflowing before skip() checks it against the bytes left.
    return defined <= quint64(1) << 32 && in.skip(4 * defined);
}

bool skipPackInfo(Cursor& in)
{
    const std::optional<quint64> position = in.number();
    const std::optional<quint64> streams = in.number();
    if (!position || !streams || *streams > kMaxStreams)
        return false;
    for (;;) {
        const std::optional<quint8> property = in.byte();
        if (!property)
            return false;
        if (*property == kEnd)
            return true;
        if (*property == kSize) {
            for (quint64 i = 0; i < *streams; ++i) {
                if (!in.number())
                    return false;
            }
        } else if (*property != kCrc || !skipDigests(in, *streams)) {
            return false;
        }
    }
}

// One folder's coders and bindings; the number of streams it puts out, whose sizes follow.
std::optional<quint64> folderOutputs(Cursor& in)
{
    const std::optional<quint64> coders = in.number();
    if (!coders || *coders == 0 || *coders > kMaxCoders)
        return {};
    quint64 inputs = 0;
    quint64 outputs = 0;
    for (quint64 c = 0; c < *coders; ++c) {
        const std::optional<quint8> flags = in.byte();
        // The low four bits are the length of the coder's id, which is skipped unread.
        if (!flags || (*flags & 0x80) || !in.skip(*flags & 0x0f))
            return {};
        quint64 coderInputs = 1;
        quint64 coderOutputs = 1;
        if (*flags & 0x10) {
            const std::optional<quint64> i = in.number();
            const std::optional<quint64> o = in.number();
            if (!i || !o || *i > kMaxStreams || *o > kMaxStreams)
                return {};
            coderInputs = *i;
            coderOutputs = *o;
        }
        inputs += coderInputs;
        outputs += coderOutputs;
        if (*flags & 0x20) {
            const std::optional<quint64> length = in.number();
            if (!length || !in.skip(*length))
                return {};
        }
    }
    // Without this check, outputs - 1 or the subtraction for packed could wrap around to a huge
    // count.
    if (outputs == 0 || inputs < outputs - 1)
        return {};
    for (quint64 b = 0; b + 1 < outputs; ++b) {
        if (!in.number() || !in.number())
            return {};
    }
    // Each binding ties an input to an output; the inputs left over read packed data. Two simple
    // coders have 2 inputs, 1 binding and 1 packed stream, for which no index is stored. A
    // four-input coder with three simple ones leaves 7 - 3 = 4, and four indexes follow.
    const quint64 packed = inputs - (outputs - 1);
    for (quint64 p = 0; packed > 1 && p < packed; ++p) {
        if (!in.number())
            return {};
    }
    return outputs;
}

// The sizes every folder unpacks to, the largest of them; nothing where the bytes are not
// read to that point.
std::optional<quint64> largestUnpackSize(Cursor& in)
{
    if (!in.expect(kFolder))
        return {};
    const std::optional<quint64> folders = in.number();
    const std::optional<quint8> external = in.byte();
    if (!folders || *folders > kMaxStreams || !external || *external != 0)
        return {};
    quint64 sizes = 0;
    for (quint64 f = 0; f < *folders; ++f) {
        const std::optional<quint64> outputs = folderOutputs(in);
        if (!outputs)
            return {};
        sizes += *outputs;
    }
    if (!in.expect(kCodersUnpackSize))
        return {};
    quint64 largest = 0;
    for (quint64 s = 0; s < sizes; ++s) {
        const std::optional<quint64> size = in.number();
        if (!size)
            return {};
        // Outputs that only feed another coder count as well, not just a folder's final one.
        largest = std::max(largest, *size);
    }
    return largest;
}

} // namespace

bool SevenZipEncodedHeader::unpacksTooLarge(const QByteArray& header)
{
    Cursor in(header);
    if (!in.expect(kEncodedHeader))
        return false;
    std::optional<quint8> property = in.byte();
    if (property && *property == kPackInfo) {
        if (!skipPackInfo(in))
            return false;
        property = in.byte();
    }
    if (!property || *property != kUnpackInfo)
        return false;
    const std::optional<quint64> largest = largestUnpackSize(in);
    // A size of exactly kMaxUnpackedSize still passes.
    return largest && *largest > kMaxUnpackedSize;
}

} // namespace strivela
