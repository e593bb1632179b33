/*
 * Turns a zoom step into a factor, a factor into a target size, and a picture file into a
 * stretched picture. LoadPictureScaled decodes through DecodePicture and hands the result to
 * ScalePicture, which has CheckedScaledSize approve the size before it stretches. Refused sizes
 * and failed decodes leave as TarnivoError, while a file that is no picture gives a null image
 * without an error.
 */
#include "viewer/PictureLoad.h"

#include "codecs/FileKind.h"
#include "codecs/Pictures.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

namespace {

// Rounds up, so a need one byte over 1024 MB reads as 1025 in the message and not as the limit
// itself.
QString MegaBytes(qint64 bytes)
{
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

} // namespace

double ZoomFactor(int step)
{
    // Steps outside the table are clamped: 0 gives 0.25, 3 gives 1.0, and 7 or more gives 2.0.
    return 0.25 * (qBound(0, step, kZoomSteps - 1) + 1);
}

QString ZoomCaption(int step)
{
    // Right-aligned in four characters: " 25%" to "200%".
    return QStringLiteral("%1%").arg(int(std::lround(ZoomFactor(step) * 100)), 3);
}

QSize ScaledPictureSize(QSize size, double factor)
{
    // Single precision can change the rounding: 5 pixels at 0.7 come to just under 3.5 and give 3,
    // where double would give 4.
    const double f = double(float(factor));
    const auto side = [f](int n) {
        const double scaled = std::round(double(n) * f);
        // Past the int range the 1 GB check refuses the picture anyway.
        return int(qBound(1.0, scaled, double(std::numeric_limits<int>::max())));
    };
    return QSize(side(size.width()), side(size.height()));
}

QString PictureFailureText(const PictureFile& file, const QString& decoderText)
{
    // Tested before the decoder's text, so a file that is not there gets its own message whatever
    // the decoder said.
    if (!QFileInfo(file.path).isFile())
        return QStringLiteral("ファイル '%1' が見つかりません。").arg(file.path);
    if (decoderText.isEmpty())
        return QStringLiteral("'%1' は画像として読めません。").arg(file.path);
    return decoderText;
}

QSize CheckedScaledSize(const QImage& decoded, double factor)
{
    // Written as a negation so that NaN, which fails every comparison, is refused too.
    if (!(factor > 0) || !std::isfinite(factor))
        throw TarnivoError(QStringLiteral("倍率 %1 は使えません。").arg(factor));
    const QSize size = ScaledPictureSize(decoded.size(), factor);
    const int bytesPerPixel = qMax(1, decoded.depth() / 8);
    // Widened before the first multiplication: 40000 x 40000 at 4 bytes is 6.4 billion, past the
    // int range.
    const qint64 need = qint64(size.width()) * size.height() * bytesPerPixel;
    if (need > kMaxScaledPictureBytes)
        throw TarnivoError(
            QStringLiteral("%1 x %2 の画像を %3 % にするには %4 MB 要り、許される %5 MB を超えます。")
                .arg(decoded.width())
                .arg(decoded.height())
                .arg(double(float(factor)) * 100)
                .arg(MegaBytes(need), MegaBytes(kMaxScaledPictureBytes)));
    return size;
}

QImage ScalePicture(const QImage& decoded, double factor)
{
    if (decoded.isNull())
        return QImage();
    const QSize size = CheckedScaledSize(decoded, factor);
    if (size == decoded.size())
        return decoded;
    QImage scaled = StretchCopy(decoded, decoded.rect(), size);
    if (scaled.isNull())
        throw TarnivoError(QStringLiteral("%1 x %2 の画像のためのメモリが足りません。")
                               .arg(size.width())
                               .arg(size.height()));
    return scaled;
}

QImage LoadPictureScaled(const PictureFile& file, double factor, const DecodeControl& control)
{
    if (!file.IsPicture())
        return QImage();
    QString error;
    // JPEGs keep their bottom row: the decoded picture is used whole.
    const QImage decoded = DecodePicture(file, &error, control);
    if (decoded.isNull())
        throw TarnivoError(PictureFailureText(file, error));
    return ScalePicture(decoded, factor);
}

QImage LoadPictureScaled(const PictureFile& file, double factor)
{
    return LoadPictureScaled(file, factor, DecodeControl{});
}

QImage LoadPictureScaled(const QString& path, double factor)
{
    return LoadPictureScaled(PictureFileOf(path), factor);
}
