#pragma once

#include <QImage>

// Supplies thumbnails the grid does not hold itself. A cell marked with
// GridCells::MarkPicture asks its source while it is painted; the grid
// keeps no copy, so the source decides what to cache (and how many bytes).
// Returning a null image is allowed while a picture is still being decoded:
// the cell paints without it, and the source calls ThumbnailGrid::UpdateCell
// when the picture is ready. Called on the user-interface thread only.
class CellPictureSource
{
public:
    virtual ~CellPictureSource() = default;
    virtual QImage CellPicture(int i) = 0;
};
