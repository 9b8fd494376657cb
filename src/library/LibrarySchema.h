#pragma once

#include <QVector>

namespace strivela {

class SqliteDatabase;

// The library store's tables, as numbered steps. A file records the steps it has had in
// PRAGMA user_version; opening it runs the missing ones, each in its own transaction, so a
// file is always at one version or the next. A step once released never changes: a new
// need is a new step at the end.
class LibrarySchema {
public:
    // 'STRV': a file with another application id is not ours, whatever tables it holds.
    static constexpr int ApplicationId = 0x53545256;
    static int currentVersion();
    static int versionOf(SqliteDatabase& db);
    // Runs the steps after the file's version up to target (the current one by default).
    static void migrate(SqliteDatabase& db, int target = currentVersion());

private:
    static const QVector<const char*>& steps();
};

} // namespace strivela
