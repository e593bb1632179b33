/*
 * Reads and writes the rows of DirTBL and 画像TBL through statements prepared on a connection the
 * caller has opened. A folder path is first turned into a DirID, the row functions take that
 * DirID, and the FileIDs they give lead on to a single picture, update or delete. No transaction
 * is begun here, so a caller whose calls must succeed or fail together has to hold one around
 * them. The functions on whole folder trees turn a path into a text range and depend on its
 * closing '/'.
 */
#include "catalog/CatalogRows.h"

#include "catalog/CatalogDb.h"

#include <algorithm>

namespace CatalogRows {

namespace {

// The statement must stand on a row, with its columns in the order the SELECTs of RowsOfDir and
// FindFile share. Column 5 is the picture or a NULL in its place, so width and height stay at 6
// and 7 either way.
CatalogRow ReadRow(const SqliteStatement& st, bool withPicture)
{
    CatalogRow r;
    r.fileId = st.Int(0);
    r.dirId = st.Int(1);
    r.fileName = st.Text(2);
    r.size = st.Int(3);
    r.dateText = st.Text(4);
    r.date = CatalogDb::DateFromText(r.dateText);
    if (withPicture)
        r.picture = st.Blob(5);
    r.width = int(st.Int(6));
    r.height = int(st.Int(7));
    return r;
}

// "YYYY-MM-DD HH:MM:SS" read digit by digit: a folder's list has a date per
// row, and the general date parser costs more than the rest of the row.
QDateTime QuickDate(const QString& t)
{
    // Builds the number from the left: "2024" goes 2, 20, 202, 2024. A character that is no digit
    // ends it with -1.
    const auto num = [&t](int from, int len) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t ch = t[i].unicode();
            if (ch < u'0' || ch > u'9')
                return -1;
            v = v * 10 + (ch - u'0');
        }
        return v;
    };
    // The length is tested first, so every index used here and in num lies inside the text.
    if (t.size() == 19 && t[4] == u'-' && t[7] == u'-' && t[10] == u' ' && t[13] == u':' && t[16] == u':') {
        const QDate d(num(0, 4), num(5, 2), num(8, 2));
        const QTime tm(num(11, 2), num(14, 2), num(17, 2));
        // Right shape is not enough: "2024-13-01 00:00:00" gets this far, but month 13 makes no
        // valid QDate, so the text goes on to the general parser.
        if (d.isValid() && tm.isValid())
            return QDateTime(d, tm);
    }
    return CatalogDb::DateFromText(t);
}

// Paths beginning with a folder (ending in '/') lie between it and the same
// text ending in '0', the next character: a range the index on Dir名 finds.
// The prefix itself is compared as it is, letter case and all: the file
// system tells Photos/ from photos/, and so does the catalog.
QString EndOfTree(const QString& folder)
{
    // For "/a/b/" the end is "/a/b0": "/a/b/x/" falls inside the range, while "/a/bc/" sorts after
    // it and "/a/b-c/" before it. The folder must not be empty, as its last character is
    // overwritten.
    QString end = folder;
    end.back() = QLatin1Char('0');
    return end;
}

} // namespace

std::optional<qint64> FindDir(SqliteDb& db, const QString& folder)
{
    // Should a path have two rows, the lowest DirID wins, so repeated lookups agree on one folder.
    auto st = db.Prepare(R"(SELECT "DirID" FROM "DirTBL" WHERE "Dir名" = ?1 ORDER BY "DirID" LIMIT 1)");
    st.Bind(1, folder);
    if (st.Step())
        return st.Int(0);
    return std::nullopt;
}

// Lookup and insert are two statements; a transaction held by the caller keeps them together.
qint64 FindOrAddDir(SqliteDb& db, const QString& folder)
{
    if (const auto id = FindDir(db, folder))
        return *id;
    auto st = db.Prepare(R"(INSERT INTO "DirTBL" ("Dir名") VALUES (?1))");
    st.Bind(1, folder);
    st.Run();
    return db.LastInsertId();
}

std::vector<DirRow> AllDirs(SqliteDb& db)
{
    std::vector<DirRow> out;
    auto st = db.Prepare(R"(SELECT "DirID", "Dir名" FROM "DirTBL" ORDER BY "DirID")");
    while (st.Step())
        out.push_back({st.Int(0), st.Text(1)});
    return out;
}

// Deletes by DirID alone; a DirID that is not there changes nothing and raises no error.
void DeleteDir(SqliteDb& db, qint64 dirId)
{
    auto st = db.Prepare(R"(DELETE FROM "DirTBL" WHERE "DirID" = ?1)");
    st.Bind(1, dirId);
    st.Run();
}

// The picture rows go first: their subquery finds them through the folder rows, which the second
// statement then removes. Both use the same range, so the two deletes cover the same folders.
void DeleteDirTree(SqliteDb& db, const QString& folder)
{
    auto rows = db.Prepare(R"(DELETE FROM "画像TBL" WHERE "DirID" IN
        (SELECT "DirID" FROM "DirTBL" WHERE "Dir名" >= ?1 AND "Dir名" < ?2))");
    rows.Bind(1, folder).Bind(2, EndOfTree(folder)).Run();
    auto dirs = db.Prepare(R"(DELETE FROM "DirTBL" WHERE "Dir名" >= ?1 AND "Dir名" < ?2)");
    dirs.Bind(1, folder).Bind(2, EndOfTree(folder)).Run();
}

// With "/a/b/" renamed to "/a/c/", length(?1) + 1 is 6, so "/a/b/x/" keeps "x/" and becomes
// "/a/c/x/"; the folder's own row keeps nothing and becomes "/a/c/". The count is of folder rows,
// since 画像TBL refers to them by DirID and needs no change.
int RenameDirTree(SqliteDb& db, const QString& oldFolder, const QString& newFolder)
{
    auto st = db.Prepare(R"(UPDATE "DirTBL" SET "Dir名" = ?3 || substr("Dir名", length(?1) + 1)
                            WHERE "Dir名" >= ?1 AND "Dir名" < ?2 AND substr("Dir名", 1, length(?1)) = ?1)");
    st.Bind(1, oldFolder).Bind(2, EndOfTree(oldFolder)).Bind(3, newFolder).Run();
    return db.Changes();
}

// NAMECASE is not one of SQLite's built-in collations, so the connection must have it registered
// or the statement cannot be prepared. Without pictures a NULL holds their column, which lets
// ReadRow serve both forms.
std::vector<CatalogRow> RowsOfDir(SqliteDb& db, qint64 dirId, bool withPictures)
{
    std::vector<CatalogRow> out;
    auto st = db.Prepare(
        withPictures
            ? R"(SELECT "FileID","DirID","File名","Fileサイズ","File日付","画像","画像Width","画像Height"
                                  FROM "画像TBL" WHERE "DirID" = ?1 ORDER BY "File名" COLLATE NAMECASE, "FileID")"
            : R"(SELECT "FileID","DirID","File名","Fileサイズ","File日付",NULL,"画像Width","画像Height"
                                  FROM "画像TBL" WHERE "DirID" = ?1 ORDER BY "File名" COLLATE NAMECASE, "FileID")");
    st.Bind(1, dirId);
    while (st.Step())
        out.push_back(ReadRow(st, withPictures));
    return out;
}

std::vector<RowName> RowNamesOfDir(SqliteDb& db, qint64 dirId)
{
    std::vector<RowName> out;
    auto st = db.Prepare(R"(SELECT "FileID","File名" FROM "画像TBL" WHERE "DirID" = ?1 ORDER BY "FileID")");
    st.Bind(1, dirId);
    while (st.Step())
        out.push_back({st.Int(0), st.Text(1)});
    return out;
}

// The names are all read before the first call of take, so no SELECT is open while it runs. FileID
// serves as the row number by which the blob is opened.
void ForEachPictureStart(SqliteDb& db, qint64 dirId, int maxBytes,
                         const std::function<void(const RowName& row, QByteArrayView start)>& take)
{
    SqliteBlobStart pictures(db, "画像TBL", "画像");
    for (const RowName& row : RowNamesOfDir(db, dirId))
        take(row, pictures.Read(row.fileId, maxBytes));
}

// Builds its rows without ReadRow so that the dates go through QuickDate; the NULL column again
// keeps width and height at 6 and 7.
std::vector<CatalogRow> RowsOfDirByFileId(SqliteDb& db, qint64 dirId)
{
    std::vector<CatalogRow> out;
    // No ORDER BY: it would make the engine prefer the plain folder index
    // and read the rows themselves.
    auto st =
        db.Prepare(R"(SELECT "FileID","DirID","File名","Fileサイズ","File日付",NULL,"画像Width","画像Height"
                            FROM "画像TBL" WHERE "DirID" = ?1)");
    st.Bind(1, dirId);
    while (st.Step()) {
        CatalogRow r;
        r.fileId = st.Int(0);
        r.dirId = st.Int(1);
        r.fileName = st.Text(2);
        r.size = st.Int(3);
        r.dateText = st.Text(4);
        r.date = QuickDate(r.dateText);
        r.width = int(st.Int(6));
        r.height = int(st.Int(7));
        out.push_back(std::move(r));
    }
    // Restores the FileID order in memory; FileIDs are unique, so there are no ties to settle.
    std::sort(out.begin(), out.end(),
              [](const CatalogRow& a, const CatalogRow& b) { return a.fileId < b.fileId; });
    return out;
}

void ForEachListRow(SqliteDb& db, qint64 dirId, const std::function<void(const ListRowView& row)>& take)
{
    // No ORDER BY, as above: the list index holds every column asked for.
    SqliteStatement st =
        db.Prepare(R"(SELECT "FileID","File名","Fileサイズ","File日付","画像Width","画像Height"
                         FROM "画像TBL" WHERE "DirID" = ?1)");
    st.Bind(1, dirId);
    // One view is refilled for each row and passed by reference, so take must copy whatever it
    // wants to keep.
    ListRowView row;
    while (st.Step()) {
        row.fileId = st.Int(0);
        row.fileName = st.Utf8(1);
        row.size = st.Int(2);
        row.dateText = st.Utf8(3);
        row.width = int(st.Int(4));
        row.height = int(st.Int(5));
        take(row);
    }
}

QByteArray PictureOfRow(SqliteDb& db, qint64 fileId)
{
    auto st = db.Prepare(R"(SELECT "画像" FROM "画像TBL" WHERE "FileID" = ?1)");
    st.Bind(1, fileId);
    return st.Step() ? st.Blob(0) : QByteArray();
}

// FileID, name and folder must all match the same row. No match gives an empty array, which a
// caller cannot tell from an empty stored picture.
QByteArray PictureOfFile(SqliteDb& db, qint64 fileId, const QString& folder, const QString& fileName)
{
    auto st = db.Prepare(R"(SELECT p."画像" FROM "画像TBL" p JOIN "DirTBL" d ON d."DirID" = p."DirID"
                            WHERE p."FileID" = ?1 AND p."File名" = ?2 AND d."Dir名" = ?3)");
    st.Bind(1, fileId).Bind(2, fileName).Bind(3, folder);
    return st.Step() ? st.Blob(0) : QByteArray();
}

std::optional<CatalogRow> FindFile(SqliteDb& db, qint64 dirId, const QString& fileName)
{
    // The rows of the name come from the list index; asking the engine for
    // the lowest FileID instead makes it walk the folder's rows in FileID order.
    auto ids = db.Prepare(R"(SELECT "FileID" FROM "画像TBL" WHERE "DirID" = ?1 AND "File名" = ?2)");
    ids.Bind(1, dirId).Bind(2, fileName);
    // 0 means no row seen yet; IDs 12, 7 and 9 leave first at 12, 7 and 7. Only the row chosen is
    // then read in full, picture included.
    qint64 first = 0;
    while (ids.Step())
        first = first == 0 ? ids.Int(0) : std::min(first, ids.Int(0));
    if (first == 0)
        return std::nullopt;
    auto st = db.Prepare(
        R"(SELECT "FileID","DirID","File名","Fileサイズ","File日付","画像","画像Width","画像Height"
           FROM "画像TBL" WHERE "FileID" = ?1)");
    st.Bind(1, first);
    if (st.Step())
        return ReadRow(st, true);
    return std::nullopt;
}

// The new FileID is the connection's last insert, so it must be fetched before anything else is
// inserted.
qint64 Insert(SqliteDb& db, const CatalogRow& row)
{
    auto st = db.Prepare(
        R"(INSERT INTO "画像TBL" ("DirID","File名","Fileサイズ","File日付","画像","画像Width","画像Height")
           VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))");
    st.Bind(1, row.dirId).Bind(2, row.fileName).Bind(3, row.size).Bind(4, CatalogDb::DateText(row.date));
    st.BindBlob(5, row.picture).Bind(6, row.width).Bind(7, row.height);
    st.Run();
    return db.LastInsertId();
}

// Writes every column but DirID, which SetDirOfRow changes. The picture is written too, so a row
// read without its picture must not be passed here: the stored one would be replaced by an empty
// one.
void Update(SqliteDb& db, const CatalogRow& row)
{
    auto st = db.Prepare(
        R"(UPDATE "画像TBL" SET "File名" = ?2, "Fileサイズ" = ?3, "File日付" = ?4, "画像" = ?5,
           "画像Width" = ?6, "画像Height" = ?7 WHERE "FileID" = ?1)");
    st.Bind(1, row.fileId).Bind(2, row.fileName).Bind(3, row.size).Bind(4, CatalogDb::DateText(row.date));
    st.BindBlob(5, row.picture).Bind(6, row.width).Bind(7, row.height);
    st.Run();
}

void SetDirOfRow(SqliteDb& db, qint64 fileId, qint64 dirId)
{
    auto st = db.Prepare(R"(UPDATE "画像TBL" SET "DirID" = ?2 WHERE "FileID" = ?1)");
    st.Bind(1, fileId).Bind(2, dirId);
    st.Run();
}

// Does not look for another row of the same name in the folder; RenameFileRow clears those away
// first.
void SetNameOfRow(SqliteDb& db, qint64 fileId, const QString& fileName)
{
    auto st = db.Prepare(R"(UPDATE "画像TBL" SET "File名" = ?2 WHERE "FileID" = ?1)");
    st.Bind(1, fileId).Bind(2, fileName);
    st.Run();
}

// The folder's row in DirTBL stays, even when this was its last picture.
void DeleteRow(SqliteDb& db, qint64 fileId)
{
    auto st = db.Prepare(R"(DELETE FROM "画像TBL" WHERE "FileID" = ?1)");
    st.Bind(1, fileId);
    st.Run();
}

qint64 CountRows(SqliteDb& db)
{
    auto st = db.Prepare(R"(SELECT count(*) FROM "画像TBL")");
    return st.Step() ? st.Int(0) : 0;
}

} // namespace CatalogRows
