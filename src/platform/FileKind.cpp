/*
 * Classifies a name by comparing its last three characters with two fixed tables. The kind lookup
 * asks the format lookup first and tries the media table only when no picture format matched.
 */
#include "platform/FileKind.h"

namespace {

bool EndsWith3(const QString& s, const char (&ext)[4])
{
    const qsizetype n = s.size();
    if (n < 3)
        return false;
    for (int k = 0; k < 3; ++k) {
        const QChar c = s.at(n - 3 + k);
        // The ASCII check comes before lower-casing, since some non-ASCII characters, such as the
        // Kelvin sign, lower-case to an ASCII letter. The table entries must be lower case:
        // "A.JPG" matches "jpg".
        if (c.unicode() > 0x7f || QChar::toLower(c.unicode()) != char16_t(ext[k]))
            return false;
    }
    return true;
}

} // namespace

PictureFormat PictureFormatOf(const QString& nameOrPath)
{
    static const struct
    {
        char ext[4];
        PictureFormat format;
    } formats[] = {{"bmp", PictureFormat::Bmp},
                   {"jpg", PictureFormat::Jpg},
                   {"gif", PictureFormat::Gif},
                   {"wmf", PictureFormat::Wmf},
                   {"ico", PictureFormat::Ico}};
    for (const auto& f : formats)
        if (EndsWith3(nameOrPath, f.ext))
            return f.format;
    return PictureFormat::None;
}

int PictureKindOf(const QString& nameOrPath)
{
    if (PictureFormatOf(nameOrPath) != PictureFormat::None)
        return 1;
    static const char media[][4] = {"avi", "mpg", "wav", "mid", "mov"};
    for (const auto& ext : media)
        if (EndsWith3(nameOrPath, ext))
            return 2;
    return 0;
}
