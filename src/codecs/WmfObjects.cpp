/*
 * Decodes the records that create pens, brushes, fonts, palettes and regions, and keeps the
 * results in numbered slots. The reader functions take fields off a Reader in record order, so a
 * field that is not kept must still be read past. A decoded description goes to Add, which puts it
 * in the lowest empty slot, and later records find it by that number through At. PatternBytes adds
 * up the memory of the brush pictures held there.
 */
#include "codecs/WmfObjects.h"

#include "codecs/WmfText.h"

#include <algorithm>

namespace Wmf {

namespace {

constexpr int kMaxObjects = 65535;
constexpr int kMaxRegionRects = 100000;

} // namespace

ObjectTable::ObjectTable(int declaredCount)
{
    slots_.resize(size_t(qBound(0, declaredCount, kMaxObjects)));
}

// The caller must fill the returned slot at once, because lowestFree_ already points past it. With
// slots 0 to 2 taken, Remove(1) sets lowestFree_ to 1; the next call returns 1 and leaves 2, where
// the following search starts.
int ObjectTable::FreeSlot()
{
    for (size_t i = lowestFree_; i < slots_.size(); ++i)
        if (!slots_[i]) {
            lowestFree_ = i + 1;
            return int(i);
        }
    lowestFree_ = slots_.size();
    if (slots_.size() >= size_t(kMaxObjects))
        return -1;
    slots_.emplace_back();
    lowestFree_ = slots_.size();
    return int(slots_.size() - 1);
}

bool ObjectTable::Add(GdiObject object)
{
    const int slot = FreeSlot();
    if (slot < 0)
        return false;
    slots_[size_t(slot)] = std::move(object);
    return true;
}

void ObjectTable::Remove(int index)
{
    if (index < 0 || index >= int(slots_.size()) || !slots_[size_t(index)])
        return;
    slots_[size_t(index)].reset();
    lowestFree_ = std::min(lowestFree_, size_t(index));
}

qint64 ObjectTable::PatternBytes(QSet<qint64>* seen) const
{
    qint64 bytes = 0;
    for (const std::optional<GdiObject>& slot : slots_)
        if (const auto* brush = slot ? std::get_if<BrushDesc>(&*slot) : nullptr)
            bytes += Wmf::PatternBytes(brush->pattern, seen);
    return bytes;
}

qint64 PatternBytes(const QImage& pattern, QSet<qint64>* seen)
{
    // Copies of a QImage share one cache key, so a picture held in several places is counted at
    // the first and adds 0 after that.
    if (pattern.isNull() || seen->contains(pattern.cacheKey()))
        return 0;
    seen->insert(pattern.cacheKey());
    return pattern.sizeInBytes();
}

const GdiObject* ObjectTable::At(int index) const
{
    if (index < 0 || index >= int(slots_.size()) || !slots_[size_t(index)])
        return nullptr;
    return &*slots_[size_t(index)];
}

std::optional<PenDesc> ReadPen(Reader& r)
{
    PenDesc p;
    p.style = r.U16();
    p.width = r.S16();
    r.S16();
    p.color = r.ColorRef();
    return r.Ok() ? std::optional(p) : std::nullopt;
}

std::optional<BrushDesc> ReadBrush(Reader& r)
{
    BrushDesc b;
    b.style = r.U16();
    b.color = r.ColorRef();
    b.hatch = r.U16();
    if (!r.Ok())
        return std::nullopt;
    if (b.style == 3 || b.style == 5 || b.style == 6)
        b.style = 0; // a pattern needs its bitmap; this record has none
    return b;
}

std::optional<FontDesc> ReadFont(Reader& r)
{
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
        return std::nullopt;
    // The name may be shorter than its 32-byte field when the record ends early.
    const qsizetype n = std::min<qsizetype>(r.Remaining(), 32);
    f.face = FaceName(r.Bytes(n), int(n), f.charset);
    return f;
}

std::optional<PaletteDesc> ReadPalette(Reader& r, QString* why)
{
    PaletteDesc p;
    r.U16();
    const int count = r.U16();
    if (qint64(count) * 4 > r.Remaining()) {
        *why = QStringLiteral("its colour count %1 does not fit in it").arg(count);
        return std::nullopt;
    }
    for (int i = 0; i < count; ++i)
        p.colors.append(r.ColorRef().rgb());
    return p; // a record cut before its count is an empty palette
}

std::optional<RegionDesc> ReadRegion(Reader& r, QString* why)
{
    r.U16(); // next in chain
    r.U16(); // object type
    r.U32(); // object count
    r.U16(); // region size
    const int scans = r.U16();
    r.U16();   // max scan
    r.Skip(8); // bounds
    if (!r.Ok())
        return std::nullopt;
    RegionDesc rg;
    for (int i = 0; i < scans; ++i) {
        const int count = r.U16();
        const int top = r.S16(), bottom = r.S16();
        // A scan with 4 edges needs 8 bytes for them and 2 for the repeated count.
        if (!r.Ok() || qint64(count) * 2 + 2 > r.Remaining()) {
            *why = QStringLiteral("its region scans do not fit in it");
            return std::nullopt;
        }
        // An odd count leaves one edge without a partner; it is read past below so that the next
        // scan starts at the right place.
        for (int k = 0; k + 1 < count; k += 2) {
            const int left = r.S16(), right = r.S16();
            // Empty spans and those over the cap are dropped, but their edges have been read
            // already, so the position stays right.
            if (right > left && bottom > top && rg.rects.size() < kMaxRegionRects)
                rg.rects.append(QRect(left, top, right - left, bottom - top));
        }
        if (count & 1)
            r.S16();
        r.U16(); // count repeated
    }
    if (!r.Ok())
        return std::nullopt;
    return rg;
}

} // namespace Wmf
