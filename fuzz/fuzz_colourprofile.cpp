// libFuzzer entry for the colour profile readers: the input is taken as a
// JPEG, a PNG, a WebP, an EXIF block and a profile by turns; each profile
// found (and the input itself) is applied to a small picture, which goes
// through Qt's and Little CMS's profile parsers. Any input must end with a
// profile or none, never a crash, a hang or a sanitizer report.
#include "codecs/ColourProfile.h"

#include <QByteArray>
#include <QImage>

#include <cstdint>

namespace {

void Apply(const QByteArray& icc)
{
    if (icc.isEmpty())
        return;
    QImage picture(7, 5, QImage::Format_RGB32);
    picture.fill(0xff8040c0);
    ConvertColours(picture, icc);
    ConvertColours(picture, icc, ColourTarget::Srgb);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    Apply(JpegColourProfile(bytes));
    Apply(PngColourProfile(bytes));
    Apply(WebpColourProfile(bytes));
    ExifNamesAdobeRgb(bytes);
    Apply(QByteArray(bytes.constData(), bytes.size()));
    return 0;
}
