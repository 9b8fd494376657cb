#pragma once

#include <QByteArray>

namespace strivela {

// The kinds of archive a comic can come in, each read by its own reader: RAR through
// CTKUnrar, the others through cUnzip (libarchive).
enum class ArchiveFamily { None, Rar, Zip, SevenZip, Tar };

// What an archive's first bytes say it is. Comics in the wild are often named after the
// wrong kind (a ZIP called .cbr, a RAR called .cbz), so the content decides where it can.
class ArchiveProbe {
public:
    // Enough for every signature looked at, the tar header's "ustar" at 257 included.
    static constexpr int HeadSize = 512;

    // None when the bytes carry no known signature: an old tar without one, a ZIP behind a
    // self-extractor, or something else altogether.
    static ArchiveFamily sniff(const QByteArray& head);
};

} // namespace strivela
