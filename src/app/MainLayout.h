#pragma once

#include <QRectF>

// Placement of the main window's regions, all in twips. Pure, so the rules can
// be checked without a window.
struct MainLayoutInput
{
    double innerWidth = 0;
    double innerHeight = 0;
    double toolbarHeight = 0;
    double statusBar2Top = 0;
    double statusBar2Height = 0;
    double statusBar1Height = 0;
    double treeLeft = 0;
    double treeWidth = 0;
    // What the file count in StatusBar2's panel 4 needs to be read whole.
    double countTextWidth = 0;
};

struct MainLayoutResult
{
    QRectF tree;
    QRectF panel4; // and SSPanel3, the same place
    QRectF splitter;
    double statusBar2Panels[4] = {0, 0, 0, 0};
    double statusBar1Panel1 = 0;
};

inline constexpr double kSplitterGap = 45;

MainLayoutResult LayoutMainWindow(const MainLayoutInput& in);

// The splitter bar's drag, in twips.
struct SplitterDrag
{
    double barLeft = 0;
    double barWidth = kSplitterGap;
    bool dragging = false;

    // Mouse move by x twips within the bar; moves only while the bar lies
    // strictly inside the limits, tested before the move.
    void Move(double x, double treeLeft, double panel4Left, double panel4Width);
    // Mouse up: clamps the bar and gives the tree's new width and the grid
    // panel's new left and width.
    struct Release
    {
        double treeWidth;
        double panel4Left;
        double panel4Width;
    };
    Release Up(double treeLeft, double panel4Left, double panel4Width);
};
