#pragma once

#include <QByteArrayView>
#include <QImage>
#include <QSize>

// How a camera meant its picture to be seen: the EXIF orientation, 1 (as
// stored) to 8. 5 to 8 turn the picture a quarter, so its upright size is the
// stored one transposed.

// The orientation recorded in a file's EXIF block: a JPEG file's bytes (its
// APP1 segment), or an EXIF block as PNG, WebP and TIFF carry it (with or
// without the "Exif\0\0" mark). 1 when there is none or it cannot be read.
int ExifOrientationOf(QByteArrayView data);
// The orientation in a PNG's eXIf chunk or a WebP's EXIF chunk; 1 without one.
int ContainerOrientationOf(QByteArrayView file);

bool OrientationTurns(int orientation);
QSize UprightSize(QSize stored, int orientation);
// The stored picture turned and mirrored upright; the same picture for 1 or
// an unknown value. Null when there is no memory for the copy.
QImage Upright(const QImage& stored, int orientation);
