#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

// The metafile's byte level: headers, the record walk and little-endian reads
// that are checked against the end of their record.
namespace Wmf {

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

// Little-endian reads, each checked against the end of its range. A failed
// read marks the reader and yields 0, so a record is checked once at its end.
class Reader
{
public:
    Reader(const uchar* p, qsizetype n) : p_(p), n_(n) {}
    bool Ok() const { return !failed_; }
    qsizetype Remaining() const { return n_ - pos_; }
    qsizetype Pos() const { return pos_; }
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

struct Header
{
    bool placeable = false;
    int left = 0, top = 0, right = 0, bottom = 0, inch = 0;
    qsizetype recordsStart = 0;
    int objectCount = 0;
};

// Where the picture lies: its size in pixels and the logical box mapped onto it.
struct Frame
{
    QSize size;
    double windowX = 0, windowY = 0, windowW = 1, windowH = 1;
};

// Sets *error (when given) and returns false, so a check reads as one line.
bool Fail(QString* error, const QString& text);

bool ParseHeader(const QByteArray& data, Header* header, QString* error);

// The picture size and frame from the headers (and, without the placeable
// header, the first window extent among the records).
bool FrameOf(const QByteArray& data, const Header& header, Frame* frame, QString* error);

// Calls visit(function, parameters, offset) for every record up to the end
// record. visit returns false to stop with its own error.
template <typename Visit>
bool WalkRecords(const QByteArray& data, qsizetype start, QString* error, Visit visit)
{
    const auto* base = reinterpret_cast<const uchar*>(data.constData());
    const qsizetype size = data.size();
    qsizetype pos = start;
    while (pos < size) {
        if (size - pos < 6)
            return Fail(error, QStringLiteral("The record at byte %1 is cut off.").arg(pos));
        Reader head(base + pos, 6);
        const quint32 words = head.U32();
        const quint16 function = head.U16();
        if (words < 3)
            return Fail(error, QStringLiteral("The record at byte %1 has an impossible length of %2 words.")
                                   .arg(pos)
                                   .arg(words));
        if (qint64(words) > (size - pos) / 2)
            return Fail(error,
                        QStringLiteral("The record at byte %1 runs past the end of the file.").arg(pos));
        if (function == kEof)
            return true;
        if (!visit(function, Reader(base + pos + 6, qsizetype(words) * 2 - 6), pos))
            return false;
        pos += qsizetype(words) * 2;
    }
    return true; // a file that simply ends after its last record
}

} // namespace Wmf
