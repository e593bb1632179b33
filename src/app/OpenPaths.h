#pragma once

#include <QString>
#include <QStringList>

class FileSelect;
class QTreeWidgetItem;

// Paths given to the program from outside (its command line, a second
// start), made absolute against workingFolder and cleaned.
QStringList AbsolutePaths(const QStringList& arguments, const QString& workingFolder);

// The tree's node of folder (ending in '/'): the nodes down to it read and
// expanded, the folder node itself left as it was. Null when no root holds
// it or a folder on the way is not there.
QTreeWidgetItem* RevealFolder(FileSelect& window, const QString& folder);

// Opens what the desktop handed over: a folder becomes the current one; files
// open their folder (that of the first) with those of them the grid lists
// selected and the first current, and one picture alone opens in the
// viewer. A path that names nothing gets the folder message. Nothing is done
// for an empty list.
void OpenPaths(FileSelect& window, const QStringList& paths);

// The same once no long operation runs: none changes the listing under one.
void OpenPathsWhenIdle(FileSelect& window, const QStringList& paths);
