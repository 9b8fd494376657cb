#pragma once

#include "loading/PlaceBook.h"

#include <QHash>
#include <QString>

#include <memory>

namespace strivela {

// The page where the reader left each comic, kept between runs in the user's state folder so
// that reopening a comic shows that page again. A comic file is known by its content, not its
// name: its size and a hash of its first and last 64 KiB, so the place survives a rename or a
// move, and a file whose content changed starts afresh. A folder comic is known by its path.
//
// The state is one small file, read again on every question and written whole, through a
// temporary file renamed over it, on every remember(): copies of the program running side by
// side each add their own places instead of overwriting the other's. It holds at most
// capacity comics; the one left longest ago goes first. A file that is damaged, cut short,
// from a newer version of the program or unreadable counts as empty and is written afresh
// on the next remember(); nothing here throws.
class ReadingPlaces {
public:
    static constexpr int DefaultCapacity = 1000;

    // $XDG_STATE_HOME/strivela, or ~/.local/state/strivela when that is not set.
    static QString defaultFolder();

    explicit ReadingPlaces(const QString& folder = defaultFolder(), int capacity = DefaultCapacity);

    // "file:" + size + ":" + hash for a regular file (two reads of 64 KiB at most), "folder:" +
    // canonical path for a folder (its contents are not read); empty when the path is neither
    // or the file cannot be read. Pipes and devices are never opened.
    static QString comicKey(const QString& path);

    // The page (from 0) to open the comic at: the one remembered, or 0 when none is, when the
    // comic was left on its last page, or when the page is not among pageCount pages now.
    int pageToOpen(const QString& key, int pageCount) const;

    // Keeps page (from 0) of pageCount as the place the reader left the comic. For a spread,
    // give its later page: reopening finds the spread that holds it, and a comic left on a
    // final spread counts as finished. Writes the state file at once and flushes it to disk
    // (about 10 ms with a thousand comics kept), so call it when leaving a comic (closing it,
    // opening another, quitting), not on every turn. False when the place could not be kept (no key, a bad page, the folder cannot be
    // written).
    bool remember(const QString& key, int page, int pageCount);

    QString filePath() const;

    // From now on the places are read from and kept in book, with the same rules; the file
    // stays as it is (the book imports it once).
    void setBook(std::shared_ptr<PlaceBook> book) { m_book = std::move(book); }

private:
    struct Place {
        int page = 0;
        int pageCount = 0;
        qint64 used = 0;   // larger is more recent
    };
    using Places = QHash<QString, Place>;

    Places read() const;
    bool write(const Places& places) const;
    void dropOldest(Places& places) const;

    QString m_folder;
    int m_capacity;
    std::shared_ptr<PlaceBook> m_book;
};

} // namespace strivela
