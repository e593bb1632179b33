#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArrayView>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// A WebP picture through libwebp, read at the least size that covers
// minSizeFor(stored size) by the decoder's own scaling (the whole size
// without minSizeFor, or when it gives no valid size); an
// animated one gives its first frame. ARGB32 (RGB32 without alpha), as
// stored: the caller turns it upright. *fullSize the stored full size. Null
// with *error on failure; what the picture needs is checked against the
// budget before it is allocated.
QImage DecodeWebp(QByteArrayView file, const std::function<QSize(QSize stored)>& minSizeFor, QSize* fullSize,
                  QString* error, const DecodeControl& control);
