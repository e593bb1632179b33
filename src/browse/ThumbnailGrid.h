#pragma once

#include "browse/FolderListing.h"
#include "browse/GridCells.h"
#include "browse/GridLayout.h"
#include "browse/GridStyle.h"

#include <QElapsedTimer>
#include <QFrame>
#include <QImage>
#include <QList>
#include <QSize>
#include <vector>

class CellPictureSource;
class GridSheetView;
class QKeyEvent;
class QScrollBar;

// The grid panel SSPanel4: the visible area SSPanel2, which paints the cells
// of the virtual sheet PictureFrame1, and the page scroll bar "scroll".
// Cell i shows entry i of the listing set with SetListing. Cells are not
// widgets: only the visible ones are painted, so 30,000 cost little more
// than 30.
//
// Selection follows the mouse as the program always did: Label25 is the
// current cell + 1 (0 for none, the anchor of Shift-clicks), Label26 the cell
// + 1 last clicked with Ctrl or Shift (0 after a plain click). Neither is reset
// by a new listing.
class ThumbnailGrid : public QFrame
{
    Q_OBJECT

public:
    enum class Part
    {
        None,
        Frame,
        Picture,
        Caption
    };
    struct Hit
    {
        int cell = -1;
        Part part = Part::None;
    };

    explicit ThumbnailGrid(QWidget* parent = nullptr);
    ~ThumbnailGrid() override;

    // Looks and sizes; re-lays out the grid (paging back to the first column).
    void SetStyle(const GridStyle& style);
    const GridStyle& Style() const { return style_; }
    void SetCaptionFont(const QFont& font);

    // The listing the cells show. The grid keeps the pointer; call
    // LoadGridCells whenever the listing is rebuilt or reordered.
    void SetListing(const FolderListing* listing);
    const FolderListing* Listing() const { return listing_; }
    int ShownCellCount() const { return cells_.Count(); }

    // One cell per listing entry with a fresh caption, no selection, no
    // picture and a frame in CellBackColor.
    void LoadGridCells();
    // No cells, quietly: the listing is about to be rebuilt.
    void ReleaseCells();
    // Places the cells for the current panel size and resets paging to the
    // first column. Runs by itself when the panel changes size.
    void LayoutGrid();
    const GridLayoutResult& Layout() const { return layout_; }

    // The cells' state: pictures, stale marks, selection, captions due.
    GridCells& Cells() { return cells_; }
    const GridCells& Cells() const { return cells_; }

    // Captions from the listing as it is now (after a sort, a new name or new
    // picture sizes, or a new choice of caption items).
    void RefreshCaptions();
    QString CaptionText(int i) const;

    // The picture the cell paints: its own, else what the picture source
    // has for it (null while that is still being read).
    QImage ShownPicture(int i) const { return Valid(i) ? PictureForPaint(i) : QImage(); }
    void SetPictureSource(CellPictureSource* source);
    // Repaints one cell (a source calls it when a picture arrives).
    void UpdateCell(int i);

    void SelectAll();
    int Label25() const { return label25_; }
    int Label26() const { return label26_; }
    void SetLabel25(int value) { label25_ = value; }
    void SetLabel26(int value) { label26_ = value; }
    // The cell of Label25, -1 when there is none in the listing.
    int CurrentCell() const { return Valid(label25_ - 1) ? label25_ - 1 : -1; }

    // The keys of the focused grid: moves of the current cell (alone, Shift
    // extends from the anchor, Ctrl moves the focus only), Ctrl+Space,
    // Enter, Delete, F2, select all and typed first letters of a name. False
    // for a key it has no use for.
    bool KeyPress(QKeyEvent* event);
    // Whole columns the visible area shows, at least 1.
    int PageColumns() const;
    // Pages the sheet so that cell i's column is in view.
    void ScrollToCell(int i);
    // The whole caption of cell i, one line per CR part.
    QString ToolTipText(int i) const;

    // Paging: the scroll bar's value is the first column shown.
    int ScrollValue() const;
    void SetScrollValue(int value);

    // Cells whose column reaches into the visible area; both -1 when none.
    int FirstVisibleCell() const { return firstVisible_; }
    int LastVisibleCell() const { return lastVisible_; }

    // Pixel rectangles in the visible area's coordinates.
    QRect FrameRect(int i) const;
    QRect CaptionRect(int i) const;
    QRect PictureRect(int i) const; // not cut off by the frame
    Hit HitTest(const QPoint& pos) const;

    QWidget* VisibleArea() const;
    QScrollBar* ScrollBar() const { return scroll_; }

signals:
    // The status line of a mouse-down on a cell, also the progress texts of
    // LoadGridCells (empty when done).
    void statusTextChanged(const QString& text);
    // Right button on cell i, after the selection step: pop up the cell menu.
    void cellMenuRequested(int i, const QPoint& globalPos);
    // Double-click on the picture of cell i: open its file.
    void cellActivated(int i);
    // The cells now reaching into the visible area (both -1 for none), so
    // that a picture source can decode them first.
    void visibleRangeChanged(int first, int last);
    void selectionChanged();
    // Delete and F2 on the focused grid: the delete and rename commands.
    void deleteRequested();
    void renameRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // count cells, as a new listing has them, and the view told.
    void ResetCells(int count);
    friend class GridSheetView;

    int Count() const;
    bool Valid(int i) const { return i >= 0 && i < Count(); }
    GridLayoutInput LayoutInput() const;
    int ScrollHeightTwips() const;
    void PlaceChildren();
    void OnScroll(int value);
    void UpdateVisibleRange();
    QPoint CellOrigin(double sheetX, int sheetY) const;

    // Mouse steps, in the order the mouse gives them.
    void CellMouseDown(int i, Qt::MouseButton button, int shiftState, const QPoint& globalPos);
    void CellMouseUp(int i, int shiftState);
    void SelectOnly(int i);
    // The current cell moved to i by a key with this shift state.
    void KeyMoveTo(int i, int shiftState);
    bool TypeAhead(const QString& text);
    void NotifySelection();
    QImage PictureForPaint(int i) const;

    GridStyle style_;
    const FolderListing* listing_ = nullptr;
    CellPictureSource* source_ = nullptr;
    int label25_ = 0;
    int label26_ = 0;
    // Where Shift with a key extends from: the last cell chosen without Shift.
    int keyAnchor_ = -1;
    QString typeAhead_;
    QElapsedTimer typeAheadClock_;

    // Captions are not kept: each is made from the listing when painted or
    // asked for, so 100,000 cells format only the visible ones.
    GridCells cells_;

    GridLayoutInput input_;
    GridLayoutResult layout_;
    double sheetLeft_ = 0; // twips, 0 or negative when paged
    int firstVisible_ = -1;
    int lastVisible_ = -1;

    GridSheetView* view_ = nullptr;
    QScrollBar* scroll_ = nullptr;
};
