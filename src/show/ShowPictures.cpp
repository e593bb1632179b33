/*
 * Turns a path into a picture ready to show, refusing other files by name before decoding.
 */
#include "show/ShowPictures.h"

#include "platform/Error.h"
#include "platform/FileKind.h"
#include "platform/Pictures.h"

#include <cmath>

QImage LoadShownPicture(const QString& path, double factor)
{
    if (PictureKindOf(path) != 1)
        return {};
    QString error;
    const QImage full = DecodePicture(path, &error);
    if (full.isNull())
        throw TarnivoError(error);
    if (factor == 1.0)
        return full;
    // Keeps at least one pixel: 3 pixels at 0.1 round to 0 and become 1.
    const int w = qMax(1, int(std::lround(full.width() * factor)));
    const int h = qMax(1, int(std::lround(full.height() * factor)));
    return StretchCopy(full, full.rect(), QSize(w, h));
}
