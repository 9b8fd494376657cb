#pragma once

#include "loading/ComicSettings.h"
#include "loading/PlaceBook.h"

#include <QString>

#include <memory>

namespace strivela {

// The reading settings the reader chose for single comics and for the folders that hold
// them, kept between runs. A comic is known by its content key (ReadingPlaces::comicKey), so
// its settings survive a rename or a move; a folder by folderKey(). They are kept in the
// book beside the reading places when there is one (the library's store); without it in a
// small file of the user's state folder, written whole through a temporary file renamed over
// it, with at most capacity entries, the one changed longest ago going first. A damaged file,
// or one from a newer program, counts as empty; nothing here throws.
class SettingsPerComic {
public:
    static constexpr int DefaultCapacity = 1000;

    explicit SettingsPerComic(const QString& folder, int capacity = DefaultCapacity);

    // "series:" + the canonical path of the folder that holds the comic at path; empty for none.
    static QString folderKey(const QString& comicPath);

    ComicSettings settings(const QString& key) const;
    // Keeps settings under key in place of those before; empty settings forget them. False
    // when that could not be kept (no key, the folder cannot be written).
    bool keep(const QString& key, const ComicSettings& settings);

    QString filePath() const;
    // From now on the settings are read from and kept in book; the file stays as it is.
    void setBook(std::shared_ptr<PlaceBook> book) { m_book = std::move(book); }

private:
    QString m_folder;
    int m_capacity;
    std::shared_ptr<PlaceBook> m_book;
};

} // namespace strivela
