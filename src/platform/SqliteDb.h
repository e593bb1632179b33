#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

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

private:
    sqlite3* db_ = nullptr;
    QString path_;
};

// Commits at the end of a scope unless Commit() ran; rolls back when left by
// an exception.
class DbTransaction
{
public:
    explicit DbTransaction(SqliteDb& db) : db_(db) { db_.Begin(); }
    ~DbTransaction()
    {
        if (!done_)
            db_.Rollback();
    }
    void Commit()
    {
        db_.Commit();
        done_ = true;
    }

private:
    SqliteDb& db_;
    bool done_ = false;
};
