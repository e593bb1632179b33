#include "catalog/CatalogDb.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace CatalogDb {

namespace {

const char* const kSchema = R"sql(
CREATE TABLE "画像TBL" (
    "FileID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "DirID" INTEGER,
    "File名" TEXT,
    "Fileサイズ" INTEGER,
    "File日付" TEXT,
    "画像" BLOB,
    "画像Width" INTEGER,
    "画像Height" INTEGER,
    CONSTRAINT "ddddd" FOREIGN KEY ("DirID") REFERENCES "DirTBL" ("DirID")
);
CREATE INDEX "aaaaa" ON "画像TBL" ("DirID");
CREATE UNIQUE INDEX "bbbbb" ON "画像TBL" ("FileID");
CREATE TABLE "DirTBL" (
    "DirID" INTEGER PRIMARY KEY AUTOINCREMENT,
    "Dir名" TEXT
);
CREATE UNIQUE INDEX "ccccc" ON "DirTBL" ("DirID");
)sql";

// An empty path: the start-up could make no catalog at all.
const QString kNoCatalogText = QStringLiteral("使えるサムネイル データベースがありません。");

QString ErrnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

void RemoveTemporary(const QString& temp)
{
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
}

// The finished file takes the catalog's name in one step; with Refuse an
// existing file there is never overwritten, not even one made meanwhile.
void MoveIntoPlace(const QString& from, const QString& to, Existing existing)
{
    const QByteArray src = QFile::encodeName(from);
    const QByteArray dst = QFile::encodeName(to);
    int rc = -1;
    if (existing == Existing::Replace) {
        rc = ::rename(src.constData(), dst.constData());
    } else {
        rc = ::renameat2(AT_FDCWD, src.constData(), AT_FDCWD, dst.constData(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without the flag: the check and the rename are two steps there.
            if (QFileInfo::exists(to)) {
                errno = EEXIST;
            } else {
                rc = ::rename(src.constData(), dst.constData());
            }
        }
    }
    if (rc != 0)
        throw DbError(ErrnoText(errno));
}

// The rename must reach the disk too, or a crash could leave no catalog.
void SyncFolderOf(const QString& path)
{
    const int fd =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

void CreateCatalog(const QString& path, Existing existing)
{
    if (path.isEmpty())
        throw DbError(kNoCatalogText);
    const auto cannot = [&path](const QString& why) {
        return DbError(QStringLiteral("'%1' を作成できません (%2)。").arg(path, why));
    };
    if (existing == Existing::Refuse && QFileInfo::exists(path))
        throw cannot(ErrnoText(EEXIST));
    const QString temp = path + kCreatingSuffix;
    // Only a killed creation leaves this name behind; it is of no use.
    RemoveTemporary(temp);
    try {
        {
            SqliteDb db(temp, SqliteDb::Mode::CreateNew);
            DbTransaction tx(db);
            db.Exec(kSchema);
            EnsureIndexes(db);
            db.Exec(("PRAGMA user_version = " + std::to_string(kSchemaVersion)).c_str());
            db.Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
            tx.Commit();
        } // closed, and its journal gone, before it takes the catalog's name
        MoveIntoPlace(temp, path, existing);
    } catch (const DbError& e) {
        RemoveTemporary(temp);
        throw cannot(e.Description());
    }
    SyncFolderOf(path);
}

QString CreateCatalogErrorText(const QString& description)
{
    return QStringLiteral("CreateCatalog  ") + description;
}

std::unique_ptr<SqliteDb> Open(const QString& path)
{
    if (path.isEmpty())
        throw DbError(kNoCatalogText);
    auto db = std::make_unique<SqliteDb>(path, SqliteDb::Mode::OpenExisting);
    int version = 0;
    int appId = 0;
    int tables = 0;
    try {
        auto v = db->Prepare("PRAGMA user_version");
        if (v.Step())
            version = int(v.Int(0));
        auto a = db->Prepare("PRAGMA application_id");
        if (a.Step())
            appId = int(a.Int(0));
        auto t = db->Prepare(
            "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('画像TBL', 'DirTBL')");
        if (t.Step())
            tables = int(t.Int(0));
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("'%1' はサムネイル データベースとして読めません (%2)。")
                          .arg(path, e.Description()));
    }
    if (tables != 2 || (appId != 0 && appId != kApplicationId))
        throw DbError(QStringLiteral("'%1' はサムネイル データベースではありません。").arg(path));
    if (version > kSchemaVersion)
        throw DbError(
            QStringLiteral("'%1' は新しいバージョンのプログラムで作られたデータベースです。").arg(path));
    try {
        EnsureIndexes(*db);
    } catch (const DbError&) {
        // A catalog that cannot take the indexes (read-only, say) still works, slower.
    }
    return db;
}

void EnsureListIndex(SqliteDb& db)
{
    db.Exec(R"(CREATE INDEX IF NOT EXISTS "thumblist" ON "画像TBL"
               ("DirID","File名","Fileサイズ","File日付","画像Width","画像Height"))");
}

void EnsureIndexes(SqliteDb& db)
{
    EnsureListIndex(db);
    // Plain binary order: an exact "=" on the folder's path can use it.
    db.Exec(R"(CREATE INDEX IF NOT EXISTS "dirname" ON "DirTBL" ("Dir名"))");
}

QString DateText(const QDateTime& localTime)
{
    return localTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime DateFromText(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace CatalogDb
