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
        if (length > quint32(n - at - 12))
            break;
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
        at += 8 + qsizetype(length) + (length & 1);
    }
    return true;
}
