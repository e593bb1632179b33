/*
 * Turns the bytes of a Windows Metafile into a QImage by replaying its drawing records with
 * QPainter. ParseHeader checks the headers, FrameOf derives the pixel size and the logical window,
 * and Player then steps through the records with WalkRecords. Player keeps what GDI would keep:
 * one DcState, a stack of saved ones and a numbered object table. Creation records fill table
 * slots, selection copies an object into the state, and shape records read that state through Dev,
 * MakePen and MakeBrush. A damaged record stops the replay, and DecodeWmf then returns a null
 * image with the error text.
 */
#include "platform/WmfDecoder.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QVector>

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <variant>
#include <vector>

namespace {

// A file whose first four bytes, read little-endian, equal this value has the 22-byte placeable
// header in front of the standard one.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kMetaHeaderSize = 18;
// Without a placeable header one logical unit becomes one pixel, until the longer side passes this
// limit; then both sides shrink in proportion.
constexpr int kPlainMaxSide = 2048;
// Records name objects by a 16-bit index, so this cap keeps every slot of the table reachable as
// well as bounding its memory.
constexpr int kMaxObjects = 65535;
// Bounds the stack that a file full of kSaveDc records could build up; saves beyond it are
// ignored.
constexpr int kMaxSavedStates = 4096;
constexpr double kCoordLimit = 1 << 20; // device pixels; keeps the rasteriser in range
constexpr int kMaxFontPixels = 4096;

// Record functions.
enum : quint16
{
    kEof = 0x0000,
    kSaveDc = 0x001E,
    kRealizePalette = 0x0035,
    kSetPalEntries = 0x0037,
    kCreatePalette = 0x00F7,
    kSetBkMode = 0x0102,
    kSetMapMode = 0x0103,
    kSetRop2 = 0x0104,
    kSetPolyFillMode = 0x0106,
    kRestoreDc = 0x0127,
    kInvertRegion = 0x012A,
    kPaintRegion = 0x012B,
    kSelectClipRegion = 0x012C,
    kSelectObject = 0x012D,
    kSetTextAlign = 0x012E,
    kDibCreatePatternBrush = 0x0142,
    kDeleteObject = 0x01F0,
    kCreatePatternBrush = 0x01F9,
    kSetBkColor = 0x0201,
    kSetTextColor = 0x0209,
    kSetWindowOrg = 0x020B,
    kSetWindowExt = 0x020C,
    kSetViewportOrg = 0x020D,
    kSetViewportExt = 0x020E,
    kOffsetWindowOrg = 0x020F,
    kOffsetViewportOrg = 0x0211,
    kLineTo = 0x0213,
    kMoveTo = 0x0214,
    kOffsetClipRgn = 0x0220,
    kFillRegion = 0x0228,
    kSelectPalette = 0x0234,
    kCreatePenIndirect = 0x02FA,
    kCreateFontIndirect = 0x02FB,
    kCreateBrushIndirect = 0x02FC,
    kPolygon = 0x0324,
    kPolyline = 0x0325,
    kScaleWindowExt = 0x0410,
    kScaleViewportExt = 0x0412,
    kExcludeClipRect = 0x0415,
    kIntersectClipRect = 0x0416,
    kEllipse = 0x0418,
    kRectangle = 0x041B,
    kSetPixel = 0x041F,
    kFrameRegion = 0x0429,
    kTextOut = 0x0521,
    kPolyPolygon = 0x0538,
    kRoundRect = 0x061C,
    kPatBlt = 0x061D,
    kCreateRegion = 0x06FF,
    kArc = 0x0817,
    kPie = 0x081A,
    kChord = 0x0830,
    kBitBlt = 0x0922,
    kDibBitBlt = 0x0940,
    kExtTextOut = 0x0A32,
    kStretchBlt = 0x0B23,
    kDibStretchBlt = 0x0B41,
    kSetDibToDev = 0x0D33,
    kStretchDib = 0x0F43,
};

// Map modes.
enum
{
    // The enumerators count on from 1 to 8, and kSetMapMode accepts a value by testing it against
    // the first and the last, so their order and the ends of the list matter.
    kMmText = 1,
    kMmLoMetric,
    kMmHiMetric,
    kMmLoEnglish,
    kMmHiEnglish,
    kMmTwips,
    kMmIsotropic,
    kMmAnisotropic
};

// Little-endian reads, each checked against the end of its range. A failed
// read marks the reader and yields 0, so a record is checked once at its end.
class Reader
{
public:
    Reader(const uchar* p, qsizetype n) : p_(p), n_(n) {}
    bool Ok() const { return !failed_; }
    qsizetype Remaining() const { return n_ - pos_; }
    qsizetype Pos() const { return pos_; }
    // Every other read goes through here. A failed call does not move the position, so a later,
    // smaller read can still return real data; only Ok() tells that something went wrong before.
    // The returned pointer points into the caller's buffer and lives no longer than it.
    const uchar* Bytes(qsizetype n)
    {
        if (n < 0 || n > n_ - pos_) {
            failed_ = true;
            return nullptr;
        }
        const uchar* at = p_ + pos_;
        pos_ += n;
        return at;
    }
    bool Skip(qsizetype n) { return Bytes(n) != nullptr || n == 0; }
    quint8 U8()
    {
        const uchar* b = Bytes(1);
        return b ? b[0] : 0;
    }
    // Built from single bytes, so neither the alignment of the data nor the byte order of the
    // machine matters: the bytes 34 12 give 0x1234.
    quint16 U16()
    {
        const uchar* b = Bytes(2);
        return b ? quint16(b[0] | (b[1] << 8)) : 0;
    }
    qint16 S16() { return qint16(U16()); }
    quint32 U32()
    {
        const uchar* b = Bytes(4);
        return b ? quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24) : 0;
    }
    qint32 S32() { return qint32(U32()); }
    // The bytes are red, green, blue and one that is ignored. This is the reverse of a bitmap's
    // colour table, where blue comes first.
    QColor ColorRef()
    {
        const uchar* b = Bytes(4);
        return b ? QColor(b[0], b[1], b[2]) : QColor(Qt::black);
    }

private:
    const uchar* p_;
    qsizetype n_;
    qsizetype pos_ = 0;
    bool failed_ = false;
};

// The box and inch are filled only when placeable is true. recordsStart is the offset of the first
// record from the start of the file, past one or both headers.
struct Header
{
    bool placeable = false;
    int left = 0, top = 0, right = 0, bottom = 0, inch = 0;
    qsizetype recordsStart = 0;
    int objectCount = 0;
};

// Returning false lets a caller report and leave in one statement. The first text set stays, as
// callers pass the false on without writing again.
bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// On failure h may be partly filled and must not be used. The trailing bytes of the file are not
// an error, only missing ones are.
bool ParseHeader(const QByteArray& data, Header* h, QString* error)
{
    Reader r(reinterpret_cast<const uchar*>(data.constData()), data.size());
    qsizetype metaStart = 0;
    if (data.size() >= 4 &&
        Reader(reinterpret_cast<const uchar*>(data.constData()), 4).U32() == kPlaceableKey) {
        // Both headers are measured at once here, so that the reads from either reader below
        // cannot run out.
        if (data.size() < kPlaceableSize + kMetaHeaderSize)
            return Fail(error, QStringLiteral("The metafile is shorter than its headers."));
        r.U32();
        r.U16(); // handle
        h->placeable = true;
        h->left = r.S16();
        h->top = r.S16();
        h->right = r.S16();
        h->bottom = r.S16();
        h->inch = r.U16();
        // Only 16 of the placeable header's 22 bytes are read above; starting the second reader at
        // this offset skips the rest.
        metaStart = kPlaceableSize;
        // FrameOf divides by inch, so 0 has to be turned away here.
        if (h->inch == 0)
            return Fail(error, QStringLiteral("The metafile's header gives 0 units per inch."));
        // An empty box would give a logical window of width or height 0, from which no scale can
        // be worked out.
        if (h->left == h->right || h->top == h->bottom)
            return Fail(error, QStringLiteral("The metafile's bounding box is empty."));
    } else if (data.size() < kMetaHeaderSize) {
        return Fail(error, QStringLiteral("The file is too short to be a Windows Metafile."));
    }
    Reader m(reinterpret_cast<const uchar*>(data.constData()) + metaStart, data.size() - metaStart);
    const quint16 type = m.U16();
    const quint16 headerWords = m.U16();
    const quint16 version = m.U16();
    const quint32 sizeWords = m.U32();
    h->objectCount = m.U16();
    // The header states its own length in 16-bit words: 9 words are the 18 bytes of
    // kMetaHeaderSize.
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return Fail(error, QStringLiteral("The file is not a Windows Metafile."));
    // The size is in words and widened before doubling, so a huge value cannot wrap around to a
    // small one and pass.
    if (qint64(sizeWords) * 2 > data.size() - metaStart)
        return Fail(error, QStringLiteral("The metafile is shorter than its header says (%1 of %2 bytes).")
                               .arg(data.size() - metaStart)
                               .arg(qint64(sizeWords) * 2));
    h->recordsStart = metaStart + kMetaHeaderSize;
    return true;
}

// Calls visit(function, parameters, offset) for every record up to the end
// record. visit returns false to stop with its own error.
template <typename Visit>
bool WalkRecords(const QByteArray& data, qsizetype start, QString* error, Visit visit)
{
    const auto* base = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype pos = start;
    while (pos < size) {
        // Each record begins with a 32-bit length in words and a 16-bit function number, 6 bytes
        // together.
        if (size - pos < 6)
            return Fail(error, QStringLiteral("The record at byte %1 is cut off.").arg(pos));
        Reader head(base + pos, 6);
        const quint32 words = head.U32();
        const quint16 function = head.U16();
        // The length counts its own 3 header words. A smaller one would give a negative parameter
        // size, and 0 would keep the loop at the same place for ever.
        if (words < 3)
            return Fail(error, QStringLiteral("The record at byte %1 has an impossible length of %2 words.")
                                   .arg(pos)
                                   .arg(words));
        // Comparing in words avoids doubling the length first. With 20 bytes left, a record of 10
        // words just fits and one of 11 is refused.
        if (qint64(words) > (size - pos) / 2)
            return Fail(error,
                        QStringLiteral("The record at byte %1 runs past the end of the file.").arg(pos));
        if (function == kEof)
            return true;
        // visit gets a reader limited to this record's parameters, so a damaged record cannot read
        // into the next one. A length of 5 words gives 4 parameter bytes, and the next record
        // starts 10 bytes on, however much visit has read.
        if (!visit(function, Reader(base + pos + 6, qsizetype(words) * 2 - 6), pos))
            return false;
        pos += qsizetype(words) * 2;
    }
    return true; // a file that simply ends after its last record
}

// The picture's size in pixels and the logical rectangle that covers it. Here windowW and windowH
// are positive, since FrameOf moves the origin instead of keeping a negative extent.
struct Frame
{
    QSize size;
    double windowX = 0, windowY = 0, windowW = 1, windowH = 1;
};

// Takes the size from the placeable box when there is one, otherwise from the first usable window
// extent among the records. Only the second way walks the records, so damage in them goes
// unnoticed in the first.
bool FrameOf(const QByteArray& data, const Header& h, Frame* f, QString* error)
{
    if (h.placeable) {
        // Sizes are for 96 pixels per inch: a box 2880 units wide with 1440 units per inch is 2
        // inches, or 192 pixels. The difference is taken as double and its sign dropped, since a
        // box may run from right to left or bottom to top.
        const double w = std::abs(double(h.right) - h.left) * 96.0 / h.inch;
        const double hh = std::abs(double(h.bottom) - h.top) * 96.0 / h.inch;
        // Rounds to the nearest pixel, and a picture thinner than half a pixel still gets one, as
        // an image cannot have a side of 0.
        f->size = QSize(qMax(1, int(std::min(std::floor(w + 0.5), 1e9))),
                        qMax(1, int(std::min(std::floor(hh + 0.5), 1e9))));
        f->windowX = std::min(h.left, h.right);
        f->windowY = std::min(h.top, h.bottom);
        f->windowW = std::abs(h.right - h.left);
        f->windowH = std::abs(h.bottom - h.top);
    } else {
        bool haveExt = false;
        double ox = 0, oy = 0, ex = 0, ey = 0;
        // An origin counts only when it comes before the extent that ends this walk. Later origins
        // still take effect when Player replays the records.
        const bool walked = WalkRecords(data, h.recordsStart, error, [&](quint16 fn, Reader r, qsizetype) {
            if (fn == kSetWindowOrg && !haveExt) {
                oy = r.S16();
                ox = r.S16();
            } else if (fn == kSetWindowExt) {
                ey = r.S16();
                ex = r.S16();
                if (r.Ok() && ex != 0 && ey != 0) {
                    haveExt = true;
                    // Stops the walk early, which makes WalkRecords return false although nothing
                    // failed; that is why haveExt, and not walked, is tested first below.
                    return false;
                }
            }
            return true;
        });
        if (!haveExt) {
            // The walk broke on a damaged record and has already set the error, which must not be
            // replaced by the text below.
            if (!walked)
                return false;
            return Fail(error, QStringLiteral("The metafile has neither a placeable header nor a window "
                                              "extent, so its size is unknown."));
        }
        double w = std::abs(ex), hh = std::abs(ey);
        const double big = std::max(w, hh);
        // An extent of 4096 x 1024 exceeds the limit of 2048 and becomes 2048 x 512 pixels. Only
        // the pixel size shrinks; the logical window keeps the full extent, and the mapping scales
        // the drawing down.
        if (big > kPlainMaxSide) {
            w = w * kPlainMaxSide / big;
            hh = hh * kPlainMaxSide / big;
        }
        f->size = QSize(qMax(1, int(std::floor(w + 0.5))), qMax(1, int(std::floor(hh + 0.5))));
        // A negative extent runs leftwards from the origin, so the left edge is the origin plus
        // the extent: origin 1000 with extent -1000 covers 0 to 1000.
        f->windowX = ex < 0 ? ox + ex : ox;
        f->windowY = ey < 0 ? oy + ey : oy;
        f->windowW = std::abs(ex);
        f->windowH = std::abs(ey);
    }
    // Checked before any image is created, with the product in 64 bits, so neither the sum nor the
    // allocation can get out of hand.
    if (f->size.width() > kWmfMaxSide || f->size.height() > kWmfMaxSide ||
        qint64(f->size.width()) * f->size.height() * 4 > kWmfMaxBytes)
        return Fail(error,
                    QStringLiteral("The metafile's picture would be %1 x %2 pixels, more than allowed.")
                        .arg(f->size.width())
                        .arg(f->size.height()));
    return true;
}

// ---- embedded device-independent bitmaps ----

// Reads a packed DIB: header, colour table, bits. palColors: the table holds
// 16-bit indices into 'palette' instead of colours.
bool ReadDib(Reader r, bool palColors, const QVector<QRgb>& palette, QImage* out, QString* why)
{
    // The reader arrives by value, so the caller's position stays put, and it may already stand
    // past other parameters; header lengths are therefore measured from here and not from 0.
    const qsizetype start = r.Pos();
    const quint32 headerSize = r.U32();
    qint64 width = 0, height = 0;
    int bpp = 0;
    quint32 compression = 0, colorsUsed = 0;
    quint32 masks[3] = {0, 0, 0};
    bool core = false;
    // The 12-byte header has 16-bit unsigned sides, no compression field and colour table entries
    // of 3 bytes instead of 4.
    if (headerSize == 12) {
        core = true;
        width = r.U16();
        height = r.U16();
        r.U16();
        bpp = r.U16();
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = r.S32();
        height = r.S32();
        r.U16();
        bpp = r.U16();
        compression = r.U32();
        r.U32(); // image size
        r.U32();
        r.U32();
        colorsUsed = r.U32();
        r.U32();
        // Headers of this size and up hold the three colour masks themselves. With a 40-byte
        // header they follow it, and are read further down.
        if (headerSize >= 52) {
            masks[0] = r.U32();
            masks[1] = r.U32();
            masks[2] = r.U32();
        }
        // Skips whatever the longer headers add, so that the reader stands exactly at the masks,
        // colour table or bits.
        if (!r.Skip(qsizetype(headerSize) - (r.Pos() - start)))
            return Fail(why, QStringLiteral("bitmap header cut off"));
    } else {
        return Fail(why, QStringLiteral("unknown bitmap header size %1").arg(headerSize));
    }
    if (!r.Ok())
        return Fail(why, QStringLiteral("bitmap header cut off"));
    // A negative height means that the first stored row is the top one. The height is held in 64
    // bits, so dropping the sign works even for the smallest 32-bit value.
    const bool topDown = height < 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > kWmfMaxSide || height > kWmfMaxSide ||
        width * height * 4 > kWmfMaxBytes)
        return Fail(why, QStringLiteral("bitmap size %1 x %2 out of range").arg(width).arg(height));
    // Here the rest of the record is a complete image file, so its own size is what counts and has
    // to be measured again after decoding.
    if (compression == 4 || compression == 5) { // an embedded JPEG or PNG stream
        const qsizetype n = r.Remaining();
        QImage img = QImage::fromData(r.Bytes(n), int(n));
        if (img.isNull())
            return Fail(why, QStringLiteral("embedded compressed bitmap unreadable"));
        if (qint64(img.width()) * img.height() * 4 > kWmfMaxBytes)
            return Fail(why, QStringLiteral("bitmap too large"));
        *out = img;
        return true;
    }
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
        return Fail(why, QStringLiteral("unsupported bitmap depth %1").arg(bpp));
    if (compression == 3 && bpp != 16 && bpp != 32)
        return Fail(why, QStringLiteral("bit fields on a %1-bit bitmap").arg(bpp));
    if ((compression == 1 && bpp != 8) || (compression == 2 && bpp != 4) || compression > 3)
        return Fail(why, QStringLiteral("unsupported bitmap compression %1").arg(compression));
    // These 12 bytes lie between header and colour table, so they must be taken before the table
    // is read.
    if (compression == 3 && headerSize < 52) {
        masks[0] = r.U32();
        masks[1] = r.U32();
        masks[2] = r.U32();
    }
    // Colour table.
    QVector<QRgb> table(256, qRgb(0, 0, 0));
    // A count of 0 means a full table for depths up to 8 bits, such as 16 entries for 4 bits.
    // Deeper bitmaps may carry a table too; it is read only to get past it.
    qint64 entries = colorsUsed;
    if (entries == 0 && bpp <= 8)
        entries = qint64(1) << bpp;
    const int entrySize = palColors ? 2 : (core ? 3 : 4);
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
        // Entries beyond 256 are still read, since the bits begin after the last one. The table
        // always has 256 colours, so any index of one byte finds an entry.
        if (i < 256)
            table[int(i)] = c;
    }
    if (bpp <= 8 && palColors && palette.isEmpty()) {
        // No palette to look in: indices stand for a grey ramp.
        for (int i = 0; i < (1 << bpp); ++i) {
            // Spreads the indices evenly from black to white: with 4 bits the step is 255 / 15 =
            // 17, so index 3 becomes grey 51.
            const int g = i * 255 / ((1 << bpp) - 1);
            table[i] = qRgb(g, g, g);
        }
    }
    const int w = int(width), h = int(height);
    if (compression == 1 || compression == 2) {
        QImage img(w, h, QImage::Format_Indexed8);
        if (img.isNull())
            return Fail(why, QStringLiteral("out of memory"));
        img.setColorTable(table);
        // Pixels that the runs skip or never reach keep index 0.
        img.fill(0);
        const bool four = compression == 2;
        int x = 0, y = h - 1; // RLE bitmaps run bottom-up
        // Drops pixels outside the bitmap but still advances x, so an overlong run neither writes
        // past the row nor spills into the next one.
        auto put = [&](int index) {
            if (x < w && y >= 0)
                img.scanLine(y)[x] = uchar(index);
            ++x;
        };
        while (r.Remaining() >= 2 && y >= 0) {
            const int count = r.U8();
            const int value = r.U8();
            // A count above 0 repeats the value. With 4 bits the value holds two pixels that take
            // turns, high half first: count 5 and value 0x12 give 1, 2, 1, 2, 1.
            if (count > 0) {
                for (int i = 0; i < count; ++i)
                    put(four ? ((i & 1) ? (value & 15) : (value >> 4)) : value);
            } else if (value == 0) {
                // A count of 0 makes the value a command: 0 ends the row, 1 ends the bitmap, 2
                // moves right and up by the next two bytes, and 3 or more is a number of literal
                // pixels.
                x = 0;
                --y;
            } else if (value == 1) {
                break;
            } else if (value == 2) {
                x += r.U8();
                y -= r.U8();
            } else {
                // Literal pixels are padded to an even number of bytes: 5 pixels of 4 bits take 3
                // bytes and one of padding, 3 pixels of 8 bits take 3 and one. When they are cut
                // off, the rows decoded so far are kept.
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
    // Stored rows are padded to a multiple of 4 bytes: 5 pixels of 24 bits are 120 bits, rounded
    // up to 128, so 16 bytes.
    const qint64 stride = ((qint64(w) * bpp + 31) / 32) * 4;
    if (stride * h > r.Remaining())
        return Fail(why, QStringLiteral("bitmap bits run past their record (%1 of %2 bytes)")
                             .arg(r.Remaining())
                             .arg(stride * h));
    const uchar* bits = r.Bytes(stride * h);
    QImage img(w, h, bpp <= 8 ? QImage::Format_Indexed8 : QImage::Format_RGB32);
    if (img.isNull())
        return Fail(why, QStringLiteral("out of memory"));
    if (bpp <= 8)
        img.setColorTable(table);
    // Without bit fields the layout is fixed: 5 bits per colour at depth 16 and 8 bits at depth
    // 32. Masks found in a long header are overwritten here.
    if (compression != 3) {
        if (bpp == 16) {
            masks[0] = 0x7C00;
            masks[1] = 0x03E0;
            masks[2] = 0x001F;
        } else if (bpp == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
    }
    // Splits each mask into the position of its lowest set bit and the length of the run of ones
    // from there: 0x7C00 gives shift 10 and width 5. An empty mask keeps width 0, and its channel
    // then reads as 0.
    int shift[3] = {0, 0, 0}, width3[3] = {0, 0, 0};
    for (int c = 0; c < 3; ++c) {
        quint32 m = masks[c];
        if (m == 0)
            continue;
        while (!(m & 1)) {
            m >>= 1;
            ++shift[c];
        }
        while (m & 1) {
            m >>= 1;
            ++width3[c];
        }
    }
    // Stretches a channel of any width to 0..255 with rounding. Of 5 bits, the value 16 gives (16
    // * 255 + 15) / 31 = 132, and 31 gives 255. A full 32-bit mask needs its own maximum, since
    // shifting a 32-bit 1 by 32 is undefined.
    auto channel = [&](quint32 v, int c) -> int {
        if (width3[c] == 0)
            return 0;
        const quint32 max = (width3[c] >= 32) ? 0xFFFFFFFFu : ((1u << width3[c]) - 1);
        const quint32 part = (v >> shift[c]) & max;
        return int((quint64(part) * 255 + max / 2) / max);
    };
    for (int row = 0; row < h; ++row) {
        // Rows normally run from the bottom up: in a bitmap 3 rows high, picture row 0 is stored
        // row 2. A top-down bitmap is read as it lies.
        const uchar* src = bits + stride * (topDown ? row : h - 1 - row);
        uchar* dst = img.scanLine(row);
        auto* dst32 = reinterpret_cast<QRgb*>(dst);
        switch (bpp) {
        case 1:
            // The leftmost pixel is the highest bit of its byte: x = 10 is bit 5 of byte 1.
            for (int x = 0; x < w; ++x)
                dst[x] = (src[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            // The left one of two pixels is the high half of the byte: x = 5 is the low half of
            // byte 2.
            for (int x = 0; x < w; ++x)
                dst[x] = (x & 1) ? (src[x >> 1] & 15) : (src[x >> 1] >> 4);
            break;
        case 8:
            memcpy(dst, src, size_t(w));
            break;
        case 16:
            for (int x = 0; x < w; ++x) {
                const quint32 v = quint32(src[2 * x]) | (quint32(src[2 * x + 1]) << 8);
                dst32[x] = qRgb(channel(v, 0), channel(v, 1), channel(v, 2));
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
                dst32[x] = qRgb(channel(v, 0), channel(v, 1), channel(v, 2));
            }
            break;
        }
    }
    *out = img;
    return true;
}

// ---- graphics objects and the device context ----

struct PenDesc
{
    int style = 0; // PS_SOLID
    int width = 0;
    QColor color = Qt::black;
};

// Styles 3, 5 and 6 paint with pattern, style 2 with hatch lines, style 1 paints nothing, and any
// other style is a solid colour; MakeBrush makes that choice.
struct BrushDesc
{
    int style = 0; // BS_SOLID
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
};

// height and width are logical and are scaled only when text is drawn. A positive height is that
// of the whole character cell, a negative one that of the em, and 0 asks for a default size.
struct FontDesc
{
    int height = 0, width = 0, escapement = 0, weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    int charset = 0;
    QString face;
};

struct PaletteDesc
{
    QVector<QRgb> colors;
};

struct RegionDesc
{
    QVector<QRect> rects; // logical units, right and bottom exclusive
};

using GdiObject = std::variant<PenDesc, BrushDesc, FontDesc, PaletteDesc, RegionDesc>;

// All that kSaveDc and kRestoreDc store and bring back. Tools are held as copies, so deleting an
// object from the table leaves a selected one in use. The clip is in device pixels, while the
// current position stays logical and follows later changes of the mapping.
struct DcState
{
    PenDesc pen;
    BrushDesc brush;
    FontDesc font;
    // Empty until a palette is selected. ReadDib looks up palette indices here, and shows grey
    // levels for bitmaps up to 8 bits while it is empty.
    QVector<QRgb> palette;
    QColor textColor = Qt::black;
    QColor bkColor = Qt::white;
    int bkMode = 2; // OPAQUE
    int textAlign = 0;
    int polyFillMode = 1; // ALTERNATE
    int rop2 = 13;        // R2_COPYPEN
    int mapMode = kMmText;
    double windowX = 0, windowY = 0, windowW = 1, windowH = 1;
    double viewX = 0, viewY = 0, viewW = 1, viewH = 1;
    std::optional<QRegion> clip; // device pixels; none = whole picture
    QPointF current;             // logical
};

// Text in the font's character set, one QChar per character, with the byte
// count of each character (for the per-byte advances of ExtTextOut).
struct DecodedText
{
    QString text;
    // Runs parallel to text and must have the same length, since DrawText uses one index for both.
    QVector<int> bytesPerChar;
};

// Maps a font's character set number to the name iconv knows its Windows code page by. Numbers not
// listed, among them 0, read as Western text.
const char* CodecForCharset(int charset)
{
    switch (charset) {
    case 128:
        return "CP932";
    case 129:
        return "CP949";
    case 134:
        return "CP936";
    case 136:
        return "CP950";
    case 161:
        return "CP1253";
    case 162:
        return "CP1254";
    case 163:
        return "CP1258";
    case 177:
        return "CP1255";
    case 178:
        return "CP1256";
    case 186:
        return "CP1257";
    case 204:
        return "CP1251";
    case 222:
        return "CP874";
    case 238:
        return "CP1250";
    default:
        return "CP1252";
    }
}

// Tells whether a byte opens a two-byte character. In CP932 the lead bytes come in two ranges,
// because the half-width katakana between them are single bytes.
bool IsLeadByte(const char* codec, uchar b)
{
    if (qstrcmp(codec, "CP932") == 0)
        return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    if (qstrcmp(codec, "CP949") == 0 || qstrcmp(codec, "CP936") == 0 || qstrcmp(codec, "CP950") == 0)
        return b >= 0x81 && b <= 0xFE;
    return false;
}

// Converts one character at a time rather than the whole string, since the caller needs the byte
// count of each. ASCII bytes never go to iconv, so they come out right even when the converter
// cannot be opened; other characters are then U+FFFD.
DecodedText DecodeBytes(const QByteArray& bytes, int charset)
{
    DecodedText out;
    const char* codec = CodecForCharset(charset);
    iconv_t cd = iconv_open("UTF-16LE", codec);
    for (qsizetype i = 0; i < bytes.size();) {
        const uchar b = uchar(bytes[i]);
        // A lead byte at the very end has no partner and is taken as a single byte, so the read
        // never passes the end.
        const int n = (IsLeadByte(codec, b) && i + 1 < bytes.size()) ? 2 : 1;
        QChar decoded = (b < 0x80 && n == 1) ? QChar(b) : QChar(0xFFFD);
        if (!(b < 0x80 && n == 1) && cd != iconv_t(-1)) {
            char in[2] = {bytes[i], n == 2 ? bytes[i + 1] : char(0)};
            char outBuf[8];
            char* inPtr = in;
            char* outPtr = outBuf;
            size_t inLeft = size_t(n), outLeft = sizeof outBuf;
            // Returns the converter to its initial state, so that a character that failed leaves
            // nothing behind for the next.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Accepts a result only when it is exactly one UTF-16 unit (2 of the 8 bytes used),
            // which keeps one QChar per character.
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != size_t(-1) && outLeft == sizeof outBuf - 2)
                decoded = QChar(ushort(uchar(outBuf[0]) | (uchar(outBuf[1]) << 8)));
            else if (n == 1 && charset != 128)
                decoded = QChar(b); // bytes CP1252 leaves undefined read as Latin-1
        }
        out.text.append(decoded);
        out.bytesPerChar.append(n);
        i += n;
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    return out;
}

// DEFAULT_CHARSET text was written in the writer's own code page. This
// program's files come from Japanese systems, so such text is read as
// Shift_JIS when it is valid Shift_JIS with at least one two-byte character.
int TextCharset(const QByteArray& bytes, int charset)
{
    if (charset != 1)
        return charset;
    const DecodedText sjis = DecodeBytes(bytes, 128);
    const bool wide = sjis.bytesPerChar.contains(2);
    // The bytes 82 A0 are one valid two-byte character, so the text is Japanese. In a Western "é!"
    // the bytes E9 21 look like a pair but do not convert, so U+FFFD appears and the answer is 0,
    // which reads as CP1252.
    return wide && !sjis.text.contains(QChar(0xFFFD)) ? 128 : 0;
}

// The name ends at its first zero byte or after n bytes, whichever comes first, as a name that
// fills its field has no terminator.
QString FaceName(const uchar* b, int n, int charset)
{
    int len = 0;
    while (len < n && b[len])
        ++len;
    const QByteArray raw(reinterpret_cast<const char*>(b), len);
    // Japanese face names are stored in Shift_JIS whatever the character set.
    return DecodeBytes(raw, charset == 0 || charset == 1 ? 128 : charset).text;
}

// Replays the records onto one image. The painter's clip follows dc_.clip through ApplyClip, while
// pen, brush and raster mode are set anew before drawing, because several records leave the
// painter changed.
class Player
{
public:
    Player(QImage* image, const Header& header, const Frame& frame) : image_(image), header_(header)
    {
        // The header's object count only sizes the table at the start; FreeSlot lets it grow when
        // a file creates more than it announced.
        objects_.resize(size_t(qBound(0, header.objectCount, kMaxObjects)));
        // Starts with the frame's window stretched over the whole image, so a file that sets no
        // mapping of its own still fills the picture.
        dc_.mapMode = kMmAnisotropic;
        dc_.windowX = frame.windowX;
        dc_.windowY = frame.windowY;
        dc_.windowW = frame.windowW;
        dc_.windowH = frame.windowH;
        dc_.viewW = frame.size.width();
        dc_.viewH = frame.size.height();
        // Qt's fonts need a QGuiApplication. Under a plain QCoreApplication the shapes are still
        // drawn and text is left out.
        canText_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    }

    // The painter is ended on failure as well, since the image must not be touched by it once the
    // caller takes it over.
    bool Play(const QByteArray& data, QString* error)
    {
        painter_.begin(image_);
        painter_.setRenderHint(QPainter::Antialiasing, false);
        painter_.setRenderHint(QPainter::TextAntialiasing, true);
        const bool ok =
            WalkRecords(data, header_.recordsStart, error, [&](quint16 fn, Reader r, qsizetype pos) {
                if (!Record(fn, r))
                    return Fail(
                        error,
                        QStringLiteral("The record at byte %1 (function 0x%2) is damaged: %3.")
                            .arg(pos)
                            .arg(fn, 4, 16, QLatin1Char('0'))
                            .arg(why_.isEmpty() ? QStringLiteral("its contents run past its length") : why_));
                return true;
            });
        painter_.end();
        return ok;
    }

private:
    // ---- coordinates ----
    // Scale factors, kept finite whatever extents a file sets.
    void Scales(double* sx, double* sy) const
    {
        RawScales(sx, sy);
        // A ratio of extents may be huge or not a number; bounding it here spares every caller the
        // test.
        auto tame = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 1.0; };
        *sx = tame(*sx);
        *sy = tame(*sy);
    }
    void RawScales(double* sx, double* sy) const
    {
        switch (dc_.mapMode) {
        case kMmText:
            *sx = 1;
            *sy = 1;
            return;
        // The fixed modes ignore the extents and use 96 pixels per inch. A unit of 0.1 mm goes 254
        // to the inch, so 254 units make 96 pixels.
        case kMmLoMetric:
            *sx = 96.0 / 254;
            break;
        case kMmHiMetric:
            *sx = 96.0 / 2540;
            break;
        case kMmLoEnglish:
            *sx = 96.0 / 100;
            break;
        case kMmHiEnglish:
            *sx = 96.0 / 1000;
            break;
        case kMmTwips:
            *sx = 96.0 / 1440;
            break;
        // Scales by viewport extent over window extent: a window 1000 wide on a viewport of 500
        // gives 0.5. A window extent of 0 counts as scale 1 instead of dividing.
        default: {
            *sx = dc_.windowW != 0 ? dc_.viewW / dc_.windowW : 1;
            *sy = dc_.windowH != 0 ? dc_.viewH / dc_.windowH : 1;
            if (dc_.mapMode == kMmIsotropic) {
                // Both axes take the smaller scale, so shapes keep their proportions, and each
                // keeps its own direction: 2 and -3 become 2 and -2.
                const double m = std::min(std::abs(*sx), std::abs(*sy));
                *sx = *sx < 0 ? -m : m;
                *sy = *sy < 0 ? -m : m;
            }
            return;
        }
        }
        *sy = -*sx; // metric and English modes count y upwards
    }
    // Rounds to whole pixels with halves going up, so 2.5 becomes 3 and -2.5 becomes -2.
    // Everything drawn through Dev thus lies on the pixel grid.
    static double Clamp(double v)
    {
        return std::isnan(v) ? 0 : std::clamp(std::floor(v + 0.5), -kCoordLimit, kCoordLimit);
    }
    // For sizes rather than positions: the sign is dropped and nothing is rounded.
    static double Length(double v) { return std::isnan(v) ? 0 : std::min(std::abs(v), kCoordLimit); }
    QPointF Dev(double x, double y) const
    {
        // With window origin 100 and extent 200 on a viewport with origin 0 and extent 400, x =
        // 150 becomes (150 - 100) * 2 + 0 = 100.
        double sx, sy;
        Scales(&sx, &sy);
        return QPointF(Clamp((x - dc_.windowX) * sx + dc_.viewX), Clamp((y - dc_.windowY) * sy + dc_.viewY));
    }
    double DevLengthX(double v) const
    {
        double sx, sy;
        Scales(&sx, &sy);
        return Length(v * sx);
    }
    double DevLengthY(double v) const
    {
        double sx, sy;
        Scales(&sx, &sy);
        return Length(v * sy);
    }
    // A box given by two logical corners, as device pixels with the right
    // and bottom edges excluded.
    QRectF DevBox(double l, double t, double r, double b) const
    {
        const QPointF p1 = Dev(l, t), p2 = Dev(r, b);
        return QRectF(QPointF(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y())),
                      QPointF(std::max(p1.x(), p2.x()), std::max(p1.y(), p2.y())));
    }
    // GDI draws a box's outline on its last inside pixel row and column.
    static QRectF ShapeRect(const QRectF& box)
    {
        // Qt's one-pixel outline lies one pixel beyond the width of its rectangle. A box from 0 to
        // 10 is therefore passed as width 9, which colours pixels 0 to 9.
        return QRectF(box.x(), box.y(), qMax(0.0, box.width() - 1), qMax(0.0, box.height() - 1));
    }

    // ---- drawing tools ----
    QPainter::CompositionMode RopMode() const
    {
        // Only the modes that need the destination or an inverted source are raster operations
        // here. Modes 1 and 16 are ordinary painting in black and white, and mode 11 draws
        // nothing; MakePen and MakeBrush see to those.
        switch (dc_.rop2) {
        case 6:
            return QPainter::RasterOp_NotDestination;
        case 7:
            return QPainter::RasterOp_SourceXorDestination;
        case 9:
            return QPainter::RasterOp_SourceAndDestination;
        case 15:
            return QPainter::RasterOp_SourceOrDestination;
        case 4:
            return QPainter::RasterOp_NotSource;
        default:
            return QPainter::CompositionMode_SourceOver;
        }
    }
    // The low four bits of the style choose the line, the next groups the cap and the join, so
    // each part is masked out by itself.
    QPen MakePen() const
    {
        const int style = dc_.pen.style & 0x0F;
        if (style == 5 || dc_.rop2 == 11)
            return Qt::NoPen;
        QColor color = dc_.pen.color;
        if (dc_.rop2 == 1)
            color = Qt::black;
        else if (dc_.rop2 == 16 || dc_.rop2 == 6)
            color = Qt::white;
        const double w = DevLengthX(dc_.pen.width);
        QPen pen(color);
        // Width 0 is Qt's cosmetic pen, always one pixel wide. Pens that scale down to a pixel or
        // less use it, so thin lines do not vanish in a small picture.
        pen.setWidthF(w <= 1 ? 0 : std::min(w, 4096.0));
        if (w <= 1) { // GDI dashes thin pens only
            switch (style) {
            case 1:
                pen.setStyle(Qt::DashLine);
                break;
            case 2:
                pen.setStyle(Qt::DotLine);
                break;
            case 3:
                pen.setStyle(Qt::DashDotLine);
                break;
            case 4:
                pen.setStyle(Qt::DashDotDotLine);
                break;
            default:
                break;
            }
        }
        switch (dc_.pen.style & 0x0F00) {
        case 0x0100:
            pen.setCapStyle(Qt::SquareCap);
            break;
        case 0x0200:
            pen.setCapStyle(Qt::FlatCap);
            break;
        default:
            pen.setCapStyle(Qt::RoundCap);
            break;
        }
        switch (dc_.pen.style & 0xF000) {
        case 0x1000:
            pen.setJoinStyle(Qt::BevelJoin);
            break;
        case 0x2000:
            pen.setJoinStyle(Qt::MiterJoin);
            break;
        default:
            pen.setJoinStyle(Qt::RoundJoin);
            break;
        }
        return pen;
    }
    QBrush MakeBrush() const
    {
        const BrushDesc& b = dc_.brush;
        if (dc_.rop2 == 11)
            return Qt::NoBrush;
        switch (b.style) {
        case 1:
            return Qt::NoBrush;
        case 2: {
            static const Qt::BrushStyle hatches[6] = {Qt::HorPattern,   Qt::VerPattern,
                                                      Qt::FDiagPattern, Qt::BDiagPattern,
                                                      Qt::CrossPattern, Qt::DiagCrossPattern};
            // The hatch number comes straight from the file and is clamped, as it indexes a table
            // of six.
            return QBrush(b.color, hatches[std::clamp(b.hatch, 0, 5)]);
        }
        case 3:
        case 5:
        case 6:
            // A pattern style without an image falls back to the solid colour.
            if (!b.pattern.isNull())
                return QBrush(b.pattern);
            return QBrush(b.color);
        default:
            if (dc_.rop2 == 1)
                return QBrush(Qt::black);
            if (dc_.rop2 == 16 || dc_.rop2 == 6)
                return QBrush(Qt::white);
            return QBrush(b.color);
        }
    }
    // Call this before each shape: it sets the whole tool state from dc_, including the raster
    // mode that a bitmap or text record may have changed. Lines pass false, so that an open figure
    // is not filled.
    void UseTools(bool fill)
    {
        painter_.setPen(MakePen());
        painter_.setBrush(fill ? MakeBrush() : QBrush(Qt::NoBrush));
        painter_.setBackground(dc_.bkColor);
        painter_.setBackgroundMode(dc_.bkMode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
        painter_.setCompositionMode(RopMode());
    }
    // Has to follow every change of dc_.clip, including a restored state, or the painter goes on
    // clipping by the old region.
    void ApplyClip()
    {
        if (dc_.clip)
            painter_.setClipRegion(*dc_.clip);
        else
            painter_.setClipping(false);
    }
    // Gives the first clip record something to cut from when no clip is set yet.
    QRegion ClipOrAll() const { return dc_.clip ? *dc_.clip : QRegion(image_->rect()); }
    // QRect's corner constructor includes its second corner, hence the - 1: a box from 0 to 10
    // becomes pixels 0 to 9, width 10.
    QRect DevRectExclusive(double l, double t, double r, double b) const
    {
        const QRectF box = DevBox(l, t, r, b);
        return QRect(QPoint(int(box.left()), int(box.top())),
                     QPoint(int(box.right()) - 1, int(box.bottom()) - 1));
    }

    // The lowest free slot, as GDI numbers objects. Slots below lowestFree_
    // are all taken, so a scan never starts again from 0.
    int FreeSlot()
    {
        // Files never state the number of a new object; later records count on it having the
        // lowest free one. With slots 0 to 2 taken and 1 deleted, the next object must become 1
        // again.
        for (size_t i = lowestFree_; i < objects_.size(); ++i)
            if (!objects_[i]) {
                lowestFree_ = i + 1;
                return int(i);
            }
        lowestFree_ = objects_.size();
        if (objects_.size() >= size_t(kMaxObjects))
            return -1;
        objects_.emplace_back();
        lowestFree_ = objects_.size();
        return int(objects_.size() - 1);
    }
    // FreeSlot already counts the slot as taken, so it has to be filled at once.
    bool AddObject(GdiObject object)
    {
        const int slot = FreeSlot();
        if (slot < 0) {
            why_ = QStringLiteral("too many objects");
            return false;
        }
        objects_[size_t(slot)] = std::move(object);
        return true;
    }

    // ---- records ----
    bool Record(quint16 fn, Reader& r)
    {
        // Runs one record and returns false only when it is damaged. A record that is well formed
        // but asks for something impossible or unsupported is passed over with true, so the rest
        // of the picture still appears. An empty why_ makes Play report that the contents run past
        // the record's length.
        why_.clear();
        switch (fn) {
        case kSaveDc:
            if (saved_.size() < size_t(kMaxSavedStates))
                saved_.push_back(dc_);
            return true;
        case kRestoreDc: {
            const int n = r.S16();
            if (!r.Ok())
                return false;
            size_t keep;
            // A negative number counts back from the newest saved state, a positive one counts
            // from the oldest, starting at 1. With three states saved, -1 restores the third and
            // leaves two, while 1 restores the first and leaves none.
            if (n < 0) {
                if (size_t(-n) > saved_.size())
                    return true; // GDI refuses; nothing changes
                keep = saved_.size() + size_t(n);
            } else {
                if (n == 0 || size_t(n) > saved_.size())
                    return true;
                keep = size_t(n) - 1;
            }
            // Copied before the stack is cut, because the cut removes this very entry as well as
            // those above it.
            dc_ = saved_[keep];
            saved_.resize(keep);
            ApplyClip();
            return true;
        }
        case kSetBkMode:
            dc_.bkMode = r.U16();
            return r.Ok();
        case kSetMapMode: {
            const int m = r.U16();
            // An unknown mode leaves the current one in force instead of failing the picture.
            if (m >= kMmText && m <= kMmAnisotropic)
                dc_.mapMode = m;
            return r.Ok();
        }
        case kSetRop2:
            dc_.rop2 = r.U16();
            return r.Ok();
        case kSetPolyFillMode:
            dc_.polyFillMode = r.U16();
            return r.Ok();
        case kSetTextAlign:
            dc_.textAlign = r.U16();
            return r.Ok();
        case kSetBkColor:
            dc_.bkColor = r.ColorRef();
            return r.Ok();
        case kSetTextColor:
            dc_.textColor = r.ColorRef();
            return r.Ok();
        case kSetWindowOrg:
            // Most records store their parameters in the reverse order of the GDI call, so y comes
            // before x and height before width. Separate statements fix the order of the reads.
            dc_.windowY = r.S16();
            dc_.windowX = r.S16();
            return r.Ok();
        case kSetWindowExt:
            dc_.windowH = r.S16();
            dc_.windowW = r.S16();
            return r.Ok();
        case kSetViewportOrg:
            dc_.viewY = r.S16();
            dc_.viewX = r.S16();
            return r.Ok();
        case kSetViewportExt:
            dc_.viewH = r.S16();
            dc_.viewW = r.S16();
            return r.Ok();
        case kOffsetWindowOrg:
            dc_.windowY += r.S16();
            dc_.windowX += r.S16();
            return r.Ok();
        case kOffsetViewportOrg:
            dc_.viewY += r.S16();
            dc_.viewX += r.S16();
            return r.Ok();
        case kScaleWindowExt:
        case kScaleViewportExt: {
            // Declarators in one declaration are evaluated from left to right, so these reads
            // follow the stored order; as arguments of one call they would not be sure to.
            const int yDen = r.S16(), yNum = r.S16(), xDen = r.S16(), xNum = r.S16();
            if (!r.Ok())
                return false;
            if (xDen == 0 || yDen == 0)
                return true;
            double& w = fn == kScaleWindowExt ? dc_.windowW : dc_.viewW;
            double& h = fn == kScaleWindowExt ? dc_.windowH : dc_.viewH;
            // Multiplies before dividing: an extent of 200 with 3 / 2 becomes 300. The clamp keeps
            // repeated scaling from growing without end.
            w = std::clamp(w * xNum / xDen, -1e9, 1e9);
            h = std::clamp(h * yNum / yDen, -1e9, 1e9);
            return true;
        }
        case kMoveTo: {
            const int y = r.S16(), x = r.S16();
            // Kept in logical units and mapped only when used, so a change of mapping between this
            // record and a kLineTo moves the starting point too.
            dc_.current = QPointF(x, y);
            return r.Ok();
        }
        case kLineTo: {
            const int y = r.S16(), x = r.S16();
            if (!r.Ok())
                return false;
            UseTools(false);
            painter_.drawLine(Dev(dc_.current.x(), dc_.current.y()), Dev(x, y));
            dc_.current = QPointF(x, y);
            return true;
        }
        case kRectangle:
        case kEllipse:
        case kIntersectClipRect:
        case kExcludeClipRect: {
            // The corner comes reversed: bottom, right, top, left.
            const int b = r.S16(), rt = r.S16(), t = r.S16(), l = r.S16();
            if (!r.Ok())
                return false;
            if (fn == kIntersectClipRect || fn == kExcludeClipRect) {
                const QRect dev = DevRectExclusive(l, t, rt, b);
                // Clip boxes leave out their right and bottom edges and are turned into device
                // pixels now, so later mapping changes do not move them.
                dc_.clip =
                    fn == kIntersectClipRect ? ClipOrAll().intersected(dev) : ClipOrAll().subtracted(dev);
                ApplyClip();
                return true;
            }
            UseTools(true);
            const QRectF shape = ShapeRect(DevBox(l, t, rt, b));
            if (fn == kRectangle)
                painter_.drawRect(shape);
            else
                painter_.drawEllipse(shape);
            return true;
        }
        case kRoundRect: {
            const int eh = r.S16(), ew = r.S16(), b = r.S16(), rt = r.S16(), t = r.S16(), l = r.S16();
            if (!r.Ok())
                return false;
            UseTools(true);
            // The record gives the full width and height of the corner ellipse, while Qt wants
            // radii, hence the halves.
            painter_.drawRoundedRect(ShapeRect(DevBox(l, t, rt, b)), DevLengthX(ew) / 2, DevLengthY(eh) / 2,
                                     Qt::AbsoluteSize);
            return true;
        }
        case kArc:
        case kPie:
        case kChord: {
            const int ye = r.S16(), xe = r.S16(), ys = r.S16(), xs = r.S16();
            const int b = r.S16(), rt = r.S16(), t = r.S16(), l = r.S16();
            if (!r.Ok())
                return false;
            return DrawArc(fn, DevBox(l, t, rt, b), Dev(xs, ys), Dev(xe, ye));
        }
        case kPolygon:
        case kPolyline: {
            const int count = r.S16();
            // A point takes 4 bytes. Testing the count against the bytes left before reserving
            // keeps a false count from claiming memory.
            if (count < 0 || qint64(count) * 4 > r.Remaining()) {
                why_ = QStringLiteral("its point count %1 does not fit in it").arg(count);
                return false;
            }
            QPolygonF poly;
            poly.reserve(count);
            for (int i = 0; i < count; ++i) {
                // Point lists hold x before y, unlike the single parameters of other records.
                const int x = r.S16(), y = r.S16();
                poly.append(Dev(x, y));
            }
            UseTools(fn == kPolygon);
            if (fn == kPolygon)
                painter_.drawPolygon(poly, dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
            else
                painter_.drawPolyline(poly);
            return r.Ok();
        }
        case kPolyPolygon: {
            const int polygons = r.U16();
            if (qint64(polygons) * 2 > r.Remaining()) {
                why_ = QStringLiteral("its polygon count %1 does not fit in it").arg(polygons);
                return false;
            }
            QVector<int> counts(polygons);
            // Up to 65535 polygons of up to 65535 points exceed 32 bits, so the sum is 64 bits
            // wide.
            qint64 total = 0;
            for (int i = 0; i < polygons; ++i) {
                counts[i] = r.U16();
                total += counts[i];
            }
            if (total * 4 > r.Remaining()) {
                why_ = QStringLiteral("its %1 points do not fit in it").arg(total);
                return false;
            }
            // All polygons go into one path, so that the fill rule works across them: with the
            // alternate rule an inner polygon cuts a hole in the outer one.
            QPainterPath path;
            path.setFillRule(dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
            for (int i = 0; i < polygons; ++i) {
                QPolygonF poly;
                poly.reserve(counts[i]);
                for (int k = 0; k < counts[i]; ++k) {
                    const int x = r.S16(), y = r.S16();
                    poly.append(Dev(x, y));
                }
                // A lone point encloses nothing and is not added, but its coordinates had to be
                // read to keep the next polygon in step.
                if (poly.size() > 1) {
                    path.addPolygon(poly);
                    path.closeSubpath();
                }
            }
            UseTools(true);
            painter_.drawPath(path);
            return r.Ok();
        }
        case kSetPixel: {
            const QColor c = r.ColorRef();
            const int y = r.S16(), x = r.S16();
            if (!r.Ok())
                return false;
            const QPointF p = Dev(x, y);
            // An earlier shape may have left a raster operation set, which would mix the pixel
            // with what lies beneath.
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter_.fillRect(QRectF(p.x(), p.y(), 1, 1), c);
            return true;
        }
        case kPatBlt: {
            const quint32 rop = r.U32();
            const int h = r.S16(), w = r.S16(), y = r.S16(), x = r.S16();
            if (!r.Ok())
                return false;
            PatBlt(rop, DevBox(x, y, double(x) + w, double(y) + h));
            return true;
        }
        case kTextOut: {
            const int length = r.S16();
            // The text is padded to an even length, so 5 characters take 6 bytes, and the position
            // follows after the padding.
            if (length < 0 || length + (length & 1) > r.Remaining()) {
                why_ = QStringLiteral("its text length %1 does not fit in it").arg(length);
                return false;
            }
            const uchar* s = r.Bytes(length + (length & 1));
            const int y = r.S16(), x = r.S16();
            if (!r.Ok())
                return false;
            DrawText(x, y, QByteArray(reinterpret_cast<const char*>(s), length), {}, 0, QRectF());
            return true;
        }
        case kExtTextOut: {
            const int y = r.S16(), x = r.S16();
            const int length = r.S16();
            const int options = r.U16();
            QRectF box;
            // The rectangle belongs to the opaque and clipped options, but some
            // writers always store it: the record's length tells.
            const qsizetype textBytes = qsizetype(qMax(length, 0)) + (length & 1);
            const qsizetype rest = r.Remaining();
            bool hasRect = (options & 0x0006) != 0;
            // For 5 bytes of text, padded to 6: 6 bytes left mean text alone, 16 text and
            // advances, 14 a rectangle and text, 24 all three. Only the last two show a rectangle
            // that the options do not announce.
            if (!hasRect && rest != textBytes && rest != textBytes + 2 * qsizetype(qMax(length, 0)))
                hasRect = rest == textBytes + 8 || rest == textBytes + 8 + 2 * qsizetype(qMax(length, 0));
            if (hasRect) {
                // This rectangle is stored left, top, right, bottom, not reversed.
                const int l = r.S16(), t = r.S16(), rt = r.S16(), b = r.S16();
                box = DevBox(l, t, rt, b);
            }
            if (!r.Ok() || length < 0 || length + (length & 1) > r.Remaining()) {
                why_ = QStringLiteral("its text length %1 does not fit in it").arg(length);
                return false;
            }
            const uchar* s = r.Bytes(length + (length & 1));
            QVector<int> dx;
            // The advances are optional and taken only when there is one for each byte of text;
            // otherwise dx stays empty and the font's own widths apply.
            if (r.Remaining() >= qsizetype(length) * 2 && length > 0) {
                dx.reserve(length);
                for (int i = 0; i < length; ++i)
                    dx.append(r.S16());
            }
            DrawText(x, y, QByteArray(reinterpret_cast<const char*>(s), length), dx, options, box);
            return true;
        }
        case kCreatePenIndirect: {
            PenDesc p;
            p.style = r.U16();
            p.width = r.S16();
            r.S16();
            p.color = r.ColorRef();
            return r.Ok() && AddObject(p);
        }
        case kCreateBrushIndirect: {
            BrushDesc b;
            b.style = r.U16();
            b.color = r.ColorRef();
            b.hatch = r.U16();
            if (!r.Ok())
                return false;
            // Becomes a solid brush in the record's colour. The object is still created, so the
            // numbers of later objects stay right.
            if (b.style == 3 || b.style == 5 || b.style == 6)
                b.style = 0; // a pattern needs its bitmap; this record has none
            return AddObject(b);
        }
        case kCreateFontIndirect: {
            FontDesc f;
            f.height = r.S16();
            f.width = r.S16();
            f.escapement = r.S16();
            r.S16(); // orientation
            f.weight = r.S16();
            f.italic = r.U8() != 0;
            f.underline = r.U8() != 0;
            f.strikeOut = r.U8() != 0;
            f.charset = r.U8();
            r.Skip(4);
            if (!r.Ok())
                return false;
            // A face name field is at most 32 bytes, and a record may end earlier when the name is
            // short.
            const qsizetype n = std::min<qsizetype>(r.Remaining(), 32);
            f.face = FaceName(r.Bytes(n), int(n), f.charset);
            return AddObject(f);
        }
        case kCreatePalette: {
            PaletteDesc p;
            r.U16();
            const int count = r.U16();
            if (qint64(count) * 4 > r.Remaining()) {
                why_ = QStringLiteral("its colour count %1 does not fit in it").arg(count);
                return false;
            }
            for (int i = 0; i < count; ++i) {
                const QColor c = r.ColorRef();
                p.colors.append(c.rgb());
            }
            return AddObject(p);
        }
        case kSetPalEntries: {
            const int start = r.U16(), count = r.U16();
            if (qint64(count) * 4 > r.Remaining()) {
                why_ = QStringLiteral("its colour count %1 does not fit in it").arg(count);
                return false;
            }
            for (int i = 0; i < count; ++i) {
                const QRgb c = r.ColorRef().rgb();
                // Colours beyond the end of the current palette are dropped; the palette does not
                // grow.
                if (start + i < dc_.palette.size())
                    dc_.palette[start + i] = c;
            }
            return true;
        }
        case kCreateRegion:
            return CreateRegion(r);
        case kCreatePatternBrush: {
            BrushDesc b; // device-dependent pattern bitmaps are not drawn: a hollow brush stands in
            // It still takes a slot in the table, since leaving it out would shift the number of
            // every object created after it.
            b.style = 1;
            return AddObject(b);
        }
        case kDibCreatePatternBrush: {
            const int style = r.U16();
            const int usage = r.U16();
            if (!r.Ok())
                return false;
            BrushDesc b;
            b.style = 5;
            QImage pattern;
            QString why;
            // With style 3 the colour table is read as plain colours whatever usage says. Palette
            // indices are resolved now, against the palette selected at this moment, so a later
            // palette does not change the brush.
            if (!ReadDib(r, style != 3 && usage == 1, dc_.palette, &pattern, &why)) {
                why_ = why;
                return false;
            }
            b.pattern = pattern.convertToFormat(QImage::Format_RGB32);
            return AddObject(b);
        }
        case kSelectObject:
        case kDeleteObject:
        case kSelectPalette:
        case kSelectClipRegion: {
            const int index = r.U16();
            if (!r.Ok())
                return false;
            if (index >= int(objects_.size()) || !objects_[size_t(index)]) {
                // Naming an empty slot has a meaning only for this record; the others ignore it.
                if (fn == kSelectClipRegion) { // no region: clipping off
                    dc_.clip.reset();
                    ApplyClip();
                }
                return true;
            }
            GdiObject& o = *objects_[size_t(index)];
            if (fn == kDeleteObject) {
                objects_[size_t(index)].reset();
                // Keeps the rule of FreeSlot that no slot below lowestFree_ is empty, so the freed
                // number is the next one given out.
                lowestFree_ = std::min(lowestFree_, size_t(index));
                return true;
            }
            if (fn == kSelectClipRegion) {
                if (const auto* rg = std::get_if<RegionDesc>(&o)) {
                    // The mapping in force at selection decides where the region lies; later
                    // changes of the mapping leave the clip alone.
                    dc_.clip = DevRegion(*rg);
                    ApplyClip();
                }
                return true;
            }
            // The object's own type decides what is replaced, not the record's function, so one
            // chain serves pens, brushes, fonts, palettes and regions alike.
            if (const auto* p = std::get_if<PenDesc>(&o))
                dc_.pen = *p;
            else if (const auto* b = std::get_if<BrushDesc>(&o))
                dc_.brush = *b;
            else if (const auto* f = std::get_if<FontDesc>(&o))
                dc_.font = *f;
            else if (const auto* pal = std::get_if<PaletteDesc>(&o))
                dc_.palette = pal->colors;
            else if (const auto* rg = std::get_if<RegionDesc>(&o)) {
                dc_.clip = DevRegion(*rg);
                ApplyClip();
            }
            return true;
        }
        case kOffsetClipRgn: {
            const int y = r.S16(), x = r.S16();
            if (!r.Ok())
                return false;
            if (dc_.clip) {
                dc_.clip->translate(int(DevLengthX(x)) * (x < 0 ? -1 : 1),
                                    int(DevLengthY(y)) * (y < 0 ? -1 : 1));
                ApplyClip();
            }
            return true;
        }
        case kFillRegion:
        case kPaintRegion:
        case kInvertRegion:
        case kFrameRegion: {
            const int region = r.U16();
            // Only these two records name a brush; -1 marks the others, which use the selected one
            // or none.
            const int brush = fn == kFillRegion || fn == kFrameRegion ? r.U16() : -1;
            if (!r.Ok())
                return false;
            const RegionDesc* rg = RegionAt(region);
            if (!rg)
                return true;
            const QRegion dev = DevRegion(*rg);
            painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
            if (fn == kInvertRegion) {
                painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
                // The rectangles of a QRegion do not overlap, so no pixel is inverted twice and
                // thereby restored.
                for (const QRect& rc : dev)
                    painter_.fillRect(rc, Qt::white);
                painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
                return true;
            }
            // MakeBrush reads dc_.brush, so the named brush is put there for this record only and
            // the selected one comes back below.
            BrushDesc saved = dc_.brush;
            if (brush >= 0) {
                if (brush < int(objects_.size()) && objects_[size_t(brush)])
                    if (const auto* b = std::get_if<BrushDesc>(&*objects_[size_t(brush)]))
                        dc_.brush = *b;
            }
            const QBrush qb = MakeBrush();
            for (const QRect& rc : dev)
                painter_.fillRect(rc, qb);
            dc_.brush = saved;
            return true;
        }
        case kStretchDib: {
            const quint32 rop = r.U32();
            const int usage = r.U16();
            const int sh = r.S16(), sw = r.S16(), sy = r.S16(), sx = r.S16();
            const int dh = r.S16(), dw = r.S16(), dy = r.S16(), dx = r.S16();
            if (!r.Ok())
                return false;
            return DrawDib(r, usage == 1, rop, QRect(sx, sy, sw, sh), dx, dy, dw, dh, false);
        }
        case kDibStretchBlt:
        case kStretchBlt: {
            // Must be worked out before the first read. The high byte of the function is the
            // number of parameter words without a bitmap: 0x0B gives (11 + 3) * 2 - 6 = 22 bytes,
            // namely 4 of operation, 8 of source, 2 unused and 8 of destination.
            const bool noBitmap = r.Remaining() == ((fn >> 8) + 3) * 2 - 6;
            const quint32 rop = r.U32();
            const int sh = r.S16(), sw = r.S16(), sy = r.S16(), sx = r.S16();
            if (noBitmap)
                r.S16();
            const int dh = r.S16(), dw = r.S16(), dy = r.S16(), dx = r.S16();
            if (!r.Ok())
                return false;
            if (noBitmap) {
                PatBlt(rop, DevBox(dx, dy, double(dx) + dw, double(dy) + dh));
                return true;
            }
            // Returning true leaves the bitmap out and lets the rest of the picture go on.
            if (fn == kStretchBlt)
                return true; // device-dependent bitmap: skipped
            return DrawDib(r, false, rop, QRect(sx, sy, sw, sh), dx, dy, dw, dh, false);
        }
        case kDibBitBlt:
        case kBitBlt: {
            // The same test as for the stretching records: 0x09 gives 18 bytes, namely 4 of
            // operation, 4 of source position, 2 unused and 8 of destination.
            const bool noBitmap = r.Remaining() == ((fn >> 8) + 3) * 2 - 6;
            const quint32 rop = r.U32();
            const int sy = r.S16(), sx = r.S16();
            if (noBitmap)
                r.S16();
            const int h = r.S16(), w = r.S16(), dy = r.S16(), dx = r.S16();
            if (!r.Ok())
                return false;
            if (noBitmap) {
                PatBlt(rop, DevBox(dx, dy, double(dx) + w, double(dy) + h));
                return true;
            }
            if (fn == kBitBlt)
                return true;
            return DrawDib(r, false, rop, QRect(sx, sy, w, h), dx, dy, w, h, false);
        }
        case kSetDibToDev: {
            const int usage = r.U16();
            r.U16(); // scan count
            r.U16(); // start scan
            const int sy = r.S16(), sx = r.S16();
            const int h = r.S16(), w = r.S16(), dy = r.S16(), dx = r.S16();
            if (!r.Ok())
                return false;
            // This record carries no raster operation, so a plain copy is passed. The last
            // argument makes w and h device pixels instead of logical units.
            return DrawDib(r, usage == 1, 0x00CC0020, QRect(sx, sy, w, h), dx, dy, w, h, true);
        }
        default:
            return true; // unknown or without effect on the picture
        }
    }

    // Returns null for an index out of range, an empty slot or an object of another type, so
    // callers need one test. The pointer goes into the table and must not be kept across AddObject
    // or a deletion.
    const RegionDesc* RegionAt(int index) const
    {
        if (index < 0 || index >= int(objects_.size()) || !objects_[size_t(index)])
            return nullptr;
        return std::get_if<RegionDesc>(&*objects_[size_t(index)]);
    }
    // Each rectangle is mapped by itself and the results are joined; the union is then cut to the
    // picture with one pixel to spare on every side.
    QRegion DevRegion(const RegionDesc& rg) const
    {
        QRegion out;
        for (const QRect& rc : rg.rects)
            out += DevRectExclusive(rc.left(), rc.top(), double(rc.left()) + rc.width(),
                                    double(rc.top()) + rc.height());
        return out.intersected(QRect(-1, -1, image_->width() + 2, image_->height() + 2));
    }

    // A region is stored as horizontal bands, each with a top, a bottom and a list of left and
    // right pairs. Of the fixed part only the number of bands is used, as the rest repeats what
    // the bands say.
    bool CreateRegion(Reader& r)
    {
        r.U16(); // next in chain
        r.U16(); // object type
        r.U32(); // object count
        r.U16(); // region size
        const int scans = r.U16();
        r.U16();   // max scan
        r.Skip(8); // bounds
        if (!r.Ok())
            return false;
        RegionDesc rg;
        for (int i = 0; i < scans; ++i) {
            const int count = r.U16();
            const int top = r.S16(), bottom = r.S16();
            // Asks for the band's coordinates plus the repeated count after them: 4 coordinates
            // need 4 * 2 + 2 = 10 bytes.
            if (!r.Ok() || qint64(count) * 2 + 2 > r.Remaining()) {
                why_ = QStringLiteral("its region scans do not fit in it");
                return false;
            }
            for (int k = 0; k + 1 < count; k += 2) {
                const int left = r.S16(), right = r.S16();
                // Empty or reversed spans are left out, and the limit on rectangles bounds the
                // work that DevRegion does each time the region is used.
                if (right > left && bottom > top && rg.rects.size() < 100000)
                    rg.rects.append(QRect(left, top, right - left, bottom - top));
            }
            // An odd coordinate has no partner but takes up space, so it is read to stay in step
            // with the next band.
            if (count & 1)
                r.S16();
            r.U16(); // count repeated
        }
        return r.Ok() && AddObject(rg);
    }

    // Draws counter-clockwise from the ray through start to the ray through end. The two points
    // need not lie on the ellipse; only their directions from its centre count.
    bool DrawArc(quint16 fn, const QRectF& box, QPointF start, QPointF end)
    {
        const QRectF shape = ShapeRect(box);
        const double cx = shape.center().x(), cy = shape.center().y();
        // At least half a pixel, so that a flat box does not lead to a division by 0 in angle.
        const double rx = std::max(shape.width() / 2, 0.5), ry = std::max(shape.height() / 2, 0.5);
        // Qt's ellipse angles are parametric; GDI gives points on rays.
        auto angle = [&](QPointF p) {
            // Dividing by the radii turns the ellipse into a circle, and y is negated because
            // pixels count downwards. With radii 100 and 50, a point 100 right and 50 up gives 45
            // degrees, though the ray itself rises by about 27.
            return std::atan2(-(p.y() - cy) / ry, (p.x() - cx) / rx) * 180 / M_PI;
        };
        const double a0 = angle(start);
        double span = angle(end) - a0;
        // Makes the span positive: from 90 to 0 degrees is -90, drawn as 270. Equal directions
        // give 0 and so the whole ellipse.
        while (span <= 0)
            span += 360;
        // Qt's arc functions take angles in sixteenths of a degree.
        const int startSixteenths = int(std::lround(a0 * 16));
        const int spanSixteenths = int(std::lround(span * 16));
        UseTools(fn != kArc);
        if (fn == kArc)
            painter_.drawArc(shape, startSixteenths, spanSixteenths);
        else if (fn == kPie)
            painter_.drawPie(shape, startSixteenths, spanSixteenths);
        else
            painter_.drawChord(shape, startSixteenths, spanSixteenths);
        return true;
    }

    // Fills a box without a bitmap. The operation comes from the record itself, so the drawing
    // mode of dc_ does not choose it, and an operation not listed paints with the brush.
    void PatBlt(quint32 rop, const QRectF& box)
    {
        const QRect rect = box.toAlignedRect();
        painter_.setPen(Qt::NoPen);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        switch (rop) {
        case 0x00000042:
            painter_.fillRect(rect, Qt::black);
            break; // BLACKNESS
        case 0x00FF0062:
            painter_.fillRect(rect, Qt::white);
            break;       // WHITENESS
        case 0x00550009: // DSTINVERT
            painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
            painter_.fillRect(rect, Qt::white);
            break;
        case 0x005A0049: // PATINVERT
            painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            painter_.fillRect(rect, MakeBrush());
            break;
        case 0x00AA0029:
            break; // destination kept
        default:
            painter_.fillRect(rect, MakeBrush());
            break; // PATCOPY and the rest
        }
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }

    // Decodes the bitmap, cuts out the source part, mirrors it as needed and draws it into the
    // target box. Returns false only when the bitmap itself is damaged; an empty source or target
    // draws nothing and counts as done.
    bool DrawDib(Reader& r, bool palColors, quint32 rop, QRect src, int dx, int dy, int dw, int dh,
                 bool unscaled)
    {
        QImage dib;
        QString why;
        if (!ReadDib(r, palColors, dc_.palette, &dib, &why)) {
            why_ = why;
            return false;
        }
        // Source rectangles count rows from the bottom of the bitmap.
        bool mirrorX = false, mirrorY = false;
        // A negative size runs back from its start: x = 50 with width -20 covers 30 to 50,
        // mirrored.
        if (src.width() < 0) {
            src = QRect(src.x() + src.width(), src.y(), -src.width(), src.height());
            mirrorX = true;
        }
        if (src.height() < 0) {
            src = QRect(src.x(), src.y() + src.height(), src.width(), -src.height());
            mirrorY = true;
        }
        // Turns bottom-based rows into QImage's top-based ones: in a bitmap 100 high, 30 rows from
        // y = 10 start at 100 - 10 - 30 = 60 from the top.
        QRect fromTop(src.x(), dib.height() - src.y() - src.height(), src.width(), src.height());
        fromTop = fromTop.intersected(dib.rect());
        if (fromTop.isEmpty())
            return true;
        QImage part = dib.copy(fromTop);
        QPointF p1 = Dev(dx, dy);
        QPointF p2 = unscaled ? QPointF(p1.x() + dw, p1.y() + dh) : Dev(double(dx) + dw, double(dy) + dh);
        // A target that runs backwards on the screen is turned round and mirrored instead. The
        // flag is toggled and not set, so a reversed source and a reversed target cancel out.
        if (p2.x() < p1.x()) {
            std::swap(p1.rx(), p2.rx());
            mirrorX = !mirrorX;
        }
        if (p2.y() < p1.y()) {
            std::swap(p1.ry(), p2.ry());
            mirrorY = !mirrorY;
        }
        if (mirrorX || mirrorY)
            part = part.mirrored(mirrorX, mirrorY);
        const QRectF target(p1, p2);
        if (target.isEmpty())
            return true;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceOver;
        switch (rop) {
        case 0x008800C6:
            mode = QPainter::RasterOp_SourceAndDestination;
            break; // SRCAND
        case 0x00EE0086:
            mode = QPainter::RasterOp_SourceOrDestination;
            break; // SRCPAINT
        case 0x00660046:
            mode = QPainter::RasterOp_SourceXorDestination;
            break; // SRCINVERT
        case 0x00330008:
            mode = QPainter::RasterOp_NotSource;
            break; // NOTSRCCOPY
        case 0x00AA0029:
            return true; // destination kept
        default:
            break;
        }
        // Gives the picture the format of the image it is drawn on, without alpha that could mix
        // into the raster operation.
        if (part.format() != QImage::Format_RGB32)
            part = part.convertToFormat(QImage::Format_RGB32);
        painter_.setCompositionMode(mode);
        // Scaled pixels keep hard edges and their exact colours, as smoothing would make new
        // colours in between.
        painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter_.drawImage(target, part);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        return true;
    }

    // Builds the Qt font for dc_.font at the present scale and hands back its metrics, which
    // DrawText needs for the alignment. It works in two steps, since a cell height can be turned
    // into a font size only after measuring a first try.
    QFont MakeFont(QFontMetricsF* metricsOut) const
    {
        const FontDesc& f = dc_.font;
        QFont font;
        QStringList families;
        // Qt tries the families in order: the file's own face, Japanese fonts for Japanese text,
        // then a general one.
        if (!f.face.isEmpty())
            families << f.face;
        if (f.charset == 128)
            families << QStringLiteral("IPAPGothic") << QStringLiteral("IPAGothic")
                     << QStringLiteral("Noto Sans CJK JP");
        families << QStringLiteral("DejaVu Sans");
        font.setFamilies(families);
        font.setWeight(QFont::Weight(std::clamp(f.weight == 0 ? 400 : f.weight, 100, 900)));
        font.setItalic(f.italic);
        font.setUnderline(f.underline);
        font.setStrikeOut(f.strikeOut);
        font.setStyleStrategy(QFont::PreferAntialias);
        double pixels = DevLengthY(f.height);
        if (f.height == 0)
            pixels = 16;
        pixels = std::clamp(pixels, 1.0, double(kMaxFontPixels));
        font.setPixelSize(std::max(1, int(std::lround(pixels))));
        if (f.height > 0) { // a cell height: the em is smaller by the internal leading
            const QFontMetricsF m(font);
            const double cell = m.ascent() + m.descent();
            // The first try shows how cell and em relate in this font: 20 pixels wanted and a
            // measured cell of 24 give 20 * 20 / 24, rounded to 17.
            if (cell > 0.5)
                font.setPixelSize(std::clamp(int(std::lround(pixels * pixels / cell)), 1, kMaxFontPixels));
        }
        if (f.width != 0) {
            const double avg = QFontMetricsF(font).averageCharWidth();
            // The stretch is a percentage of the normal width: 6 pixels wanted where the font
            // averages 8 gives 75.
            if (avg > 0)
                font.setStretch(std::clamp(int(std::lround(100 * DevLengthX(f.width) / avg)), 1, 4000));
        }
        *metricsOut = QFontMetricsF(font);
        return font;
    }

    // Draws one string with its reference point at x, y or at the current position. dx holds
    // logical advances per byte and may be empty; box is already in device pixels and matters only
    // with the opaque or clipped option.
    void DrawText(int x, int y, const QByteArray& bytes, const QVector<int>& dx, int options,
                  const QRectF& box)
    {
        if (!canText_)
            return;
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // Comes before the test for empty text, because a record without text may serve just to
        // fill its rectangle.
        if ((options & 0x0002) && !box.isEmpty()) // ETO_OPAQUE
            painter_.fillRect(box, dc_.bkColor);
        if (bytes.isEmpty())
            return;
        const DecodedText decoded = DecodeBytes(bytes, TextCharset(bytes, dc_.font.charset));
        // A placeholder, as QFontMetricsF has no default constructor; MakeFont replaces it.
        QFontMetricsF metrics{QFont()};
        const QFont font = MakeFont(&metrics);
        double sx, sy;
        Scales(&sx, &sy);
        // Advances of each character in device pixels.
        QVector<double> advances;
        double width = 0;
        if (!dx.isEmpty()) {
            int byte = 0;
            for (int n : decoded.bytesPerChar) {
                double a = 0;
                // A two-byte character takes the sum of its two bytes' advances, so that 8 and 8
                // move on by 16 units in all.
                for (int k = 0; k < n && byte < dx.size(); ++k)
                    a += dx[byte++];
                advances.append(Length(a * sx));
                width += advances.last();
            }
        } else {
            width = metrics.horizontalAdvance(decoded.text);
        }
        const bool updateCp = dc_.textAlign & 1;
        const QPointF ref = updateCp ? Dev(dc_.current.x(), dc_.current.y()) : Dev(x, y);
        // Offsets from the reference point to the left end of the text. Centred alignment has both
        // bits of the mask 6 set, so it must be tested before right alignment, which has one of
        // them.
        double xoff = 0;
        if ((dc_.textAlign & 6) == 6)
            xoff = -width / 2;
        else if (dc_.textAlign & 2)
            xoff = -width;
        // The distance from the reference point down to the baseline, where Qt places text. With
        // ascent 12 and descent 3 it is 12 for top alignment, 0 for baseline and -3 for bottom.
        double yoff = metrics.ascent();
        if ((dc_.textAlign & 24) == 24)
            yoff = 0;
        else if (dc_.textAlign & 8)
            yoff = -metrics.descent();
        painter_.save();
        // Set before the translation and rotation below, because box is in the picture's own
        // pixels. The restore at the end brings the former clip back.
        if ((options & 0x0004) && !box.isEmpty()) // ETO_CLIPPED
            painter_.setClipRect(box, dc_.clip ? Qt::IntersectClip : Qt::ReplaceClip);
        painter_.translate(ref);
        // The font counts tenths of a degree counter-clockwise, while Qt turns clockwise by
        // degrees, hence the sign: 900 becomes -90.
        if (dc_.font.escapement != 0)
            painter_.rotate(-dc_.font.escapement / 10.0);
        // Opaque background mode fills just the text's own cell, turned along with it. With the
        // opaque option the rectangle has been filled already.
        if (dc_.bkMode == 2 && !(options & 0x0002))
            painter_.fillRect(
                QRectF(xoff, yoff - metrics.ascent(), width, metrics.ascent() + metrics.descent()),
                dc_.bkColor);
        painter_.setFont(font);
        painter_.setPen(dc_.textColor);
        if (advances.isEmpty()) {
            painter_.drawText(QPointF(xoff, yoff), decoded.text);
        } else {
            double at = xoff;
            // Each character is placed by itself, since one call for the whole string would use
            // the font's spacing and not the file's.
            for (int i = 0; i < decoded.text.size(); ++i) {
                painter_.drawText(QPointF(at, yoff), QString(decoded.text[i]));
                at += advances[i];
            }
        }
        painter_.restore();
        if (updateCp) {
            // The position is kept in logical units, so the drawn width is divided by the scale:
            // 60 pixels at scale 0.5 move it by 120.
            const double logical = sx != 0 ? width / std::abs(sx) : 0;
            dc_.current.rx() += (dc_.textAlign & 2) ? 0 : std::min(logical, 1e9);
        }
    }

    // Not owned; it must outlive Play, which draws straight into it.
    QImage* image_;
    Header header_;
    QPainter painter_;
    DcState dc_;
    std::vector<DcState> saved_;
    // The index is the object's number in the file. An empty entry is a free slot and not an
    // error.
    std::vector<std::optional<GdiObject>> objects_;
    size_t lowestFree_ = 0;
    // The reason the current record failed, emptied before each one so that an older reason cannot
    // show up.
    QString why_;
    bool canText_ = false;
};

} // namespace

// Takes the same two steps as DecodeWmf, so the size agrees with the decoded image, but draws
// nothing. An invalid QSize means failure; a valid one does not promise that the records can be
// replayed.
QSize WmfPictureSize(const QByteArray& data, QString* error)
{
    Header h;
    Frame f;
    if (!ParseHeader(data, &h, error) || !FrameOf(data, h, &f, error))
        return QSize();
    return f.size;
}

QImage DecodeWmf(const QByteArray& data, QString* error)
{
    Header h;
    Frame f;
    if (!ParseHeader(data, &h, error) || !FrameOf(data, h, &f, error))
        return QImage();
    QImage image(f.size, QImage::Format_RGB32);
    if (image.isNull()) {
        Fail(error, QStringLiteral("Not enough memory for a %1 x %2 picture.")
                        .arg(f.size.width())
                        .arg(f.size.height()));
        return QImage();
    }
    // The paper has to be white before the first record, since inverting and masking operations
    // read what is already there.
    image.fill(Qt::white);
    Player player(&image, h, f);
    // A picture that breaks off half-way is thrown away, so a caller gets either the whole drawing
    // or a null image.
    if (!player.Play(data, error))
        return QImage();
    return image;
}
