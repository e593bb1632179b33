#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_blob;

// An engine failure; Description() is the engine's own text.
class DbError : public TarnivoError
{
public:
    using TarnivoError::TarnivoError;
};

// One prepared statement. Values are always bound, never pasted into SQL.
class SqliteStatement
{
public:
    SqliteStatement(sqlite3* db, const char* sql);
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    SqliteStatement& Bind(int index, const QString& text);
    SqliteStatement& Bind(int index, qint64 value);
    SqliteStatement& Bind(int index, int value) { return Bind(index, qint64(value)); }
    SqliteStatement& BindBlob(int index, const QByteArray& blob);
    SqliteStatement& BindNull(int index);

    // Runs one step: true while a row is there.
    bool Step();
    // Runs a statement that gives no rows.
    void Run();
    void Reset();

    QString Text(int column) const;
    // The text as the engine holds it, valid until the next step: for reading
    // many rows where a QString per value would cost more than the query.
    QByteArrayView Utf8(int column) const;
    qint64 Int(int column) const;
    QByteArray Blob(int column) const;
    bool IsNull(int column) const;

private:
    [[noreturn]] void Fail() const;
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// A connection for one operation: opened, used, closed by the destructor.
// Every connection has the case-blind collation NAMECASE and the function
// NAMELIKE(name, pattern), and enforces foreign keys.
class SqliteDb
{
public:
    enum class Mode
    {
        OpenExisting,
        CreateNew
    };
    explicit SqliteDb(const QString& path, Mode mode = Mode::OpenExisting);
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;
    ~SqliteDb();

    SqliteStatement Prepare(const char* sql);
    void Exec(const char* sql);
    qint64 LastInsertId() const;
    int Changes() const;
    sqlite3* Handle() const { return db_; }
    const QString& Path() const { return path_; }

    void Begin();
    void Commit();
    void Rollback() noexcept;
    // A transaction is open. The engine may end one by itself (a full disk,
    // an I/O error), after which it rolled back.
    bool InTransaction() const;

    // Called about every `instructions` steps of the engine while a statement
    // runs, also when no row comes back for a long time (a scan that finds
    // nothing). Returning false interrupts the statement: its Step() then ends
    // with an error. An empty function takes the hook away.
    void SetProgress(int instructions, std::function<bool()> keepGoing);

private:
    sqlite3* db_ = nullptr;
    QString path_;
    std::function<bool()> progress_;
};

// Reads the first bytes of one column's values by row id without reading the
// rest of each value (a large value's overflow pages stay unread). Lives
// within its connection's life.
class SqliteBlobStart
{
public:
    SqliteBlobStart(SqliteDb& db, const char* table, const char* column);
    ~SqliteBlobStart();
    SqliteBlobStart(const SqliteBlobStart&) = delete;
    SqliteBlobStart& operator=(const SqliteBlobStart&) = delete;

    // Up to maxBytes of the row's value; empty when the row is gone or holds
    // no text or blob there.
    QByteArray Read(qint64 rowId, int maxBytes);

private:
    SqliteDb& db_;
    QByteArray table_;
    QByteArray column_;
    sqlite3_blob* blob_ = nullptr;
};

// A transaction as a scope: BEGIN when made, COMMIT by Commit(), ROLLBACK when
// the scope ends without a Commit() that went through (an early return, an
// exception, a failed commit).
class DbTransaction
{
public:
    explicit DbTransaction(SqliteDb& db) : db_(db) { db_.Begin(); }
    ~DbTransaction()
    {
        if (!done_)
            db_.Rollback();
    }
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    void Commit()
    {
        db_.Commit();
        done_ = true;
    }
    // Neither committed nor ended by the engine: more statements join it.
    bool Active() const { return !done_ && db_.InTransaction(); }

private:
    SqliteDb& db_;
    bool done_ = false;
};

// The application id in the header of an SQLite file (bytes 68 to 71), read
// without opening it as a database; nothing when path is no regular file
// (links are not followed), cannot be read or does not begin as an SQLite
// file does.
std::optional<qint32> SqliteApplicationId(const QString& path);

// The engine's own check of a database file: PRAGMA quick_check, or the full
// integrity_check. Damaged: the engine found damage (or the file is no
// database, or cannot be read), and words holds what it said, a few lines at
// most. Unchecked: the file could not be looked at now (missing, busy,
// locked), which says nothing about damage.
struct SqliteCheck
{
    enum class Verdict
    {
        Whole,
        Damaged,
        Unchecked
    };
    Verdict verdict = Verdict::Unchecked;
    QString words;
};
SqliteCheck CheckSqliteFile(const QString& path, bool full);
