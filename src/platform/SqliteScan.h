#pragma once

#include "platform/SqliteDb.h"

#include <QByteArrayView>

// A query read row by row with the values as the engine holds them: text as
// UTF-8 bytes that last until the next step. For reading many rows where a
// QString per value would cost more than the query.
class SqliteScan
{
public:
    SqliteScan(SqliteDb& db, const char* sql);
    SqliteScan(const SqliteScan&) = delete;
    SqliteScan& operator=(const SqliteScan&) = delete;
    ~SqliteScan();

    SqliteScan& Bind(int index, qint64 value);
    // Runs one step: true while a row is there. Throws DbError.
    bool Step();

    qint64 Int(int column) const;
    QByteArrayView Utf8(int column) const;

private:
    SqliteDb& db_;
    sqlite3_stmt* stmt_ = nullptr;
};
