#pragma once

#include <QString>

// The freedesktop trash. Moves the file or folder at path (a link is moved as
// the link) into the user's trash, $XDG_DATA_HOME/Trash (~/.local/share/Trash),
// with its .trashinfo, making the trash folders when missing. An entry on
// another file system than that trash goes to the trash at the top of its own
// file system (.Trash-<uid>), since moving it home would mean a copy.
// Returns the absolute path it has in the trash now. Throws SystemError with
// the system's error number; nothing is moved then and no .trashinfo is left.
QString MoveToTrash(const QString& path);

// The user's own trash folder (absolute, ending in "/Trash").
QString HomeTrashFolder();
