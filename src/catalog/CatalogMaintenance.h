#pragma once

#include "platform/SqliteDb.h"
#include "platform/Volumes.h"

#include <QList>
#include <QString>
#include <functional>

// The catalog's maintenance: compaction, count and clear, and the logic of
// the settings dialog's two folder buttons ("設定") of the catalog page.
namespace CatalogMaintenance {

// Writes a compacted copy of the catalog to tempPath (VACUUM INTO), checks
// it, and puts it in place of the catalog by one rename, so that a complete
// catalog is at catalogPath at every moment. When tempPath is on another file
// system the copy is first written next to the catalog (CompactedCopyPath)
// and renamed from there. The copy never outlives the call. A file found at
// tempPath before is removed only when it is one of the program's own
// catalogs or a compaction's mark names it; anything else stays and the
// compaction ends with a message naming it. Throws TarnivoError (DbError
// from the engine) with a clear description; the catalog is then unchanged.
//
// A compaction killed half-way: before it makes anything it writes a mark
// beside the catalog (CompactionMarkPath), locked while it runs, that names
// every file it may make; RemoveCompactionLeftovers, which each compaction
// and the start-up run first, removes what a mark whose lock is free names,
// then the mark.
//
// A catalog that fails the engine's full check is never compacted:
// CatalogDamaged is thrown, with the engine's words.
void CompactCatalog(const QString& catalogPath, const QString& tempPath);
class CatalogDamaged : public DbError
{
public:
    using DbError::DbError;
};
QString CompactionMarkPath(const QString& catalogPath);
QString CompactedCopyPath(const QString& catalogPath);
void RemoveCompactionLeftovers(const QString& catalogPath);

// The damage the engine's check (quick, or the full one) finds in the
// catalog, in its own words; empty when the catalog is whole or could not be
// looked at now (missing, busy).
enum class CheckDepth
{
    Quick,
    Full
};
QString CatalogDamage(const QString& catalogPath, CheckDepth depth);

// Where a damaged catalog is kept when a new one takes its place: beside it,
// PicFile-damaged-<date>-<time>.mdb, a name no file has yet.
QString DamagedCatalogName(const QString& catalogPath);
// Renames the damaged catalog (with a journal of its own) to keptPath and
// makes a new, empty catalog at catalogPath. Throws DbError with the
// description; the damaged catalog is then back at catalogPath.
void SetDamagedCatalogAside(const QString& catalogPath, const QString& keptPath);

// A catalog this program made: an SQLite file whose header carries the
// program's application id (read without opening it as a database).
bool IsOwnCatalogFile(const QString& path);

// The refusal when the compaction folder has less free space than the
// catalog's size; empty when there is enough.
QString CompactSpaceMessage(qint64 freeBytes, qint64 catalogSize);

// The number of rows of 画像TBL. Throws DbError.
qint64 CountThumbnails(const QString& catalogPath);

// Puts a new, empty catalog in place of the one at catalogPath (or where none
// is). The old one stays when the new one cannot be made or put in place:
// DbError then, with the engine's description.
void ClearCatalog(const QString& catalogPath);

// The drive figures as the catalog page shows them: line heads (Label10)
// and "#,###" + " ﾊﾞｲﾄ" values (Label9), free, used and total, CR LF between.
struct FiguresTexts
{
    QString heads;
    QString values;
};
FiguresTexts FiguresTextsOf(const DriveFigures& figures);

// Free and total bytes of a folder's file system; throws TarnivoError.
// Injectable so that tests can play a full drive.
using FiguresSource = std::function<DriveFigures(const QString& folder)>;

// The smallest free space for a new catalog, in bytes.
inline constexpr qint64 kNewCatalogMinimumFree = 100000;

// What the dialog must show after a "設定" button.
struct FolderButtonResult
{
    QString boxText; // the box's text afterwards
    bool figuresShown = false;
    FiguresTexts figures; // Label10(n), Label9(n) when figuresShown
    bool pathChanged = false;
};

// The database folder's button. The folder must be an absolute path on one of
// the volumes; a '/' is appended; it must exist. When it holds PicFile.mdb
// that catalog is used if it opens as one of this program's catalogs (a
// foreign or damaged file is refused with why); otherwise a new catalog is
// made there when at least 100000 bytes are free. A catalog that cannot be
// made is reported ("CreateCatalog  " + description). On every refusal the
// box gets back the folder of the catalog in use (textAtFocus when none is
// in use), so that what the exit stores names the catalog that works, even
// when the box never had the focus. Shows its messages through Prompt();
// catalogPath changes only when the folder is taken.
FolderButtonResult ApplyDatabaseFolder(const QString& boxText, const QString& textAtFocus,
                                       const QList<Volume>& volumes, QString& catalogPath,
                                       const FiguresSource& figuresOf = FiguresOf);

// The compaction folder's button: the same checks with its own messages, no
// free-space threshold; compactTempPath becomes folder + "temp.mdb".
FolderButtonResult ApplyCompactFolder(const QString& boxText, const QList<Volume>& volumes,
                                      QString& compactTempPath, const FiguresSource& figuresOf = FiguresOf);

} // namespace CatalogMaintenance
