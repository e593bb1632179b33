#pragma once

#include <QByteArray>
#include <QImage>

// Camera RAW files for tests, written from scratch.
//
//   QByteArray dng = TestRawFiles::MakeDng(mosaicSource, preview, 6);
//   TestPictures::WriteFile(dir.filePath("a.dng"), dng);
namespace TestRawFiles {

// A DNG whose raw picture is rawPicture sampled through an RGGB colour filter
// (16 bits a sample, uncompressed) in a sub-IFD, and whose first IFD is the
// preview as a baseline JPEG of jpegQuality, as cameras and converters write
// them. A null preview gives a file of the raw picture alone. orientation is
// the TIFF/EXIF value 1 to 8 of the first IFD.
QByteArray MakeDng(const QImage& rawPicture, const QImage& preview, int orientation = 1,
                   int jpegQuality = 90);

} // namespace TestRawFiles
