#pragma once

#include "loading/ComicSettings.h"

#include <QString>
#include <QVector>

#include <optional>

namespace strivela {

// Somewhere else to keep the reading places than the state folder's own file: the library's
// store, which keeps them for every comic, inside the library or not, without a cap, and the
// comic's bookmarks and its own reading settings beside them.
class PlaceBook {
public:
    struct Place {
        int page = 0;
        int pageCount = 0;
    };
    virtual ~PlaceBook() = default;
    virtual std::optional<Place> place(const QString& key) const = 0;
    virtual bool keep(const QString& key, int page, int pageCount) = 0;
    // The pages (from 0, in order) the reader marked in the comic.
    virtual QVector<int> bookmarks(const QString& key) const = 0;
    // Marks the page or takes its mark away; false when that could not be kept.
    virtual bool setBookmark(const QString& key, int page, bool marked) = 0;
    // The reading settings kept under key (a comic's content key or a folder's key); empty
    // when none are.
    virtual ComicSettings settings(const QString& key) const = 0;
    // Keeps them in place of those kept before; empty settings forget them. False when that
    // could not be kept.
    virtual bool keepSettings(const QString& key, const ComicSettings& settings) = 0;
};

} // namespace strivela
