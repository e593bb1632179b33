#pragma once

#include "codecs/DecodeControl.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

// As DecodePictureAtLeast (Pictures.h), with minSize worked out by minSizeFor
// from the picture's full size once the file's header is read: a JPEG is read
// once, with no header read before it. Other kinds decode at full size.
QImage DecodePictureFitting(const QString& path, const std::function<QSize(QSize fullSize)>& minSizeFor,
                            QSize* fullSize = nullptr, QString* error = nullptr, const DecodeControl& control = {});
