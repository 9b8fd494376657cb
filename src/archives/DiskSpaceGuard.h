#pragma once

#include <QString>

#include <functional>

namespace strivela {

// Keeps unpacking from filling the disk: a small archive may unpack to far more than the free
// space (a "zip bomb"), and the archive's own size fields cannot be trusted, so writers ask
// before every chunk whether the chunk still leaves the safety margin free.
struct DiskSpaceGuard {
    // Bytes an unprivileged user may still write in the folder's file system, or -1 when
    // unknown. Tests put a small fake limit here instead of filling a real disk.
    std::function<qint64(const QString& folder)> freeBytes;
    qint64 margin = 0;

    // The real file system's free space with a margin that leaves room for the system and for
    // the page files the viewer writes later.
    static DiskSpaceGuard system();
    // No limit: for writers whose caller already guards every chunk.
    static DiskSpaceGuard unlimited();

    bool allows(const QString& folder, qint64 bytes) const;
    static QString message();
};

} // namespace strivela
