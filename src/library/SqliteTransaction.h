#pragma once

#include "library/SqliteDatabase.h"

namespace strivela {

// BEGIN IMMEDIATE ... COMMIT around a batch; rolled back when left by an exception.
class SqliteTransaction {
public:
    explicit SqliteTransaction(SqliteDatabase& db);
    ~SqliteTransaction();
    SqliteTransaction(const SqliteTransaction&) = delete;
    SqliteTransaction& operator=(const SqliteTransaction&) = delete;
    void commit();

private:
    SqliteDatabase& m_db;
    bool m_open = true;
};

} // namespace strivela
