/*
 * Turns the start of a metafile into a Header and then into a Frame, the pixel size of the picture
 * plus the logical box mapped onto it. ParseHeader has to succeed first, because FrameOf relies on
 * the nonzero inch, the non-empty box and the recordsStart it establishes. FrameOf takes the box
 * from the placeable header when there is one; otherwise it walks the records for a window extent.
 * Either way the resulting size passes the same limits before it is accepted.
 */
#include "codecs/WmfRecords.h"

#include "codecs/WmfDecoder.h"

#include <algorithm>
#include <cmath>

namespace Wmf {

namespace {

constexpr quint32 kPlaceableKey = 0x9AC6CDD7u;
constexpr qsizetype kPlaceableSize = 22;
constexpr qsizetype kMetaHeaderSize = 18;
constexpr int kPlainMaxSide = 2048;

// Scales to 96 pixels per inch: a box 2880 units wide at 1440 units per inch gives 2880 * 96 /
// 1440 = 192 pixels. Corners may come in either order; the smaller one becomes the window origin,
// so the extents stay positive. The division needs the check for a zero inch in ParseHeader.
void PlaceableFrame(const Header& h, Frame* f)
{
    const double w = std::abs(double(h.right) - h.left) * 96.0 / h.inch;
    const double hh = std::abs(double(h.bottom) - h.top) * 96.0 / h.inch;
    f->size = QSize(qMax(1, int(std::min(std::floor(w + 0.5), 1e9))),
                    qMax(1, int(std::min(std::floor(hh + 0.5), 1e9))));
    f->windowX = std::min(h.left, h.right);
    f->windowY = std::min(h.top, h.bottom);
    f->windowW = std::abs(h.right - h.left);
    f->windowH = std::abs(h.bottom - h.top);
}

// Without the placeable header the first window extent (and the origin set
// before it) stands for the frame, one unit per pixel up to kPlainMaxSide.
bool PlainFrame(const QByteArray& data, const Header& h, Frame* f, QString* error)
{
    bool haveExt = false;
    double ox = 0, oy = 0, ex = 0, ey = 0;
    const bool walked = WalkRecords(data, h.recordsStart, error, [&](quint16 fn, Reader r, qsizetype) {
        if (fn == kSetWindowOrg && !haveExt) {
            // These records store y before x, so the order of the two reads matters.
            oy = r.S16();
            ox = r.S16();
        } else if (fn == kSetWindowExt) {
            ey = r.S16();
            ex = r.S16();
            // A zero or truncated extent can't define a frame, so the walk goes on to the next
            // one.
            if (r.Ok() && ex != 0 && ey != 0) {
                haveExt = true;
                // Stopping here makes WalkRecords return false without setting an error. That is
                // why haveExt is tested before walked below: false is a failure only when no
                // extent was found.
                return false;
            }
        }
        return true;
    });
    if (!haveExt) {
        if (!walked)
            return false;
        return Fail(error, QStringLiteral("メタファイルに配置ヘッダーもウィンドウの範囲もなく、"
                                          "大きさがわかりません。"));
    }
    double w = std::abs(ex), hh = std::abs(ey);
    const double big = std::max(w, hh);
    // Both sides shrink by the same factor, which keeps the proportions: 8192 x 4096 becomes 2048
    // x 1024. The window box keeps its full logical size.
    if (big > kPlainMaxSide) {
        w = w * kPlainMaxSide / big;
        hh = hh * kPlainMaxSide / big;
    }
    f->size = QSize(qMax(1, int(std::floor(w + 0.5))), qMax(1, int(std::floor(hh + 0.5))));
    // A negative extent runs back from the origin. With ox = 100 and ex = -300 the box starts at
    // -200 and is 300 wide.
    f->windowX = ex < 0 ? ox + ex : ox;
    f->windowY = ey < 0 ? oy + ey : oy;
    f->windowW = std::abs(ex);
    f->windowH = std::abs(ey);
    return true;
}

} // namespace

bool Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

// On failure *h may already be partly filled, so it must be used only after a true result.
bool ParseHeader(const QByteArray& data, Header* h, QString* error)
{
    Reader r(reinterpret_cast<const uchar*>(data.constData()), data.size());
    qsizetype metaStart = 0;
    if (data.size() >= 4 &&
        Reader(reinterpret_cast<const uchar*>(data.constData()), 4).U32() == kPlaceableKey) {
        // Both headers must fit here, 22 + 18 = 40 bytes, so the reads below can't run off the
        // end.
        if (data.size() < kPlaceableSize + kMetaHeaderSize)
            return Fail(error, QStringLiteral("メタファイルがヘッダーより短いです。"));
        r.U32();
        r.U16(); // handle
        h->placeable = true;
        h->left = r.S16();
        h->top = r.S16();
        h->right = r.S16();
        h->bottom = r.S16();
        h->inch = r.U16();
        metaStart = kPlaceableSize;
        if (h->inch == 0)
            return Fail(error, QStringLiteral("メタファイルのヘッダーの 1 インチあたりの単位が 0 です。"));
        if (h->left == h->right || h->top == h->bottom)
            return Fail(error, QStringLiteral("メタファイルの範囲が空です。"));
    } else if (data.size() < kMetaHeaderSize) {
        return Fail(error, QStringLiteral("Windows メタファイルとしては短すぎます。"));
    }
    Reader m(reinterpret_cast<const uchar*>(data.constData()) + metaStart, data.size() - metaStart);
    const quint16 type = m.U16();
    const quint16 headerWords = m.U16();
    const quint16 version = m.U16();
    const quint32 sizeWords = m.U32();
    h->objectCount = m.U16();
    if ((type != 1 && type != 2) || headerWords != 9 || (version != 0x0100 && version != 0x0300))
        return Fail(error, QStringLiteral("Windows メタファイルではありません。"));
    // The stored size counts 16-bit words and is widened before doubling, so a large value can't
    // wrap. Bytes beyond the stated size are accepted.
    if (qint64(sizeWords) * 2 > data.size() - metaStart)
        return Fail(error,
                    QStringLiteral("メタファイルがヘッダーの示す長さより短いです (%2 バイト中 %1 バイト)。")
                        .arg(data.size() - metaStart)
                        .arg(qint64(sizeWords) * 2));
    h->recordsStart = metaStart + kMetaHeaderSize;
    return true;
}

bool FrameOf(const QByteArray& data, const Header& h, Frame* f, QString* error)
{
    if (h.placeable)
        PlaceableFrame(h, f);
    else if (!PlainFrame(data, h, f, error))
        return false;
    // The area is computed in 64 bits at 4 bytes per pixel, since two sides that each fit an int
    // can overflow it when multiplied.
    if (f->size.width() > kWmfMaxSide || f->size.height() > kWmfMaxSide ||
        qint64(f->size.width()) * f->size.height() * 4 > kWmfMaxBytes)
        return Fail(error,
                    QStringLiteral("メタファイルの画像は %1 x %2 ピクセルになり、許される大きさを超えます。")
                        .arg(f->size.width())
                        .arg(f->size.height()));
    return true;
}

} // namespace Wmf
