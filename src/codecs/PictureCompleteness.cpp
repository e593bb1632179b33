#include "codecs/PictureCompleteness.h"

#include "codecs/DecodeParts.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

using DecodeParts::SetError;

quint32 Le16(const uchar* p)
{
    return quint32(p[0]) | (quint32(p[1]) << 8);
}

quint32 Le32(const uchar* p)
{
    return Le16(p) | (Le16(p + 2) << 16);
}

QString EndsEarlyText(qint64 have, qint64 need)
{
    return QStringLiteral("ファイルが画像の最後の行より前で終わっています (%2 バイト中 %1 バイト)。")
        .arg(have)
        .arg(need);
}

// Reads a GIF's image data sub-blocks as one stream of bits, least
// significant first.
class GifBits
{
public:
    GifBits(const uchar* data, qint64 size, qint64 pos) : data_(data), size_(size), pos_(pos) {}

    // The next code of width bits; false when the data ends first.
    bool Read(int width, int* code)
    {
        while (count_ < width) {
            if (left_ == 0) {
                if (pos_ >= size_)
                    return false;
                left_ = data_[pos_++];
                if (left_ == 0) // the terminator: no more data
                    return false;
            }
            if (pos_ >= size_)
                return false;
            bits_ |= quint32(data_[pos_++]) << count_;
            count_ += 8;
            --left_;
        }
        *code = int(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        count_ -= width;
        return true;
    }

private:
    const uchar* data_;
    qint64 size_;
    qint64 pos_;
    int left_ = 0; // bytes left in the current sub-block
    quint32 bits_ = 0;
    int count_ = 0;
};

// The pixels the LZW data starting at pos decodes to, counted up to limit.
qint64 GifPixels(const uchar* data, qint64 size, qint64 pos, int minCodeSize, qint64 limit)
{
    const int clear = 1 << minCodeSize, end = clear + 1;
    // Each code's string length is enough to count pixels.
    std::vector<quint16> length(4096, 1);
    int next = end + 1, width = minCodeSize + 1, previous = -1;
    qint64 pixels = 0;
    GifBits bits(data, size, pos);
    int code = 0;
    while (pixels < limit && bits.Read(width, &code)) {
        if (code == clear) {
            next = end + 1;
            width = minCodeSize + 1;
            previous = -1;
            continue;
        }
        if (code == end)
            break;
        int produced;
        if (previous < 0) {
            if (code >= clear)
                break; // a damaged stream: what came so far is all
            produced = 1;
        } else if (code < next) {
            produced = length[size_t(code)];
        } else if (code == next) {
            produced = length[size_t(previous)] + 1;
        } else {
            break;
        }
        if (previous >= 0 && next < 4096) {
            length[size_t(next)] = quint16(std::min(length[size_t(previous)] + 1, 4096));
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        }
        pixels += produced;
        previous = code;
    }
    return pixels;
}

} // namespace

bool BmpHoldsEveryRow(const uchar* data, qint64 size, QSize* canvas, QString* error)
{
    if (size < 2 || data[0] != 'B' || data[1] != 'M')
        return true;
    const auto headerEnds = [&] {
        SetError(error, QStringLiteral("ファイルがビットマップのヘッダーの途中で終わっています。"));
        return false;
    };
    if (size < 18)
        return headerEnds();
    const qint64 offset = Le32(data + 10);
    const quint32 headerSize = Le32(data + 14);
    qint64 width, height;
    int bits;
    quint32 compression = 0;
    if (headerSize == 12) { // the OS/2 header
        if (size < 26)
            return headerEnds();
        width = Le16(data + 18);
        height = Le16(data + 20);
        bits = int(Le16(data + 24));
    } else if (headerSize >= 40 && headerSize <= 124) {
        if (size < 14 + qint64(headerSize))
            return headerEnds();
        width = qint32(Le32(data + 18));
        height = qint32(Le32(data + 22)); // negative: rows from the top
        bits = int(Le16(data + 28));
        compression = Le32(data + 30);
    } else {
        return true;
    }
    if (width <= 0 || height == 0)
        return true;
    // Qt's reader gives a negative height for rows from the top, which
    // would leave the budget unchecked.
    if (canvas && width <= INT_MAX && qAbs(height) <= INT_MAX)
        *canvas = QSize(int(width), int(qAbs(height)));
    // Only uncompressed rows (plain or with bit fields) have a known length.
    if (compression != 0 && compression != 3 && compression != 6)
        return true;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return true;
    const qint64 rowBytes = (width * bits + 31) / 32 * 4, rows = qAbs(height);
    // A header may claim more bytes than 64 bits count; no file holds them.
    const qint64 most = std::numeric_limits<qint64>::max();
    const qint64 need = rowBytes > (most - offset) / rows ? most : offset + rowBytes * rows;
    if (size >= need)
        return true;
    SetError(error, EndsEarlyText(size, need));
    return false;
}

bool GifHoldsFirstFrame(const uchar* data, qint64 size, QSize* canvas, QString* error)
{
    if (size < 13)
        return true;
    const int screenW = int(Le16(data + 6)), screenH = int(Le16(data + 8));
    if (canvas)
        *canvas = QSize(screenW, screenH);
    qint64 pos = 13;
    if (data[10] & 0x80)
        pos += 3LL << ((data[10] & 7) + 1);
    const auto endsEarly = [&] {
        SetError(error, QStringLiteral("GIF ファイルが最初の画像の途中で終わっています。"));
        return false;
    };
    // Extensions up to the first frame.
    for (;;) {
        if (pos >= size)
            return true; // no frame at all: Qt's reader says so
        const uchar block = data[pos];
        if (block == 0x2C)
            break;
        if (block != 0x21 || pos + 2 > size)
            return true;
        pos += 2;
        while (pos < size && data[pos] != 0)
            pos += 1 + data[pos];
        if (pos >= size)
            return endsEarly();
        ++pos;
    }
    if (pos + 10 > size)
        return endsEarly();
    const int left = int(Le16(data + pos + 1)), top = int(Le16(data + pos + 3));
    const int frameW = int(Le16(data + pos + 5)), frameH = int(Le16(data + pos + 7));
    const uchar flags = data[pos + 9];
    pos += 10;
    if (canvas) {
        // Qt's reader ignores a screen absurdly larger than the frame, and
        // a frame may reach past the screen: the larger of both bounds it.
        const int w = screenW / 10 > std::max(frameW, 16384) ? 0 : screenW;
        const int h = screenH / 10 > std::max(frameH, 16384) ? 0 : screenH;
        *canvas = QSize(std::max(w, left + frameW), std::max(h, top + frameH));
    }
    if (flags & 0x80)
        pos += 3LL << ((flags & 7) + 1);
    if (pos >= size)
        return endsEarly();
    const int minCodeSize = data[pos];
    if (minCodeSize < 1 || minCodeSize > 11 || frameW == 0 || frameH == 0)
        return true;
    const qint64 need = qint64(frameW) * frameH;
    if (GifPixels(data, size, pos + 1, minCodeSize, need) < need)
        return endsEarly();
    return true;
}
