#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <functional>

// Files replaced in one step: at every moment the path holds either the
// whole old content or the whole new one, also when the program or the
// machine stops half-way. The new content goes to a temporary file in the
// same folder, which is synced to disk, renamed over the path, and the
// folder synced after it. A replaced file keeps the old one's permissions.
// Failures throw TarnivoError naming the file, with the system's description;
// the old file is then unchanged and no temporary file is left.

// The new content is what write puts into the open file; write returns false
// (or throws) to give up.
void WriteFileAtomically(const QString& path, const std::function<bool(QIODevice& out)>& write);
void WriteFileAtomically(const QString& path, const QByteArray& content);

// Puts the finished file from in place of to, and from is gone afterwards.
// On one file system this is a rename; across file systems the bytes are
// copied to a temporary file beside to first: copyName when given (a name
// the caller can recognise after a kill; it must not exist), else a name of
// its own.
void MoveFileIntoPlace(const QString& from, const QString& to, const QString& copyName = QString());

// Gives from the name to in one step. Unless replace, an existing to is never
// overwritten, not even one made meanwhile. The folder is synced after it.
// Throws TarnivoError with the system's description.
void RenameIntoPlace(const QString& from, const QString& to, bool replace);
