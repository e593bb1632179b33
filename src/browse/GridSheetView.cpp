/*
 * Paints the visible cells and passes mouse, wheel, key, tooltip and accessibility requests on to
 * the ThumbnailGrid, which holds the layout, the cell state and the scroll bar. Painting asks the
 * grid for each cell's rectangles, picture and caption. A mouse press is remembered here until its
 * release or until a drag takes it over, so that the later events go to the cell that was pressed.
 * Accessible cell objects are registered with Qt and found again by id.
 */
#include "browse/GridSheetView.h"

#include "browse/CellDrag.h"
#include "browse/GridAccessible.h"
#include "browse/GridKeys.h"
#include "platform/AccessibleName.h"
#include "platform/DevicePixels.h"

#include <QDrag>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>

namespace {

// Bevel lines drawn inside r: raised is light above and left, dark below and
// right; inset the other way round.
void PaintBevel(QPainter& p, const QRect& r, Bevel bevel, int width)
{
    if (bevel == Bevel::None || r.width() <= 0 || r.height() <= 0)
        return;
    static const QColor light(0xFF, 0xFF, 0xFF);
    static const QColor dark(0x80, 0x80, 0x80);
    const QColor& topLeft = bevel == Bevel::Raised ? light : dark;
    const QColor& bottomRight = bevel == Bevel::Raised ? dark : light;
    for (int k = 0; k < width; ++k) {
        // Each pass draws a ring one pixel further in, and the loop stops once a small rectangle
        // has no room left.
        const QRect b = r.adjusted(k, k, -k, -k);
        if (b.width() <= 0 || b.height() <= 0)
            break;
        p.fillRect(QRect(b.left(), b.top(), b.width(), 1), topLeft);
        p.fillRect(QRect(b.left(), b.top(), 1, b.height()), topLeft);
        p.fillRect(QRect(b.left(), b.bottom(), b.width(), 1), bottomRight);
        // Starting one pixel lower leaves the top right corner in the top colour; the bottom left
        // corner has already taken the bottom colour.
        p.fillRect(QRect(b.right(), b.top() + 1, 1, b.height() - 1), bottomRight);
    }
}

} // namespace

int ShiftStateOf(Qt::KeyboardModifiers modifiers)
{
    // Each modifier has its own bit, so Shift with Alt gives 1 + 4 = 5.
    int s = 0;
    if (modifiers & Qt::ShiftModifier)
        s += 1;
    if (modifiers & Qt::ControlModifier)
        s += 2;
    if (modifiers & Qt::AltModifier)
        s += 4;
    return s;
}

GridSheetView::GridSheetView(ThumbnailGrid* grid) : QWidget(grid), grid_(grid)
{
    NameForBus(this, QStringLiteral("SSPanel2"));
    // Qt does not clear the background under this attribute, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click on a cell or Tab from the tree brings the keys here.
    setFocusPolicy(Qt::StrongFocus);
}

GridSheetView::~GridSheetView()
{
    // The cell objects have no QObject whose end would make Qt drop them, so they are removed here
    // before the view goes.
    ResetAccessibleCells();
}

void GridSheetView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const GridStyle& style = grid_->style_;
    // The fill comes before the early return, so an empty grid still shows a plain background.
    painter.fillRect(event->rect(), style.listBackColor);
    if (!grid_->layout_.sheetVisible || grid_->firstVisible_ < 0)
        return;
    painter.setFont(style.captionFont);
    const QRect area = event->rect();
    for (int i = grid_->firstVisible_; i <= grid_->lastVisible_; ++i) {
        const QRect frame = grid_->FrameRect(i);
        const QRect caption = grid_->CaptionRect(i);
        if (frame.intersects(area) || caption.intersects(area))
            PaintCell(painter, i);
    }
    // Drawn after all the cells, so that no cell's background or picture covers the focus frame.
    const int current = grid_->CurrentCell();
    if (hasFocus() && current >= grid_->firstVisible_ && current <= grid_->lastVisible_)
        PaintFocusFrame(painter, current);
}

void GridSheetView::PaintCell(QPainter& painter, int i)
{
    const GridStyle& style = grid_->style_;
    const QRect frame = grid_->FrameRect(i);
    painter.fillRect(frame, grid_->Cells().IsStale(i) ? StaleMarkColor() : style.cellBackColor);
    PaintBevel(painter, frame, style.frameBevel, style.bevelWidth);

    if (grid_->Cells().HasPicture(i)) {
        // Centred, cut off by the frame, on the screen's own pixels.
        DrawCentredOnDevicePixels(painter, frame, grid_->PictureForPaint(i), frame);
    }

    const QRect caption = grid_->CaptionRect(i);
    const bool selected = grid_->Cells().IsSelected(i);
    painter.fillRect(caption, selected ? SelectedCaptionBackColor() : style.listBackColor);
    PaintBevel(painter, caption, style.captionBevel, style.bevelWidth);
    // The lines split off below are views into this string, so it must live until the loop has
    // drawn them.
    const QString text = grid_->CaptionText(i);
    if (text.isEmpty())
        return;
    const int inset = style.captionBevel == Bevel::None ? 0 : style.bevelWidth;
    const QRect inner = caption.adjusted(inset, inset, -inset, -inset);
    if (inner.isEmpty())
        return;
    // One line per CR part, each centred; the block is centred in the panel
    // when it fits and starts at its top when it does not.
    const QList<QStringView> lines = QStringView(text).split(QChar(13));
    const int lineHeight = painter.fontMetrics().height();
    const int total = lineHeight * int(lines.size());
    // With an inner height of 18 and lines of 14, one line starts 2 pixels down. Two lines need
    // 28, so they start at the top and the second gets a rectangle only 4 pixels high.
    int y = total <= inner.height() ? inner.y() + (inner.height() - total) / 2 : inner.y();
    painter.setPen(selected ? SelectedCaptionTextColor() : QColor(Qt::black));
    for (const QStringView line : lines) {
        // QRect::bottom() is the last row inside, so bottom() + 1 is the first row below the
        // panel.
        if (y >= inner.bottom() + 1)
            break;
        const QRect lineRect = QRect(inner.x(), y, inner.width(), lineHeight).intersected(inner);
        painter.drawText(lineRect, Qt::AlignHCenter | Qt::AlignTop,
                         ElideCaptionLine(line.toString(), painter.fontMetrics(), inner.width()));
        y += lineHeight;
    }
}

void GridSheetView::PaintFocusFrame(QPainter& painter, int i)
{
    const GridStyle& style = grid_->style_;
    const int inset = style.frameBevel == Bevel::None ? 1 : style.bevelWidth + 1;
    // The extra pixel at right and bottom makes up for drawRect, which with a one-pixel pen
    // reaches one pixel past the rectangle. An 80-pixel frame with a one-pixel bevel gets an inset
    // of 2 and a width of 75: the line covers pixels 2 to 77, leaving one pixel free inside the
    // bevel on both sides.
    const QRect r = grid_->FrameRect(i).adjusted(inset, inset, -inset - 1, -inset - 1);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // Moving the top left corner in by one makes the two-pixel line cover the dotted line's track
    // and the pixel inside it. The highlight colour then shows between the black dots.
    painter.drawRect(r.adjusted(1, 1, 0, 0));
    painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
    painter.drawRect(r);
    painter.restore();
}

void GridSheetView::mousePressEvent(QMouseEvent* event)
{
    const ThumbnailGrid::Hit hit = grid_->HitTest(event->position().toPoint());
    // Stored before the test below, so a press beside the cells sets -1 and forgets any earlier
    // press.
    pressedCell_ = hit.cell;
    pressedPart_ = hit.part;
    pressedButton_ = event->button();
    if (hit.cell < 0)
        return;
    grid_->CellMouseDown(hit.cell, event->button(), ShiftStateOf(event->modifiers()),
                         event->globalPosition().toPoint());
}

void GridSheetView::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing another button leaves the remembered press in place.
    if (pressedCell_ < 0 || event->button() != pressedButton_)
        return;
    const int cell = pressedCell_;
    // Cleared before the grid is called, so one press leads to at most one mouse-up step.
    pressedCell_ = -1;
    // The cell menu has taken the right button's click.
    if (event->button() == Qt::RightButton)
        return;
    grid_->CellMouseUp(cell, ShiftStateOf(event->modifiers()));
}

void GridSheetView::mouseMoveEvent(QMouseEvent* event)
{
    if (pressedCell_ < 0 || pressedPart_ != ThumbnailGrid::Part::Picture)
        return;
    // The comparison is with the whole set of held buttons: a second button held along with the
    // left one prevents the drag.
    if (event->buttons() != Qt::LeftButton)
        return;
    const int cell = pressedCell_;
    pressedCell_ = -1; // the drag ends the click: no mouse-up step follows it
    StartDrag(cell);
}

void GridSheetView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const ThumbnailGrid::Hit hit = grid_->HitTest(event->position().toPoint());
    // Qt sends the second press of a double click here instead of to mousePressEvent. Storing it
    // lets the release that follows run CellMouseUp, though CellMouseDown is not called for this
    // press.
    pressedCell_ = hit.cell;
    pressedPart_ = hit.part;
    pressedButton_ = event->button();
    if (hit.cell >= 0 && hit.part == ThumbnailGrid::Part::Picture && event->button() == Qt::LeftButton)
        emit grid_->cellActivated(hit.cell);
}

void GridSheetView::wheelEvent(QWheelEvent* event)
{
    // The wheel pages the sheet as the scroll bar does, a column per notch.
    QScrollBar* bar = grid_->scroll_;
    if (!bar->isVisible()) {
        // Without a visible scroll bar there is nothing to page, and the ignored event goes on to
        // the parent widget.
        event->ignore();
        return;
    }
    const QPoint delta = event->angleDelta();
    // A usual wheel notch is 120 units, and turning towards the user is negative: -120 becomes +1,
    // one column onward. The horizontal delta counts only when the vertical one is 0.
    const int steps = (delta.y() != 0 ? -delta.y() : -delta.x()) / 120;
    if (steps != 0)
        bar->setValue(bar->value() + steps);
    event->accept();
}

void GridSheetView::keyPressEvent(QKeyEvent* event)
{
    // Keys the grid does not use go to QWidget, which ignores them so that the parent can have
    // them.
    if (grid_->KeyPress(event))
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void GridSheetView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // The focus frame depends on hasFocus(), so gaining or losing the focus needs a repaint.
    update();
}

void GridSheetView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

bool GridSheetView::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const ThumbnailGrid::Hit hit = grid_->HitTest(help->pos());
        const QString text = hit.cell >= 0 ? grid_->ToolTipText(hit.cell) : QString();
        if (text.isEmpty()) {
            // A tip still showing from another cell has to be hidden, as this place has no text of
            // its own.
            QToolTip::hideText();
            event->ignore();
        } else {
            const QRect cell = grid_->FrameRect(hit.cell).united(grid_->CaptionRect(hit.cell));
            // Given the cell's rectangle, Qt hides the tip when the pointer leaves the frame and
            // caption.
            QToolTip::showText(help->globalPos(), text, this, cell);
        }
        return true;
    }
    return QWidget::event(event);
}

void GridSheetView::StartDrag(int cell)
{
    CellDragData data;
    const FolderListing* listing = grid_->listing_;
    data.sourceFolder = listing ? listing->folder : QString();
    data.draggedCell = cell;
    // The file paths come from the selection; the dragged cell itself goes along only as an index.
    data.selectedCells = grid_->Cells().SelectedIndices();
    if (listing)
        for (const int i : std::as_const(data.selectedCells))
            if (i < listing->Count())
                data.filePaths.append(listing->FullPath(i));
    // Qt deletes the drag object once the drag is over, and the drag owns its mime data, so
    // neither is deleted here.
    auto* drag = new QDrag(this);
    drag->setMimeData(MakeCellDragMimeData(data));
    drag->setDragCursor(MoveDragPicture(), Qt::MoveAction);
    drag->setDragCursor(CopyDragPicture(), Qt::CopyAction);
    // Other programs are offered a copy: a move there would leave the
    // catalog behind. The tree decides between move and copy itself.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::CopyAction);
}

void GridSheetView::PressCell(int cell)
{
    if (!grid_->Valid(cell))
        return;
    const QRect r = grid_->FrameRect(cell);
    // Both steps are called directly, without modifiers and with the frame's centre as the pointer
    // position. The remembered press of the real mouse is not touched.
    grid_->CellMouseDown(cell, Qt::LeftButton, 0, mapToGlobal(r.center()));
    grid_->CellMouseUp(cell, 0);
}

QAccessibleInterface* GridSheetView::CellInterface(int cell)
{
    if (!grid_->Valid(cell))
        return nullptr;
    const auto it = cellIds_.constFind(cell);
    // The object is looked up by its id, since Qt's registry owns it and the hash holds no
    // pointer.
    if (it != cellIds_.constEnd())
        return QAccessible::accessibleInterface(it.value());
    QAccessibleInterface* iface = new GridCellAccessible(this, cell);
    // Registering hands the new object over to Qt; from here on it is removed through its id.
    cellIds_.insert(cell, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void GridSheetView::ResetAccessibleCells()
{
    // The ids are emptied only after every object is deleted; the next CellInterface call then
    // makes a new one.
    for (const QAccessible::Id id : std::as_const(cellIds_))
        QAccessible::deleteAccessibleInterface(id);
    cellIds_.clear();
}
