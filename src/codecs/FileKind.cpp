/*
 * Judges a file by the ending of its name alone, as a picture of some format, a media file or
 * neither. The same templates serve UTF-16 strings and raw UTF-8 bytes, with the UnitAt overloads
 * fetching one unit at a time. The short tables are tried first and ask for no dot; the tables
 * that need the dot are consulted only while otherKinds is on.
 */
#include "codecs/FileKind.h"

#include <atomic>

namespace {

// Relaxed order is enough, since no other data is published through the flag: a reader sees the
// old value or the new one.
std::atomic<bool> otherKinds{false};

char16_t UnitAt(const QString& s, qsizetype k)
{
    return s.at(k).unicode();
}
// The cast keeps a byte of a non-ASCII character within 0x80 to 0xff, which the comparisons turn
// down.
char16_t UnitAt(QByteArrayView s, qsizetype k)
{
    return static_cast<unsigned char>(s[k]);
}

// ext is three lower-case letters and a closing zero, which is not compared. The name "bmp" by
// itself matches.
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

// Whether the name ends in '.' + ext, case-blind (ext in lower case).
template <typename Text> bool EndsWithExtension(const Text& s, const char* ext)
{
    const qsizetype n = s.size(), m = qsizetype(qstrlen(ext));
    // The length check keeps n - m - 1 from going below zero. ".png" passes: n is 4, m is 3, and
    // the dot is at 0.
    if (n < m + 1 || UnitAt(s, n - m - 1) != u'.')
        return false;
    for (qsizetype k = 0; k < m; ++k) {
        const char16_t c = UnitAt(s, n - m + k);
        if (c > 0x7f || (c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c) != char16_t(ext[k]))
            return false;
    }
    return true;
}

// The order of the table does not matter, as the dot must stand right before the extension: in
// "a.tiff" the entry tif finds a t there, so only tiff matches.
template <typename Text> PictureFormat OtherFormatOf(const Text& nameOrPath)
{
    static const struct
    {
        const char* ext;
        PictureFormat format;
    } formats[] = {
        {"png", PictureFormat::Png},   {"jpeg", PictureFormat::Jpg},  {"jpe", PictureFormat::Jpg},
        {"jfif", PictureFormat::Jpg},  {"webp", PictureFormat::Webp}, {"heic", PictureFormat::Heif},
        {"heif", PictureFormat::Heif}, {"avif", PictureFormat::Heif}, {"jxl", PictureFormat::Jxl},
        {"tif", PictureFormat::Tiff},  {"tiff", PictureFormat::Tiff}, {"svg", PictureFormat::Svg},
        {"svgz", PictureFormat::Svg},  {"dng", PictureFormat::Raw},   {"cr2", PictureFormat::Raw},
        {"cr3", PictureFormat::Raw},   {"nef", PictureFormat::Raw},   {"arw", PictureFormat::Raw},
        {"orf", PictureFormat::Raw},   {"rw2", PictureFormat::Raw},   {"raf", PictureFormat::Raw},
        {"pef", PictureFormat::Raw}};
    for (const auto& f : formats)
        if (EndsWithExtension(nameOrPath, f.ext))
            return f.format;
    return PictureFormat::None;
}

template <typename Text> bool IsOtherMedia(const Text& nameOrPath)
{
    static const char* const media[] = {"mp4", "m4v", "mkv", "webm", "mp3", "m4a", "flac", "ogg", "opus"};
    for (const char* ext : media)
        if (EndsWithExtension(nameOrPath, ext))
            return true;
    return false;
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
    if (otherKinds.load(std::memory_order_relaxed))
        return OtherFormatOf(nameOrPath);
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
    if (otherKinds.load(std::memory_order_relaxed) && IsOtherMedia(nameOrPath))
        return 2;
    return 0;
}

} // namespace

// Counts for names judged from now on; a PictureFile made earlier keeps its format.
void SetOtherPictureKinds(bool on)
{
    otherKinds.store(on, std::memory_order_relaxed);
}

bool OtherPictureKinds()
{
    return otherKinds.load(std::memory_order_relaxed);
}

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
