#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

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
    // Device pixels per pixel of the screen the grid is on: thumbnails are
    // made at the cell's size in device pixels.
    double scale = 1.0;
};

struct ThumbnailResult
{
    QImage thumbnail;  // what the cell shows, in device pixels, with the cell's scale as its pixel ratio
    QSize pictureSize; // the file's full picture size; 32 x 32 for a media file
    bool ok = false;
    QString error; // why the file gave no thumbnail
};

// The thumbnail's size in device pixels for a picture of pictureSize pixels
// in the cell: the picture framed by one pixel on each side is fitted into
// the cell less a 4-pixel margin (frame and margin in screen pixels, so
// cell.scale device pixels each), never enlarged. See Thumbnailer.cpp for the
// rounding.
QSize ThumbnailSize(QSize pictureSize, const ThumbnailCell& cell);
// The same in screen pixels, as the cell lays it out.
QSize ThumbnailScreenSize(QSize pictureSize, const ThumbnailCell& cell);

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

// The lossless byte form of a thumbnail in the catalog (PNG). The scale it
// was made at (its device pixel ratio) is kept in a text chunk when it is not
// 1, and comes back as the decoded picture's device pixel ratio.
QByteArray EncodeThumbnail(const QImage& thumbnail);
QImage DecodeThumbnail(const QByteArray& bytes);
// The scale a stored thumbnail was made at, from the first bytes of its PNG
// (the chunks before the pixel data); 1 for one without the mark, nothing when
// the bytes end before the pixel data or are no PNG.
std::optional<double> StoredThumbnailScale(QByteArrayView pngStart);
// Two scales the same for a thumbnail's pixels.
bool SameThumbnailScale(double a, double b);
