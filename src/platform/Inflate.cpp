/*
 * Unpacks gzip and zlib data in memory through one shared loop, which differs only in the window
 * bits it is given. The result is the whole content or nothing, never a part.
 */
#include "platform/Inflate.h"

#include <zlib.h>

namespace {

std::optional<QByteArray> Inflated(QByteArrayView data, qint64 limit, int windowBits)
{
    z_stream z{};
    if (inflateInit2(&z, windowBits) != Z_OK)
        return std::nullopt;
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    char chunk[64 * 1024];
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        z.next_out = reinterpret_cast<Bytef*>(chunk);
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return std::nullopt;
        }
        const qsizetype got = qsizetype(sizeof chunk - z.avail_out);
        // Checked before appending, so the result never outgrows limit. With a limit of 100000, a
        // first full chunk of 65536 is kept and a second would make 131072, which ends the call.
        if (out.size() + got > limit) {
            inflateEnd(&z);
            return std::nullopt;
        }
        out.append(chunk, got);
        if (rc == Z_OK && got == 0 && z.avail_in == 0) {
            // The data ended before the stream did.
            inflateEnd(&z);
            return std::nullopt;
        }
    }
    inflateEnd(&z);
    return out;
}

} // namespace

std::optional<QByteArray> Gunzip(QByteArrayView data, qint64 limit)
{
    // The size test comes first, as the two signature bytes are read right after it.
    if (data.size() < 2 || uchar(data[0]) != 0x1f || uchar(data[1]) != 0x8b)
        return std::nullopt;
    // 16 + the window size: a gzip wrapper, not a bare zlib stream.
    return Inflated(data, limit, 16 + MAX_WBITS);
}

std::optional<QByteArray> InflateZlib(QByteArrayView data, qint64 limit)
{
    if (data.size() < 2)
        return std::nullopt;
    return Inflated(data, limit, MAX_WBITS);
}
