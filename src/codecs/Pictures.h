#pragma once

#include "codecs/DecodeControl.h"
#include "codecs/FileKind.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// Picture surface operations as plain functions on QImage. Nothing here
// touches a widget; the decoders and copies may run on worker threads
// (QImageReader, QPainter on QImage).

// Whether photographs are turned upright by their EXIF orientation (on until
// the settings say otherwise); read on any thread.
void SetPictureOrientation(bool on);
bool PictureOrientation();

// The size a picture file shows at, upright as the decoders give it, read
// from its header and EXIF block alone (JPEG, PNG, WebP, TIFF); not valid for
// other kinds or a header that cannot be read.
QSize UprightSizeOf(const PictureFile& file);

// Whether the picture's colours may be converted by its profile: JPEG, PNG
// and WebP files by the profile they carry (as ColourProfile finds it), TIFF,
// HEIF/AVIF and JPEG XL always (their profiles are known once decoded),
// other kinds never.
bool MayCarryColourProfile(const PictureFile& file);

// Decodes a picture file by the last three characters of its name, case
// blind: jpg through libjpeg (DecodeJpegAtLeast), bmp, gif, ico through
// QImageReader, wmf through DecodeWmf. A picture with transparency comes back
// drawn on white, as on a surface with a white background; otherwise the
// decoder's own format is kept (JPEGs come as RGB32). On failure the result
// is null and *error holds a description; no earlier or other picture is ever
// returned in its place.
//
// Every decode keeps within control.memoryBudget: what it needs is worked out
// from the file's header before the picture is allocated, and a file that
// needs more fails. control.cancelled is looked at while the file is read (for
// JPEG between scanlines); a cancelled decode fails.
QImage DecodePicture(const QString& path, QString* error = nullptr, const DecodeControl& control = {});
// The same for a file whose format was decided by the caller.
QImage DecodePicture(const PictureFile& file, QString* error = nullptr, const DecodeControl& control = {});

// As DecodePicture, but a JPEG may be decoded at a reduced scale: the largest
// of libjpeg's DCT scalings 1/1, 1/2, 1/4, 1/8 whose size, ceil(W/n) x
// ceil(H/n), is still at least minSize in both directions. The reduction is
// done by the IDCT alone, never by a resampling pass. Other kinds decode at
// full size. *fullSize (when given) is always the file's full picture size.
QImage DecodePictureAtLeast(const QString& path, QSize minSize, QSize* fullSize = nullptr,
                            QString* error = nullptr, const DecodeControl& control = {});

// The scaling factor DecodePictureAtLeast uses for a JPEG of fullSize: 1, 2,
// 4 or 8.
int JpegReduction(QSize fullSize, QSize minSize);

// A new picture of size and format, its pixels not yet set. A large one of 32
// bits per pixel may take the memory a picture that has gone left behind
// (decodes and stretches of photographs reuse pages that are already there).
// Null when there is no memory for it.
QImage NewPicture(QSize size, QImage::Format format);

// Gives the buffers kept for later pictures back to the system.
void DropSparePictureBuffers();
// Gives back what the decoders keep for their next files (on the threads not
// decoding just now), the spare picture buffers and the heap's free pages:
// for when a run of decodes is over.
void GiveBackDecodeMemory();

// Nearest-neighbour stretch of srcRect (clipped to the picture) to
// |dstSize|: a plain copy of source pixels, no smoothing, no new colours. A
// negative width or height of dstSize mirrors along that axis. The source's
// format is kept for 8, 16, 24 and 32-bit pictures.
QImage StretchCopy(const QImage& src, QRect srcRect, QSize dstSize);

// Mirrored copy along either axis.
QImage MirroredCopy(const QImage& src, bool horizontal, bool vertical);

// Exact rotation by 90, 180 or 270 degrees clockwise (90: pixel (x, y) goes
// to (h - 1 - y, x); 270: to (y, w - 1 - x)). Other angles give a null image.
QImage RotatedCopy(const QImage& src, int degreesClockwise);

// Writes the picture as a Windows bitmap: into a temporary file in the same
// folder, then renamed over path, so a failure never leaves a half-written
// file. Colour pictures are written with 24 bits per pixel (indexed ones
// with their palette); pictures with alpha are flattened on white first.
bool SaveAsBmp(const QImage& image, const QString& path, QString* error = nullptr);
