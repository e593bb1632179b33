#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QPainter;

// Pictures on scaled screens: a picture carries its device pixel ratio, the
// number of its pixels per screen pixel; painters map screen pixels onto the
// device's own.

// The picture's size in screen pixels (its pixel size over its ratio).
QSize ScreenSizeOf(const QImage& picture);

// Draws the picture centred in `within` and cut off by `clip` (both in the
// painter's screen pixels), placed on whole device pixels: a picture whose
// ratio is the device's is copied pixel for pixel, even at 1.25 or 1.5 where
// screen pixels fall between device pixels; any other is scaled smoothly to
// its screen size.
void DrawCentredOnDevicePixels(QPainter& painter, const QRect& within, const QImage& picture,
                               const QRect& clip);
