#include "viewer/PictureTransforms.h"

#include "codecs/Pictures.h"

#include <algorithm>

namespace {

// Pixels are moved in square tiles so both pictures are walked through the
// cache a few lines at a time.
constexpr int kTile = 32;
// Bands of source rows between progress reports.
constexpr int kBands = 20;

} // namespace

QImage MirrorPicture(const QImage& picture, Mirror mirror)
{
    return MirroredCopy(picture, mirror != Mirror::UpDown, mirror != Mirror::LeftRight);
}

QImage RotateQuarter(const QImage& picture, bool right, const std::function<void(int percent)>& progress)
{
    if (picture.isNull())
        return QImage();
    QImage src = picture;
    if (src.depth() != 32)
        src = src.convertToFormat(src.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    const int w = src.width(), h = src.height();
    QImage out = NewPicture(QSize(h, w), src.format());
    if (out.isNull())
        return QImage();
    const qsizetype srcStride = src.bytesPerLine() / 4;
    const qsizetype dstStride = out.bytesPerLine() / 4;
    const auto* s = reinterpret_cast<const quint32*>(src.constBits());
    auto* d = reinterpret_cast<quint32*>(out.bits());
    const int band = std::max(kTile, (h + kBands - 1) / kBands / kTile * kTile);
    for (int y0 = 0; y0 < h; y0 += band) {
        const int y1 = std::min(h, y0 + band);
        for (int ty = y0; ty < y1; ty += kTile) {
            const int tyEnd = std::min(y1, ty + kTile);
            for (int tx = 0; tx < w; tx += kTile) {
                const int txEnd = std::min(w, tx + kTile);
                for (int y = ty; y < tyEnd; ++y) {
                    const quint32* line = s + y * srcStride;
                    if (right) {
                        // Source row y becomes target column h - 1 - y.
                        quint32* column = d + (h - 1 - y);
                        for (int x = tx; x < txEnd; ++x)
                            column[x * dstStride] = line[x];
                    } else {
                        // Source row y becomes target column y, read upwards.
                        quint32* column = d + y;
                        for (int x = tx; x < txEnd; ++x)
                            column[(w - 1 - x) * dstStride] = line[x];
                    }
                }
            }
        }
        if (progress)
            progress(int(100LL * y1 / h));
    }
    return out;
}
