/*
 * Places the main window's regions by plain arithmetic and tracks a drag of the bar between the
 * tree and the right panel. For a drag, dragging is set from outside, Move shifts barLeft, and Up
 * clamps it and returns the new widths.
 */
#include "app/MainLayout.h"

#include <algorithm>

MainLayoutResult LayoutMainWindow(const MainLayoutInput& in)
{
    MainLayoutResult r;
    const double inner = in.innerHeight - in.statusBar2Height - in.statusBar1Height - in.toolbarHeight - 30;
    const double top = in.statusBar2Top + in.statusBar2Height + 30;
    r.tree = QRectF(in.treeLeft, top, in.treeWidth, inner);
    const double panelLeft = in.treeLeft + in.treeWidth + kSplitterGap;
    const double panelWidth = in.innerWidth - in.treeWidth - kSplitterGap;
    r.panel4 = QRectF(panelLeft, top, panelWidth, inner);
    r.statusBar2Panels[0] = in.treeWidth;
    // The count panel is 600 wide, or wider for a count that needs it; the
    // folder panel gives up the difference.
    const double countWidth = std::max(600.0, in.countTextWidth);
    // With panelWidth 2000 and a count text of 700, the folder panel gets 2000 - 800 - 700 = 500.
    r.statusBar2Panels[1] = panelWidth - 800 - countWidth;
    r.statusBar2Panels[2] = 800;
    r.statusBar2Panels[3] = countWidth;
    r.statusBar1Panel1 = in.treeWidth;
    r.splitter = QRectF(in.treeLeft + in.treeWidth, top, panelLeft - in.treeLeft - in.treeWidth, inner);
    return r;
}

void SplitterDrag::Move(double x, double treeLeft, double panel4Left, double panel4Width)
{
    if (!dragging)
        return;
    if (barLeft > treeLeft + 5 * barWidth && barLeft < panel4Left + panel4Width - 5 * barWidth)
        barLeft += x;
}

SplitterDrag::Release SplitterDrag::Up(double treeLeft, double panel4Left, double panel4Width)
{
    const double rightEdge = panel4Left + panel4Width;
    // One big Move can carry the bar past a limit, so it is put back here: with treeLeft 0 and
    // barWidth 45, a bar at 50 goes to 100.
    if (barLeft < treeLeft + 2 * barWidth)
        barLeft = treeLeft + 2 * barWidth + 10;
    else if (barLeft > rightEdge - 2 * barWidth)
        barLeft = rightEdge - 2 * barWidth - 10;
    dragging = false;
    return Release{barLeft - treeLeft, barLeft + barWidth, rightEdge - barLeft - barWidth};
}
