#pragma once

#include "codecs/DecodeControl.h"

#include <QImage>
#include <QSize>
#include <QString>

// HEIF (.heic, .heif) and AVIF (.avif) through libheif, upright: the file's
// own rotation, mirror and crop are applied by the library.
//
// minSize valid: the smallest of the thumbnails the file carries for its
// primary picture that is at least minSize in both directions (and lies the
// same way as the primary), else the primary picture. *fullSize (when given)
// is the primary picture's upright size even when a thumbnail was read.
//
// Bounds: the file is read only when its size is within control.memoryBudget;
// what the decode of the chosen picture needs (the coded planes, the library's
// copies for its transforms and colour conversion, the result) is worked out
// from the header and checked against the budget before anything is decoded.
// control.cancelled is looked at before and after the library's decode (which
// cannot be stopped inside). Null on failure with *error set; never a partial
// picture. The result is RGB32, or ARGB32 when the picture has alpha, with the
// file's ICC profile as its colour space when it has one.
QImage DecodeHeifFile(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                      const DecodeControl& control = {});
