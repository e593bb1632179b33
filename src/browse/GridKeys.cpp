/*
 * Turns key codes into moves, works out the cell a move lands on, and shortens caption lines to a
 * pixel width. The functions keep no state: the caller passes in the current cell, the grid's
 * shape and the font metrics. Cell numbers run down each column, so a cell's row is its index
 * modulo rows and its column the quotient.
 */
#include "browse/GridKeys.h"

#include <QFontMetrics>
#include <algorithm>

GridMove GridMoveOfKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
        return GridMove::Up;
    case Qt::Key_Down:
        return GridMove::Down;
    case Qt::Key_Left:
        return GridMove::Left;
    case Qt::Key_Right:
        return GridMove::Right;
    case Qt::Key_Home:
        return GridMove::Home;
    case Qt::Key_End:
        return GridMove::End;
    case Qt::Key_PageUp:
        return GridMove::PageUp;
    case Qt::Key_PageDown:
        return GridMove::PageDown;
    default:
        return GridMove::None;
    }
}

int GridMoveTarget(GridMove move, int current, int count, int rows, int pageColumns)
{
    if (count <= 0)
        return -1;
    if (move == GridMove::None)
        return current >= 0 && current < count ? current : -1;
    // End comes before the test for a missing current cell, because it must reach the last cell
    // even from -1.
    if (move == GridMove::End)
        return count - 1;
    if (current < 0 || current >= count || move == GridMove::Home)
        return 0;
    rows = std::max(1, rows);
    pageColumns = std::max(1, pageColumns);
    const int row = current % rows;
    // With 10 cells in 4 rows the columns hold 0-3, 4-7 and 8-9, so the last column is 9 / 4 = 2.
    const int lastColumn = (count - 1) / rows;
    // Into a column that may be short: its last cell when the row is missing.
    auto inColumn = [&](int column) { return std::min(count - 1, column * rows + row); };
    switch (move) {
    case GridMove::Up:
        return row > 0 ? current - 1 : current;
    case GridMove::Down:
        return row < rows - 1 && current + 1 < count ? current + 1 : current;
    case GridMove::Left:
        // No clamp is needed to the left: only the last column can be short.
        return current >= rows ? current - rows : current;
    case GridMove::Right:
        // In that grid, Right from cell 7 (row 3) aims at 2 * 4 + 3 = 11, which inColumn limits to
        // 9.
        return current / rows < lastColumn ? inColumn(current / rows + 1) : current;
    case GridMove::PageUp:
        return inColumn(std::max(0, current / rows - pageColumns));
    case GridMove::PageDown:
        return inColumn(std::min(lastColumn, current / rows + pageColumns));
    default:
        return current;
    }
}

namespace {

// The extension of a file name: a last dot not at the start, followed by a
// few characters and no blank (a date or a number with dots is no name).
int ExtensionStart(const QString& line)
{
    const int dot = int(line.lastIndexOf(QLatin1Char('.')));
    if (dot <= 0)
        return -1;
    // The length counts the dot, so one to nine characters may follow it; ".jpg" has length 4.
    const int length = int(line.size()) - dot;
    if (length < 2 || length > 10)
        return -1;
    for (int k = dot + 1; k < line.size(); ++k)
        if (line[k].isSpace())
            return -1;
    return dot;
}

} // namespace

QString ElideCaptionLine(const QString& line, const QFontMetrics& metrics, int width)
{
    if (metrics.horizontalAdvance(line) <= width)
        return line;
    const QString ellipsis(QChar(0x2026));
    const int dot = ExtensionStart(line);
    if (dot > 0) {
        const QString extension = line.mid(dot);
        const QString body = line.left(dot);
        // The extension's width is set aside first, and only the body is cut to what remains.
        const int room = width - metrics.horizontalAdvance(extension);
        if (room > 0) {
            const QString cut = metrics.elidedText(body, Qt::ElideMiddle, room);
            if (!cut.isEmpty() && cut != ellipsis)
                return cut + extension;
        }
        // Too narrow for Qt to keep any of the body: its first character.
        const QString start = body.left(1) + ellipsis + extension;
        if (metrics.horizontalAdvance(start) <= width)
            return start;
    }
    const QString cut = metrics.elidedText(line, Qt::ElideMiddle, width);
    // When the middle cut leaves nothing at all, a cut at the right end is tried instead.
    return cut.isEmpty() ? metrics.elidedText(line, Qt::ElideRight, width) : cut;
}
