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

QSize ThumbnailSize(QSize pictureSize, const ThumbnailCell& cell)
{
    if (pictureSize.isEmpty())
        return QSize();
    // The picture with its one-pixel frame on each side, against the cell
    // less its 4-pixel margin, both in pixels.
    const double wf = pictureSize.width() + 2.0;
    const double hf = pictureSize.height() + 2.0;
    const double availW = std::max(1.0, cell.widthTwips / cell.twipsPerPixelX - 4.0);
    const double availH = std::max(1.0, cell.heightTwips / cell.twipsPerPixelY - 4.0);
    const double rw = wf / availW;
    const double rh = hf / availH;
    if (rw < 1 && rh < 1)
        return pictureSize; // never enlarged
    const double f = rw > rh ? rw : rh;
    // Whole pixels: the framed outer size Wf / f and Hf / f is rounded to the
    // nearest pixel (halves up), so the side that fits the cell exactly is
    // never lost to a floating-point shortfall; the thumbnail is that outer
    // size less the frame, and at least one pixel each way.
    const int outerW = int(std::lround(wf / f));
    const int outerH = int(std::lround(hf / f));
    return QSize(std::max(1, outerW - 2), std::max(1, outerH - 2));
}

ThumbnailResult MakeThumbnail(const QString& path, const ThumbnailCell& cell,
                              const DecodeControl& decodeControl)
{
    ThumbnailResult r;
    DecodeControl control = decodeControl;
    control.background = cell.background;
    const int kind = PictureKindOf(path);
    if (kind == 2) {
        r.thumbnail = FileTypeIcon(path);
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
    if (format == PictureFormat::Jpg || format == PictureFormat::Webp || format == PictureFormat::Svg ||
        format == PictureFormat::Heif || format == PictureFormat::Jxl || format == PictureFormat::Raw ||
        format == PictureFormat::Tiff) {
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
    if (!writer.write(thumbnail))
        return QByteArray();
    return bytes;
}

QImage DecodeThumbnail(const QByteArray& bytes)
{
    QImage image;
    image.loadFromData(bytes, "png");
    return image;
}
