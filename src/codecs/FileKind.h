#pragma once

#include <QByteArrayView>
#include <QString>

// The one rule for what a file is, by the last three characters of its name,
// case-blind (ASCII only): "xbmp" is a bitmap, "b.jpeg" is nothing. With the
// other kinds on, names ending in one of today's extensions (with the dot,
// case-blind) are pictures and media files too: "b.jpeg" is a JPEG.

enum class PictureFormat
{
    None,
    Bmp,
    Jpg,
    Gif,
    Ico,
    Wmf,
    // The other kinds.
    Png,
    Webp,
    Heif, // HEIF and AVIF
    Jxl,
    Tiff,
    Svg,
    Raw
};

// Whether the other kinds count. Off until the settings turn it on; read on
// any thread.
void SetOtherPictureKinds(bool on);
bool OtherPictureKinds();

// The picture format a name stands for; None for media and other files.
PictureFormat PictureFormatOf(const QString& nameOrPath);

// A file with its picture format, decided once where the path enters (a cell
// opened, an entry stepped to) and handed down with it to the decoder.
struct PictureFile
{
    QString path;
    PictureFormat format = PictureFormat::None;

    bool IsPicture() const { return format != PictureFormat::None; }
};
PictureFile PictureFileOf(const QString& path);

// 1 picture (bmp, jpg, gif, wmf, ico), 2 media file (avi, mpg, wav, mid, mov),
// 0 anything else.
int PictureKindOf(const QString& nameOrPath);
// The same for a name as the file system holds it (UTF-8 bytes): UTF-8
// writes an ASCII character as that one byte, so the last three bytes are the
// last three characters whenever the kind can be other than 0.
int PictureKindOf(QByteArrayView nameOrPath);
