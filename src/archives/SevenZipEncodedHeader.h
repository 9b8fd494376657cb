#pragma once

#include <QByteArray>

namespace strivela {

// A 7z archive's header may itself be packed: the bytes the start header points to then say
// only where the packed header lies and how large it unpacks (its "streams info"). libarchive
// takes that unpacked size as the bound of every length read from the header afterwards, and
// asks for memory at such a length before it unpacks a byte, so a damaged size lets it ask
// for gigabytes. No comic's header comes near kMaxUnpackedSize: the names, sizes and times of
// a hundred thousand pages take a few megabytes.
class SevenZipEncodedHeader {
public:
    static constexpr quint64 kMaxUnpackedSize = 64 * 1024 * 1024;

    // Whether header (the bytes the start header points to) is a packed header that unpacks
    // to more than kMaxUnpackedSize. False for a plain header and for one this reading does not
    // follow, which libarchive judges itself.
    static bool unpacksTooLarge(const QByteArray& header);
};

} // namespace strivela
