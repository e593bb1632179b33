#pragma once

#include <QSize>
#include <QVector>

class QIODevice;

// The pages of a TIFF file as its directories list them: size, whether the
// writer marked it a reduced copy of the picture (NewSubfileType bit 0) and
// its orientation tag (1 when it has none).
struct TiffPage
{
    QSize size;
    bool reduced = false;
    int orientation = 1;
};

// Reads the directory chain from the start of the device (a classic TIFF of
// either byte order; BigTIFF gives nothing) and leaves the device where it
// was. At most 64 directories; a chain that loops or points past the end
// stops there.
QVector<TiffPage> TiffPagesOf(QIODevice& device);

// The index of the smallest reduced page that still covers minSize (both in
// the file's stored orientation), or 0 for the first page.
int TiffPageFor(const QVector<TiffPage>& pages, QSize minSize);
