/*
 * Wraps the SQLite C API in owning handles and turns failures to open, prepare, execute or step
 * into a thrown Error. A Statement keeps a reference to its SqliteDatabase, so that object must
 * outlive it. Parameters are bound from index 1 while columns are read from 0, and a column may be
 * read only after step() has returned true.
 */
#include "library/SqliteDatabase.h"

#include <QFile>

#include <sqlite3.h>

namespace strivela {

void SqliteDatabase::Close::operator()(sqlite3* db) const
{
    // Unlike sqlite3_close, this accepts statements not yet finalized and delays the release until
    // they are.
    sqlite3_close_v2(db);
}

void SqliteDatabase::Statement::Finalize::operator()(sqlite3_stmt* statement) const
{
    sqlite3_finalize(statement);
}

SqliteDatabase::SqliteDatabase(const QString& path)
    : m_path(path)
{
    sqlite3* db = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI, nullptr);
    // Owned before the check: a failed open usually still yields a handle, which must be closed
    // and from which lastError() takes its text.
    m_db.reset(db);
    if (code != SQLITE_OK)
        throw lastError(code);
    // Another connection (the scanner's, another copy of the program) may hold the write
    // lock for one batch; waiting for it beats failing.
    sqlite3_busy_timeout(db, 10000);
    sqlite3_extended_result_codes(db, 1);
}

Error SqliteDatabase::lastError(int code) const
{
    const char* text = m_db ? sqlite3_errmsg(m_db.get()) : sqlite3_errstr(code);
    return Error(code, QString::fromUtf8(text ? text : sqlite3_errstr(code)));
}

bool SqliteDatabase::isDamage(const Error& error)
{
    // Extended codes keep the primary code in the low byte: 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = error.number & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

void SqliteDatabase::exec(const char* sql)
{
    char* message = nullptr;
    const int code = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const QString text = QString::fromUtf8(message ? message : sqlite3_errstr(code));
        sqlite3_free(message);
        throw Error(code, text);
    }
}

qint64 SqliteDatabase::scalar(const char* sql, qint64 fallback)
{
    Statement statement(*this, sql);
    // A first row holding NULL gives 0, not fallback.
    return statement.step() ? statement.number(0) : fallback;
}

SqliteDatabase::Statement::Statement(SqliteDatabase& db, const char* sql)
    : m_db(db)
{
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v2(db.m_db.get(), sql, -1, &statement, nullptr);
    m_statement.reset(statement);
    if (code != SQLITE_OK)
        throw db.lastError(code);
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone when bind() returns.
    sqlite3_bind_text(m_statement.get(), index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bind(int index, qint64 number)
{
    sqlite3_bind_int64(m_statement.get(), index, number);
    return *this;
}

SqliteDatabase::Statement& SqliteDatabase::Statement::bindNull(int index)
{
    sqlite3_bind_null(m_statement.get(), index);
    return *this;
}

bool SqliteDatabase::Statement::step()
{
    const int code = sqlite3_step(m_statement.get());
    if (code == SQLITE_ROW)
        return true;
    if (code == SQLITE_DONE)
        return false;
    // Taken before the reset, while the connection's message still describes this failure.
    const Error error = m_db.lastError(code);
    sqlite3_reset(m_statement.get());
    throw error;
}

void SqliteDatabase::Statement::run()
{
    while (step()) {
    }
    reset();
}

void SqliteDatabase::Statement::reset()
{
    sqlite3_reset(m_statement.get());
    // A reset alone keeps the bindings; after this, a parameter not bound again is NULL.
    sqlite3_clear_bindings(m_statement.get());
}

QString SqliteDatabase::Statement::text(int column) const
{
    // Fetched before the length, because the fetch may convert the value to UTF-8 and change its
    // byte count.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement.get(), column));
    return bytes ? QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement.get(), column)) : QString();
}

qint64 SqliteDatabase::Statement::number(int column) const
{
    return sqlite3_column_int64(m_statement.get(), column);
}

bool SqliteDatabase::Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement.get(), column) == SQLITE_NULL;
}

} // namespace strivela
