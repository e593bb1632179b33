#include "print/PrintPicture.h"

#include "platform/Pictures.h"

QImage LoadPrintPicture(const QString& path, QString* error)
{
    // The viewer's loader at factor 1 gives the same picture; this stays the
    // one place to switch over to it.
    return DecodePicture(path, error);
}
