#pragma once

#include <QImage>
#include <QString>

// The whole picture at full size for printing, drawn on white where it has
// transparency. Null with *error set when the file cannot be decoded.
QImage LoadPrintPicture(const QString& path, QString* error);
