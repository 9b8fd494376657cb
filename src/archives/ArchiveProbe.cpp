#include "archives/ArchiveProbe.h"

namespace strivela {

ArchiveFamily ArchiveProbe::sniff(const QByteArray& head)
{
    // Local file header, the end record of an empty archive, and the spanning marker.
    if (head.startsWith(QByteArrayLiteral("PK\x03\x04")) || head.startsWith(QByteArrayLiteral("PK\x05\x06"))
        || head.startsWith(QByteArrayLiteral("PK\x07\x08")))
        return ArchiveFamily::Zip;
    // RAR 1.5 to 4.x, then RAR 5.
    if (head.startsWith(QByteArray("Rar!\x1a\x07\x00", 7)) || head.startsWith(QByteArray("Rar!\x1a\x07\x01\x00", 8)))
        return ArchiveFamily::Rar;
    if (head.startsWith(QByteArray("7z\xbc\xaf\x27\x1c", 6)))
        return ArchiveFamily::SevenZip;
    // POSIX ("ustar\0") and GNU ("ustar ") tar headers.
    if (head.mid(257, 5) == QByteArrayLiteral("ustar"))
        return ArchiveFamily::Tar;
    return ArchiveFamily::None;
}

} // namespace strivela
