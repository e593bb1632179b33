#pragma once

#include <QColor>

// Colour numbers in the stored form &H00BBGGRR. A number whose bit 31 is set
// names a system colour by its index in the low byte (&H8000000F = button
// face); it is taken from the application palette's matching role.
QColor ColorFromNumber(qint64 number);

// The &H00BBGGRR number of a plain colour (alpha is dropped).
qint64 NumberFromColor(const QColor& color);
