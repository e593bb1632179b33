/*
 * Wraps the SQLite C interface so that handles close by scope and most engine failures surface as
 * a DbError. A connection is opened and set up first, then hands out statements that are bound,
 * stepped, read column by column and reset for the next round. Statements and the blob reader work
 * on the connection's own handle, and error texts are read from it, so a text must be fetched
 * before another call replaces it. The two free functions at the end look at a file without a
 * SqliteDb and report through their result.
 */
#include "platform/SqliteDb.h"

#include "platform/NamePattern.h"
#include "platform/TextCompare.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString EngineText(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// The engine passes lengths in bytes and promises no closing NUL, so both lengths must be used.
// CompareNames gives 0 only for names equal after case folding, which is what makes them equal
// under NAMECASE.
int NameCollation(void*, int la, const void* a, int lb, const void* b)
{
    const QString sa = QString::fromUtf8(static_cast<const char*>(a), la);
    const QString sb = QString::fromUtf8(static_cast<const char*>(b), lb);
    return CompareNames(sa, sb);
}

// Gives 1 or 0, or NULL when either the name or the pattern is NULL, as SQL's own LIKE does.
void NameLike(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc != 2) {
        sqlite3_result_null(ctx);
        return;
    }
    // The pattern is read once per statement: the engine keeps it with the
    // bound value for as long as that value stays, so a kept one is no NULL.
    // The call runs for every row: it asks the engine as little as it can.
    auto* pattern = static_cast<NamePattern*>(sqlite3_get_auxdata(ctx, 1));
    if (!pattern) {
        if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
            sqlite3_result_null(ctx);
            return;
        }
        pattern = new NamePattern(QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_value_text(argv[1])), sqlite3_value_bytes(argv[1])));
        // From here the engine owns the pattern and deletes it through this callback, possibly
        // before the call returns, so the local pointer must not be used again until it is fetched
        // anew.
        sqlite3_set_auxdata(ctx, 1, pattern, [](void* p) { delete static_cast<NamePattern*>(p); });
        // The engine may have dropped it at once (out of memory): ask again.
        pattern = static_cast<NamePattern*>(sqlite3_get_auxdata(ctx, 1));
        if (!pattern) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
    }
    // No text is a NULL name, or no memory to make one.
    const char* name = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!name) {
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
            sqlite3_result_null(ctx);
        else
            sqlite3_result_error_nomem(ctx);
        return;
    }
    sqlite3_result_int(ctx, pattern->Matches(name, sqlite3_value_bytes(argv[0])) ? 1 : 0);
}

} // namespace

// Only the first statement in sql is compiled. On failure the engine leaves stmt_ null, so the
// throw leaks nothing although the destructor will not run.
SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db)
{
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt_, nullptr) != SQLITE_OK)
        Fail();
}

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept : db_(other.db_), stmt_(other.stmt_)
{
    // Only one object may finalize the statement; finalizing null does nothing.
    other.stmt_ = nullptr;
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(stmt_);
}

// Takes the message of the connection's latest failed call, so it must come straight after that
// call.
void SqliteStatement::Fail() const
{
    throw DbError(EngineText(db_));
}

SqliteStatement& SqliteStatement::Bind(int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // utf8 dies on return, so SQLITE_TRANSIENT makes the engine take its own copy. Parameter
    // indexes start at 1, while result columns start at 0.
    if (sqlite3_bind_text(stmt_, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        Fail();
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, qint64 value)
{
    if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK)
        Fail();
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(int index, const QByteArray& blob)
{
    if (sqlite3_bind_blob64(stmt_, index, blob.constData(), sqlite3_uint64(blob.size()), SQLITE_TRANSIENT) !=
        SQLITE_OK)
        Fail();
    return *this;
}

SqliteStatement& SqliteStatement::BindNull(int index)
{
    if (sqlite3_bind_null(stmt_, index) != SQLITE_OK)
        Fail();
    return *this;
}

// Any result but a row or the end throws, including a lock that outlasts the busy timeout and an
// interruption by the progress hook. Callers stop at false: another call would start the statement
// over.
bool SqliteStatement::Step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Fail();
}

void SqliteStatement::Run()
{
    while (Step()) {
    }
}

void SqliteStatement::Reset()
{
    // The result is ignored because it only repeats an error that Step() already threw. The reset
    // comes first, as a statement still running accepts no new bindings; clearing then keeps a
    // parameter that is not bound again from carrying over its old value, so it reads as NULL.
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

QString SqliteStatement::Text(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    // A NULL column gives a null QString. The length is asked after the text, so it counts the
    // bytes of the UTF-8 form.
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)) : QString();
}

QByteArrayView SqliteStatement::Utf8(int column) const
{
    // The text first, then its length: asking the length first may convert twice.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QByteArrayView(text, sqlite3_column_bytes(stmt_, column));
}

// A NULL column reads as 0; IsNull() tells the two apart.
qint64 SqliteStatement::Int(int column) const
{
    return sqlite3_column_int64(stmt_, column);
}

QByteArray SqliteStatement::Blob(int column) const
{
    const void* p = sqlite3_column_blob(stmt_, column);
    // The engine returns a null pointer for a zero-length blob too, so NULL and an empty blob both
    // come out empty here.
    return p ? QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, column)) : QByteArray();
}

// Ask this before reading the column by another getter: once the engine has converted a value, its
// reported type is undefined.
bool SqliteStatement::IsNull(int column) const
{
    return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

SqliteDb::SqliteDb(const QString& path, Mode mode) : path_(path)
{
    const bool exists = QFile::exists(path);
    if (mode == Mode::OpenExisting && !exists)
        throw DbError(QStringLiteral("ファイル '%1' が見つかりません。").arg(path));
    if (mode == Mode::CreateNew && exists)
        throw DbError(QStringLiteral("ファイル '%1' は既に存在します。").arg(path));
    // Without SQLITE_OPEN_CREATE, a file that vanishes after the check above is not made anew as
    // an empty database. NOMUTEX leaves out the connection's lock, so two threads must not use it
    // at the same time.
    const int flags =
        SQLITE_OPEN_READWRITE | (mode == Mode::CreateNew ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message and must be closed;
        // it is null only when memory ran out. The text is copied before the close.
        const QString text = db_ ? EngineText(db_) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(text);
    }
    sqlite3_extended_result_codes(db_, 0);
    // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // Collations and functions belong to the connection, not the file, so they are registered at
    // each open, before any SQL can name them.
    sqlite3_create_collation(db_, "NAMECASE", SQLITE_UTF8, nullptr, NameCollation);
    sqlite3_create_function(db_, "NAMELIKE", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, NameLike,
                            nullptr, nullptr);
    try {
        Exec("PRAGMA foreign_keys = ON");
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

SqliteBlobStart::SqliteBlobStart(SqliteDb& db, const char* table, const char* column)
    : db_(db), table_(table), column_(column)
{
}

SqliteBlobStart::~SqliteBlobStart()
{
    sqlite3_blob_close(blob_);
}

QByteArray SqliteBlobStart::Read(qint64 rowId, int maxBytes)
{
    // Moving an open handle to another row costs far less than opening one.
    int rc = SQLITE_ERROR;
    if (blob_) {
        rc = sqlite3_blob_reopen(blob_, rowId);
        if (rc != SQLITE_OK) {
            // An aborted handle is of no further use.
            sqlite3_blob_close(blob_);
            blob_ = nullptr;
        }
    }
    // Reached on the first read and after a failed move, so a row missing once does not stop later
    // reads. The 0 opens the value read-only.
    if (!blob_)
        rc = sqlite3_blob_open(db_.Handle(), "main", table_.constData(), column_.constData(), rowId, 0,
                               &blob_);
    if (rc != SQLITE_OK) {
        sqlite3_blob_close(blob_);
        blob_ = nullptr;
        return QByteArray();
    }
    // For a 40-byte value and maxBytes 100, n is 40: reading past the value's end would be an
    // error.
    const int n = std::min(maxBytes, sqlite3_blob_bytes(blob_));
    QByteArray out(std::max(0, n), Qt::Uninitialized);
    if (n <= 0 || sqlite3_blob_read(blob_, out.data(), n, 0) != SQLITE_OK)
        return QByteArray();
    return out;
}

SqliteDb::~SqliteDb()
{
    // Unlike sqlite3_close, this accepts statements that are still alive: the engine frees the
    // connection once the last is finalized.
    sqlite3_close_v2(db_);
}

SqliteStatement SqliteDb::Prepare(const char* sql)
{
    return SqliteStatement(db_, sql);
}

// May hold several statements separated by semicolons; they run in order up to the first that
// fails.
void SqliteDb::Exec(const char* sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString text = err ? QString::fromUtf8(err) : EngineText(db_);
        sqlite3_free(err);
        throw DbError(text);
    }
}

qint64 SqliteDb::LastInsertId() const
{
    return sqlite3_last_insert_rowid(db_);
}

int SqliteDb::Changes() const
{
    return sqlite3_changes(db_);
}

void SqliteDb::Begin()
{
    // IMMEDIATE takes the write lock now, so a competing writer shows up here rather than midway
    // through the work.
    Exec("BEGIN IMMEDIATE");
}

void SqliteDb::Commit()
{
    Exec("COMMIT");
}

void SqliteDb::Rollback() noexcept
{
    // Calls the engine directly because Exec() can throw, which would end the program in a
    // noexcept function. The error given when the engine has already rolled back is ignored.
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool SqliteDb::InTransaction() const
{
    return sqlite3_get_autocommit(db_) == 0;
}

std::optional<qint32> SqliteApplicationId(const QString& path)
{
    // Not blocking, so that a FIFO in the file's place cannot hang the caller.
    const int fd = open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    unsigned char header[100];
    struct stat st;
    // Asks the open descriptor, not the path, so the check and the read concern the same file. A
    // file shorter than the 100-byte header fails the next test.
    const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const bool whole = regular && read(fd, header, sizeof header) == ssize_t(sizeof header);
    close(fd);
    static const char kMagic[] = "SQLite format 3"; // with its closing NUL: 16 bytes
    if (!whole || std::memcmp(header, kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    // Stored with the highest byte first: 00 00 01 02 gives 258, and FF FF FF FF gives -1.
    const quint32 id = (quint32(header[68]) << 24) | (quint32(header[69]) << 16) |
                       (quint32(header[70]) << 8) | quint32(header[71]);
    return qint32(id);
}

void SqliteDb::SetProgress(int instructions, std::function<bool()> keepGoing)
{
    progress_ = std::move(keepGoing);
    if (!progress_) {
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        return;
    }
    // The engine keeps this pointer, which stays valid because a SqliteDb can be neither copied
    // nor moved. The callback's sense is reversed: nonzero interrupts, so true from keepGoing
    // becomes 0.
    sqlite3_progress_handler(
        db_, instructions,
        [](void* self) -> int { return static_cast<SqliteDb*>(self)->progress_() ? 0 : 1; }, this);
}

SqliteCheck CheckSqliteFile(const QString& path, bool full)
{
    SqliteCheck out;
    if (!QFileInfo(path).isFile())
        return out;
    sqlite3* db = nullptr;
    const auto verdictOf = [](int rc) {
        // The low byte is the primary code: SQLITE_IOERR_READ, 266, becomes 10, SQLITE_IOERR.
        switch (rc & 0xff) {
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
        case SQLITE_IOERR:
        case SQLITE_FORMAT:
            return SqliteCheck::Verdict::Damaged;
        default:
            return SqliteCheck::Verdict::Unchecked;
        }
    };
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                             SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* st = nullptr;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        // At most five findings: enough to say what is wrong.
        rc = sqlite3_prepare_v2(db, full ? "PRAGMA integrity_check(5)" : "PRAGMA quick_check(5)", -1, &st,
                                nullptr);
    }
    QStringList words;
    // A failed open or prepare skips the loop and keeps its code for the verdict below.
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            words.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
    }
    if (rc == SQLITE_DONE) {
        // A whole file gives exactly one row, "ok"; otherwise each row is a finding.
        out.verdict = words == QStringList(QStringLiteral("ok")) ? SqliteCheck::Verdict::Whole
                                                                 : SqliteCheck::Verdict::Damaged;
        if (out.verdict == SqliteCheck::Verdict::Damaged)
            out.words = words.join(QLatin1Char('\r'));
    } else {
        out.verdict = verdictOf(rc);
        out.words = db ? EngineText(db) : QString::fromUtf8(sqlite3_errstr(rc));
    }
    // The statement goes first, since sqlite3_close refuses while one is alive; out.words already
    // holds its copy of the text.
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}
