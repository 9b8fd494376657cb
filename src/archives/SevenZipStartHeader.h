#pragma once

#include <QByteArray>
#include <QString>

namespace strivela {

// The 32 bytes that open a 7z archive: the signature, the format's version, a check sum, and
// where the archive's header lies (an offset from the end of these 32 bytes) and how long it
// is. libarchive asks for memory for the whole header at the length given here before it
// reads a byte of it, and a later length inside the header is bounded only by this one: a
// damaged length made it ask for gigabytes for a file of a few hundred bytes. The header has
// to lie inside the file, so a start header that puts it elsewhere marks the file as damaged
// before libarchive sees it.
class SevenZipStartHeader {
public:
    static constexpr int kSize = 32;

    // Whether the header that start (the file's first bytes) points to lies inside a file of
    // fileSize bytes. True for bytes that do not open a 7z archive (a self-extracting one),
    // which libarchive judges itself.
    static bool isSound(const QByteArray& start, qint64 fileSize);
    // The same for the file at path, and for a packed header there, that it unpacks to no
    // more than a header can hold (SevenZipEncodedHeader); true when the file cannot be read,
    // which libarchive reports.
    static bool fileIsSound(const QString& path);
};

} // namespace strivela
