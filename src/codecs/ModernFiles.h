#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QSize>
#include <QString>

// Small helpers the HEIF, JPEG XL and RAW decoders share.
namespace ModernFiles {

// Reads the whole file when its size is within budget bytes. False with
// *error set when it cannot be opened or read, is empty, is too large or the
// decode was cancelled.
bool ReadWhole(const QString& path, qint64 budget, const DecodeControl& control, QByteArray* bytes,
               QString* error);

QString CancelledText();
QString OverBudgetText(QSize size, qint64 need, qint64 budget);

// pixels x bytesPerPixel, held at 2^62 where a damaged header's sizes would
// overflow.
inline qint64 BytesFor(double pixels, double bytesPerPixel)
{
    const double bytes = pixels * bytesPerPixel;
    return bytes < 4.6e18 ? qint64(bytes) : qint64(1) << 62;
}

// True when a picture of size is at least minSize in both directions.
inline bool Covers(QSize size, QSize minSize)
{
    return size.width() >= minSize.width() && size.height() >= minSize.height();
}

} // namespace ModernFiles
