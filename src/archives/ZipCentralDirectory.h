#pragma once

#include <QString>
#include <QVector>

#include <optional>

class QIODevice;

namespace strivela {

// The member list of a ZIP file read from its central directory alone: the end record (and
// the ZIP64 one) from the file's tail, then the whole directory in one read, so that a comic
// of thousands of pages is listed in two or three reads wherever its members lie. libarchive
// reads every member's local header to list them, which scatters reads all over a large file.
//
// It answers only for an archive it understands completely and lists as libarchive lists it:
// one disk, the directory right before its end record, every offset and length inside the
// file, members that do not overlap, names it decodes exactly as the program does through
// libarchive. Anything else (a damaged or unusual directory, data before the archive, links,
// strong encryption, a backslash in a name) gets no answer, and the caller lists through
// libarchive as before. Local headers are not read: a member whose local header is damaged is
// found when it is unpacked.
class ZipCentralDirectory {
public:
    struct Member {
        // As libarchive names the member: the stored name, a folder's ending in "/".
        QString path;
        quint64 compressedSize = 0;
        quint64 size = 0;
        quint16 method = 0;
        bool encrypted = false;
        bool directory = false;
        quint64 localHeaderOffset = 0;
    };

    // How libarchive decodes a name without the UTF-8 flag: through the C library's locale.
    // Outside a UTF-8 locale only ASCII names are answered for.
    enum class Locale { Utf8, Other };

    // The members in the order of their local headers in the file, which is the order
    // libarchive lists them in; nothing when the reader gives up.
    static std::optional<QVector<Member>> read(QIODevice& file, Locale locale);
    static std::optional<QVector<Member>> readFile(const QString& path, Locale locale);
    // The C library's current locale, as libarchive sees it.
    static Locale currentLocale();

    // The largest central directory read into memory; a larger one is left to libarchive.
    static constexpr qint64 kMaxDirectorySize = 64 * 1024 * 1024;
};

} // namespace strivela
