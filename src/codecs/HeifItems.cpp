/*
 * Finds the grid and overlay items that decoding one HEIF item draws on, and reads the picture
 * size each declares in its own data. ComposedItemsOf walks the item references from the given
 * item, asks ItemType what each item is, and has ReadComposed take the size from the bytes
 * ItemData locates. Damage met while walking the boxes inside meta is noted in a thread-local flag
 * and ends up as one unreadable entry, on which the HEIF decoder refuses the file.
 */
#include "codecs/HeifItems.h"

#include "codecs/ContainerChunks.h"

#include <QByteArray>

namespace {

// Reads big-endian numbers of 0 to 8 bytes, marking the reader bad past the end.
class Reader
{
public:
    // Only a view is kept, so the bytes must outlive the reader.
    explicit Reader(QByteArrayView data) : data_(data) {}
    // A read past the end moves to the end and leaves the reader bad for good, so callers can take
    // several fields and ask Bad() once. Taking 0 bytes gives 0 and moves nothing, which iloc's
    // optional fields rely on.
    quint64 Take(int bytes)
    {
        if (bytes < 0 || pos_ + bytes > data_.size()) {
            bad_ = true;
            pos_ = data_.size();
            return 0;
        }
        quint64 v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | uchar(data_[pos_ + i]);
        pos_ += bytes;
        return v;
    }
    bool Bad() const { return bad_; }

private:
    QByteArrayView data_;
    qsizetype pos_ = 0;
    bool bad_ = false;
};

// Set when the boxes walked lie: libheif reads some of them more leniently
// than we do, so a file we cannot read fully is not decoded.
thread_local bool damaged = false;

// The body of the first box of type among the boxes of list, or empty.
QByteArrayView Box(QByteArrayView list, const char* type, qsizetype* offset = nullptr)
{
    qsizetype at = 0;
    while (at + 8 <= list.size()) {
        quint64 size = Big32(list.data() + at);
        qsizetype header = 8;
        // A size of 1 means that the real length follows the type as 64 bits. With fewer than 16
        // bytes left the size stays 1 and fails the check below.
        if (size == 1 && at + 16 <= list.size()) {
            size = (quint64(Big32(list.data() + at + 8)) << 32) | Big32(list.data() + at + 12);
            header = 16;
        } else if (size == 0) {
            size = quint64(list.size() - at);
        }
        // A size below the header would give a negative body length or keep the walk from
        // advancing. Comparing with what is left, rather than adding to at, cannot overflow.
        if (size < quint64(header) || size > quint64(list.size() - at)) {
            damaged = true;
            return {};
        }
        if (list.sliced(at + 4, 4) == QByteArrayView(type, 4)) {
            if (offset)
                *offset = at + header;
            return list.sliced(at + header, qsizetype(size) - header);
        }
        at += qsizetype(size);
    }
    return {};
}

// Empty when the item is not listed, or only in an entry of a version below 2.
QByteArray ItemType(QByteArrayView meta, quint32 itemId)
{
    const QByteArrayView iinf = Box(meta, "iinf");
    if (iinf.size() < 4)
        return {};
    const int version = uchar(iinf[0]);
    // Four bytes of version and flags, then a count of 2 bytes in version 0 and 4 in later ones.
    // The count is not used: the walk runs until the entries are used up.
    const qsizetype entries = version == 0 ? 6 : 8;
    if (iinf.size() < entries)
        return {};
    QByteArrayView rest = iinf.sliced(entries);
    qsizetype at = 0;
    while (!rest.isEmpty()) {
        const QByteArrayView infe = Box(rest, "infe", &at);
        if (infe.size() < 4) {
            damaged = true;
            return {};
        }
        Reader r(infe);
        const int v = int(r.Take(1));
        r.Take(3);
        if (v >= 2) {
            const quint32 id = quint32(r.Take(v == 2 ? 2 : 4));
            r.Take(2);
            const quint64 type = r.Take(4);
            if (!r.Bad() && id == itemId) {
                QByteArray out(4, '\0');
                for (int i = 0; i < 4; ++i)
                    out[i] = char(type >> (24 - 8 * i));
                return out;
            }
        }
        // at is where the body starts within rest, so adding the body's length gives the end of
        // the box: a 21-byte box has its body at 8, 13 bytes long.
        rest = rest.sliced(at + infe.size());
    }
    return {};
}

// The item's data as iloc places it in the file or in idat; empty when it
// cannot be found or lies elsewhere.
QByteArray ItemData(QByteArrayView file, QByteArrayView meta, quint32 itemId)
{
    const QByteArrayView iloc = Box(meta, "iloc");
    const QByteArrayView idat = Box(meta, "idat");
    Reader r(iloc);
    const int version = int(r.Take(1));
    r.Take(3);
    const int sizes = int(r.Take(1)), more = int(r.Take(1));
    // Each half byte is the width of a field: 0x44 means 4-byte offsets and 4-byte lengths.
    const int offsetSize = sizes >> 4, lengthSize = sizes & 15, baseSize = more >> 4;
    const int indexSize = version >= 1 ? more & 15 : 0;
    const quint64 items = r.Take(version < 2 ? 2 : 4);
    for (quint64 i = 0; i < items && !r.Bad(); ++i) {
        const quint32 id = quint32(r.Take(version < 2 ? 2 : 4));
        const int method = version >= 1 ? int(r.Take(2) & 15) : 0;
        r.Take(2); // data reference
        const quint64 base = r.Take(baseSize);
        const quint64 extents = r.Take(2);
        QByteArray data;
        for (quint64 e = 0; e < extents && !r.Bad(); ++e) {
            // The fields are read for items not asked for too, since the next entry starts only
            // after them.
            r.Take(indexSize);
            const quint64 offset = base + r.Take(offsetSize);
            const quint64 length = r.Take(lengthSize);
            if (id != itemId)
                continue;
            const QByteArrayView from = method == 0 ? file : method == 1 ? idat : QByteArrayView();
            // The length is held against what remains after offset, so that no sum of the two can
            // overflow.
            if (offset > quint64(from.size()) || length > quint64(from.size()) - offset || data.size() > 64)
                return {};
            // The first 64 bytes of an extent are plenty: ReadComposed takes at most 18, namely
            // version, flags, 8 of colour and two 4-byte sizes.
            data += from.sliced(qsizetype(offset), qsizetype(length))
                        .first(qMin<qsizetype>(qsizetype(length), 64));
        }
        if (id == itemId)
            return data;
    }
    return {};
}

struct Reference
{
    QByteArray type;
    quint32 from = 0;
    QList<quint32> to;
};

QList<Reference> References(QByteArrayView meta)
{
    QList<Reference> out;
    const QByteArrayView iref = Box(meta, "iref");
    if (iref.size() < 4)
        return out;
    const int idBytes = uchar(iref[0]) == 0 ? 2 : 4;
    QByteArrayView rest = iref.sliced(4);
    while (rest.size() >= 8 && out.size() < 4096) {
        const quint32 size = Big32(rest.data());
        // Unlike in Box, the sizes 0 and 1 have no special meaning here and count as damage.
        if (size < 8 || size > quint32(rest.size())) {
            damaged = true;
            break;
        }
        // The reader ends with this entry, so a count that is too high cannot run into the next
        // one.
        Reader r(rest.sliced(8, size - 8));
        Reference ref;
        ref.type = rest.sliced(4, 4).toByteArray();
        ref.from = quint32(r.Take(idBytes));
        const quint64 count = r.Take(2);
        for (quint64 i = 0; i < count && !r.Bad(); ++i) {
            const quint32 to = quint32(r.Take(idBytes));
            if (!r.Bad())
                ref.to.append(to);
        }
        if (r.Bad())
            damaged = true;
        out.append(ref);
        rest = rest.sliced(size);
    }
    return out;
}

// For a grid, the bytes 00 00 01 01 10 00 0C 00 give 4096 x 3072: flags 0 means 2-byte sizes, 01
// 01 is skipped, 0x1000 is the width and 0x0C00 the height. readable is set only once both sizes
// are known to be above zero and to fit an int.
ComposedItem ReadComposed(QByteArrayView file, QByteArrayView meta, quint32 id, bool grid)
{
    ComposedItem out;
    out.id = id;
    const QByteArray data = ItemData(file, meta, id);
    Reader r(data);
    r.Take(1); // version
    const bool wide = r.Take(1) & 1;
    if (grid)
        r.Take(2); // rows and columns less one
    else
        r.Take(8); // the canvas's fill colour
    const quint64 w = r.Take(wide ? 4 : 2);
    const quint64 h = r.Take(wide ? 4 : 2);
    if (r.Bad() || w == 0 || h == 0 || w > quint64(INT_MAX) || h > quint64(INT_MAX))
        return out;
    out.readable = true;
    out.size = QSize(int(w), int(h));
    return out;
}

} // namespace

QList<ComposedItem> ComposedItemsOf(QByteArrayView file, quint32 itemId)
{
    QList<ComposedItem> out;
    // The flag outlives a call, so what an earlier file on this thread left in it must be cleared.
    damaged = false;
    const QByteArrayView metaBox = Box(file, "meta");
    if (metaBox.size() < 4)
        return out;
    // meta starts with four bytes of version and flags, before its inner boxes.
    const QByteArrayView meta = metaBox.sliced(4);
    const QList<Reference> references = References(meta);
    QList<quint32> pending{itemId}, seen;
    while (!pending.isEmpty() && seen.size() < 4096) {
        const quint32 id = pending.takeLast();
        // An item may be reached by several ways, or through a loop of references; it is handled
        // once.
        if (seen.contains(id))
            continue;
        seen.append(id);
        for (const Reference& r : references) {
            // A dimg reference leads from a composed item to its inputs. An auxl reference leads
            // from an auxiliary picture, such as alpha, to its master, so it is followed
            // backwards.
            if (r.type == "dimg" && r.from == id)
                pending.append(r.to);
            if (r.type == "auxl" && r.to.contains(id))
                pending.append(r.from);
        }
        const QByteArray type = ItemType(meta, id);
        if (type == "grid" || type == "iovl")
            out.append(ReadComposed(file, meta, id, type == "grid"));
    }
    if (damaged)
        out.append(ComposedItem{}); // unreadable
    return out;
}
