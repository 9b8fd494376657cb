/*
 * Maps a fuzz target's name to the function that takes its input, by searching a fixed table from
 * top to bottom.
 */
#include "FuzzEntries.h"

namespace strivela::fuzz {

Entry entryOfTarget(const QString& target)
{
    struct Row {
        const char* target;
        Entry entry;
    };
    static const Row rows[] = {
        {"zip", unpackZipComic},
        {"rar", unpackRarComic},
        {"7z", unpackSevenZipComic},
        {"tar", unpackTarComic},
        {"unarr", readSolidRar},
        {"rar5headers", scanRar5Headers},
        {"zipdirectory", readZipDirectory},
        {"cover", makeCover},
        {"picture", loadPicture},
        {"djvu", renderDjvu},
        {"options", readOptionsFile},
        {"comicinfo", readComicInfo},
    };
    // The match is exact and case-sensitive: "zip" gives unpackZipComic, "ZIP" gives null.
    for (const Row& row : rows) {
        if (target == QLatin1String(row.target))
            return row.entry;
    }
    return nullptr;
}

} // namespace strivela::fuzz
