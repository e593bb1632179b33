#include "codecs/FileKind.h"

namespace {

char16_t UnitAt(const QString& s, qsizetype k)
{
    return s.at(k).unicode();
}
char16_t UnitAt(QByteArrayView s, qsizetype k)
{
    return static_cast<unsigned char>(s[k]);
}

template <typename Text> bool EndsWith3(const Text& s, const char (&ext)[4])
{
    const qsizetype n = s.size();
    if (n < 3)
        return false;
    for (int k = 0; k < 3; ++k) {
        const char16_t c = UnitAt(s, n - 3 + k);
        if (c > 0x7f || (c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c) != char16_t(ext[k]))
            return false;
    }
    return true;
}

template <typename Text> PictureFormat FormatOf(const Text& nameOrPath)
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

template <typename Text> int KindOf(const Text& nameOrPath)
{
    if (FormatOf(nameOrPath) != PictureFormat::None)
        return 1;
    static const char media[][4] = {"avi", "mpg", "wav", "mid", "mov"};
    for (const auto& ext : media)
        if (EndsWith3(nameOrPath, ext))
            return 2;
    return 0;
}

} // namespace

PictureFormat PictureFormatOf(const QString& nameOrPath)
{
    return FormatOf(nameOrPath);
}

PictureFile PictureFileOf(const QString& path)
{
    return PictureFile{path, FormatOf(path)};
}

int PictureKindOf(const QString& nameOrPath)
{
    return KindOf(nameOrPath);
}

int PictureKindOf(QByteArrayView nameOrPath)
{
    return KindOf(nameOrPath);
}
