#pragma once

#include "codecs/WmfRecords.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRgb>
#include <QSet>
#include <QString>
#include <QVector>

#include <optional>
#include <variant>
#include <vector>

// The graphics objects a metafile creates, selects and deletes, and the table
// that holds them under GDI's numbering.
namespace Wmf {

struct PenDesc
{
    int style = 0; // PS_SOLID
    int width = 0;
    QColor color = Qt::black;
};

struct BrushDesc
{
    int style = 0; // BS_SOLID
    QColor color = Qt::white;
    int hatch = 0;
    QImage pattern;
};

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

// Slots numbered as GDI numbers them: a new object takes the lowest free one.
class ObjectTable
{
public:
    // declaredCount: the header's object count; the table grows past it when
    // a file creates more, up to 65535 slots.
    explicit ObjectTable(int declaredCount);

    // False when every slot is taken.
    bool Add(GdiObject object);
    void Remove(int index);
    // Null for an empty slot or an index past the table.
    const GdiObject* At(int index) const;
    template <typename T> const T* Get(int index) const
    {
        const GdiObject* o = At(index);
        return o ? std::get_if<T>(o) : nullptr;
    }

    // Bytes of the pattern pictures in the table not yet in *seen (by cache
    // key), which gets them. The slots looked at: Size().
    qint64 PatternBytes(QSet<qint64>* seen) const;
    int Size() const { return int(slots_.size()); }

private:
    int FreeSlot();

    std::vector<std::optional<GdiObject>> slots_;
    size_t lowestFree_ = 0; // every slot below is taken
};

// The bytes of a pattern picture when *seen does not have it yet (pictures
// are shared between the table, the device context and its saved copies).
qint64 PatternBytes(const QImage& pattern, QSet<qint64>* seen);

// Readers of the object-creating records. Each returns nothing when the
// record is too short or inconsistent, with the reason in *why where there is
// more to say than "cut off".
std::optional<PenDesc> ReadPen(Reader& r);
std::optional<BrushDesc> ReadBrush(Reader& r);
std::optional<FontDesc> ReadFont(Reader& r);
std::optional<PaletteDesc> ReadPalette(Reader& r, QString* why);
std::optional<RegionDesc> ReadRegion(Reader& r, QString* why);

} // namespace Wmf
