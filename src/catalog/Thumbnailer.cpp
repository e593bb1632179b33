#include "catalog/Thumbnailer.h"

#include "codecs/FileKind.h"
#include "codecs/PictureFitting.h"
#include "codecs/Pictures.h"
#include "platform/Icons.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <algorithm>
#include <cmath>

namespace {

// The text chunk's keyword that carries a thumbnail's scale.
const char kScaleKey[] = "Scale";

} // namespace

QSize ThumbnailSize(QSize pictureSize, const ThumbnailCell& cell)
{
    if (pictureSize.isEmpty())
        return QSize();
    // In device pixels: the picture with its one-pixel frame on each side,
    // against the cell less its 4-pixel margin; frame and margin are screen
    // pixels, so scale device pixels each.
    const double s = cell.scale > 0 ? cell.scale : 1.0;
    const double wf = pictureSize.width() + 2.0 * s;
    const double hf = pictureSize.height() + 2.0 * s;
    const double availW = std::max(1.0, (cell.widthTwips / cell.twipsPerPixelX - 4.0) * s);
    const double availH = std::max(1.0, (cell.heightTwips / cell.twipsPerPixelY - 4.0) * s);
    const double rw = wf / availW;
    const double rh = hf / availH;
    if (rw < 1 && rh < 1)
        return pictureSize; // never enlarged
    const double f = rw > rh ? rw : rh;
    // Whole pixels: the framed outer size Wf / f and Hf / f less the frame
    // is rounded to the nearest pixel (halves up), so the side that fits the
    // cell exactly is never lost to a floating-point shortfall; at least one
    // pixel each way.
    const int w = int(std::lround(wf / f - 2.0 * s));
    const int h = int(std::lround(hf / f - 2.0 * s));
    return QSize(std::max(1, w), std::max(1, h));
}

QSize ThumbnailScreenSize(QSize pictureSize, const ThumbnailCell& cell)
{
    const QSize device = ThumbnailSize(pictureSize, cell);
    if (device.isEmpty() || cell.scale <= 0 || SameThumbnailScale(cell.scale, 1.0))
        return device;
    return QSize(std::max(1, int(std::lround(device.width() / cell.scale))),
                 std::max(1, int(std::lround(device.height() / cell.scale))));
}

bool SameThumbnailScale(double a, double b)
{
    return std::abs(a - b) < 0.005;
}

ThumbnailResult MakeThumbnail(const QString& path, const ThumbnailCell& cell,
                              const DecodeControl& decodeControl)
{
    ThumbnailResult r;
    DecodeControl control = decodeControl;
    control.background = cell.background;
    const int kind = PictureKindOf(path);
    if (kind == 2) {
        r.thumbnail = FileTypeIcon(path, cell.scale);
        r.pictureSize = QSize(32, 32);
        r.ok = !r.thumbnail.isNull();
        if (!r.ok)
            r.error = QStringLiteral("'%1' のアイコンがありません。").arg(path);
        return r;
    }
    if (kind != 1)
        return r;

    QImage picture;
    QSize full;
    QString error;
    const PictureFormat format = PictureFormatOf(path);
    if (format == PictureFormat::Jpg || format == PictureFormat::Png || format == PictureFormat::Webp ||
        format == PictureFormat::Svg || format == PictureFormat::Heif || format == PictureFormat::Jxl ||
        format == PictureFormat::Raw || format == PictureFormat::Tiff) {
        // A JPEG decodes by the DCT at 1/2, 1/4 or 1/8 while the result
        // stays at least twice the thumbnail each way (the other kinds that
        // can read a smaller picture do the same); the stretch below stays
        // the plain copy. The thumbnail's size comes from the header the
        // decode reads.
        const auto atLeast = [&cell](QSize fullSize) {
            const QSize thumb = ThumbnailSize(fullSize, cell);
            return thumb.isValid() ? thumb * 2 : QSize();
        };
        picture = DecodePictureFitting(path, atLeast, &full, &error, control);
    } else {
        picture = DecodePicture(path, &error, control);
        full = picture.size();
    }
    if (picture.isNull() || full.isEmpty()) {
        if (!QFileInfo(path).isFile())
            r.error = QStringLiteral("ファイル '%1' が見つかりません。").arg(path);
        else
            r.error = error.isEmpty() ? QStringLiteral("'%1' は画像として読めません。").arg(path) : error;
        return r;
    }

    const QSize thumb = ThumbnailSize(full, cell);
    if (thumb == full && picture.size() == full)
        r.thumbnail = picture;
    else
        r.thumbnail = StretchCopy(picture, picture.rect(), thumb);
    if (r.thumbnail.isNull()) {
        r.error = QStringLiteral("'%1' のサムネイルを作れません。").arg(path);
        return r;
    }
    r.thumbnail.setDevicePixelRatio(cell.scale > 0 ? cell.scale : 1.0);
    r.pictureSize = full;
    r.ok = true;
    return r;
}

QByteArray EncodeThumbnail(const QImage& thumbnail)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // zlib's fastest level: a thumbnail is a few kilobytes either way, and
    // the run encodes one per photograph.
    writer.setQuality(80);
    // The scale the pixels were made at, and no other a text read with them
    // may still carry.
    QImage marked = thumbnail;
    if (!SameThumbnailScale(thumbnail.devicePixelRatio(), 1.0))
        marked.setText(QLatin1String(kScaleKey), QString::number(thumbnail.devicePixelRatio(), 'g', 4));
    else if (!thumbnail.text(QLatin1String(kScaleKey)).isEmpty())
        marked.setText(QLatin1String(kScaleKey), QString());
    if (!writer.write(marked))
        return QByteArray();
    return bytes;
}

QImage DecodeThumbnail(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "png");
    bool ok = false;
    const double scale = image.text(QLatin1String(kScaleKey)).toDouble(&ok);
    if (ok && scale >= 0.5 && scale <= 8)
        image.setDevicePixelRatio(scale);
    return image;
}

std::optional<double> StoredThumbnailScale(QByteArrayView png)
{
    static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
    if (png.size() < 8 || png.first(8) != QByteArrayView(kSignature, 8))
        return std::nullopt;
    const auto be32 = [&png](qsizetype at) {
        return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
               (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
    };
    qsizetype at = 8;
    while (at + 8 <= png.size()) {
        const quint32 length = be32(at);
        const QByteArrayView type = png.sliced(at + 4, 4);
        if (type == "IDAT" || type == "IEND")
            return 1.0;
        const qsizetype data = at + 8;
        if (length > quint32(png.size()) || data + qsizetype(length) > png.size())
            return std::nullopt;
        if (type == "tEXt") {
            const QByteArrayView body = png.sliced(data, length);
            const QByteArrayView key(kScaleKey);
            if (body.size() > key.size() && body.first(key.size()) == key && body[key.size()] == '\0') {
                bool ok = false;
                const double scale = body.sliced(key.size() + 1).toByteArray().toDouble(&ok);
                if (ok && scale >= 0.5 && scale <= 8)
                    return scale;
            }
        }
        at = data + qsizetype(length) + 4; // and the CRC
    }
    return std::nullopt;
}
