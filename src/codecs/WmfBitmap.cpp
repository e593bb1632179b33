/*
 * Reads device-independent bitmaps out of metafile records and turns them into QImages in two
 * steps. ParseDib checks the header, colour table and amount of data and fills a Dib without
 * expanding its pixels. DecodeDib then does that in one of three ways: Qt's image readers for an
 * embedded stream, a run-length decoder, or a plain row by row copy. The Dib keeps a pointer to
 * the bitmap data, not a copy, so those bytes must outlive it.
 */
#include "codecs/WmfBitmap.h"

#include "codecs/WmfDecoder.h"

#include <QBuffer>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Wmf {

namespace {

struct DibHeader
{
    quint32 size = 0;
    qint64 width = 0, height = 0;
    int bpp = 0;
    quint32 compression = 0, colorsUsed = 0;
    quint32 masks[3] = {0, 0, 0};
    bool core = false;
};

// Leaves the reader just past the header, where masks or the colour table begin. The 12-byte form
// has unsigned 16-bit sides, so it can't be top-down, and its compression and colour count stay 0.
bool ReadDibHeader(Reader& r, DibHeader* h, QString* why)
{
    const qsizetype start = r.Pos();
    h->size = r.U32();
    if (h->size == 12) {
        h->core = true;
        h->width = r.U16();
        h->height = r.U16();
        r.U16();
        h->bpp = r.U16();
    } else if (h->size >= 40 && h->size <= 124) {
        h->width = r.S32();
        h->height = r.S32();
        r.U16();
        h->bpp = r.U16();
        h->compression = r.U32();
        r.U32(); // image size
        r.U32();
        r.U32();
        h->colorsUsed = r.U32();
        r.U32();
        // From 52 bytes on the masks are part of the header; with a shorter one they follow it,
        // and ParseDib reads them.
        if (h->size >= 52) {
            h->masks[0] = r.U32();
            h->masks[1] = r.U32();
            h->masks[2] = r.U32();
        }
        // Steps over the fields not used here: a 124-byte header has been read up to byte 52, so
        // 72 are skipped.
        if (!r.Skip(qsizetype(h->size) - (r.Pos() - start)))
            return Fail(why, QStringLiteral("bitmap header cut off"));
    } else {
        return Fail(why, QStringLiteral("unknown bitmap header size %1").arg(h->size));
    }
    if (!r.Ok())
        return Fail(why, QStringLiteral("bitmap header cut off"));
    return true;
}

// An embedded JPEG or PNG stream: its own header gives the size.
bool ParseEmbedded(Reader& r, Dib* dib, QString* why)
{
    dib->bitsSize = r.Remaining();
    dib->bits = r.Bytes(dib->bitsSize);
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(dib->bits), dib->bitsSize);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The size is asked for before any full decode, so an oversized picture is refused here. It
    // replaces the size in the bitmap's own header.
    const QSize size = QImageReader(&buffer).size();
    if (!size.isValid() || size.isEmpty())
        return Fail(why, QStringLiteral("embedded compressed bitmap unreadable"));
    if (qint64(size.width()) * size.height() * 4 > kWmfMaxBytes)
        return Fail(why, QStringLiteral("bitmap too large"));
    dib->width = size.width();
    dib->height = size.height();
    return true;
}

// Ties each compression to the depths its decoder can handle: 1 to 8 bits a pixel, 2 to 4 bits,
// and 3 (bit fields) to 16 or 32.
bool CheckFormat(const DibHeader& h, QString* why)
{
    if (h.bpp != 1 && h.bpp != 4 && h.bpp != 8 && h.bpp != 16 && h.bpp != 24 && h.bpp != 32)
        return Fail(why, QStringLiteral("unsupported bitmap depth %1").arg(h.bpp));
    if (h.compression == 3 && h.bpp != 16 && h.bpp != 32)
        return Fail(why, QStringLiteral("bit fields on a %1-bit bitmap").arg(h.bpp));
    if ((h.compression == 1 && h.bpp != 8) || (h.compression == 2 && h.bpp != 4) || h.compression > 3)
        return Fail(why, QStringLiteral("unsupported bitmap compression %1").arg(h.compression));
    return true;
}

// Fills 256 slots, black where the file gives no colour, so that each possible 8-bit pixel has an
// entry. With palColors the file holds 16-bit indices into palette instead of colours.
bool ReadColorTable(Reader& r, const DibHeader& h, bool palColors, const QVector<QRgb>& palette,
                    QVector<QRgb>* table, QString* why)
{
    table->fill(qRgb(0, 0, 0), 256);
    qint64 entries = h.colorsUsed;
    if (entries == 0 && h.bpp <= 8)
        entries = qint64(1) << h.bpp;
    const int entrySize = palColors ? 2 : (h.core ? 3 : 4);
    // Counted in 64 bits, because colorsUsed may be as large as 32 bits allow.
    if (entries * entrySize > r.Remaining())
        return Fail(why, QStringLiteral("bitmap colour table runs past its record"));
    for (qint64 i = 0; i < entries; ++i) {
        QRgb c;
        if (palColors) {
            const quint16 idx = r.U16();
            c = idx < palette.size() ? palette[idx] : qRgb(0, 0, 0);
        } else {
            const uchar* b = r.Bytes(entrySize);
            c = qRgb(b[2], b[1], b[0]);
        }
        // Entries past 256 are dropped but still read, since the bits start after the last one.
        if (i < 256)
            (*table)[int(i)] = c;
    }
    if (h.bpp <= 8 && palColors && palette.isEmpty()) {
        // No palette to look in: indices stand for a grey ramp.
        for (int i = 0; i < (1 << h.bpp); ++i) {
            // At 4 bits the ramp rises by 17 an index, so 15 gives 255.
            const int g = i * 255 / ((1 << h.bpp) - 1);
            (*table)[i] = qRgb(g, g, g);
        }
    }
    return true;
}

// Rows are padded to whole 32-bit words: 5 pixels of 24 bits are 120 bits and take 16 bytes.
qint64 Stride(const Dib& dib)
{
    return ((qint64(dib.width) * dib.bpp + 31) / 32) * 4;
}

// The layouts for bitmaps without bit fields: 5 bits a channel at 16 bits, 8 a channel at 32.
void DefaultMasks(Dib* dib)
{
    if (dib->bpp == 16) {
        dib->masks[0] = 0x7C00;
        dib->masks[1] = 0x03E0;
        dib->masks[2] = 0x001F;
    } else if (dib->bpp == 32) {
        dib->masks[0] = 0xFF0000;
        dib->masks[1] = 0x00FF00;
        dib->masks[2] = 0x0000FF;
    }
}

// Pixels the stream skips or doesn't reach keep index 0. A stream that breaks off still gives what
// was drawn; false means only that the picture couldn't be allocated.
bool DecodeRle(const Dib& dib, QImage* out)
{
    const int w = dib.width, h = dib.height;
    QImage img(w, h, QImage::Format_Indexed8);
    if (img.isNull())
        return false;
    img.setColorTable(dib.table);
    img.fill(0);
    const bool four = dib.compression == 2;
    Reader r(dib.bits, dib.bitsSize);
    int x = 0, y = h - 1; // RLE bitmaps run bottom-up
    // Pixels outside the picture are dropped while x still moves on, so a run too long for its row
    // doesn't spill into the next.
    auto put = [&](int index) {
        if (x < w && y >= 0)
            img.scanLine(y)[x] = uchar(index);
        ++x;
    };
    while (r.Remaining() >= 2 && y >= 0) {
        const int count = r.U8();
        const int value = r.U8();
        // A zero count makes the second byte a command: 0 ends the row, 1 ends the picture, 2
        // moves right and up, and 3 or more is a number of literal pixels.
        if (count > 0) {
            // In a 4-bit run the halves of the value alternate, high half first: count 3 with 0x5A
            // draws 5, 10, 5.
            for (int i = 0; i < count; ++i)
                put(four ? ((i & 1) ? (value & 15) : (value >> 4)) : value);
        } else if (value == 0) {
            x = 0;
            --y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            x += r.U8();
            y -= r.U8();
        } else {
            // Literal data is padded to an even length: 5 pixels at 4 bits fill 3 bytes and take
            // 4.
            const int bytes = four ? (value + 1) / 2 : value;
            const uchar* b = r.Bytes(bytes + (bytes & 1));
            if (!b)
                break;
            for (int i = 0; i < value; ++i)
                put(four ? ((i & 1) ? (b[i / 2] & 15) : (b[i / 2] >> 4)) : b[i]);
        }
        if (x > w + 255)
            x = w + 255; // keeps the counter bounded on long runs
    }
    *out = img;
    return true;
}

// A colour channel under a bit mask, scaled to 0..255.
class MaskChannel
{
public:
    // Finds the lowest unbroken run of set bits: 0x7C00 gives shift 10 and width 5. A zero mask
    // leaves the width 0, and the channel then reads as 0 instead of dividing by zero.
    explicit MaskChannel(quint32 mask)
    {
        if (mask == 0)
            return;
        while (!(mask & 1)) {
            mask >>= 1;
            ++shift_;
        }
        while (mask & 1) {
            mask >>= 1;
            ++width_;
        }
        max_ = width_ >= 32 ? 0xFFFFFFFFu : ((1u << width_) - 1);
    }
    int operator()(quint32 v) const
    {
        if (width_ == 0)
            return 0;
        const quint32 part = (v >> shift_) & max_;
        // Rounds to the nearest step: in 5 bits, 16 gives (4080 + 15) / 31 = 132 and 31 gives 255.
        return int((quint64(part) * 255 + max_ / 2) / max_);
    }

private:
    int shift_ = 0, width_ = 0;
    quint32 max_ = 0;
};

// Writes one index byte a pixel up to 8 bits and one opaque 32-bit pixel above that, so dst must
// have the format DecodeRows picks. The leftmost pixel sits in the highest bits of its byte.
void DecodeRow(const Dib& dib, const uchar* src, uchar* dst, const MaskChannel* channels)
{
    const int w = dib.width;
    auto* dst32 = reinterpret_cast<QRgb*>(dst);
    switch (dib.bpp) {
    case 1:
        for (int x = 0; x < w; ++x)
            dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            dst[x] = (x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4);
        break;
    case 8:
        memcpy(dst, src, size_t(w));
        break;
    case 16:
        for (int x = 0; x < w; ++x) {
            const quint32 v = quint32(src[2 * x]) | (quint32(src[2 * x + 1]) << 8);
            dst32[x] = qRgb(channels[0](v), channels[1](v), channels[2](v));
        }
        break;
    case 24:
        for (int x = 0; x < w; ++x)
            dst32[x] = qRgb(src[3 * x + 2], src[3 * x + 1], src[3 * x]);
        break;
    case 32:
        for (int x = 0; x < w; ++x) {
            const quint32 v = quint32(src[4 * x]) | (quint32(src[4 * x + 1]) << 8) |
                              (quint32(src[4 * x + 2]) << 16) | (quint32(src[4 * x + 3]) << 24);
            dst32[x] = qRgb(channels[0](v), channels[1](v), channels[2](v));
        }
        break;
    }
}

bool DecodeRows(const Dib& dib, QImage* out)
{
    const int w = dib.width, h = dib.height;
    QImage img(w, h, dib.bpp <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (img.isNull())
        return false;
    if (dib.bpp <= 8)
        img.setColorTable(dib.table);
    const MaskChannel channels[3] = {MaskChannel(dib.masks[0]), MaskChannel(dib.masks[1]),
                                     MaskChannel(dib.masks[2])};
    const qint64 stride = Stride(dib);
    // Rows are stored bottom-up unless topDown is set: of 10 rows, output row 0 then comes from
    // stored row 9.
    for (int row = 0; row < h; ++row)
        DecodeRow(dib, dib.bits + stride * (dib.topDown ? row : h - 1 - row), img.scanLine(row), channels);
    *out = img;
    return true;
}

} // namespace

// Header, masks, colour table and bits lie one after another, so they must be read in this order.
// On failure dib may be partly filled.
bool ParseDib(Reader r, bool palColors, const QVector<QRgb>& palette, Dib* dib, QString* why)
{
    DibHeader h;
    if (!ReadDibHeader(r, &h, why))
        return false;
    dib->topDown = h.height < 0;
    const qint64 height = std::abs(h.height);
    if (h.width <= 0 || height <= 0 || h.width > kWmfMaxSide || height > kWmfMaxSide ||
        h.width * height * 4 > kWmfMaxBytes)
        return Fail(why, QStringLiteral("bitmap size %1 x %2 out of range").arg(h.width).arg(height));
    dib->compression = h.compression;
    if (h.compression == 4 || h.compression == 5)
        return ParseEmbedded(r, dib, why);
    if (!CheckFormat(h, why))
        return false;
    if (h.compression == 3 && h.size < 52) {
        h.masks[0] = r.U32();
        h.masks[1] = r.U32();
        h.masks[2] = r.U32();
    }
    if (!ReadColorTable(r, h, palColors, palette, &dib->table, why))
        return false;
    dib->width = int(h.width);
    dib->height = int(height);
    dib->bpp = h.bpp;
    std::copy(h.masks, h.masks + 3, dib->masks);
    if (h.compression != 3)
        DefaultMasks(dib);
    if (h.compression == 1 || h.compression == 2) {
        // The coded length isn't known beforehand, so all the remaining bytes are taken and
        // DecodeRle finds the end.
        dib->bitsSize = r.Remaining();
        dib->bits = r.Bytes(dib->bitsSize);
        return true;
    }
    // Checking the full size here lets DecodeRows step through the rows without bounds tests.
    const qint64 need = Stride(*dib) * dib->height;
    if (need > r.Remaining())
        return Fail(why, QStringLiteral("bitmap bits run past their record (%1 of %2 bytes)")
                             .arg(r.Remaining())
                             .arg(need));
    dib->bitsSize = qsizetype(need);
    dib->bits = r.Bytes(dib->bitsSize);
    return true;
}

int DecodedDepth(const Dib& dib)
{
    return dib.compression == 4 || dib.compression == 5 || dib.bpp > 8 ? 4 : 1;
}

// A 100 x 50 bitmap counts 5,000 bytes at 8 bits and 20,000 at 24; an embedded stream of that size
// counts double, 40,000.
qint64 DecodedBytes(const Dib& dib)
{
    const qint64 bytes = qint64(dib.width) * dib.height * DecodedDepth(dib);
    return dib.compression == 4 || dib.compression == 5 ? 2 * bytes : bytes;
}

bool DecodeDib(const Dib& dib, QImage* out, QString* why)
{
    if (dib.compression == 4 || dib.compression == 5) {
        const QImage img = QImage::fromData(dib.bits, int(dib.bitsSize));
        if (img.isNull())
            return Fail(why, QStringLiteral("embedded compressed bitmap unreadable"));
        // The limit is applied again to the picture as decoded, not just to the size noted while
        // parsing.
        if (qint64(img.width()) * img.height() * 4 > kWmfMaxBytes)
            return Fail(why, QStringLiteral("bitmap too large"));
        *out = img;
        return true;
    }
    const bool ok = dib.compression == 1 || dib.compression == 2 ? DecodeRle(dib, out) : DecodeRows(dib, out);
    return ok || Fail(why, QStringLiteral("out of memory"));
}

} // namespace Wmf
