/*
 * Keeps the state of the grid's cells in two parallel arrays, one of picture sizes and one of flag
 * bits, with the few pictures held here in a hash beside them. Reset sets the number of cells, and
 * the changing methods ignore an index outside it. State is written before a callback is told, so
 * the callback already reads the new values.
 */
#include "browse/GridCells.h"

#include "platform/DevicePixels.h"

void GridCells::Reset(int count)
{
    const size_t n = size_t(std::max(0, count));
    ownPictures_.clear();
    // A much smaller listing after a large one gives the memory back. Cells
    // let go before the next folder's are made keep it for them.
    if (n > 0 && sizes_.capacity() > 2 * n + 1024) {
        // Swapping with an empty vector frees the memory, which assign alone would keep. After
        // 100,000 cells a listing of 500 frees it, as 100,000 exceeds 2 * 500 + 1024 = 2024.
        std::vector<Dimensions>().swap(sizes_);
        std::vector<quint8>().swap(flags_);
    }
    sizes_.assign(n, Dimensions());
    flags_.assign(n, kCaptionDue);
    if (allChanged)
        allChanged();
}

void GridCells::SetPicture(int i, const QImage& picture)
{
    if (!Valid(i))
        return;
    if (picture.isNull()) {
        ClearPicture(i);
        return;
    }
    ownPictures_.insert(i, picture);
    const QSize screen = ScreenSizeOf(picture);
    sizes_[size_t(i)] = {screen.width(), screen.height()};
    Changed(i);
}

void GridCells::MarkPicture(int i, QSize pictureSize)
{
    if (!Valid(i))
        return;
    ownPictures_.remove(i);
    // An invalid size is stored as 0 by 0, not -1, so HasPicture still answers true.
    sizes_[size_t(i)] =
        pictureSize.isValid() ? Dimensions{pictureSize.width(), pictureSize.height()} : Dimensions{0, 0};
    Changed(i);
}

void GridCells::ClearPicture(int i)
{
    if (!Valid(i))
        return;
    ownPictures_.remove(i);
    sizes_[size_t(i)] = Dimensions();
    Changed(i);
}

void GridCells::SetLoaded(int i, QSize pictureSize, bool stale)
{
    if (!Valid(i))
        return;
    ownPictures_.remove(i);
    sizes_[size_t(i)] =
        pictureSize.isValid() ? Dimensions{pictureSize.width(), pictureSize.height()} : Dimensions{0, 0};
    quint8& f = flags_[size_t(i)];
    // Only the stale and caption bits change here; the selection survives a load.
    f = quint8((stale ? (f | kStale) : (f & ~kStale)) | kCaptionDue);
    Changed(i);
}

void GridCells::SetStale(int i, bool stale)
{
    if (!Valid(i))
        return;
    quint8& f = flags_[size_t(i)];
    f = stale ? (f | kStale) : (f & ~kStale);
    Changed(i);
}

bool GridCells::SetSelectedQuietly(int i, bool selected)
{
    if (!Valid(i))
        return false;
    quint8& f = flags_[size_t(i)];
    const quint8 now = selected ? (f | kSelected) : (f & ~kSelected);
    // An unchanged cell is not repainted, and false tells the caller so.
    if (now == f)
        return false;
    f = now;
    Changed(i);
    return true;
}

void GridCells::Select(int i, bool selected)
{
    if (!Valid(i))
        return;
    // The result is not looked at: selectionChanged is told even when the cell already had this
    // state.
    SetSelectedQuietly(i, selected);
    NotifySelection();
}

QList<int> GridCells::SelectedIndices() const
{
    QList<int> out;
    for (int k = 0; k < Count(); ++k)
        if (flags_[size_t(k)] & kSelected)
            out.append(k);
    return out;
}

void GridCells::NotifySelection() const
{
    if (selectionChanged)
        selectionChanged();
}

void GridCells::InvalidateCaption(int i)
{
    if (!Valid(i))
        return;
    flags_[size_t(i)] |= kCaptionDue;
    Changed(i);
}

void GridCells::InvalidateCaptions()
{
    for (quint8& f : flags_)
        f |= kCaptionDue;
    if (allChanged)
        allChanged();
}

bool GridCells::TakeCaptionDue(int i)
{
    if (!Has(i, kCaptionDue))
        return false;
    flags_[size_t(i)] &= ~kCaptionDue;
    return true;
}
