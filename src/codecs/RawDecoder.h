#pragma once

#include "codecs/DecodeControl.h"

#include <QImage>
#include <QSize>
#include <QString>

// Camera RAW files (.dng, .cr2, .cr3, .nef, .arw, .orf, .rw2, .raf, .pef)
// through libraw, upright by the camera's orientation.
//
// What is shown is the JPEG preview the camera embeds, decoded by
// DecodeJpegAtLeast at the largest DCT reduction that keeps it at least
// minSize (full size when minSize is not valid); the raw picture is developed
// only when the file has no JPEG preview, at half size when that still covers
// minSize. The preview's bytes are read from the file here, not by libraw.
// *fullSize (when given) is the upright size of what is shown at full scale:
// the preview's, else the raw picture's.
//
// Bounds: the preview, the JPEG decode, the turned copy and, for the raw
// picture, libraw's buffers and the developed picture are checked against
// control.memoryBudget from the header before they are allocated.
// control.cancelled is looked at by libraw's progress hook and by the JPEG
// decoder between scanlines. Null on failure with *error set; never a partial
// picture (raw data that libraw found damaged fails). The result is RGB32.
QImage DecodeRawFile(const QString& path, QSize minSize, QSize* fullSize, QString* error,
                     const DecodeControl& control = {});
