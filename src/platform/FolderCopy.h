#pragma once

#include "platform/Error.h"
#include "platform/FileCopy.h"

#include <QString>
#include <optional>

// The file-system steps of a folder move or copy. Every failure throws
// SystemError with the system's error number and description.

// CopyFileTo for the files of a folder copy: synced before it takes its name,
// an existing to replaced only when replace is set, the owner kept (where the
// process may) when keepOwner is set, as a move does.
void CopyFileInPlace(const QString& from, const QString& to, bool replace, bool keepOwner = false);

// What the symbolic link at path holds, as written in it.
QString LinkText(const QString& path);
// Makes a symbolic link holding text at path (replacing what is there only
// when replace is set, in one step).
void MakeLink(const QString& text, const QString& path, bool replace);

// Gives from the name to in one step; an existing to is replaced only when
// replace is set. Fails with EXDEV across file systems.
void RenamePath(const QString& from, const QString& to, bool replace);

// mkdir with mode (less the umask); a folder already there is no failure
// when existingIsFine.
void MakeFolder(const QString& path, bool existingIsFine = false, unsigned mode = 0777);
// Makes a folder that is open to its owner alone (0700, whatever the umask);
// false when a folder was there already (then it is left as it is). Throws
// SystemError otherwise.
bool MakePrivateFolder(const QString& path);
// Removes an empty folder; false when it still holds something.
bool RemoveEmptyFolder(const QString& path);

// What a folder copy keeps of a folder: its permission bits, owner and
// access and modification times, read without following a final link.
struct FolderStamp
{
    unsigned mode = 0755; // permission bits with set-ID and sticky bits
    unsigned owner = 0;
    unsigned group = 0;
    qint64 accessedNs = 0; // since the epoch
    qint64 modifiedNs = 0;
};
// Throws SystemError when path cannot be looked at.
FolderStamp StampOf(const QString& path);
// Gives the folder at path the stamp's mode and times (and its owner and
// group too, where the process may, when withOwner). The owner goes first,
// as changing it can clear set-ID bits that the mode then restores. Throws
// SystemError on the first step that fails.
void ApplyStamp(const QString& path, const FolderStamp& stamp, bool withOwner);

// The file system of the entry at path itself (a link is not followed);
// nothing when there is no entry.
std::optional<quint64> EntryDevice(const QString& path);

// The system's errors for what stops a folder move or copy before a call
// fails by itself: nothing there, no folder, something in the way, a folder
// where a file should go, a copy that is not whole.
enum class TransferFault
{
    Missing,
    NotAFolder,
    InTheWay,
    IsAFolder,
    Incomplete
};
SystemError TransferError(TransferFault fault);
// The rename failed only because the two paths lie on two file systems.
bool IsCrossDevice(const SystemError& error);
