#pragma once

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

} // namespace DecodeParts
