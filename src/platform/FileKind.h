#pragma once

#include <QString>

// The one rule for what a file is, by the last three characters of its name,
// case-blind (ASCII only): "xbmp" is a bitmap, "b.jpeg" is nothing.

enum class PictureFormat
{
    None,
    Bmp,
    Jpg,
    Gif,
    Ico,
    Wmf
};

// The picture format a name stands for; None for media and other files.
PictureFormat PictureFormatOf(const QString& nameOrPath);

// 1 picture (bmp, jpg, gif, wmf, ico), 2 media file (avi, mpg, wav, mid, mov),
// 0 anything else.
int PictureKindOf(const QString& nameOrPath);
