/*
 * Keeps the catalog's rows in step with the files on disk: it drops rows whose file or folder is
 * gone and carries rows along when files or folders are moved, copied or renamed. Each operation
 * opens its own connection from the catalog's path. The moves and renames work in one transaction,
 * while the purge of a present folder commits row by row so that its caller can take a turn in
 * between. A folder is judged gone only after its presence has been checked, because an unmounted
 * volume would otherwise cost all its rows.
 */
#include "catalog/CatalogUpkeep.h"

#include "catalog/CatalogDb.h"
#include "platform/Error.h"
#include "platform/FolderPresence.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace CatalogUpkeep {

namespace {

// Puts exactly one '/' between the two, whether or not the folder already ends in one.
QString Join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The exact names of every entry of folder that is no folder (nor a link to
// one). A folder that is missing gives none; one that cannot be read, or
// whose volume is not mounted, throws, so that no row is taken for an
// orphan by mistake.
QSet<QString> FileNamesIn(const QString& folder)
{
    QSet<QString> names;
    try {
        ReadFolder(folder, {}, [&](FolderEntry&& e) {
            if (!IsFolderKind(e.kind))
                names.insert(std::move(e.name));
        });
    } catch (const SystemError& e) {
        // An error saying nothing is there has two causes, and only PresenceOf tells them apart.
        // Gone gives an empty set, which makes every row of the folder an orphan; otherwise the
        // volume is taken as not connected and the throw keeps the rows.
        if (e.NothingThere() && PresenceOf(folder) == FolderPresence::Gone)
            return {};
        if (e.NothingThere())
            throw TarnivoError(QStringLiteral("'%1' のボリュームが接続されていません。").arg(folder));
        throw TarnivoError(QStringLiteral("'%1' を読めません (%2)。").arg(folder, e.Description()));
    }
    return names;
}

} // namespace

// Compares the folder's rows with the names on disk, letter case included, and deletes those
// without a file. The folder's own row stays, even when no picture row is left.
QStringList PurgeOrphanThumbnails(const QString& catalogPath, const QString& folder,
                                  const PurgeCallbacks& callbacks)
{
    QStringList removed;
    if (folder.isEmpty())
        return removed;
    auto db = CatalogDb::Open(catalogPath);
    const auto dirId = CatalogRows::FindDir(*db, folder);
    if (!dirId)
        return removed;
    const std::vector<CatalogRow> rows = CatalogRows::RowsOfDir(*db, *dirId, false);
    if (rows.empty())
        return removed;
    // Read in full before the first delete, so a folder that cannot be read throws while the
    // catalog is still unchanged.
    const QSet<QString> present = FileNamesIn(folder);
    const double n = double(rows.size());
    for (size_t c = 0; c < rows.size(); ++c) {
        const CatalogRow& row = rows[c];
        if (!present.contains(row.fileName)) {
            const QString full = Join(folder, row.fileName);
            // Called before the delete, unlike in RemoveFolderRows, so the path can be shown while
            // the row is being removed.
            if (callbacks.removing)
                callbacks.removing(full);
            CatalogRows::DeleteRow(*db, row.fileId);
            removed.append(full);
        }
        if (callbacks.progress)
            callbacks.progress(double(c + 1) / n * 100.0);
        // Each delete is committed on its own, so nothing is held open over the yield.
        if (callbacks.yield)
            callbacks.yield();
    }
    return removed;
}

// Does not look at the disk; the caller must know that the folder is gone.
QStringList RemoveFolderRows(const QString& catalogPath, qint64 dirId, const QString& folder,
                             const std::function<void(const QString&)>& removing)
{
    QStringList removed;
    auto db = CatalogDb::Open(catalogPath);
    {
        DbTransaction tx(*db);
        for (const CatalogRow& row : CatalogRows::RowsOfDir(*db, dirId, false)) {
            CatalogRows::DeleteRow(*db, row.fileId);
            removed.append(Join(folder, row.fileName));
        }
        // Must follow the loop, since the relation refuses to delete a folder that still has rows.
        CatalogRows::DeleteDir(*db, dirId);
        tx.Commit();
    }
    // The paths are reported only after the commit, so nothing is announced that a failure could
    // still take back.
    if (removing)
        for (const QString& p : removed)
            removing(p);
    return removed;
}

// The list is complete and its connection closed on return, so PurgeAllFolders can delete folders
// while walking it.
std::vector<CatalogRows::DirRow> CataloguedFolders(const QString& catalogPath)
{
    auto db = CatalogDb::Open(catalogPath);
    return CatalogRows::AllDirs(*db);
}

AllFoldersResult PurgeAllFolders(const QString& catalogPath, const std::vector<CatalogRows::DirRow>& folders,
                                 const AllFoldersCallbacks& callbacks)
{
    AllFoldersResult result;
    const qint64 total = qint64(folders.size());
    for (size_t k = 0; k < folders.size(); ++k) {
        // A stop is looked for between folders only; a folder once begun is finished.
        if (!callbacks.work.KeepGoing())
            break;
        const CatalogRows::DirRow& dir = folders[k];
        callbacks.work.Status(dir.dirName);
        try {
            // A folder that is gone loses its rows and its own entry, one that is present loses
            // only its orphans, and one that cannot be reached is listed and left as it is.
            switch (PresenceOf(dir.dirName)) {
            case FolderPresence::Gone:
                result.removed +=
                    RemoveFolderRows(catalogPath, dir.dirId, dir.dirName, callbacks.purge.removing);
                break;
            case FolderPresence::Present:
                result.removed += PurgeOrphanThumbnails(catalogPath, dir.dirName, callbacks.purge);
                break;
            case FolderPresence::Unavailable:
                result.unavailable.append(dir.dirName);
                break;
            }
        } catch (const TarnivoError&) {
            // One folder's failure does not end the run.
            result.failed.append(dir.dirName);
        }
        // Failed and unavailable folders count as done too, so the progress still reaches the
        // total.
        ++result.foldersDone;
        callbacks.work.Progress(qint64(k + 1), total);
        if (callbacks.purge.yield)
            callbacks.purge.yield();
    }
    return result;
}

bool MoveRowToFolder(const QString& catalogPath, const QString& fileName, const QString& destinationFolder,
                     const QString& sourceFolder)
{
    auto db = CatalogDb::Open(catalogPath);
    DbTransaction tx(*db);
    // Folder and row are looked up before the destination is added, so the early returns leave
    // nothing written and no empty folder row behind.
    const auto source = CatalogRows::FindDir(*db, sourceFolder);
    if (!source)
        return false;
    const auto row = CatalogRows::FindFile(*db, *source, fileName);
    if (!row)
        return false;
    const qint64 destination = CatalogRows::FindOrAddDir(*db, destinationFolder);
    CatalogRows::SetDirOfRow(*db, row->fileId, destination);
    tx.Commit();
    return true;
}

// Returns the renamed row's picture, which FindFile has already read, or an empty array when the
// folder or the old name has no row.
QByteArray RenameFileRow(const QString& catalogPath, const QString& folder, const QString& oldName,
                         const QString& newName)
{
    QByteArray picture;
    auto db = CatalogDb::Open(catalogPath);
    DbTransaction tx(*db);
    if (const auto dir = CatalogRows::FindDir(*db, folder)) {
        if (const auto row = CatalogRows::FindFile(*db, *dir, oldName)) {
            // The renamed row must be the only one of its name.
            while (const auto stale = CatalogRows::FindFile(*db, *dir, newName))
                CatalogRows::DeleteRow(*db, stale->fileId);
            CatalogRows::SetNameOfRow(*db, row->fileId, newName);
            picture = row->picture;
        }
    }
    tx.Commit();
    return picture;
}

// Rows already under newFolder are removed first, so the carried paths do not end up beside older
// rows of the same folders. One transaction covers both steps: a failure in the second brings the
// deleted rows back. The result counts folders, not pictures.
int CarryFolderRows(const QString& catalogPath, const QString& oldFolder, const QString& newFolder)
{
    auto db = CatalogDb::Open(catalogPath);
    DbTransaction tx(*db);
    CatalogRows::DeleteDirTree(*db, newFolder);
    const int carried = CatalogRows::RenameDirTree(*db, oldFolder, newFolder);
    tx.Commit();
    return carried;
}

int CarryFileRows(const QString& catalogPath, const std::vector<FileRowCarry>& carries)
{
    if (carries.empty())
        return 0;
    auto db = CatalogDb::Open(catalogPath);
    DbTransaction tx(*db);
    // Each folder is looked up once per batch. A source without a row is remembered as an empty
    // optional, so the search for it is not repeated.
    QHash<QString, std::optional<qint64>> sources;
    QHash<QString, qint64> targets;
    int carried = 0;
    for (const FileRowCarry& c : carries) {
        auto source = sources.find(c.fromFolder);
        if (source == sources.end())
            source = sources.insert(c.fromFolder, CatalogRows::FindDir(*db, c.fromFolder));
        // The iterator gives the optional, and a second star gives the DirID in it.
        if (!*source)
            continue;
        std::optional<CatalogRow> row = CatalogRows::FindFile(*db, **source, c.fileName);
        if (!row)
            continue;
        // Reached only when there is a row to carry, so a skipped entry adds no folder to the
        // catalog.
        auto target = targets.find(c.toFolder);
        if (target == targets.end())
            target = targets.insert(c.toFolder, CatalogRows::FindOrAddDir(*db, c.toFolder));
        while (const auto replaced = CatalogRows::FindFile(*db, *target, c.fileName))
            CatalogRows::DeleteRow(*db, replaced->fileId);
        // A copy is inserted as a new row with its own FileID, using the picture FindFile loaded;
        // a move only changes the DirID and keeps the FileID.
        if (c.keepSource) {
            row->dirId = *target;
            CatalogRows::Insert(*db, *row);
        } else {
            CatalogRows::SetDirOfRow(*db, row->fileId, *target);
        }
        ++carried;
    }
    tx.Commit();
    return carried;
}

// Turns a failure into a message and false. False without a message means that the source folder
// or the file had no row.
bool RelinkThumbnail(const QString& catalogPath, const QString& fileName, const QString& destinationFolder,
                     const QString& sourceFolder)
{
    try {
        return MoveRowToFolder(catalogPath, fileName, destinationFolder, sourceFolder);
    } catch (const TarnivoError& e) {
        Prompt().Message(QStringLiteral("DB画像登録　") + e.Description());
        return false;
    }
}

} // namespace CatalogUpkeep
