#pragma once

#include "codecs/DecodeControl.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The program's own Windows Metafile player. It reads a metafile with or
// without the placeable header and plays its records onto a white picture
// with QPainter.
//
// Picture size: with the placeable header, the bounding box at its units per
// inch shown at 96 pixels per inch (rounded, at least 1 pixel); the box is
// mapped exactly onto the picture. Without it, the extent of the file's first
// SetWindowExt record, one unit per pixel, reduced to fit 2048 pixels when
// larger.
//
// Every record length and every count inside a record is checked against the
// record and the file: a damaged file gives a null image and a description in
// *error, never a crash, an endless loop or a huge allocation (pictures and
// embedded bitmaps are limited to kWmfMaxSide per side and kWmfMaxBytes).
// Records the player does not know are skipped.
//
// Drawing is priced before it is done (WmfWork.h): a file that asks for more
// than about a second of drawing fails before its picture is made, as does a
// picture or bitmap past control.memoryBudget. control.cancelled is looked at
// between records; a cancelled decode fails.
//
// Text needs a QGuiApplication (fonts); without one, text records are skipped.
// Safe to call from several threads at once.

inline constexpr int kWmfMaxSide = 16384;
inline constexpr qint64 kWmfMaxBytes = 256LL * 1024 * 1024;

// The picture size DecodeWmf would give, from the headers (and, without the
// placeable header, the records). Invalid size and *error set on failure.
QSize WmfPictureSize(const QByteArray& data, QString* error = nullptr);

// The played picture in Format_RGB32, or a null image and *error.
QImage DecodeWmf(const QByteArray& data, QString* error = nullptr, const DecodeControl& control = {});
