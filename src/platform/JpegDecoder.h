#pragma once

#include "platform/DecodeControl.h"

#include <QImage>
#include <QSize>
#include <QString>

// JPEG decoding with libjpeg straight into an RGB32 picture, at 1/n of the
// size with libjpeg's DCT scaling: n the largest of 1, 2, 4, 8 that keeps the
// picture at least minSize (JpegReduction), or 1 when minSize is not valid.
// Grey, YCbCr, RGB, CMYK and YCCK files are all decoded here.
//
// Bounds: before anything large is allocated, what the decode needs is worked
// out from the header (the picture, and for a progressive or other multi-scan
// file the full-size coefficient buffers, whatever the scale) and checked
// against control.memoryBudget. control.cancelled is looked at between
// scanlines and, while a multi-scan file is read in, between rows of blocks.
// A file whose coded data runs out before its picture does fails: the grey
// remainder libjpeg would invent is never returned as a picture.
struct JpegDecodeResult
{
    QImage image;   // null on failure
    QSize fullSize; // the picture's own size, when the header could be read
    QString error;
};

JpegDecodeResult DecodeJpegAtLeast(const uchar* data, qsizetype size, QSize minSize,
                                   const DecodeControl& control = {});
