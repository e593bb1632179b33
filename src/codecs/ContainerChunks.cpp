/*
 * Walks the chunks of a PNG or WebP file, or the segments of a JPEG up to its scan, handing each
 * to the visitor as views into the caller's bytes. A walk ends when the visitor returns false, or
 * at damage or the end of the data. The result tells only whether the signature matched, so a walk
 * that stopped early still returns true.
 */
#include "codecs/ContainerChunks.h"

#include <cstring>

bool ForEachPngChunk(QByteArrayView file, const ChunkVisit& visit)
{
    const char* d = file.data();
    const qsizetype n = file.size();
    if (n < 8 || std::memcmp(d, "\x89PNG\r\n\x1a\n", 8) != 0)
        return false;
    // Chunks: length, type, data, CRC.
    for (qsizetype at = 8; at + 12 <= n;) {
        const quint32 length = Big32(d + at);
        // The loop's condition keeps the subtraction from going below zero.
        if (length > quint32(n - at - 12))
            break;
        // The CRC is stepped over, not checked.
        const qsizetype whole = 12 + qsizetype(length);
        if (!visit({QByteArrayView(d + at + 4, 4), QByteArrayView(d + at + 8, qsizetype(length)),
                    QByteArrayView(d + at, whole)}))
            break;
        at += whole;
    }
    return true;
}

bool ForEachWebpChunk(QByteArrayView file, const ChunkVisit& visit)
{
    const char* d = file.data();
    const qsizetype n = file.size();
    if (n < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WEBP", 4) != 0)
        return false;
    // Chunks: type, length, data padded to an even size.
    for (qsizetype at = 12; at + 8 <= n;) {
        const quint32 length = Little32(d + at + 4);
        if (length > quint32(n - at - 8))
            break;
        if (!visit({QByteArrayView(d + at, 4), QByteArrayView(d + at + 8, qsizetype(length)),
                    QByteArrayView(d + at, 8 + qsizetype(length))}))
            break;
        // The pad byte is not counted in length: 5 bytes of data advance by 8 + 5 + 1 = 14.
        at += 8 + qsizetype(length) + (length & 1);
    }
    return true;
}

bool ForEachJpegSegment(QByteArrayView file, const ChunkVisit& visit)
{
    const char* d = file.data();
    const qsizetype n = file.size();
    if (n < 4 || uchar(d[0]) != 0xFF || uchar(d[1]) != 0xD8)
        return false;
    for (qsizetype at = 2; at + 4 <= n;) {
        if (uchar(d[at]) != 0xFF)
            break;
        const uchar marker = uchar(d[at + 1]);
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xDA || marker == 0xD9)
            break;
        // These markers stand alone; the bytes after them are no length.
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        // The length counts its own two bytes but not the marker: 16 means 18 in whole and a body
        // of 14.
        const qsizetype length = (qsizetype(uchar(d[at + 2])) << 8) | uchar(d[at + 3]);
        if (length < 2)
            break;
        // Unlike the other walks, this one hands over a truncated last segment, marked cut, before
        // ending.
        const bool cut = at + 2 + length > n;
        const qsizetype whole = cut ? n - at : 2 + length;
        if (!visit({QByteArrayView(d + at + 1, 1), QByteArrayView(d + at + 4, whole - 4),
                    QByteArrayView(d + at, whole), cut}) ||
            cut)
            break;
        at += 2 + length;
    }
    return true;
}
