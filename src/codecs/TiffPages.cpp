/*
 * Walks the linked directories of a classic TIFF and notes the few tags needed to choose a page,
 * without touching pixel data. TiffPagesOf checks the header, then follows each directory's offset
 * to the next and lists one page per directory in file order. TiffPageFor takes that list and
 * returns an index into it, so the list must keep its order between the two calls.
 */
#include "codecs/TiffPages.h"

#include <QIODevice>
#include <QSet>

namespace {

struct Reader
{
    QIODevice& device;
    bool little = true;

    bool Read(qint64 at, char* out, int n) { return at >= 0 && device.seek(at) && device.read(out, n) == n; }
    quint32 Number(const uchar* p, int bytes) const
    {
        quint32 v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= quint32(p[little ? i : bytes - 1 - i]) << (8 * (little ? i : bytes - 1 - i));
        return v;
    }
};

constexpr int kMostPages = 64;
constexpr int kMostEntries = 4096;

} // namespace

QVector<TiffPage> TiffPagesOf(QIODevice& device)
{
    QVector<TiffPage> pages;
    const qint64 start = device.pos();
    Reader r{device};
    uchar head[8];
    if (!r.Read(0, reinterpret_cast<char*>(head), 8) || (head[0] != head[1]) ||
        (head[0] != 'I' && head[0] != 'M')) {
        device.seek(start);
        return pages;
    }
    r.little = head[0] == 'I';
    if (r.Number(head + 2, 2) != 42) {
        device.seek(start);
        return pages;
    }
    QSet<quint32> seen;
    quint32 at = r.Number(head + 4, 4);
    // The offset is widened before 2 is added, since a 32-bit sum near 4 GiB would wrap and pass
    // the test. The breaks below keep the pages already listed.
    while (at != 0 && pages.size() < kMostPages && !seen.contains(at) && qint64(at) + 2 <= device.size()) {
        seen.insert(at);
        uchar count[2];
        if (!r.Read(at, reinterpret_cast<char*>(count), 2))
            break;
        const int entries = int(r.Number(count, 2));
        if (entries > kMostEntries)
            break;
        QByteArray table(entries * 12 + 4, Qt::Uninitialized);
        if (!r.Read(qint64(at) + 2, table.data(), int(table.size())))
            break;
        const auto* e = reinterpret_cast<const uchar*>(table.constData());
        TiffPage page;
        quint32 width = 0, height = 0;
        for (int i = 0; i < entries; ++i, e += 12) {
            const quint32 tag = r.Number(e, 2), type = r.Number(e + 2, 2), n = r.Number(e + 4, 4);
            if (n != 1 || (type != 3 && type != 4))
                continue;
            // A single SHORT or LONG lies in the entry itself.
            const quint32 value = type == 3 ? r.Number(e + 8, 2) : r.Number(e + 8, 4);
            if (tag == 254)
                page.reduced = (value & 1) != 0;
            else if (tag == 256)
                width = value;
            else if (tag == 257)
                height = value;
            else if (tag == 274 && value >= 1 && value <= 8)
                page.orientation = int(value);
        }
        // Clamped so that a huge value can't turn negative as an int. A directory without size
        // tags is still listed, as 0 x 0, so indices keep matching directories.
        page.size =
            QSize(int(std::min<quint32>(width, 0x7fffffff)), int(std::min<quint32>(height, 0x7fffffff)));
        pages << page;
        // The loop moved e past skipped entries too, so it now stands on the 4 bytes after the
        // last one.
        at = r.Number(e, 4);
    }
    device.seek(start);
    return pages;
}

int TiffPageFor(const QVector<TiffPage>& pages, QSize minSize)
{
    int best = 0;
    if (pages.isEmpty() || !minSize.isValid() || pages[0].size.isEmpty())
        return best;
    // With a first page of 4000 x 3000 and reduced copies of 1000 x 750 and 500 x 375, a minimum
    // of 600 x 400 gives the first copy and 400 x 300 the second.
    for (int i = 1; i < pages.size(); ++i) {
        const TiffPage& p = pages[i];
        // Only a smaller copy of the first page's picture, of its shape.
        if (!p.reduced || p.size.isEmpty() || p.size.width() >= pages[best].size.width() ||
            p.size.height() >= pages[best].size.height())
            continue;
        const double a = double(p.size.width()) / p.size.height();
        const double b = double(pages[0].size.width()) / pages[0].size.height();
        // Shapes may differ by 2 percent: beside 4000 x 3000 (1.333), 160 x 120 passes and 160 x
        // 128 (1.25) doesn't.
        if (std::abs(a - b) > 0.02 * b)
            continue;
        if (p.size.width() >= minSize.width() && p.size.height() >= minSize.height())
            best = i;
    }
    return best;
}
