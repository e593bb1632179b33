#include "catalog/CatalogDb.h"

#include "codecs/Pictures.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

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

void RemoveTemporary(const QString& temp)
{
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
}

} // namespace

void CreateCatalog(const QString& path, Existing existing)
{
    if (path.isEmpty())
        throw DbError(kNoCatalogText);
    const auto cannot = [&path](const QString& why) {
        return DbError(QStringLiteral("'%1' を作成できません (%2)。").arg(path, why));
    };
    const QString temp = path + kCreatingSuffix;
    // Only a killed creation leaves this name behind; it is of no use.
    RemoveTemporary(temp);
    try {
        {
            SqliteDb db(temp, SqliteDb::Mode::CreateNew);
            DbTransaction tx(db);
            db.Exec(kSchema);
            EnsureIndexes(db);
            const int rows = PictureOrientation() ? kRowsUpright : kRowsAsStored;
            db.Exec(("PRAGMA user_version = " + std::to_string(rows)).c_str());
            db.Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
            tx.Commit();
        } // closed, and its journal gone, before it takes the catalog's name
        // With Refuse an existing file there is never overwritten, not even one made meanwhile.
        RenameIntoPlace(temp, path, existing == Existing::Replace);
    } catch (const TarnivoError& e) {
        RemoveTemporary(temp);
        throw cannot(e.Description());
    }
}

bool RowsFollowOrientation(const QString& path)
{
    const auto db = Open(path);
    auto v = db->Prepare("PRAGMA user_version");
    const int version = v.Step() ? int(v.Int(0)) : 0;
    return version == (PictureOrientation() ? kRowsUpright : kRowsAsStored);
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
