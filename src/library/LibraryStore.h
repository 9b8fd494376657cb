#pragma once

#include "library/ComicEntry.h"
#include "library/SqliteDatabase.h"
#include "loading/PlaceBook.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace strivela {

// The library's SQLite file: its folders, the comics found in them and the reading places of
// every comic, kept by content key so that a comic renamed or moved keeps its place. WAL, so
// that the window reads while the scanner writes on its own connection; every batch is one
// transaction, so a kill loses nothing committed. A file that is damaged or not ours is moved
// aside and made afresh, and notice() says so; one from a newer program is left alone and
// the library lives in memory for this run. One object per thread.
class LibraryStore : public PlaceBook {
public:
    // $XDG_DATA_HOME/strivela/library.sqlite3, or under ~/.local/share when that is not set.
    static QString defaultPath();

    // What a rescan compares before reading a file again.
    struct Stamp {
        qint64 size = 0;
        qint64 mtime = 0;
        bool hidden = false;
    };

    // Opens, checks and brings the file to the current schema, copying it beside itself first
    // when a migration is due. Throws Error only when not even a fresh file can be made.
    explicit LibraryStore(const QString& path = defaultPath());
    // Another connection to a file a first LibraryStore has opened: no checks, no migration.
    static std::unique_ptr<LibraryStore> connect(const QString& path);

    QString path() const { return m_path; }
    // The Russian message for the user when the file could not be used as it was; empty when it could.
    QString notice() const { return m_notice; }
    int schemaVersion();

    QStringList folders();
    // False when the folder was already there.
    bool addFolder(const QString& folder);
    // Forgets the folder and its comics; their reading places stay.
    void removeFolder(const QString& folder);
    void setFolderAvailable(const QString& folder, bool available);

    // Every file under folder known to the store, hidden ones too, by path.
    QHash<QString, Stamp> stamps(const QString& folder);
    // Adds or updates the comics of one folder, in one transaction, and gives each the day it
    // was added and the place kept for its key.
    void store(const QString& folder, ComicEntries& comics);
    // Forgets files that are gone from the disk, in one transaction.
    void forget(const QStringList& paths);
    // Takes a comic off the shelf: it stays known, so that a rescan does not bring it back.
    void hide(const QString& path);

    // Every comic on the shelf, with its place.
    ComicEntries comics();

    std::optional<Place> place(const QString& key) const override;
    bool keep(const QString& key, int page, int pageCount) override;
    QVector<int> bookmarks(const QString& key) const override;
    bool setBookmark(const QString& key, int page, bool marked) override;
    ComicSettings settings(const QString& key) const override;
    bool keepSettings(const QString& key, const ComicSettings& settings) override;
    // Reads reading-places.json into the store the first time it is called on a store; the
    // file is not touched. True when it was read now.
    bool importReadingPlaces(const QString& jsonPath);

private:
    struct Connect {};
    LibraryStore(const QString& path, Connect);
    void openChecked();
    void moveAside(const QString& why);
    void configure();
    qint64 folderId(const QString& folder);

    QString m_path;
    QString m_notice;
    std::unique_ptr<SqliteDatabase> m_db;
};

} // namespace strivela
