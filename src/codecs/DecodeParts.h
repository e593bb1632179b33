#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Pieces the decoders of this folder share; not for callers outside it.
namespace DecodeParts {

// The least size a picture of size may be read at to cover minSize, keeping
// its shape; size itself when no smaller one does.
QSize CoveringSize(QSize size, QSize minSize);
void SetError(QString* error, const QString& text);
QString CancelledText();
QString OverBudgetText(QSize size, qint64 need, qint64 budget);
// Transparent parts drawn over background (the picture as it is without any).
QImage OnBackground(QImage image, QRgb background);
QImage OnWhite(QImage image);
// Sets the process-wide limit of Qt's readers, once.
void LimitQtAllocations();

// Reads the whole file when its size is within budget bytes. False with
// *error set when it cannot be opened or read, is empty, is too large or the
// decode was cancelled.
bool ReadWhole(const QString& path, qint64 budget, const DecodeControl& control, QByteArray* bytes,
               QString* error);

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

} // namespace DecodeParts
