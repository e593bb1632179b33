#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The size of a grid cell's frame, in twips, with the screen's twips per
// pixel that turn it into pixels.
struct ThumbnailCell
{
    double widthTwips = 1200;
    double heightTwips = 1200;
    double twipsPerPixelX = 15;
    double twipsPerPixelY = 15;
    // The cell's back colour, behind a picture's transparent parts.
    QRgb background = 0xffffffff;
};

struct ThumbnailResult
{
    QImage thumbnail;  // what the cell shows, at its own size
    QSize pictureSize; // the file's full picture size; 32 x 32 for a media file
    bool ok = false;
    QString error; // why the file gave no thumbnail
};

// The thumbnail's size for a picture of pictureSize pixels in the cell: the
// picture framed by one pixel on each side is fitted into the cell less a
// 4-pixel margin, never enlarged. See Thumbnailer.cpp for the rounding.
QSize ThumbnailSize(QSize pictureSize, const ThumbnailCell& cell);

// Renders one file for a cell: a picture (bmp, jpg, gif, wmf, ico) is
// decoded and stretched pixel for pixel, without smoothing, to ThumbnailSize;
// a media file (avi, mpg, wav, mid, mov) gets its file-type icon, 32 x 32 on
// white; anything else gives nothing (ok false, empty error). A JPEG much
// larger than its thumbnail is decoded at a reduced DCT scale first.
// Pictures may be made on any thread; media icons only on the
// user-interface thread (they come from the icon theme). The decode keeps to
// control's memory budget and ends with an error once control is cancelled
// (see DecodePicture).
ThumbnailResult MakeThumbnail(const QString& path, const ThumbnailCell& cell,
                              const DecodeControl& control = {});

// The lossless byte form of a thumbnail in the catalog (PNG).
QByteArray EncodeThumbnail(const QImage& thumbnail);
QImage DecodeThumbnail(const QByteArray& bytes);
