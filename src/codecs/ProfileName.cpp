/*
 * Finds the name stored inside an ICC profile. ProfileDescription walks the tag table to the first
 * 'desc' entry and hands its offset and length to DescriptionText, which reads either the
 * single-string or the multi-language layout and passes the text through Cleaned. Offsets and
 * lengths taken from the data are checked or clipped against the bytes at hand before they are
 * used.
 */
#include "codecs/ProfileName.h"

namespace {

constexpr int kMaxNameChars = 256;

// Big-endian, with no bounds check: the caller must know that four bytes follow at.
quint32 Big32(QByteArrayView d, qint64 at)
{
    const auto* u = reinterpret_cast<const uchar*>(d.data() + at);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | u[3];
}

quint16 Big16(QByteArrayView d, qint64 at)
{
    const auto* u = reinterpret_cast<const uchar*>(d.data() + at);
    return quint16((u[0] << 8) | u[1]);
}

QString Cleaned(QString text)
{
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        text.truncate(nul);
    return text.left(kMaxNameChars).trimmed();
}

// The text of a 'desc' or 'mluc' element of size bytes at tag.
QString DescriptionText(QByteArrayView d, qint64 tag, qint64 size)
{
    if (size < 12)
        return {};
    const QByteArrayView type = d.sliced(tag, 4);
    if (type == "desc") {
        const qint64 count = Big32(d, tag + 8);
        // A count running past the element is clipped to it, not refused.
        const qint64 length = std::min(count, size - 12);
        return Cleaned(QString::fromLatin1(d.sliced(tag + 12, length)));
    }
    if (type == "mluc" && size >= 16) {
        const qint64 records = Big32(d, tag + 8);
        const qint64 recordSize = Big32(d, tag + 12);
        if (recordSize < 12)
            return {};
        qint64 chosen = -1;
        int rank = 0;
        // A record must fit wholly in the element, which also bounds a huge record count: with
        // size 40 and recordSize 12, records 0 and 1 fit and the loop stops.
        for (qint64 r = 0; r < records && 16 + (r + 1) * recordSize <= size; ++r) {
            const qint64 at = tag + 16 + r * recordSize;
            const QByteArrayView language = d.sliced(at, 2);
            const int mine = language == "ja" ? 3 : language == "en" ? 2 : 1;
            // Strictly greater, so the first of equal rank stays: for de, fr, en it takes de, then
            // en.
            if (mine > rank) {
                rank = mine;
                chosen = at;
            }
        }
        if (chosen < 0)
            return {};
        const qint64 length = Big32(d, chosen + 4);
        const qint64 offset = Big32(d, chosen + 8);
        // The offset counts from the element's start, not from the record.
        if (offset > size || length > size - offset)
            return {};
        QString text;
        const qint64 units = std::min<qint64>(length / 2, kMaxNameChars);
        text.reserve(units);
        for (qint64 i = 0; i < units; ++i)
            text.append(QChar(Big16(d, tag + offset + 2 * i)));
        return Cleaned(text);
    }
    return {};
}

} // namespace

QString ProfileDescription(QByteArrayView d)
{
    // A header of 128 bytes, then the tag count and 12 bytes a tag.
    if (d.size() < 132)
        return {};
    // The profile's own size field may shorten the range but never extend it past the bytes given.
    const qint64 size = std::min<qint64>(d.size(), Big32(d, 0));
    if (size < 132)
        return {};
    const qint64 tags = Big32(d, 128);
    for (qint64 i = 0; i < tags && 132 + (i + 1) * 12 <= size; ++i) {
        const qint64 entry = 132 + i * 12;
        if (d.sliced(entry, 4) != "desc")
            continue;
        const qint64 offset = Big32(d, entry + 4);
        const qint64 length = Big32(d, entry + 8);
        if (offset >= size || length > size - offset)
            return {};
        return DescriptionText(d, offset, length);
    }
    return {};
}
