#pragma once

#include <QList>
#include <QPixmap>
#include <QString>

class QMimeData;

// What a drag of grid cells carries: the folder the cells show, the cell whose
// picture was dragged, and the cells that were selected when it began.
struct CellDragData
{
    QString sourceFolder;
    int draggedCell = -1;
    QList<int> selectedCells;
};

inline constexpr char CellDragMimeType[] = "application/x-tarnivo-cells";

QMimeData* MakeCellDragMimeData(const CellDragData& data);
// False when the mime data holds no cells of the grid (or garbled ones).
bool ReadCellDragMimeData(const QMimeData* mime, CellDragData& data);

// Pointer pictures shown while cells are dragged: move, and copy (with a plus).
QPixmap MoveDragPicture();
QPixmap CopyDragPicture();
