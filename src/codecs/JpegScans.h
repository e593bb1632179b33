#pragma once

#include <QtGlobal>
#include <bitset>
#include <vector>

// A progressive JPEG carries each component's DC coefficients in scans of
// their own (spectral start 0) and its AC coefficients in others. A component
// that libjpeg decodes with its 1 x 1 IDCT (every component of a 1/8 decode
// that is not upsampled by the IDCT itself) uses nothing but its DC
// coefficients, so its AC scans can be left out of the stream without changing
// one pixel of the result, and without the time their entropy decoding takes.
//
// Writes into *out the pieces of data (in order, each [from, to)) that make
// the stream with every AC scan whose components are all in dcOnlyIds (by
// component id) left out; the frame, the tables, the
// restart settings, the DC scans with their refinements and the scans of every
// other component stay, in their order. Returns the number of scans left out.
// Returns 0 (and *out is not to be used) when nothing is left out, when the
// stream is not one a walk over its markers follows cleanly to its end marker
// (a damaged or cut file is left to the decoder as it is), when it has more
// than maxScans scans, or when its scans leave one of the first AC
// coefficients of a component short of its last bits (libjpeg then smooths
// the blocks, with AC coefficients of its own making, from what it has).
struct JpegScanFilter
{
    std::bitset<256> dcOnlyIds;
    int maxScans = 500;
};

struct JpegPiece
{
    qsizetype from, to;
};

int WithoutAcScans(const uchar* data, qsizetype size, const JpegScanFilter& filter,
                   std::vector<JpegPiece>* out);
