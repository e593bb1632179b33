#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// The first page of a TIFF read by libtiff a strip or a row of tiles at a
// time, keeping only every n-th pixel of every n-th row (the one in the
// middle of each n x n block) for the largest n whose picture still covers
// the least size asked: a thumbnail's decode holds one band and the small
// picture. Only the kinds Qt's reader also makes through libtiff's RGBA
// reader are read this way, so the kept pixels are the whole decode's; they
// come as stored (the caller turns them by orientation).
struct TiffReduced
{
    // False when the file is not read this way (no smaller picture is
    // needed, a kind Qt reads by its own rows, no header libtiff takes): the
    // caller then decodes it whole.
    bool handled = false;
    QImage image;        // null with the error set when handled and it failed
    QSize stored;        // the first page's stored size
    int orientation = 1; // its tag, 1 when turning by it is off
    QByteArray profile;  // its colour profile, as Qt's reader would take it
};

// file is read from its start. minSizeFor is asked of the upright picture
// when turnByTag is on.
TiffReduced DecodeTiffReduced(QIODevice* file, bool turnByTag,
                              const std::function<QSize(QSize upright)>& minSizeFor, QString* error,
                              const DecodeControl& control);
