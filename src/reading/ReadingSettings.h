#pragma once

#include "loading/ComicSettings.h"

#include <QSize>
#include <QVector>

namespace strivela {

// The settings a comic is read with, every one decided.
struct ReadingSettings {
    bool spreads = false;
    bool shifted = false;
    bool mangaOrder = false;
    bool continuous = false;
    ZoomChoice zoom;
    bool operator==(const ReadingSettings& other) const
    {
        return spreads == other.spreads && shifted == other.shifted && mangaOrder == other.mangaOrder
            && continuous == other.continuous && zoom == other.zoom;
    }
};

// Where a comic's settings can come from, nearest first.
struct SettingsSources {
    ComicSettings own;       // chosen for this comic
    ComicSettings folder;    // chosen for a comic of the folder that holds it
    ReadingSettings global;  // the options file's; a pair shift is never global
    bool comicInfoManga = false;   // its ComicInfo says Manga=YesAndRightToLeft
    bool strip = false;            // most of its pages are tall strips
};

// Which settings a comic opens with. Each setting is decided on its own: the comic's own
// choice, else its folder's, else the options file's. Between the comic's own choice and its
// folder's stand what the comic says of itself: its ComicInfo's manga order, and being a strip
// comic, which is read continuously. A reader who turned either off for the comic is obeyed.
class SettingsResolution {
public:
    static ReadingSettings resolve(const SettingsSources& sources);
    // The settings that differ between before and after: what the reader just changed.
    static ComicSettings changes(const ReadingSettings& before, const ReadingSettings& after);
    // The settings with the changes made to them.
    static ReadingSettings applied(ReadingSettings settings, const ComicSettings& changes);
    // Most of the pages whose size is known are more than three times as tall as wide.
    static bool isStrip(const QVector<QSize>& pageSizes);
};

} // namespace strivela
