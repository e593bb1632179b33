/*
 * Creates, checks and opens the SQLite catalog of thumbnails, and keeps track of the settings its
 * rows were made under. CreateCatalog stamps a new file with a version and an application id; Open
 * tests both, and the tables, before it hands out a connection. The version covers the whole file,
 * while RowChoicesTBL can override its colour part for single folders. The functions that take a
 * path, apart from CreateCatalog, go through Open and so throw its errors.
 */
#include "catalog/CatalogDb.h"

#include "catalog/CatalogRows.h"
#include "codecs/ColourProfile.h"
#include "codecs/Pictures.h"

#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QFile>
#include <QFileInfo>

namespace CatalogDb {

namespace {

// Run once on a new, empty file, hence no IF NOT EXISTS. SQLite accepts the foreign key to DirTBL
// before that table is made.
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

// The journal has to go too: SQLite could take one left under this name for that of the new file
// and roll it back into it. A missing file is no error here.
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
            // Tables, indexes and both header numbers are committed together.
            DbTransaction tx(db);
            db.Exec(kSchema);
            EnsureIndexes(db);
            db.Exec(("PRAGMA user_version = " + std::to_string(RowsVersionNow())).c_str());
            db.Exec(("PRAGMA application_id = " + std::to_string(kApplicationId)).c_str());
            tx.Commit();
        } // closed, and its journal gone, before it takes the catalog's name
        // With Refuse an existing file there is never overwritten, not even one made meanwhile.
        RenameIntoPlace(temp, path, existing == Existing::Replace);
    } catch (const TarnivoError& e) {
        // db has been destroyed by the time this runs, so the temporary is closed before it is
        // removed.
        RemoveTemporary(temp);
        throw cannot(e.Description());
    }
}

// Gives 4 or 5 with colour management and 2 or 3 without, the first of each pair for upright
// pictures. It does not give kRowsBeforeOrientation, which is only met in existing files.
int RowsVersionNow()
{
    if (ColourManagement())
        return PictureOrientation() ? kRowsUprightInColour : kRowsAsStoredInColour;
    return PictureOrientation() ? kRowsUpright : kRowsAsStored;
}

namespace {

int VersionOf(SqliteDb& db)
{
    auto v = db.Prepare("PRAGMA user_version");
    return v.Step() ? int(v.Int(0)) : 0;
}

// Not part of kSchema: RecordFolderColour makes the table when first needed, and Open does not ask
// for it. The primary key allows one record per folder.
const char* const kRowChoices =
    R"sql(CREATE TABLE IF NOT EXISTS "RowChoicesTBL" ("DirID" INTEGER PRIMARY KEY, "Colour" INTEGER))sql";

} // namespace

// Looks at orientation alone, so either colour version will do. Version 1 matches neither setting.
bool RowsFollowOrientation(const QString& path)
{
    const auto db = Open(path);
    const int version = VersionOf(*db);
    if (PictureOrientation())
        return version == kRowsUpright || version == kRowsUprightInColour;
    return version == kRowsAsStored || version == kRowsAsStoredInColour;
}

bool FolderRowsFollowColour(const QString& path, const QString& folder)
{
    const auto db = Open(path);
    const int version = VersionOf(*db);
    // The file's version is the default, and a folder's own record overrides it. In a file of
    // version 2, a folder recorded with Colour 1 counts as in colour.
    bool inColour = version == kRowsUprightInColour || version == kRowsAsStoredInColour;
    auto t =
        db->Prepare("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'RowChoicesTBL'");
    // Preparing a query on a table that does not exist would fail, so its presence is checked
    // first.
    if (t.Step() && t.Int(0) > 0) {
        if (const auto dirId = CatalogRows::FindDir(*db, folder)) {
            auto c = db->Prepare(R"(SELECT "Colour" FROM "RowChoicesTBL" WHERE "DirID" = ?1)");
            c.Bind(1, *dirId);
            if (c.Step())
                inColour = c.Int(0) != 0;
        }
    }
    return inColour == ColourManagement();
}

// Call this only once the folder's rows have been remade; from then on FolderRowsFollowColour goes
// by this record. Table, folder and record are written in one transaction.
void RecordFolderColour(const QString& path, const QString& folder)
{
    const auto db = Open(path);
    DbTransaction tx(*db);
    db->Exec(kRowChoices);
    const qint64 dirId = CatalogRows::FindOrAddDir(*db, folder);
    auto st = db->Prepare(R"(INSERT OR REPLACE INTO "RowChoicesTBL" ("DirID", "Colour") VALUES (?1, ?2))");
    st.Bind(1, dirId);
    st.Bind(2, qint64(ColourManagement() ? 1 : 0));
    st.Step();
    tx.Commit();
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
    // SQLite may not read the file until the first query, so a file that is no database can fail
    // here and not at the opening.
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
    // An application id of 0, SQLite's default, is accepted if both tables are there; any other
    // foreign id is refused.
    if (tables != 2 || (appId != 0 && appId != kApplicationId))
        throw DbError(QStringLiteral("'%1' はサムネイル データベースではありません。").arg(path));
    if (version > kSchemaVersion)
        throw DbError(
            QStringLiteral("'%1' は新しいバージョンのプログラムで作られたデータベースです。").arg(path));
    // Comes after the checks, so a file that was refused gets no indexes written into it.
    try {
        EnsureIndexes(*db);
    } catch (const DbError&) {
        // A catalog that cannot take the indexes (read-only, say) still works, slower.
    }
    return db;
}

void EnsureListIndex(SqliteDb& db)
{
    // IF NOT EXISTS compares the name only: with other columns under the same name, existing
    // catalogs would keep the old index. DirID comes first because a list is read for one folder.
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

// Must use the same pattern as DateText. Text that does not fit it gives an invalid QDateTime, and
// the result is taken as local time.
QDateTime DateFromText(const QString& text)
{
    return QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace CatalogDb
