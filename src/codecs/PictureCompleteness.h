#pragma once

#include <QSize>
#include <QString>
#include <QtGlobal>

// Checks of a bmp or gif file's own structure before Qt's reader sees it.
// Qt's readers take a file that ends early for a good picture and fill the
// missing rows with black; these refuse such a file, as the JPEG decoder
// refuses one whose data runs out. Both read only the bytes given and never
// fail on a file they cannot make sense of: that is left to Qt's reader.

// False (and *error) when a bitmap ends inside its header, or an
// uncompressed one is shorter than its header promises: the pixel data's
// offset plus every row, padded to 4 bytes (run-length coded rows have no
// length to check). *canvas (when given) becomes the picture's size by the
// header, also for rows stored from the top.
bool BmpHoldsEveryRow(const uchar* data, qint64 size, QSize* canvas, QString* error);

// False (and *error) when the first frame of a GIF ends, or its coded data
// breaks off, before the frame's last pixel. *canvas (when given) becomes the
// size of the picture Qt's reader makes of it: the logical screen, widened
// to hold a frame that reaches past it.
bool GifHoldsFirstFrame(const uchar* data, qint64 size, QSize* canvas, QString* error);
