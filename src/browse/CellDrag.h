#pragma once

#include <QList>
#include <QPixmap>
#include <QString>
#include <QStringList>

class QMimeData;

// What a drag of grid cells carries: the folder the cells show, the cell whose
// picture was dragged, and the cells that were selected when it began. For
// other programs it also carries the selected cells' files.
struct CellDragData
{
    QString sourceFolder;
    int draggedCell = -1;
    QList<int> selectedCells;
    QStringList filePaths; // full paths, not read back from the program's own data
};

inline constexpr char CellDragMimeType[] = "application/x-tarnivo-cells";
// The file managers' copy list: "copy", then one URL a line.
inline constexpr char GnomeCopiedFilesMimeType[] = "x-special/gnome-copied-files";

// The program's own data, and the files as text/uri-list and as the file
// managers' copy list.
QMimeData* MakeCellDragMimeData(const CellDragData& data);
// False when the mime data holds no cells of the grid (or garbled ones).
bool ReadCellDragMimeData(const QMimeData* mime, CellDragData& data);
// The local files a drop from another program names, in its order; folders
// and remote addresses are left out.
QStringList DroppedLocalFiles(const QMimeData* mime);

// Pointer pictures shown while cells are dragged: move, and copy (with a plus).
QPixmap MoveDragPicture();
QPixmap CopyDragPicture();
