#include "browse/GridLayout.h"

#include <cmath>

namespace {

// Nearest integer, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
int RoundHalfEven(double v)
{
    const double r = std::round(v);
    if (std::fabs(v - std::trunc(v)) == 0.5)
        return int(2.0 * std::round(v / 2.0));
    return int(r);
}

} // namespace

GridLayoutResult LayoutGridGeometry(const GridLayoutInput& in)
{
    GridLayoutResult r;
    r.offset = (in.captionWidth - in.frameWidth) / 2.0;
    if (in.count <= 0)
        return r;
    r.sheetVisible = true;

    const int sheetTop = 0;
    const int rowPitch = in.frameHeight + in.captionHeight + in.cellGapY;
    const int room = in.panel2Height - sheetTop - in.scrollHeight + in.cellGapY;
    // A visible area too low for one row (or a degenerate pitch) still gets
    // one row: the cells then reach below the visible area instead of the
    // layout failing, and paging by columns keeps working.
    r.rows = rowPitch > 0 ? int(std::floor(double(room) / rowPitch)) : 1;
    if (r.rows < 1)
        r.rows = 1;
    r.cols = in.count / r.rows + (in.count % r.rows != 0 ? 1 : 0);

    r.sheetWidth =
        double(in.frameWidth) * r.cols + in.cellGapX * (r.cols - 1) + 15 + (in.captionWidth - in.frameWidth);
    r.sheetHeight = (in.frameHeight + in.captionHeight) * r.rows + in.cellGapY * (r.rows - 1) + 15;

    if (r.sheetWidth > in.panel2Width) {
        const double excess = r.sheetWidth - in.panel2Width;
        const double pitch = in.frameWidth + in.cellGapX;
        r.scrollVisible = true;
        r.scrollWidth = in.panel4Width - 30;
        r.scrollTop = in.panel4Height - in.scrollHeight - 15;
        r.scrollLeft = 15;
        r.scrollMaximum = pitch > 0 ? RoundHalfEven(excess / pitch + 1) : 0;
    }
    return r;
}

CellPlacement PlaceCell(const GridLayoutInput& in, const GridLayoutResult& layout, int i)
{
    const int rows = layout.rows > 0 ? layout.rows : 1;
    const int col = i / rows;
    const int row = i % rows;
    const double x = (in.frameWidth + in.cellGapX) * col;
    const int y = row * (in.frameHeight + in.captionHeight + in.cellGapY);
    CellPlacement p;
    p.frameTop = y;
    p.frameLeft = layout.offset + x;
    p.captionTop = in.frameHeight + y;
    p.captionLeft = x;
    return p;
}

double SheetLeftForScroll(const GridLayoutInput& in, int scrollValue)
{
    return -(in.frameWidth + in.cellGapX) * scrollValue;
}
