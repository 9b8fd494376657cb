#include "library/LibrarySchema.h"

#include "library/SqliteDatabase.h"
#include "library/SqliteTransaction.h"

#include <QByteArray>

namespace strivela {

const QVector<const char*>& LibrarySchema::steps()
{
    static const QVector<const char*> list{
        // 1: folders, the comic files found in them, and the reading places by content key,
        // which outlive a file's name.
        "CREATE TABLE meta(name TEXT PRIMARY KEY, value TEXT);"
        "CREATE TABLE folders(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE, added INTEGER NOT NULL,"
        " available INTEGER NOT NULL DEFAULT 1);"
        "CREATE TABLE files(id INTEGER PRIMARY KEY, path TEXT NOT NULL UNIQUE,"
        " folder INTEGER NOT NULL REFERENCES folders(id) ON DELETE CASCADE,"
        " content_key TEXT NOT NULL, size INTEGER NOT NULL, mtime INTEGER NOT NULL,"
        " series TEXT, number TEXT, info_title TEXT, pages INTEGER NOT NULL DEFAULT 0,"
        " added INTEGER NOT NULL, problem TEXT, hidden INTEGER NOT NULL DEFAULT 0);"
        "CREATE INDEX files_folder ON files(folder);"
        "CREATE TABLE places(content_key TEXT PRIMARY KEY, page INTEGER NOT NULL, pages INTEGER NOT NULL,"
        " last_read INTEGER NOT NULL);",
        // 2: what other programs read: one row a comic with its title and place.
        "CREATE INDEX files_key ON files(content_key);"
        "CREATE VIEW comics AS SELECT f.path AS path,"
        " CASE WHEN f.series IS NULL OR f.series = '' THEN replace(f.path, rtrim(f.path, replace(f.path, '/', '')), '')"
        "  WHEN f.number IS NULL OR f.number = '' THEN f.series ELSE f.series || ' #' || f.number END AS title,"
        " f.pages AS pages, COALESCE(p.page, 0) AS page, f.added AS added, p.last_read AS last_read,"
        " f.series AS series, f.number AS number, f.content_key AS content_key"
        " FROM files f LEFT JOIN places p ON p.content_key = f.content_key WHERE f.hidden = 0;",
        // 3: the pages the reader marked, by content key like the places, so that a renamed
        // comic keeps them.
        "CREATE TABLE bookmarks(content_key TEXT NOT NULL, page INTEGER NOT NULL,"
        " PRIMARY KEY(content_key, page)) WITHOUT ROWID;",
        // 4: the reading settings chosen for a comic (by content key) or for the comics of a
        // folder (by "series:" and its path); NULL is a setting never chosen there.
        "CREATE TABLE reading_settings(key TEXT PRIMARY KEY, spreads INTEGER, shifted INTEGER, manga INTEGER,"
        " continuous INTEGER, zoom INTEGER, zoom_text TEXT, changed INTEGER NOT NULL) WITHOUT ROWID;",
    };
    return list;
}

int LibrarySchema::currentVersion()
{
    return int(steps().size());
}

int LibrarySchema::versionOf(SqliteDatabase& db)
{
    return int(db.scalar("PRAGMA user_version"));
}

void LibrarySchema::migrate(SqliteDatabase& db, int target)
{
    for (int version = versionOf(db); version < target && version < currentVersion(); ++version) {
        SqliteTransaction transaction(db);
        db.exec(steps().at(version));
        db.exec(QByteArray("PRAGMA user_version = " + QByteArray::number(version + 1)).constData());
        db.exec(QByteArray("PRAGMA application_id = " + QByteArray::number(ApplicationId)).constData());
        transaction.commit();
    }
}

} // namespace strivela
