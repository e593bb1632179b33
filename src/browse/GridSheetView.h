#pragma once

#include "browse/ThumbnailGrid.h"

#include <QAccessible>
#include <QHash>
#include <QWidget>

class QAccessibleInterface;

// The visible area SSPanel2 of the thumbnail grid: paints the cells of the
// sheet that reach into it and turns mouse events into the grid's cell steps.
class GridSheetView : public QWidget
{
    Q_OBJECT

public:
    explicit GridSheetView(ThumbnailGrid* grid);
    ~GridSheetView() override;

    ThumbnailGrid* Grid() const { return grid_; }

    // Accessible objects of single cells, made on first request and kept
    // until the next listing is shown.
    QAccessibleInterface* CellInterface(int cell);
    void ResetAccessibleCells();
    // What a plain left click on the cell does (the cells' "press" action).
    void PressCell(int cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    void PaintCell(class QPainter& painter, int i);
    void PaintFocusFrame(class QPainter& painter, int i);
    void StartDrag(int cell);

    ThumbnailGrid* grid_;
    // The cell that got the last mouse-down: it also gets the move and up
    // events, wherever the pointer goes meanwhile.
    int pressedCell_ = -1;
    ThumbnailGrid::Part pressedPart_ = ThumbnailGrid::Part::None;
    Qt::MouseButton pressedButton_ = Qt::NoButton;
    QHash<int, QAccessible::Id> cellIds_;
};

// Shift state as the cell steps count it: 1 Shift, 2 Ctrl, 4 Alt, added.
int ShiftStateOf(Qt::KeyboardModifiers modifiers);
