#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// JPEG decoding at 1/n of the size with libjpeg's DCT scaling, n the largest
// of 1, 2, 4, 8 that keeps the picture at least minSize (JpegReduction),
// straight into an RGB32 picture: for thumbnails of large photos, where the
// decode is most of the time spent.
struct JpegDecodeResult
{
    QImage image;             // null on failure
    QSize fullSize;           // the picture's own size, when the header could be read
    bool unsupported = false; // a colour space this path leaves to the general reader (CMYK)
    QString error;
};

JpegDecodeResult DecodeJpegAtLeast(const uchar* data, qsizetype size, QSize minSize);
