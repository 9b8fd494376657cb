#pragma once

#include <QString>

#include <optional>

namespace strivela {

// The zoom box's choice as the options file keeps it: an entry of the list, or with index -1
// the value the reader typed.
struct ZoomChoice {
    int index = 0;
    QString text;
    bool operator==(const ZoomChoice& other) const
    {
        return index == other.index && (index >= 0 || text == other.text);
    }
    bool operator!=(const ZoomChoice& other) const { return !(*this == other); }
};

// How one comic, or the comics of one folder, are read when the reader chose it for them:
// each setting the reader never changed there is left unset, and comes from further out.
struct ComicSettings {
    std::optional<bool> spreads;
    std::optional<bool> shifted;
    std::optional<bool> mangaOrder;
    std::optional<bool> continuous;
    std::optional<ZoomChoice> zoom;

    bool isEmpty() const { return !spreads && !shifted && !mangaOrder && !continuous && !zoom; }
    // These settings where they are set, under's where they are not.
    ComicSettings over(const ComicSettings& under) const;
    bool operator==(const ComicSettings& other) const
    {
        return spreads == other.spreads && shifted == other.shifted && mangaOrder == other.mangaOrder
            && continuous == other.continuous && zoom == other.zoom;
    }
};

} // namespace strivela
