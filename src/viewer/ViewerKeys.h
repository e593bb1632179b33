#pragma once

#include <Qt>

// What a key asks of the viewer. The arrows keep their old meaning; the rest
// are the keys people use in picture viewers today.
enum class ViewerAction
{
    None,
    Next,
    Previous,
    First,
    Last,
    ZoomIn,
    ZoomOut,
    ActualSize, // 100 %
    Fit,        // ウィンドウに合わせる
    ToggleFullScreen,
    Escape, // leaves full screen, otherwise closes the viewer
};

ViewerAction ViewerKeyAction(int key, Qt::KeyboardModifiers modifiers);
