#pragma once

#include "platform/SqliteDb.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// One row of 画像TBL.
struct CatalogRow
{
    qint64 fileId = 0;
    qint64 dirId = 0;
    QString fileName;
    qint64 size = 0;
    QDateTime date;     // local time, whole seconds
    QString dateText;   // File日付 as stored (read rows only); writes use date
    QByteArray picture; // PNG
    int width = 0;      // full-size picture
    int height = 0;
};

// Typed access to the catalog's rows on an open connection. Folders and
// file names are matched exactly, as the file system tells them apart
// (Photos/ and photos/ are two folders); every value is bound.
namespace CatalogRows {

struct DirRow
{
    qint64 dirId = 0;
    QString dirName; // ends in '/'
};

std::optional<qint64> FindDir(SqliteDb& db, const QString& folder);
// The folder's DirID, adding its row when there is none.
qint64 FindOrAddDir(SqliteDb& db, const QString& folder);
std::vector<DirRow> AllDirs(SqliteDb& db);
// Deletes a folder row; its 画像TBL rows must be gone (the relation forbids it otherwise).
void DeleteDir(SqliteDb& db, qint64 dirId);
// The folder rows of folder (ending in '/') and of every folder below it,
// matched by exact path: DeleteDirTree removes them with their 画像TBL rows;
// RenameDirTree puts newFolder (ending in '/') in place of oldFolder at the
// start of each path and returns how many it changed.
void DeleteDirTree(SqliteDb& db, const QString& folder);
int RenameDirTree(SqliteDb& db, const QString& oldFolder, const QString& newFolder);

// The folder's rows in name order (case-blind, as a person reads a list),
// ties by FileID; pictures only when asked.
std::vector<CatalogRow> RowsOfDir(SqliteDb& db, qint64 dirId, bool withPictures);
struct RowName
{
    qint64 fileId = 0;
    QString fileName;
};
// The folder's FileIDs and names in FileID order; reads nothing else of a
// row. Of rows with one name, the first in name order (ties by FileID) is
// the first here: no name sort is needed.
std::vector<RowName> RowNamesOfDir(SqliteDb& db, qint64 dirId);
// The first maxBytes of each stored picture of the folder, with its row's
// FileID and name, in FileID order; the rest of each picture is not read.
void ForEachPictureStart(SqliteDb& db, qint64 dirId, int maxBytes,
                         const std::function<void(const RowName& row, QByteArrayView start)>& take);
// The folder's rows without their pictures, in FileID order (see above).
// With the list index below the rows' pictures are never touched.
std::vector<CatalogRow> RowsOfDirByFileId(SqliteDb& db, qint64 dirId);
// One row of a folder's list as the engine holds it, for reading many rows
// without converting each: the texts are UTF-8 and last until the next row.
struct ListRowView
{
    qint64 fileId = 0;
    QByteArrayView fileName;
    qint64 size = 0;
    QByteArrayView dateText; // File日付 as stored
    int width = 0;
    int height = 0;
};
// The folder's rows without their pictures, in no order to rely on (of rows
// with one name, take the lowest FileID), read through the list index only.
void ForEachListRow(SqliteDb& db, qint64 dirId, const std::function<void(const ListRowView& row)>& take);

// The stored picture of one row; empty when the row is gone.
QByteArray PictureOfRow(SqliteDb& db, qint64 fileId);
// The same, only while the row still belongs to the file named fileName in
// the folder whose Dir名 is folder: FileIDs are used again after a catalog
// is cleared or a batch rolled back, and then name another file.
QByteArray PictureOfFile(SqliteDb& db, qint64 fileId, const QString& folder, const QString& fileName);

// The first row of the folder (lowest FileID) with exactly this name.
std::optional<CatalogRow> FindFile(SqliteDb& db, qint64 dirId, const QString& fileName);

// Adds a row (row.fileId is ignored); returns the new FileID.
qint64 Insert(SqliteDb& db, const CatalogRow& row);
// Rewrites name, date, size, picture and picture size of the row row.fileId.
void Update(SqliteDb& db, const CatalogRow& row);
void SetDirOfRow(SqliteDb& db, qint64 fileId, qint64 dirId);
void SetNameOfRow(SqliteDb& db, qint64 fileId, const QString& fileName);
void DeleteRow(SqliteDb& db, qint64 fileId);
qint64 CountRows(SqliteDb& db);

} // namespace CatalogRows
