#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <algorithm>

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

// A picture read small by keeping every n-th pixel of every n-th row, the
// middle one of each n x n block: n is the largest that still covers least
// (1 when none does, or least is not valid).
inline int SampleStep(QSize stored, QSize least)
{
    if (!least.isValid() || least.isEmpty())
        return 1;
    return std::max(1, std::min(stored.width() / least.width(), stored.height() / least.height()));
}
inline QSize SampledSize(QSize stored, int step)
{
    return QSize((stored.width() + step - 1) / step, (stored.height() + step - 1) / step);
}
// The stored row or column of the i-th one kept, of length stored ones.
inline int SampledAt(int i, int step, int length)
{
    return std::min(length - 1, i * step + step / 2);
}

// True when a picture of size is at least minSize in both directions.
inline bool Covers(QSize size, QSize minSize)
{
    return size.width() >= minSize.width() && size.height() >= minSize.height();
}

} // namespace DecodeParts
