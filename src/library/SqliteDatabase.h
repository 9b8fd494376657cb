#pragma once

#include "common/Error.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

namespace strivela {

// One connection to an SQLite file, owned. Every failure is thrown as Error with SQLite's
// own code and text, so that a damaged file is told apart (SQLITE_NOTADB, SQLITE_CORRUPT)
// from a busy or a full disk. A connection belongs to the thread that uses it.
class SqliteDatabase {
public:
    // A prepared statement of this connection: bind, step, read the columns, reset.
    class Statement {
    public:
        Statement(SqliteDatabase& db, const char* sql);
        Statement& bind(int index, const QString& text);
        Statement& bind(int index, qint64 number);
        Statement& bindNull(int index);
        // True while a row is there to read; false once the statement is done.
        bool step();
        // Runs a statement that gives no rows, then makes it ready to run again.
        void run();
        void reset();
        QString text(int column) const;
        qint64 number(int column) const;
        bool isNull(int column) const;

    private:
        struct Finalize {
            void operator()(sqlite3_stmt* statement) const;
        };
        SqliteDatabase& m_db;
        std::unique_ptr<sqlite3_stmt, Finalize> m_statement;
    };

    // Opens or creates path; a "file:" URI names one in memory.
    explicit SqliteDatabase(const QString& path);

    void exec(const char* sql);
    // The first column of the first row of sql, or fallback when there is no row.
    qint64 scalar(const char* sql, qint64 fallback = 0);
    QString path() const { return m_path; }
    // The code and text of the last failure on this connection.
    Error lastError(int code) const;
    static bool isDamage(const Error& error);

private:
    friend class Statement;
    struct Close {
        void operator()(sqlite3* db) const;
    };
    std::unique_ptr<sqlite3, Close> m_db;
    QString m_path;
};

} // namespace strivela
