#pragma once

#include "loading/SettingsPerComic.h"
#include "reading/ReadingSettings.h"

#include <QString>

#include <memory>

namespace strivela {

// The reading settings of the open comic as the reader left them: what was chosen for the
// comic itself and for the folder that holds it, over the options file's. A change the reader
// makes while a comic is open is kept as that comic's own and as its folder's (the next
// volume of a series opens as the last one was read), and becomes the options file's as
// before; a private reading keeps none of it past the comic.
class ReadingMemory {
public:
    explicit ReadingMemory(const QString& stateFolder);

    void setBook(std::shared_ptr<PlaceBook> book) { m_kept.setBook(std::move(book)); }
    const SettingsPerComic& kept() const { return m_kept; }

    // The options file's settings, which a comic takes where nothing nearer was chosen.
    void setGlobal(const ReadingSettings& settings) { m_global = settings; }
    const ReadingSettings& global() const { return m_global; }

    // The comic known by comicKey (none when empty), in the folder known by folderKey, is open.
    void open(const QString& comicKey, const QString& folderKey, bool privately);
    void close();
    bool isOpen() const { return m_open; }
    // The comic's own choices, and whether it has any.
    const ComicSettings& own() const { return m_own; }

    // The settings the open comic is read with, from what it says of itself and what was chosen.
    ReadingSettings resolved(bool comicInfoManga, bool strip) const;
    // The reader changed the open comic's settings from before to after.
    void changed(const ReadingSettings& before, const ReadingSettings& after);
    // Forgets what was chosen for the open comic and for its folder.
    void reset();

private:
    void keep(const QString& key, const ComicSettings& settings);

    SettingsPerComic m_kept;
    ReadingSettings m_global;
    bool m_open = false;
    bool m_private = false;
    QString m_key;
    QString m_folderKey;
    ComicSettings m_own;
    ComicSettings m_folder;
};

} // namespace strivela
