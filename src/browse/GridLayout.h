#pragma once

// Geometry of the thumbnail grid in twips, as a pure function of the panel
// sizes, the cell sizes, the gaps and the number of cells. Cells run down a
// column first, then to the next column; the scroll bar pages whole columns.

struct GridLayoutInput
{
    int panel2Width = 0; // the visible area SSPanel2
    int panel2Height = 0;
    int panel4Width = 0; // the grid panel SSPanel4 around it
    int panel4Height = 0;
    int scrollHeight = 0;  // the scroll bar's height, taken off whether it shows or not
    int frameWidth = 0;    // W
    int frameHeight = 0;   // H
    int captionWidth = 0;  // NW
    int captionHeight = 0; // NH
    double cellGapX = 0;
    int cellGapY = 0;
    int count = 0;
};

struct GridLayoutResult
{
    bool sheetVisible = false; // false for an empty listing: no sheet, no scroll bar
    int rows = 0;
    int cols = 0;
    double sheetWidth = 0;
    int sheetHeight = 0;
    bool scrollVisible = false;
    int scrollLeft = 0;
    int scrollTop = 0;
    int scrollWidth = 0;
    int scrollMaximum = 0;
    double offset = 0; // (NW - W) / 2: frames sit this far right of their captions
};

struct CellPlacement
{
    double frameLeft = 0;
    int frameTop = 0;
    double captionLeft = 0;
    int captionTop = 0;
};

GridLayoutResult LayoutGridGeometry(const GridLayoutInput& in);

// Where cell i sits on the sheet (sheet coordinates, before paging).
CellPlacement PlaceCell(const GridLayoutInput& in, const GridLayoutResult& layout, int i);

// The sheet's left edge for a scroll bar value: one column per step.
double SheetLeftForScroll(const GridLayoutInput& in, int scrollValue);
