#pragma once

#include <QImage>
#include <QString>

// The root window's background on the X server named by DISPLAY: a pixmap of
// the screen's size holding the picture centred (on black) or tiled from the
// top-left corner. The pixmap is kept after the program's connection closes
// (RetainPermanent) and named in _XROOTPMAP_ID and ESETROOT_PMAP_ID, as
// desktop tools expect; the pixmap set before by this or another such tool is
// freed. Returns false with *error when there is no X server or the picture
// cannot be taken.
bool SetRootBackground(const QImage& picture, bool tiled, QString* error = nullptr);

// The pixmap named in _XROOTPMAP_ID read back as a picture; null when there
// is none.
QImage ReadRootBackground(QString* error = nullptr);
