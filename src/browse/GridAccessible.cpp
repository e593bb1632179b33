/*
 * Presents the thumbnail grid to assistive technology as a list whose children are the visible
 * cells. Once the factory is installed, Qt gets a GridSheetAccessible for the view, which takes
 * its cell interfaces from the view's CellInterface. Child indexes count from the first visible
 * cell, whereas a cell interface keeps the cell number in the grid, so the two must be converted.
 * Cell interfaces read the grid at each call and can outlast their cell, hence the checks with
 * isValid().
 */
#include "browse/GridAccessible.h"

#include "browse/GridSheetView.h"

#include <QWidget>

namespace {

QAccessibleInterface* GridAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("GridSheetView") && object && object->isWidgetType())
        return new GridSheetAccessible(static_cast<QWidget*>(object));
    // Null lets Qt go on to other factories and to the base class names.
    return nullptr;
}

} // namespace

void InstallGridAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(GridAccessibleFactory);
}

GridSheetAccessible::GridSheetAccessible(QWidget* view) : QAccessibleWidget(view, QAccessible::List) {}

GridSheetView* GridSheetAccessible::View() const
{
    return static_cast<GridSheetView*>(widget());
}

int GridSheetAccessible::childCount() const
{
    const ThumbnailGrid* grid = View()->Grid();
    if (grid->FirstVisibleCell() < 0)
        return 0;
    // Both ends count: cells 12 to 23 make 12 children.
    return grid->LastVisibleCell() - grid->FirstVisibleCell() + 1;
}

QAccessibleInterface* GridSheetAccessible::child(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    // With 12 as the first visible cell, index 3 is cell 15.
    return View()->CellInterface(View()->Grid()->FirstVisibleCell() + index);
}

int GridSheetAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    const auto* cell = dynamic_cast<const GridCellAccessible*>(child);
    if (!cell)
        return -1;
    const int k = cell->Cell() - View()->Grid()->FirstVisibleCell();
    // The reverse of child(): cell 15 gives 3 again, and a cell scrolled out of view gives -1.
    return k >= 0 && k < childCount() ? k : -1;
}

QAccessibleInterface* GridSheetAccessible::childAt(int x, int y) const
{
    const QPoint local = View()->mapFromGlobal(QPoint(x, y));
    const ThumbnailGrid::Hit hit = View()->Grid()->HitTest(local);
    return hit.cell >= 0 ? View()->CellInterface(hit.cell) : nullptr;
}

GridCellAccessible::GridCellAccessible(GridSheetView* view, int cell) : view_(view), cell_(cell) {}

bool GridCellAccessible::isValid() const
{
    return view_ && cell_ >= 0 && cell_ < view_->Grid()->ShownCellCount();
}

QWindow* GridCellAccessible::window() const
{
    // Needs the view alone, so an outdated cell number does not matter.
    return view_ ? view_->window()->windowHandle() : nullptr;
}

QAccessibleInterface* GridCellAccessible::parent() const
{
    return view_ ? QAccessible::queryAccessibleInterface(view_.data()) : nullptr;
}

QString GridCellAccessible::text(QAccessible::Text t) const
{
    if (!isValid())
        return QString();
    const ThumbnailGrid* grid = view_->Grid();
    switch (t) {
    case QAccessible::Name: {
        const FolderListing* listing = grid->Listing();
        // A cell beyond the end of the listing has an empty name.
        return listing && cell_ < listing->Count() ? (*listing)[cell_].fileName : QString();
    }
    case QAccessible::Description:
        return QStringLiteral("gazounamebox(%1)").arg(cell_);
    case QAccessible::Value: {
        QString caption = grid->CaptionText(cell_);
        // Caption lines are parted by carriage returns in the grid and handed on with newlines.
        caption.replace(QChar(13), QLatin1Char('\n'));
        return caption;
    }
    default:
        return QString();
    }
}

QRect GridCellAccessible::rect() const
{
    if (!isValid())
        return QRect();
    const ThumbnailGrid* grid = view_->Grid();
    const QRect local = grid->FrameRect(cell_).united(grid->CaptionRect(cell_));
    // Only the corner is mapped to the screen, as the size stays the same.
    return QRect(view_->mapToGlobal(local.topLeft()), local.size());
}

QAccessible::State GridCellAccessible::state() const
{
    QAccessible::State s;
    if (!isValid()) {
        s.invalid = true;
        return s;
    }
    const ThumbnailGrid* grid = view_->Grid();
    s.selectable = true;
    s.selected = grid->Cells().IsSelected(cell_);
    // Label25() counts from one: cell 4 is active when it is 5.
    s.active = grid->Label25() == cell_ + 1;
    s.focusable = true;
    s.focused = s.active && view_->hasFocus();
    const QRect visible = view_->rect();
    // The frame and caption are in the view's coordinates, like its rect(). A cell outside it is
    // reported invisible, not invalid.
    if (!view_->isVisible() || !rect().isValid() ||
        !visible.intersects(grid->FrameRect(cell_).united(grid->CaptionRect(cell_))))
        s.invisible = true;
    return s;
}

void* GridCellAccessible::interface_cast(QAccessible::InterfaceType type)
{
    // The cast matters because the result is a void pointer: it must point at the action interface
    // part of the object, not at its start.
    if (type == QAccessible::ActionInterface)
        return static_cast<QAccessibleActionInterface*>(this);
    return nullptr;
}

QStringList GridCellAccessible::actionNames() const
{
    return {pressAction()};
}

void GridCellAccessible::doAction(const QString& actionName)
{
    // Other action names and outdated cells are passed over silently.
    if (actionName == pressAction() && isValid())
        view_->PressCell(cell_);
}
