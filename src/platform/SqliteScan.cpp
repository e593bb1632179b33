/*
 * Runs one query on a borrowed connection, which must outlive the scan, and throws engine failures
 * as DbError. The constructor prepares the query; after that come the binds, then Step(), and
 * columns may be read only while its last result was true.
 */
#include "platform/SqliteScan.h"

#include <sqlite3.h>

namespace {

[[noreturn]] void Fail(sqlite3* db)
{
    throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

SqliteScan::SqliteScan(SqliteDb& db, const char* sql) : db_(db)
{
    if (sqlite3_prepare_v2(db_.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
        Fail(db_.Handle());
}

SqliteScan::~SqliteScan()
{
    sqlite3_finalize(stmt_);
}

SqliteScan& SqliteScan::Bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        Fail(db_.Handle());
    return *this;
}

bool SqliteScan::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail(db_.Handle());
}

qint64 SqliteScan::Int(int column) const
{
    return qint64(sqlite3_column_int64(stmt_, column));
}

// An SQL NULL and an empty text both give a view of length 0.
QByteArrayView SqliteScan::Utf8(int column) const
{
    // The text first, then its length: asking the length first may convert twice.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QByteArrayView(text, sqlite3_column_bytes(stmt_, column));
}
