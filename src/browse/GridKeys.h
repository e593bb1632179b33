#pragma once

#include <QString>

class QFontMetrics;

// Moves of the grid's current cell by the keys. Cells run down a column
// first, so Up and Down stay within a column and Left and Right cross to the
// neighbouring column.
enum class GridMove
{
    None,
    Up,
    Down,
    Left,
    Right,
    Home,
    End,
    PageUp,
    PageDown
};

GridMove GridMoveOfKey(int key);

// The cell a move lands on among count cells placed in rows rows; a page is
// pageColumns columns. With no current cell (-1) every move lands on the
// first cell, End on the last. -1 for an empty grid.
int GridMoveTarget(GridMove move, int current, int count, int rows, int pageColumns);

// A caption line that fits width, cut in the middle with "…" when it does
// not: its start stays, and so does a file name's extension.
QString ElideCaptionLine(const QString& line, const QFontMetrics& metrics, int width);
