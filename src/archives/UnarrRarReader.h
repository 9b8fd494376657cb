#pragma once

#include <QString>

#include <cstddef>
#include <memory>

struct ar_archive_s;
struct ar_stream_s;

namespace strivela {

// Reads the members of a RAR 4 archive through unarr, which unpacks what libarchive cannot:
// solid archives above all. It reads no RAR 5, no volume sets and no encrypted data; the
// libarchive reader keeps those and hands a RAR 4 archive over here only where it gives up.
// Members are met in archive order; unarr passes folder entries by.
class UnarrRarReader {
public:
    // Null when the file cannot be opened or is no RAR 4 archive.
    static std::unique_ptr<UnarrRarReader> open(const QString& path);
    ~UnarrRarReader();
    UnarrRarReader(const UnarrRarReader&) = delete;
    UnarrRarReader& operator=(const UnarrRarReader&) = delete;

    // Moves to the next member; false at the end or on a damaged header.
    bool next();
    // True once next() has met the archive's end, rather than damage.
    bool atEnd() const;
    // Moves on to the first member called name (folders "/" separated), from the start of the
    // archive when it is not ahead.
    bool seek(const QString& name);
    // The current member's name, "/" separated, and its unpacked size.
    QString name() const;
    qint64 size() const;
    // Up to capacity bytes of the current member's data: the count given, 0 at its end, -1
    // when the data cannot be unpacked (damage, or encryption).
    qint64 read(char* buffer, qint64 capacity);

private:
    struct StreamClose {
        void operator()(ar_stream_s* stream) const;
    };
    struct ArchiveClose {
        void operator()(ar_archive_s* archive) const;
    };

    UnarrRarReader() = default;
    bool seekAhead(const QString& name);

    std::unique_ptr<ar_stream_s, StreamClose> m_stream;
    std::unique_ptr<ar_archive_s, ArchiveClose> m_archive;
    bool m_onMember = false;
    qint64 m_done = 0;
};

} // namespace strivela
