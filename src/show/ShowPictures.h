#pragma once

#include <QImage>
#include <QString>

// A picture of the list as the slideshow and the wallpaper change show it:
// decoded and stretched by factor (1 = full size). Null for a file that is
// no picture by its name. Throws TarnivoError with the description when the
// file cannot be read or decoded. Safe on a worker thread.
QImage LoadShownPicture(const QString& path, double factor);
