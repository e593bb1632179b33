#pragma once

#include "codecs/DecodeControl.h"
#include "codecs/FileKind.h"

#include <QImage>
#include <QSize>
#include <QString>

// The zoom steps of the viewer: item i of ScaleChange has the caption
// ZoomCaption(i) and the factor ZoomFactor(i), i from 0 to kZoomSteps - 1.
constexpr int kZoomSteps = 8;
constexpr int kInitialZoomStep = 3;
// The step after the table: the picture fitted into the free area, its factor
// worked out for each picture (ViewerCommands).
constexpr int kFitStep = kZoomSteps;
double ZoomFactor(int step);
QString ZoomCaption(int step);

// The most a scaled picture may take in memory.
constexpr qint64 kMaxScaledPictureBytes = 1024LL * 1024 * 1024;

// The size of a w x h picture stretched by factor (single precision, as the
// zoom steps and the slideshow's percentage are), each side rounded to whole
// pixels and at least one pixel.
QSize ScaledPictureSize(QSize size, double factor);

// The whole picture of path stretched by factor (nearest neighbour, sizes rounded to whole pixels).
// A null image for a path PictureKindOf does not class as a picture. Throws TarnivoError (with the
// description the "原寸表示  " message shows) when the file cannot be read or decoded, or when the
// scaled picture would need more than 1 GB.
QImage LoadPictureScaled(const QString& path, double factor);
// The same for a file whose format the caller decided: no picture format, no
// picture.
QImage LoadPictureScaled(const PictureFile& file, double factor);

// As above, with the caller's cancel flag and memory budget for the decode
// (a worker thread that reads ahead). Safe on any thread.
QImage LoadPictureScaled(const PictureFile& file, double factor, const DecodeControl& control);

// The description of a picture that did not decode, in the program's words
// where it has them: a file that is not there, a decoder that said nothing;
// otherwise the decoder's own.
QString PictureFailureText(const PictureFile& file, const QString& decoderText);

// The size ScalePicture gives decoded at factor. Throws TarnivoError, with
// ScalePicture's text, for a factor or a size it refuses.
QSize CheckedScaledSize(const QImage& decoded, double factor);

// The stretch step alone: a picture already decoded, scaled by factor. Throws
// TarnivoError when the result would need more than 1 GB or cannot be had.
QImage ScalePicture(const QImage& decoded, double factor);
