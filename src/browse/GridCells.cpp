#include "browse/GridCells.h"

void GridCells::Reset(int count)
{
    const size_t n = size_t(std::max(0, count));
    pictures_.assign(n, QImage());
    sizes_.assign(n, QSize());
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
    pictures_[size_t(i)] = picture;
    sizes_[size_t(i)] = picture.size();
    Changed(i);
}

void GridCells::MarkPicture(int i, QSize pictureSize)
{
    if (!Valid(i))
        return;
    pictures_[size_t(i)] = QImage();
    sizes_[size_t(i)] = pictureSize.isValid() ? pictureSize : QSize(0, 0);
    Changed(i);
}

void GridCells::ClearPicture(int i)
{
    if (!Valid(i))
        return;
    pictures_[size_t(i)] = QImage();
    sizes_[size_t(i)] = QSize();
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
