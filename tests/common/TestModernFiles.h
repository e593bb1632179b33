#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// HEIF/AVIF, JPEG XL and camera RAW files for tests: the first two written
// with libheif's and libjxl's own encoders, DNGs from scratch.
//
//   QByteArray dng = TestModernFiles::MakeDng(mosaicSource, preview, 6);
//   TestPictures::WriteFile(dir.filePath("a.dng"), dng);
//   QString why = TestModernFiles::WriteHeif(picture, dir.filePath("a.heic"), {});
namespace TestModernFiles {

// A DNG whose raw picture is rawPicture sampled through an RGGB colour filter
// (16 bits a sample, uncompressed) in a sub-IFD, and whose first IFD is the
// preview as a baseline JPEG of jpegQuality, as cameras and converters write
// them. A null preview gives a file of the raw picture alone. orientation is
// the TIFF/EXIF value 1 to 8 of the first IFD. bitmapPreview stores the
// preview as uncompressed 8-bit RGB instead, as some old cameras did.
QByteArray MakeDng(const QImage& rawPicture, const QImage& preview, int orientation = 1, int jpegQuality = 90,
                   bool bitmapPreview = false);

struct HeifOptions
{
    bool avif = false;   // AV1 (aom) instead of HEVC (x265)
    int orientation = 1; // stored as irot/imir boxes; the picture is stored as given
    int thumbnail = 0;   // the longer side of a thumbnail, 0 for none
    int quality = 95;
    // HEVC only: the coded chroma (400 for a monochrome picture of the
    // grey levels, 420, 422, 444) and bits a sample (8 or 10); alpha keeps
    // the picture's alpha as an alpha item.
    int chroma = 420;
    int bits = 8;
    bool alpha = false;
};
// Empty on success, else why the file could not be written.
QString WriteHeif(const QImage& picture, const QString& path, const HeifOptions& options);

// A copy of the HEIC file heic (one HEVC picture, no thumbnail or alpha, as
// WriteHeif makes it, in any orientation) whose coded data starts with
// parameter sets of its own (SPS and PPS), the same as the file's but for the
// picture size: coded, while the container still says its own size. Empty
// when heic is not such a file.
QByteArray WithInBandSize(const QByteArray& heic, QSize coded);
// A copy of a HEIC file that libheif stores as a grid of one tile (WriteHeif
// does so for a picture of less than 64 pixels a side) whose grid data asks
// for an output of size, while its ispe still says its own. Empty when heic
// is not such a file.
QByteArray WithGridSize(const QByteArray& heic, QSize size);
// The same kind of file whose tile is made an overlay ('iovl') of a canvas of
// size: the grid's own size and header stay as they were.
QByteArray WithTileAsOverlay(const QByteArray& heic, QSize size);

// A JPEG XL file: the picture stored as given, the orientation in the
// codestream's header; lossless, or lossy at distance 1 with effort (1 to 9).
// A picture with an alpha channel keeps it.
// Empty on success, else why the file could not be written.
QString WriteJxl(const QImage& picture, const QString& path, int orientation = 1, bool lossless = true,
                 int effort = 7);

// The picture with an alpha channel that runs in diagonal ramps from half to
// fully opaque.
QImage WithAlphaRamps(const QImage& picture);

// What libjxl itself gives for a JPEG XL file: the picture it turns upright
// into a full-size 8-bit buffer (RGB32, ARGB32 with alpha, sRGB for a file in
// the library's own colour space). With minSize valid and a coarse picture
// coded first that covers minSize, the buffer is flushed at that point and
// the middle pixel of each of its blocks is taken (a picture of one group, 256 x 256 or less, has none). Null
// when it cannot be read.
QImage LibraryJxl(const QString& path, QSize minSize);

} // namespace TestModernFiles
