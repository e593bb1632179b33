#pragma once

#include "catalog/CatalogRows.h"
#include "platform/WorkHooks.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Keeping the catalog in step with the files: orphan rows (whose file is gone
// from its folder) are removed, a moved file's row follows it, and so do a
// renamed folder's rows.
namespace CatalogUpkeep {

// What a folder purge reports while it runs; every member may be empty.
struct PurgeCallbacks
{
    // Before a row is removed, with folder + File名.
    std::function<void(const QString& fullPath)> removing;
    // After every row: per cent of the folder's rows looked at.
    std::function<void(double percent)> progress;
    // After every row, so the window stays responsive.
    std::function<void()> yield;
};

// Deletes the rows of folder (ending in '/') whose file no longer exists in
// it. Any entry that is neither a folder nor a link to one counts as the
// file, hidden ones and special files included. Names match exactly: a row
// for A.jpg is an orphan beside a file a.jpg, as Linux tells the two apart.
// The folder's DirTBL row stays. Returns the full paths of the removed rows
// in row order; nothing for an empty folder text. A folder that cannot be
// read, or whose volume is not mounted, throws TarnivoError and nothing is
// removed; catalog failures throw DbError.
QStringList PurgeOrphanThumbnails(const QString& catalogPath, const QString& folder,
                                  const PurgeCallbacks& callbacks = {});

// Removes every row of the folder row dirId and then the folder row itself.
// Returns the full paths (folder + File名) of the removed rows.
QStringList RemoveFolderRows(const QString& catalogPath, qint64 dirId, const QString& folder,
                             const std::function<void(const QString&)>& removing = {});

// The folder rows of the catalog in DirID order. Throws DbError.
std::vector<CatalogRows::DirRow> CataloguedFolders(const QString& catalogPath);

// The run over every catalogued folder.
struct AllFoldersCallbacks
{
    // keepGoing is looked at before each folder (false ends the run); the
    // folder about to be purged goes to status; progress counts the folders
    // done of all, after each.
    WorkHooks work;
    PurgeCallbacks purge; // rows of existing folders, and removals of gone ones
};

struct AllFoldersResult
{
    QStringList removed;     // full paths of every removed row
    QStringList unavailable; // folders kept because their volume is absent or unreadable
    QStringList failed;      // folders skipped by an error
    int foldersDone = 0;
};

// Purges each of folders in turn: a folder that exists loses its orphan rows;
// a folder that is gone loses all its rows and its DirTBL row; a folder on a
// volume that is not mounted (see FolderPresence) keeps everything. An error
// in one folder skips it and the run goes on.
AllFoldersResult PurgeAllFolders(const QString& catalogPath, const std::vector<CatalogRows::DirRow>& folders,
                                 const AllFoldersCallbacks& callbacks);

// Moves the row of fileName from sourceFolder's row to destinationFolder's,
// adding the destination's DirTBL row when there is none. When the source
// folder or the file has no row nothing changes and the result is false.
// Throws DbError.
bool MoveRowToFolder(const QString& catalogPath, const QString& fileName, const QString& destinationFolder,
                     const QString& sourceFolder);

// Gives the row of oldName in folder (the first, when there are more) the
// name newName, which must differ from it, in one transaction; the rows
// already of that name belong to no file (a rename onto a file is refused)
// and go. Returns the row's picture; empty when folder or file has no row,
// and then nothing changes. Throws DbError.
QByteArray RenameFileRow(const QString& catalogPath, const QString& folder, const QString& oldName,
                         const QString& newName);

// Carries the catalog's folder rows from oldFolder to newFolder (both ending
// in '/'): the folder's own row and every row below it, matched by exact
// path, in one transaction, all or none. Rows already under newFolder belong
// to a folder that is no longer there (nothing may be at the new name before
// a rename) and would hide the carried rows: they go, in the same
// transaction. Returns the number of folder rows carried. Throws DbError.
int CarryFolderRows(const QString& catalogPath, const QString& oldFolder, const QString& newFolder);

// One file's row to carry along with the file: from the folder fromFolder
// to toFolder (both ending in '/'), the row itself (the file moved) or a copy
// of it as it is (the file copied).
struct FileRowCarry
{
    QString fromFolder;
    QString toFolder;
    QString fileName;
    bool keepSource = false; // copy the row; the original file stays
};

// Carries each file's row in one transaction, all or none: the first row of
// its name under fromFolder goes under toFolder (its FileID kept), or, with
// keepSource, a copy of it goes there with the source row's date, size,
// picture and picture size, so a copy of a stale row is stale there too.
// The rows of that name already under toFolder go first: they described the
// file that the carried one replaced. toFolder's DirTBL row is added when
// there is none. A file without a row is passed by. Returns the number of
// rows carried. Throws DbError.
int CarryFileRows(const QString& catalogPath, const std::vector<FileRowCarry>& carries);

// For the file move: MoveRowToFolder, with every error shown as
// "DB画像登録　" + description. False when nothing moved.
bool RelinkThumbnail(const QString& catalogPath, const QString& fileName, const QString& destinationFolder,
                     const QString& sourceFolder);

} // namespace CatalogUpkeep
