#pragma once

#include "codecs/DecodeControl.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

// JPEG decoding with libjpeg straight into an RGB32 picture, at 1/n of the
// size with libjpeg's DCT scaling: n the largest of 1, 2, 4, 8 that keeps the
// picture at least minSize (JpegReduction), or 1 when minSize is not valid.
// Grey, YCbCr, RGB, CMYK and YCCK files are all decoded here.
//
// Bounds: before anything large is allocated, what the decode needs is worked
// out from the header (the picture, and for a progressive or other multi-scan
// file the full-size coefficient buffers, whatever the scale, but only the DC
// values of a component whose AC scans are left out and at most the packed
// coefficients of one its 2 x 2 IDCT reads when they are) and checked
// against control.memoryBudget. control.cancelled is looked at between
// scanlines and, while a multi-scan file is read in, between rows of blocks.
// A file whose coded data runs out before its picture does fails: the grey
// remainder libjpeg would invent is never returned as a picture.
//
// Each thread keeps the memory of a multi-scan file's coefficient buffers (up
// to 96 MB of it) for its next file, never its tables: a decode on a thread
// must not start another on that thread (from minSizeFor, say).
//
// Scans: a progressive file decoded at 1/8 is read without the AC scans of
// the components that decode by DC coefficients alone (see JpegScans.h); the
// picture is the same to the pixel as the one every scan gives. JpegScans::All
// reads every scan whatever the scale.
struct JpegDecodeResult
{
    QImage image;   // null on failure
    QSize fullSize; // the picture's own size, when the header could be read
    QString error;
    int scansLeftOut = 0; // AC scans not read
    // The coefficient memory of a multi-scan file: full blocks, or two bytes
    // a block for a component decoded by its DC values alone.
    qint64 coefficientBytes = 0;
};

enum class JpegScans
{
    Needed,
    All
};

JpegDecodeResult DecodeJpegAtLeast(const uchar* data, qsizetype size, QSize minSize,
                                   const DecodeControl& control = {}, JpegScans scans = JpegScans::Needed);

// As DecodeJpegAtLeast, with the least size worked out from the picture's
// full size once the header is read (a thumbnail's size depends on it), so
// the file is read once.
using JpegMinSize = std::function<QSize(QSize fullSize)>;
JpegDecodeResult DecodeJpegFitting(const uchar* data, qsizetype size, const JpegMinSize& minSizeFor,
                                   const DecodeControl& control = {}, JpegScans scans = JpegScans::Needed);

// Gives back the coefficient memory, file buffer and stream pieces that each thread
// keeps for its next file, on every thread not decoding just now (the others
// keep theirs). For when a run of decodes is over.
void ReleaseKeptJpegMemory();

// The buffer this thread keeps for the files it reads, for as long as this
// object lives; ReleaseKeptJpegMemory leaves it alone meanwhile.
class JpegFileBuffer
{
public:
    JpegFileBuffer();
    ~JpegFileBuffer();
    JpegFileBuffer(const JpegFileBuffer&) = delete;
    JpegFileBuffer& operator=(const JpegFileBuffer&) = delete;
    std::vector<uchar>& Bytes() { return *bytes_; }

private:
    std::vector<uchar>* bytes_;
};
