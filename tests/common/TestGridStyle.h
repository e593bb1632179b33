#pragma once

#include "browse/GridStyle.h"

#include <QColor>

// The grid the browse tests lay out: frames 80 x 80 pixels, captions 97 x 18,
// gaps 20, at 15 twips per pixel (a column pitch of 100 pixels, a row pitch
// of 118).
namespace TestGrid {

inline const QColor kCellBack(0xEF, 0xEF, 0xEF);
inline const QColor kListBack(0xD0, 0xE0, 0xF0);

inline GridStyle Style()
{
    GridStyle s;
    s.frameWidth = 1200;
    s.frameHeight = 1200;
    s.captionWidth = 1455;
    s.captionHeight = 270;
    s.cellGapX = 300;
    s.cellGapY = 300;
    s.twipsPerPixelX = 15;
    s.twipsPerPixelY = 15;
    s.cellBackColor = kCellBack;
    s.listBackColor = kListBack;
    s.frameBevel = Bevel::Raised;
    s.captionBevel = Bevel::None;
    s.bevelWidth = 2;
    return s;
}

} // namespace TestGrid
