#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <functional>

// Numbers as PNG (big-endian) and RIFF (little-endian) files store them.
inline quint32 Big32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}
inline quint32 Little32(const char* p)
{
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[3]) << 24) | (quint32(u[2]) << 16) | (quint32(u[1]) << 8) | u[0];
}

// One chunk of a PNG or of a WebP's RIFF container: its four-letter type, its
// data, and the whole chunk as it lies in the file (with its length, and a
// PNG chunk's CRC).
struct ContainerChunk
{
    QByteArrayView type;
    QByteArrayView body;
    QByteArrayView whole;
    // A JPEG segment the file's end cuts short: body holds what is there.
    bool cut = false;
};
// Returns false to stop the walk.
using ChunkVisit = std::function<bool(const ContainerChunk&)>;

// The chunks in file order, while their lengths stay inside the file. False
// when file is not of that kind (nothing visited).
bool ForEachPngChunk(QByteArrayView file, const ChunkVisit& visit);
bool ForEachWebpChunk(QByteArrayView file, const ChunkVisit& visit);
// The marker segments of a JPEG before its first scan: type is the marker's
// second byte, body what follows the segment's length. A segment cut short
// is the last one visited. Fill bytes and markers without a length are
// passed over.
bool ForEachJpegSegment(QByteArrayView file, const ChunkVisit& visit);
