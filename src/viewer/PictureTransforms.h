#pragma once

#include <QImage>
#include <functional>

// The viewer's transforms of the displayed picture. Nothing here touches a
// file or a widget.

enum class Mirror
{
    UpDown,    // (x, y) to (x, h - 1 - y)
    LeftRight, // (x, y) to (w - 1 - x, y)
    Both       // the 180-degree rotation
};
QImage MirrorPicture(const QImage& picture, Mirror mirror);

// A quarter turn into an h x w picture: left, (x, y) to (y, w - 1 - x); right,
// (x, y) to (h - 1 - y, x). The rows are turned in bands; progress gets the
// share of source rows done, 100 * (y + 1) / h per cent, after each band
// (at least once, with 100 at the end). Colours come out as 32-bit pixels of
// the same values.
QImage RotateQuarter(const QImage& picture, bool right,
                     const std::function<void(int percent)>& progress = {});
