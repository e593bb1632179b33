#pragma once

#include <QString>
#include <QStringList>

// Whether a catalogued folder is still there. A folder only counts as gone
// when the file system says so for certain; a folder whose volume is not
// mounted (an unplugged stick, a network share that is not connected) or that
// cannot be looked at is "unavailable", and its catalog rows must be kept.
enum class FolderPresence
{
    Present,
    Gone,
    Unavailable
};

// Rule for "not mounted": the folder is missing (ENOENT/ENOTDIR) and either
//  - a file system listed in /etc/fstab for a prefix of the path, longer than
//    the mount now holding the path, is not mounted; or
//  - the path lies under /media/, /run/media/ or /mnt/ and the mount now
//    holding it is outside that area (only the bare mount folder is left).
// Any other failure to look at the folder (no permission, I/O error, a stale
// network handle) is "unavailable" too.
FolderPresence PresenceOf(const QString& folder);

// The pure part of the rule, for tests: mountPoints are the current mounts,
// fstabPoints the configured ones (each ending in '/').
bool OnAbsentVolume(const QString& folder, const QStringList& mountPoints, const QStringList& fstabPoints);

// Mount points as read from /proc/self/mountinfo and /etc/fstab (ending in '/').
QStringList CurrentMountPoints();
QStringList FstabMountPoints();
