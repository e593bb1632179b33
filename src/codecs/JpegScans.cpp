#include "codecs/JpegScans.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uchar kSoi = 0xD8, kEoi = 0xD9, kSos = 0xDA, kTem = 0x01;
// libjpeg's block smoothing looks at the first nine AC coefficients (zigzag
// order); older versions at the first five.
constexpr int kSmoothedCoefficients = 9;

bool IsFrame(uchar marker)
{
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool IsRestart(uchar marker)
{
    return marker >= 0xD0 && marker <= 0xD7;
}

// The end of a scan's coded data that starts at p: the first byte 0xFF that
// begins a marker other than a restart (a coded 0xFF is followed by 0x00).
// -1 when the data runs to the end of the stream.
qsizetype EndOfCodedData(const uchar* data, qsizetype size, qsizetype p)
{
    while (p < size) {
        const void* ff = std::memchr(data + p, 0xFF, size_t(size - p));
        if (!ff)
            return -1;
        p = static_cast<const uchar*>(ff) - data;
        if (p + 1 >= size)
            return -1;
        const uchar next = data[p + 1];
        if (next == 0x00 || IsRestart(next)) {
            p += 2;
            continue;
        }
        return p; // a marker, or fill bytes before one
    }
    return -1;
}

} // namespace

int WithoutAcScans(const uchar* data, qsizetype size, const JpegScanFilter& filter,
                   std::vector<JpegPiece>* out)
{
    out->clear();
    if (size < 4 || data[0] != 0xFF || data[1] != kSoi || filter.dcOnlyIds.none())
        return 0;
    const auto append = [out](qsizetype from, qsizetype to) {
        if (!out->empty() && out->back().to == from)
            out->back().to = to;
        else
            out->push_back(JpegPiece{from, to});
    };
    append(0, 2);
    qsizetype pos = 2;
    int scans = 0, dropped = 0;
    // The bits of the smoothed coefficients still missing after the scans so
    // far, per component id: -1 before any scan carries them.
    std::bitset<256> frameIds;
    signed char missing[256][kSmoothedCoefficients + 1];
    std::memset(missing, -1, sizeof missing);
    for (;;) {
        if (pos >= size || data[pos] != 0xFF)
            return 0; // stray bytes or no end marker: the decoder's business
        while (pos < size && data[pos] == 0xFF)
            ++pos; // fill bytes
        if (pos >= size)
            return 0;
        const uchar marker = data[pos++];
        if (marker == kEoi) {
            // When a coefficient the smoothing looks at is not known to its
            // last bit, the decode of every scan smooths the blocks, inventing
            // AC coefficients: that needs the AC scans left in.
            for (int id = 0; id < 256; ++id)
                if (frameIds.test(size_t(id)))
                    for (int k = 1; k <= kSmoothedCoefficients; ++k)
                        if (missing[id][k] != 0)
                            return 0;
            append(pos - 2, pos);
            return dropped;
        }
        if (marker == 0x00 || marker == kSoi)
            return 0;
        if (IsRestart(marker) || marker == kTem) {
            append(pos - 2, pos);
            continue;
        }
        if (pos + 2 > size)
            return 0;
        const qsizetype length = (qsizetype(data[pos]) << 8) | data[pos + 1];
        if (length < 2 || pos + length > size)
            return 0;
        const qsizetype segment = pos - 2, segmentEnd = pos + length;
        if (IsFrame(marker)) {
            // Precision, height, width, component count, then three bytes a component.
            const int count = length >= 8 ? data[pos + 7] : 0;
            if (length < 8 + 3 * count)
                return 0;
            for (int c = 0; c < count; ++c)
                frameIds.set(data[pos + 8 + 3 * c]);
        }
        if (marker != kSos) {
            append(segment, segmentEnd);
            pos = segmentEnd;
            continue;
        }
        // Scan header: component count, (id, tables) per component, then
        // spectral start, spectral end and the approximation bits.
        const int count = length >= 3 ? data[pos + 2] : 0;
        if (count < 1 || length != 6 + 2 * count)
            return 0;
        const int spectralStart = data[pos + 3 + 2 * count];
        const int spectralEnd = data[pos + 4 + 2 * count];
        const int approxLow = data[pos + 5 + 2 * count] & 0x0F;
        for (int c = 0; c < count; ++c) {
            signed char* bits = missing[data[pos + 3 + 2 * c]];
            for (int k = std::max(1, spectralStart); k <= std::min(kSmoothedCoefficients, spectralEnd); ++k)
                bits[k] = static_cast<signed char>(approxLow);
        }
        bool allDcOnly = true;
        for (int c = 0; c < count; ++c)
            allDcOnly = allDcOnly && filter.dcOnlyIds.test(data[pos + 3 + 2 * c]);
        const qsizetype end = EndOfCodedData(data, size, segmentEnd);
        if (end < 0 || ++scans > filter.maxScans)
            return 0;
        if (spectralStart > 0 && allDcOnly)
            ++dropped;
        else
            append(segment, end);
        pos = end;
    }
}
