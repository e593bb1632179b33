#pragma once

#include <QHash>
#include <QImage>
#include <QList>
#include <QSize>
#include <functional>
#include <vector>

// The state of the grid's cells, one per listing entry: whether a cell has a
// thumbnail (held here, or served by the grid's picture source), its stale
// mark, its selection, and whether its caption must be written again. The
// grid paints from it; the catalog load and the thumbnail runs change it
// without needing a window.
class GridCells
{
public:
    // Told of every change: a cell to repaint, and a change of the selection.
    std::function<void(int i)> cellChanged;
    std::function<void()> selectionChanged;
    // Every cell at once (a reset, all captions due).
    std::function<void()> allChanged;

    // count cells with no picture, no mark, no selection, captions due.
    void Reset(int count);
    int Count() const { return int(flags_.size()); }
    bool Valid(int i) const { return i >= 0 && i < Count(); }

    // Picture sizes here are in screen pixels: a picture's pixel size over
    // its device pixel ratio.
    // A picture of the cell's own; a null one clears the cell.
    void SetPicture(int i, const QImage& picture);
    // The cell has a picture of this size that the picture source serves.
    void MarkPicture(int i, QSize pictureSize);
    void ClearPicture(int i);
    bool HasPicture(int i) const { return Valid(i) && sizes_[size_t(i)].width >= 0; }
    // The cell's own picture; null when it has none or the source serves it.
    QImage OwnPicture(int i) const { return ownPictures_.value(i); }
    QSize PictureSize(int i) const
    {
        return HasPicture(i) ? QSize(sizes_[size_t(i)].width, sizes_[size_t(i)].height) : QSize();
    }

    // What a catalog load knows of a cell, told as one change: the size of
    // the picture the source serves, the stale mark, and a caption due.
    void SetLoaded(int i, QSize pictureSize, bool stale);

    void SetStale(int i, bool stale);
    bool IsStale(int i) const { return Has(i, kStale); }

    // Select tells selectionChanged; SetSelectedQuietly leaves that to the
    // caller, which changes many cells and tells once.
    void Select(int i, bool selected);
    bool SetSelectedQuietly(int i, bool selected);
    bool IsSelected(int i) const { return Has(i, kSelected); }
    QList<int> SelectedIndices() const;
    void NotifySelection() const;

    // Captions are written from the listing when first painted.
    void InvalidateCaption(int i);
    void InvalidateCaptions();
    // True once after the caption was invalidated.
    bool TakeCaptionDue(int i);

private:
    static constexpr quint8 kSelected = 1;
    static constexpr quint8 kStale = 2;
    static constexpr quint8 kCaptionDue = 4;

    bool Has(int i, quint8 flag) const { return Valid(i) && (flags_[size_t(i)] & flag); }
    void Changed(int i) const
    {
        if (cellChanged)
            cellChanged(i);
    }

    // A record per cell, kept small: a folder may hold 100,000 files. Own
    // pictures are few (the source serves the rest), so they are kept apart.
    struct Dimensions
    {
        qint32 width = -1; // -1: the cell has no picture
        qint32 height = -1;
    };
    QHash<int, QImage> ownPictures_;
    std::vector<Dimensions> sizes_;
    std::vector<quint8> flags_;
};
