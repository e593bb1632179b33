/*
 * Lays out, scrolls, hit-tests and selects the cells of a folder listing on one wide sheet, where
 * cells run down a column and then on to the next. Geometry is kept in twips and turned into
 * pixels for rectangles and child widgets. LayoutGrid fills input_ and layout_; rectangles, hit
 * test and visible range are worked out from these and sheetLeft_, which the scroll bar moves.
 * Mouse and key steps set the selection quietly, update label25_, label26_ and keyAnchor_, then
 * report through NotifySelection. After SetListing, LoadGridCells makes the cells, and LayoutGrid
 * must run before the geometry knows their new count.
 */
#include "browse/ThumbnailGrid.h"

#include "browse/CellCaption.h"
#include "browse/CellPictureSource.h"
#include "browse/GridAccessible.h"
#include "browse/GridKeys.h"
#include "browse/GridSheetView.h"
#include "platform/AccessibleName.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest pixel: at 15 twips per pixel, 22 twips give 1 and 23 give 2. The divisor
// must not be 0.
int ToPixels(double twips, double twipsPerPixel)
{
    return int(std::lround(twips / twipsPerPixel));
}

} // namespace

ThumbnailGrid::ThumbnailGrid(QWidget* parent) : QFrame(parent)
{
    NameForBus(this, QStringLiteral("SSPanel4"));
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(1);
    InstallGridAccessibility();

    // Both children must exist before LayoutGrid below, which places them and reads their sizes.
    view_ = new GridSheetView(this);
    scroll_ = new QScrollBar(Qt::Horizontal, this);
    NameForBus(scroll_, QStringLiteral("scroll"));
    scroll_->setSingleStep(1);
    scroll_->setPageStep(1);
    scroll_->hide();
    connect(scroll_, &QScrollBar::valueChanged, this, &ThumbnailGrid::OnScroll);
    cells_.cellChanged = [this](int i) { UpdateCell(i); };
    cells_.selectionChanged = [this] { NotifySelection(); };
    cells_.allChanged = [this] { view_->update(); };
    LayoutGrid();
}

ThumbnailGrid::~ThumbnailGrid() = default;

QWidget* ThumbnailGrid::VisibleArea() const
{
    return view_;
}

int ThumbnailGrid::Count() const
{
    return cells_.Count();
}

void ThumbnailGrid::SetStyle(const GridStyle& style)
{
    style_ = style;
    // Every conversion to pixels divides by these, so a zero or negative value is replaced before
    // LayoutGrid uses it.
    if (style_.twipsPerPixelX <= 0)
        style_.twipsPerPixelX = 15;
    if (style_.twipsPerPixelY <= 0)
        style_.twipsPerPixelY = 15;
    style_.bevelWidth = std::clamp(style_.bevelWidth, 1, 3);
    LayoutGrid();
}

void ThumbnailGrid::SetCaptionFont(const QFont& font)
{
    style_.captionFont = font;
    view_->update();
}

// Only the pointer changes here; the number of cells stays as it was until LoadGridCells or
// ReleaseCells.
void ThumbnailGrid::SetListing(const FolderListing* listing)
{
    listing_ = listing;
}

void ThumbnailGrid::LoadGridCells()
{
    emit statusTextChanged(QStringLiteral("コントロールの Load中．．．"));
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);

    ResetCells(listing_ ? listing_->Count() : 0);

    QGuiApplication::restoreOverrideCursor();
    emit statusTextChanged(QString());
}

void ThumbnailGrid::ReleaseCells()
{
    ResetCells(0);
}

void ThumbnailGrid::ResetCells(int count)
{
    // The view drops its accessible cells while the old cells still exist. UpdateVisibleRange has
    // to come after Reset, as it reads the new count. input_ and layout_ are not renewed here.
    view_->ResetAccessibleCells();
    cells_.Reset(count);
    UpdateVisibleRange();
    view_->update();
}

// Turns the panel's pixels into the twips the layout works in. The inner area is 30 twips smaller,
// 15 on each side, which matches the offset in PlaceChildren: a panel 800 pixels wide at 15 twips
// per pixel gives 12000 and 11970.
GridLayoutInput ThumbnailGrid::LayoutInput() const
{
    GridLayoutInput in;
    in.panel4Width = int(std::lround(width() * style_.twipsPerPixelX));
    in.panel4Height = int(std::lround(height() * style_.twipsPerPixelY));
    in.panel2Width = in.panel4Width - 30;
    in.panel2Height = in.panel4Height - 30;
    in.scrollHeight = ScrollHeightTwips();
    in.frameWidth = style_.frameWidth;
    in.frameHeight = style_.frameHeight;
    in.captionWidth = style_.captionWidth;
    in.captionHeight = style_.captionHeight;
    in.cellGapX = style_.cellGapX;
    in.cellGapY = style_.cellGapY;
    in.count = Count();
    return in;
}

// Taken from the size hint, not the current height, because the layout needs it before the bar has
// been placed or shown.
int ThumbnailGrid::ScrollHeightTwips() const
{
    return int(std::lround(scroll_->sizeHint().height() * style_.twipsPerPixelY));
}

// The order matters: the geometry needs fresh input, and UpdateVisibleRange needs both sheetLeft_
// back at 0 and the view's new width.
void ThumbnailGrid::LayoutGrid()
{
    input_ = LayoutInput();
    layout_ = LayoutGridGeometry(input_);
    sheetLeft_ = 0;
    PlaceChildren();
    UpdateVisibleRange();
    view_->update();
}

void ThumbnailGrid::PlaceChildren()
{
    const double tx = style_.twipsPerPixelX;
    const double ty = style_.twipsPerPixelY;
    // A panel narrower or lower than the 30 twip border gives a negative inner size, hence the
    // floor of 0.
    view_->setGeometry(ToPixels(15, tx), ToPixels(15, ty), std::max(0, ToPixels(input_.panel2Width, tx)),
                       std::max(0, ToPixels(input_.panel2Height, ty)));

    scroll_->hide();
    if (!layout_.scrollVisible)
        return;
    {
        // Without the blocker, a changed value would run OnScroll in the middle of the layout;
        // LayoutGrid has already reset sheetLeft_ and updates the range itself afterwards.
        const QSignalBlocker block(scroll_);
        scroll_->setMinimum(0);
        scroll_->setMaximum(layout_.scrollMaximum);
        scroll_->setValue(0);
    }
    scroll_->setGeometry(ToPixels(layout_.scrollLeft, tx), ToPixels(layout_.scrollTop, ty),
                         std::max(0, ToPixels(layout_.scrollWidth, tx)), scroll_->sizeHint().height());
    scroll_->show();
    scroll_->raise();
}

void ThumbnailGrid::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    LayoutGrid();
}

int ThumbnailGrid::ScrollValue() const
{
    return scroll_->value();
}

// The bar limits the value to its range and, if it changes, calls OnScroll, which moves the sheet.
void ThumbnailGrid::SetScrollValue(int value)
{
    scroll_->setValue(value);
}

void ThumbnailGrid::OnScroll(int value)
{
    sheetLeft_ = SheetLeftForScroll(input_, value);
    UpdateVisibleRange();
    view_->update();
}

// Finds the columns that reach into the view, then turns them into a range of cells. Take pitch
// 1600, frame and caption 1500 wide, offset 0, sheetLeft_ -3200, area 4800, 3 rows and 17 cells:
// the estimates are columns 1 and 5, the exact tests trim them to 2 and 4, and the range is cells
// 6 to 14.
void ThumbnailGrid::UpdateVisibleRange()
{
    int first = -1;
    int last = -1;
    const int n = Count();
    if (layout_.sheetVisible && n > 0 && layout_.rows > 0) {
        const double pitch = style_.frameWidth + style_.cellGapX;
        // A column reaches from its caption's or its frame's left edge,
        // whichever is further left, to the further right edge.
        const double extentLeft = std::min(0.0, layout_.offset);
        const double extentRight = std::max(double(style_.captionWidth), layout_.offset + style_.frameWidth);
        const double areaWidth = view_->width() * style_.twipsPerPixelX;
        // Rounds up, so a partly filled last column counts: 17 cells in 3 rows make 6 columns.
        const int cols = (n + layout_.rows - 1) / layout_.rows;
        int c0 = 0;
        int c1 = cols - 1;
        if (pitch > 0) {
            // The divisions give estimates that may be a column too wide; the two loops then drop
            // columns that only touch the edge or lie outside it.
            c0 = std::max(0, int(std::floor((-sheetLeft_ - extentRight) / pitch)));
            c1 = std::min(cols - 1, int(std::ceil((areaWidth - sheetLeft_ - extentLeft) / pitch)));
            while (c0 <= c1 && sheetLeft_ + c0 * pitch + extentRight <= 0)
                ++c0;
            while (c1 >= c0 && sheetLeft_ + c1 * pitch + extentLeft >= areaWidth)
                --c1;
        }
        if (c0 <= c1) {
            first = c0 * layout_.rows;
            last = std::min(n - 1, (c1 + 1) * layout_.rows - 1);
        }
    }
    // Reports changes only, so new cells that give the same range as before emit nothing here.
    if (first != firstVisible_ || last != lastVisible_) {
        firstVisible_ = first;
        lastVisible_ = last;
        if (QAccessible::isActive()) {
            QAccessibleEvent changed(view_, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&changed);
        }
        emit visibleRangeChanged(first, last);
    }
}

QRect ThumbnailGrid::FrameRect(int i) const
{
    // PlaceCell gives a position on the sheet; adding sheetLeft_ turns it into one in the view.
    // Paging is horizontal, so the top needs no shift.
    const CellPlacement p = PlaceCell(input_, layout_, i);
    const double tx = style_.twipsPerPixelX;
    const double ty = style_.twipsPerPixelY;
    return QRect(ToPixels(sheetLeft_ + p.frameLeft, tx), ToPixels(p.frameTop, ty),
                 ToPixels(style_.frameWidth, tx), ToPixels(style_.frameHeight, ty));
}

QRect ThumbnailGrid::CaptionRect(int i) const
{
    const CellPlacement p = PlaceCell(input_, layout_, i);
    const double tx = style_.twipsPerPixelX;
    const double ty = style_.twipsPerPixelY;
    return QRect(ToPixels(sheetLeft_ + p.captionLeft, tx), ToPixels(p.captionTop, ty),
                 ToPixels(style_.captionWidth, tx), ToPixels(style_.captionHeight, ty));
}

// Centres the cell's own picture on its frame; a picture from the source does not count here. A
// larger picture gets a negative offset and sticks out on both sides: 140 pixels on a frame of 100
// start 20 to its left.
QRect ThumbnailGrid::PictureRect(int i) const
{
    if (!cells_.HasPicture(i))
        return QRect();
    const QSize s = cells_.PictureSize(i);
    const QRect frame = FrameRect(i);
    return QRect(frame.x() + (frame.width() - s.width()) / 2, frame.y() + (frame.height() - s.height()) / 2,
                 s.width(), s.height());
}

// Estimates column and row from the position, then tests the real rectangles of the cells around
// them, so the cost does not grow with the listing while pitch is positive.
ThumbnailGrid::Hit ThumbnailGrid::HitTest(const QPoint& pos) const
{
    const int n = Count();
    if (!layout_.sheetVisible || n == 0 || !view_->rect().contains(pos))
        return {};
    const int rows = std::max(1, layout_.rows);
    const int cols = (n + rows - 1) / rows;
    const double pitch = style_.frameWidth + style_.cellGapX;
    const int rowPitch = style_.frameHeight + style_.captionHeight + style_.cellGapY;
    const double x = pos.x() * style_.twipsPerPixelX - sheetLeft_;
    const double y = pos.y() * style_.twipsPerPixelY;
    const int colGuess = pitch > 0 ? int(std::floor(x / pitch)) : 0;
    const int rowGuess = rowPitch > 0 ? int(std::floor(y / rowPitch)) : 0;
    // Wide captions reach under neighbouring columns; a later cell lies on
    // top of an earlier one, and a frame on top of its caption.
    const int reach =
        pitch > 0 ? int(std::ceil(std::max(style_.captionWidth, style_.frameWidth) / pitch)) + 1 : cols;
    // Columns go from right to left and rows from the bottom up, so the cell on top is met first.
    // With captions of 3000, frames of 1500 and pitch 1600, reach is 3 columns to each side.
    for (int c = std::min(cols - 1, colGuess + reach); c >= std::max(0, colGuess - reach); --c) {
        for (int r = std::min(rows - 1, rowGuess + 1); r >= std::max(0, rowGuess - 1); --r) {
            const int i = c * rows + r;
            // The last column may have fewer cells than rows.
            if (i >= n)
                continue;
            const QRect frame = FrameRect(i);
            if (frame.contains(pos)) {
                // A picture larger than its frame counts only where it lies inside the frame.
                const bool onPicture =
                    cells_.HasPicture(i) && PictureRect(i).intersected(frame).contains(pos);
                return {i, onPicture ? Part::Picture : Part::Frame};
            }
            if (CaptionRect(i).contains(pos))
                return {i, Part::Caption};
        }
    }
    return {};
}

void ThumbnailGrid::RefreshCaptions()
{
    cells_.InvalidateCaptions();
}

QString ThumbnailGrid::CaptionText(int i) const
{
    // The listing can be shorter than the cells if it was rebuilt since they were made; such cells
    // have no caption.
    if (!Valid(i) || !listing_ || i >= listing_->Count())
        return QString();
    return CellCaption((*listing_)[i], style_.captionItems);
}

void ThumbnailGrid::SetPictureSource(CellPictureSource* source)
{
    source_ = source;
    view_->update();
}

QImage ThumbnailGrid::PictureForPaint(int i) const
{
    const QImage stored = cells_.OwnPicture(i);
    if (!stored.isNull() || !source_)
        return stored;
    return source_->CellPicture(i);
}

void ThumbnailGrid::UpdateCell(int i)
{
    // When nothing is visible both bounds are -1, so every cell is turned away here.
    if (!Valid(i) || i < firstVisible_ || i > lastVisible_)
        return;
    view_->update(FrameRect(i).united(CaptionRect(i)));
}

// Visits every cell and notifies nobody; callers set the labels first and then call
// NotifySelection, so listeners see both in step.
void ThumbnailGrid::SelectOnly(int i)
{
    for (int k = 0; k < Count(); ++k)
        cells_.SetSelectedQuietly(k, k == i);
}

void ThumbnailGrid::SelectAll()
{
    const int n = Count();
    for (int k = 0; k < n; ++k)
        cells_.SetSelectedQuietly(k, true);
    // The last cell becomes the current one. A label26_ above 0 also makes a later right click
    // keep this selection.
    label25_ = n;
    label26_ = n;
    NotifySelection();
}

void ThumbnailGrid::NotifySelection()
{
    // The focus frame follows the current cell.
    if (view_->hasFocus())
        view_->update();
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(view_, QAccessible::SelectionWithin);
        QAccessible::updateAccessibility(&changed);
    }
    emit selectionChanged();
}

// A shiftState of 1 is Shift and 2 is Ctrl; any other value is treated as a plain click. label25_
// and label26_ hold the cell number plus 1, keyAnchor_ the number itself.
void ThumbnailGrid::CellMouseDown(int i, Qt::MouseButton button, int shiftState, const QPoint& globalPos)
{
    if (!Valid(i))
        return;
    typeAhead_.clear();
    if (listing_ && i < listing_->Count())
        emit statusTextChanged(CellStatusText((*listing_)[i]));

    if (button == Qt::RightButton) {
        // After a Ctrl- or Shift-click the menu acts on the selection made.
        if (label26_ == 0) {
            SelectOnly(i);
            label25_ = i + 1;
            NotifySelection();
        }
        emit cellMenuRequested(i, globalPos);
        return;
    }

    if (shiftState == 2) {
        // Ctrl with the mouse only adds a cell; Ctrl+Space in KeyPress is what can take one out
        // again.
        cells_.SetSelectedQuietly(i, true);
        label25_ = i + 1;
        label26_ = i + 1;
        keyAnchor_ = i;
    } else if (shiftState == 1) {
        // label25_ stays as it is, so further Shift-clicks extend from the same cell. With
        // label25_ 5, a click on cell 7 selects cells 4 to 7. Cells outside the span keep their
        // state, unlike in KeyMoveTo.
        label26_ = i + 1;
        if (label25_ <= 0)
            return;
        // The anchor may be left over from a longer listing.
        const int anchor = std::min(label25_ - 1, Count() - 1);
        for (int k = std::min(anchor, i); k <= std::max(anchor, i); ++k)
            cells_.SetSelectedQuietly(k, true);
    } else {
        // A selected cell keeps the others, so that all of them can be dragged.
        if (!cells_.IsSelected(i))
            SelectOnly(i);
        // label26_ back at 0 tells a later right click that it may select its own cell alone.
        label25_ = i + 1;
        label26_ = 0;
        keyAnchor_ = i;
    }
    NotifySelection();
}

// Completes a plain click: mouse-down left the other selected cells alone, and here they are
// dropped. Calling this after a drag would lose the dragged selection.
void ThumbnailGrid::CellMouseUp(int i, int shiftState)
{
    if (!Valid(i) || shiftState == 1 || shiftState == 2)
        return;
    SelectOnly(i);
    label25_ = i + 1;
    label26_ = 0;
    keyAnchor_ = i;
    NotifySelection();
}

int ThumbnailGrid::PageColumns() const
{
    const double pitch = style_.frameWidth + style_.cellGapX;
    if (pitch <= 0)
        return 1;
    const double areaWidth = view_->width() * style_.twipsPerPixelX;
    // The last column needs no gap after it, so one gap is added to the area: with frame 1500, gap
    // 100 and area 4700 this gives 3, where 4700 / 1600 would give 2.
    return std::max(1, int(std::floor((areaWidth + style_.cellGapX) / pitch)));
}

void ThumbnailGrid::ScrollToCell(int i)
{
    if (!Valid(i) || layout_.rows <= 0 || !scroll_->isVisible())
        return;
    // Moves the sheet no further than needed. With 3 rows, cell 20 is in column 6; if 3 columns
    // are shown from column 2 on, the value becomes 4 and column 6 is the last one in view.
    const int column = i / layout_.rows;
    const int first = scroll_->value();
    const int shown = PageColumns();
    if (column < first)
        scroll_->setValue(column);
    else if (column >= first + shown)
        scroll_->setValue(column - shown + 1);
}

QString ThumbnailGrid::ToolTipText(int i) const
{
    QString text = CaptionText(i);
    text.replace(QChar(13), QChar(10));
    return text;
}

// Leaves typeAhead_ alone, because TypeAhead moves through here while a prefix is still being
// typed.
void ThumbnailGrid::KeyMoveTo(int i, int shiftState)
{
    if (!Valid(i))
        return;
    if (shiftState == 1) {
        // The anchor may be left over from a longer listing.
        int anchor = Valid(keyAnchor_) ? keyAnchor_ : CurrentCell();
        if (anchor < 0)
            anchor = i;
        // The anchor stays put while Shift is held, so the span can shrink again: from anchor 4, a
        // move to 7 selects 4 to 7, and a move back to 5 leaves 4 and 5.
        keyAnchor_ = anchor;
        for (int k = 0; k < Count(); ++k)
            cells_.SetSelectedQuietly(k, k >= std::min(anchor, i) && k <= std::max(anchor, i));
        label26_ = i + 1;
    } else if (shiftState == 2) {
        // The focus moves alone; the selection stays as it is.
    } else {
        SelectOnly(i);
        label26_ = 0;
        keyAnchor_ = i;
    }
    // Set only now, since the Shift branch may still need the old current cell as its anchor.
    label25_ = i + 1;
    ScrollToCell(i);
    if (listing_ && i < listing_->Count())
        emit statusTextChanged(CellStatusText((*listing_)[i]));
    NotifySelection();
    // A screen reader follows the focus frame.
    if (QAccessible::isActive() && view_->hasFocus()) {
        if (QAccessibleInterface* cell = view_->CellInterface(i)) {
            QAccessibleEvent focused(cell, QAccessible::Focus);
            QAccessible::updateAccessibility(&focused);
        }
    }
}

// Adds the text to the prefix and goes to the next file name that starts with it, ignoring case
// and wrapping round at the end. The key counts as used even when no name matches.
bool ThumbnailGrid::TypeAhead(const QString& text)
{
    if (!listing_ || Count() == 0)
        return false;
    if (!typeAheadClock_.isValid() || typeAheadClock_.elapsed() > QApplication::keyboardInputInterval())
        typeAhead_.clear();
    // Restarted with each key, so the time limit applies to the pause between two keys, not to the
    // whole prefix.
    typeAheadClock_.start();
    typeAhead_ += text;
    const int n = std::min(Count(), listing_->Count());
    if (n == 0)
        return true;
    const int current = CurrentCell();
    // A first letter looks from the next cell on, a longer prefix from the
    // current one, which may still match.
    const int start = current < 0 ? 0 : (typeAhead_.size() == text.size() ? current + 1 : current);
    for (int k = 0; k < n; ++k) {
        // After a first letter the current cell comes last in the round, so it is found again only
        // if no other name matches.
        const int i = (start + k) % n;
        if ((*listing_)[i].fileName.startsWith(typeAhead_, Qt::CaseInsensitive)) {
            if (i != current || !cells_.IsSelected(i))
                KeyMoveTo(i, 0);
            return true;
        }
    }
    return true;
}

// The order of the tests decides: moves come first, then commands, and only what is left over is
// taken as text.
bool ThumbnailGrid::KeyPress(QKeyEvent* event)
{
    // The keypad flag is removed so that keys on the number pad act like the others.
    const int shiftState = ShiftStateOf(event->modifiers() & ~Qt::KeypadModifier);
    const int current = CurrentCell();
    const GridMove move = GridMoveOfKey(event->key());
    if (move != GridMove::None && (shiftState == 0 || shiftState == 1 || shiftState == 2)) {
        // A move ends the prefix; the next letter starts a new search.
        typeAhead_.clear();
        const int target = GridMoveTarget(move, current, Count(), layout_.rows, PageColumns());
        if (target >= 0)
            KeyMoveTo(target, shiftState);
        return true;
    }
    if (event->key() == Qt::Key_Space && shiftState == 2) {
        if (current >= 0) {
            // Toggles the current cell and, with label26_ above 0, lets a right click keep the
            // selection.
            cells_.SetSelectedQuietly(current, !cells_.IsSelected(current));
            keyAnchor_ = current;
            label26_ = current + 1;
            NotifySelection();
        }
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && shiftState == 0) {
        if (current >= 0)
            emit cellActivated(current);
        return true;
    }
    if (event->matches(QKeySequence::Open)) {
        if (current >= 0)
            emit cellActivated(current);
        return true;
    }
    if (event->matches(QKeySequence::Delete)) {
        emit deleteRequested();
        return true;
    }
    if (event->key() == Qt::Key_F2 && shiftState == 0) {
        emit renameRequested();
        return true;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        SelectAll();
        return true;
    }
    const QString text = event->text();
    // Ctrl and the bit of value 4 rule out typing. A space counts only within a prefix, so names
    // with spaces can be typed while a lone space is left to others.
    if ((shiftState & 6) == 0 && !text.isEmpty() && text.at(0).isPrint() &&
        (!text.at(0).isSpace() || !typeAhead_.isEmpty()))
        return TypeAhead(text);
    return false;
}
