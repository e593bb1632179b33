#pragma once

#include "codecs/DecodeControl.h"
#include "codecs/JpegDecoder.h"

#include <QImage>
#include <QSize>
#include <QString>

// An SVG or SVGZ drawing through QtSvg, drawn at the size it asks for (512 x
// 512 when it names none), or at the least size covering minSizeFor(its size)
// when given, so lines stay sharp in a cell. Nothing outside the file is ever
// fetched: every reference that is not to a part of the drawing ("#…") or to
// data it carries ("data:…") is dropped first, and so is a document type
// with its entities. *fullSize the size it asks for. Null with *error on
// failure; the drawn size is checked against the budget first.
QImage DecodeSvgFile(const QString& path, const JpegMinSize& minSizeFor, QSize* fullSize, QString* error,
                     const DecodeControl& control);
