#pragma once

#include "library/ComicEntry.h"

#include <QString>

namespace strivela {

// What the shelf needs of one comic file, read once: its content key, its page count and its
// ComicInfo.xml. An archive is only listed (ZIP from its central directory), never unpacked;
// the one member read is ComicInfo.xml, capped as the reader caps it. A comic that cannot be
// read gives an entry with its problem set, never an exception.
class ComicProbe {
public:
    // True for the files the library takes as comics, by name: archives and DjVu books.
    static bool isComicFile(const QString& path);
    // path, size and mtime (milliseconds) as the scan found them.
    static ComicEntry probeFile(const QString& path, qint64 size, qint64 mtime);
    // A folder of pages, of which the scan counted pages.
    static ComicEntry probeFolder(const QString& path, int pages, qint64 mtime);
};

} // namespace strivela
