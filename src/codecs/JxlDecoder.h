#pragma once

#include "codecs/DecodeControl.h"

#include <QImage>
#include <QSize>
#include <QString>

// JPEG XL (.jxl) through libjxl, upright: the orientation the codestream
// carries is applied as the library's rows come in. An animation gives its
// first frame, layers are merged as the file says.
//
// With minSize valid, a lossy file's decode stops at the eighth-size picture
// it codes first when that covers minSize, and the result is that smaller
// picture. Otherwise, and for lossless files, the whole picture is decoded.
// *fullSize (when given) is its upright size.
//
// Bounds: the file is read only when its size is within control.memoryBudget,
// and what the decode needs (the library's planes of 32 bits a sample for
// every colour and extra channel, and the result) is worked out from the
// header and checked against the budget before the library decodes a pixel.
// The coded data is handed to the library a piece at a time, so
// control.cancelled is looked at between pieces. Null on failure with *error
// set; never a partial picture (a file that ends early fails). The result is
// RGB32, or ARGB32 when the picture has alpha, with the colour profile of its
// pixels as its colour space.
QImage DecodeJxlFile(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                     const DecodeControl& control = {});
