#pragma once

#include "platform/SqliteDb.h"

#include <QDateTime>
#include <QString>
#include <memory>

// The thumbnail catalog PicFile.mdb: an SQLite file with the tables 画像TBL
// and DirTBL. Every operation opens the file, works and closes it.
namespace CatalogDb {

// The file's user_version records the choices its rows were made under: 1
// for rows made before photographs were turned by their orientation, 2 for a
// catalog whose rows were made upright from the start, 3 for one whose rows
// were made as stored (the choice off); rows of those three were made with
// their colours as their files hold them. 4 (upright) and 5 (as stored) are
// the same with embedded colour profiles applied. A folder's rows remade
// under the other colour choice are recorded in RowChoicesTBL, which then
// holds for that folder. The picture tables are the same in all of them.
inline constexpr int kSchemaVersion = 5;
inline constexpr int kRowsBeforeOrientation = 1;
inline constexpr int kRowsUpright = 2;
inline constexpr int kRowsAsStored = 3;
inline constexpr int kRowsUprightInColour = 4;
inline constexpr int kRowsAsStoredInColour = 5;
// The version for rows made under the decoders' choices of now.
int RowsVersionNow();
// "Tarn" in the SQLite header's application id marks our files.
inline constexpr int kApplicationId = 0x5461726e;

enum class Existing
{
    Refuse,  // the path must not exist yet
    Replace, // a file at the path is replaced in one step
};

// Makes a new, empty catalog at path. The catalog is written whole under a
// temporary name beside path (path + kCreatingSuffix) and then renamed into
// place, so a file at path is always a complete catalog, even when the
// program is killed meanwhile; a temporary left by such a run is removed
// first. Throws DbError naming path with the engine's description; nothing
// is left behind then, and a file already at path is untouched.
void CreateCatalog(const QString& path, Existing existing = Existing::Refuse);

// Whether every row of the catalog was made the way the decoders turn
// pictures now: false for rows made before orientation or with the other
// choice, whose sizes a thumbnail run checks again. Throws DbError.
bool RowsFollowOrientation(const QString& path);
// Whether the rows of folder were made with the colour choice of now: as the
// folder's record says, else as the file's version says. Throws DbError.
bool FolderRowsFollowColour(const QString& path, const QString& folder);
// Records that the rows of folder now follow the colour choice of now (a run
// has made again those of pictures with a profile). Throws DbError.
void RecordFolderColour(const QString& path, const QString& folder);
inline const QString kCreatingSuffix = QStringLiteral(".creating");
// What the user sees when a catalog cannot be made: "CreateCatalog  " and
// the description.
QString CreateCatalogErrorText(const QString& description);

// Opens an existing catalog and checks that it is one this program can use:
// a damaged or foreign file, or one from a newer program, throws DbError with
// a clear description. An empty path (no catalog could be had) throws too.
std::unique_ptr<SqliteDb> Open(const QString& path);

// An index holding everything of a row but its picture, so that a folder's
// list is read from the index alone: the picture sizes stand behind the
// picture in a row, and reaching them otherwise reads every picture's pages.
// Made with the catalog, and by Open for catalogs made before it existed.
void EnsureListIndex(SqliteDb& db);
// The list index and the index on a folder's exact name (Dir名), which
// every lookup of a folder uses. Made by Open when missing.
void EnsureIndexes(SqliteDb& db);

// Dates are stored as local time "YYYY-MM-DD HH:MM:SS" so text order is time
// order. The text is the wall clock of the date's own offset, so two moments
// of a repeated hour give the same text.
QString DateText(const QDateTime& localTime);
QDateTime DateFromText(const QString& text);

} // namespace CatalogDb
