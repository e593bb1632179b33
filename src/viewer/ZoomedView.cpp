#include "viewer/ZoomedView.h"

#include "codecs/Pictures.h"
#include "viewer/PictureLoad.h"

#include <algorithm>
#include <cstring>

namespace {

// The decoded index under the centre of each of n target pixels, from a side
// of `from` pixels: the stretch's own rule.
std::vector<int> CentreSamples(int from, int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[size_t(i)] = int((qint64(2 * i + 1) * from) / (2 * qint64(n)));
    return v;
}

} // namespace

ZoomedView ZoomedView::Of(const QImage& decoded, double factor)
{
    ZoomedView view;
    if (decoded.isNull())
        return view;
    const QSize size = CheckedScaledSize(decoded, factor);
    view.source_ = decoded;
    // The stretch works on whole bytes per pixel; so does this.
    if (decoded.depth() < 8 || decoded.depth() % 8 != 0)
        view.source_ =
            decoded.convertToFormat(decoded.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    view.xs_ = CentreSamples(decoded.width(), size.width());
    view.ys_ = CentreSamples(decoded.height(), size.height());
    return view;
}

bool ZoomedView::IsIdentity() const
{
    if (swapped_ || Size() != source_.size())
        return false;
    for (size_t i = 0; i < xs_.size(); ++i)
        if (xs_[i] != int(i))
            return false;
    for (size_t i = 0; i < ys_.size(); ++i)
        if (ys_[i] != int(i))
            return false;
    return true;
}

QImage ZoomedView::Part(QRect rect) const
{
    rect = rect.intersected(QRect(QPoint(), Size()));
    if (isNull() || rect.isEmpty())
        return QImage();
    QImage out = NewPicture(rect.size(), source_.format());
    if (out.isNull())
        return QImage();
    out.setColorTable(source_.colorTable());
    const int bytes = source_.depth() / 8;
    const qsizetype stride = source_.bytesPerLine();
    const uchar* base = source_.constBits();
    const int w = rect.width();
    const size_t rowBytes = size_t(w) * size_t(bytes);
    // For each target column, where its decoded pixel starts, less the part
    // that depends on the target row.
    std::vector<const uchar*> columns(static_cast<size_t>(w));
    for (int x = 0; x < w; ++x) {
        const int s = xs_[size_t(rect.x() + x)];
        columns[size_t(x)] = swapped_ ? base + s * stride : base + qsizetype(s) * bytes;
    }
    int previous = -1;
    for (int y = 0; y < rect.height(); ++y) {
        const int s = ys_[size_t(rect.y() + y)];
        uchar* dst = out.scanLine(y);
        // An enlargement repeats rows: the row just made is copied.
        if (s == previous) {
            std::memcpy(dst, out.constScanLine(y - 1), rowBytes);
            continue;
        }
        previous = s;
        const qsizetype offset = swapped_ ? qsizetype(s) * bytes : s * stride;
        switch (bytes) {
        case 4: {
            auto* d = reinterpret_cast<quint32*>(dst);
            for (int x = 0; x < w; ++x)
                d[x] = *reinterpret_cast<const quint32*>(columns[size_t(x)] + offset);
            break;
        }
        case 1:
            for (int x = 0; x < w; ++x)
                dst[x] = columns[size_t(x)][offset];
            break;
        default:
            for (int x = 0; x < w; ++x)
                std::memcpy(dst + qsizetype(x) * bytes, columns[size_t(x)] + offset, size_t(bytes));
            break;
        }
    }
    return out;
}

QImage ZoomedView::Whole() const
{
    if (IsIdentity())
        return source_;
    return Part(QRect(QPoint(), Size()));
}

void ZoomedView::Mirror(bool leftRight, bool upDown)
{
    if (leftRight)
        std::reverse(xs_.begin(), xs_.end());
    if (upDown)
        std::reverse(ys_.begin(), ys_.end());
}

void ZoomedView::Turn(bool right)
{
    // Right: displayed (X, Y) becomes what was at (Y, h - 1 - X); left: what
    // was at (w - 1 - Y, X).
    if (right)
        std::reverse(ys_.begin(), ys_.end());
    else
        std::reverse(xs_.begin(), xs_.end());
    std::swap(xs_, ys_);
    swapped_ = !swapped_;
}
