#pragma once

#include <QString>

// One file copied, moved or deleted, for the file operations and the folder
// copy. Every failure throws TarnivoError whose Description() is the system's
// text for the error (or, for a refusal of the program's own, a short text
// naming the paths), ready to follow a command's label.

// Puts a complete copy of source at target: the bytes, the permission bits
// and the access and modification times, so a thumbnail registered for the
// copy is as current as the original's.
//
// The bytes go to a file in target's folder that has no name (O_TMPFILE), or
// a hidden temporary name where the file system cannot do that, and it takes
// target's name only when it is complete. So a copy that fails (a full or
// read-only file system, a source that vanished or cannot be read) leaves no
// half file, and a file already at target stays intact until the complete new
// one replaces it. The kernel moves the bytes (copy_file_range: a reflink or a
// server-side copy where the file system offers one), else read and write do.
//
// Refused, with nothing written, when source and target are the same file
// (the same device and inode, whatever names or links lead there), and when
// source is not a regular file (or a link to one).
struct CopyOptions
{
    // Also gives the copy source's owner and group where the process may.
    bool keepOwner = false;
    // A file at target is replaced; otherwise the copy fails with EEXIST and
    // target stays as it was.
    bool replace = true;
    // The copy's data reaches the disk before it takes its name: wanted when
    // the original is deleted next (a move across file systems). Otherwise
    // the copy is as safe against a crash as cp's.
    bool sync = false;
};
void CopyFileTo(const QString& source, const QString& target, const CopyOptions& options = {});

// Moves source to target, replacing a file there. On one file system this is
// a rename; across file systems CopyFileTo (owner kept) and then the source is
// deleted. When that delete fails, both files stay and the error is thrown:
// a move never loses a file. Refused like CopyFileTo for the same file.
void MoveFileTo(const QString& source, const QString& target);

// Deletes the file at path for good (not to the trash). A link is removed, not
// what it points to.
void RemoveFile(const QString& path);

// What is at path, a final link not followed: a link, a special file or a
// regular file count as a file that a copy would replace.
enum class PathKind
{
    Nothing,
    Folder,
    File
};
// Throws when the path cannot be looked at (other than nothing being there).
PathKind KindAtPath(const QString& path);
