#include "print/PrintPicture.h"

#include "platform/Error.h"
#include "codecs/Pictures.h"
#include "viewer/PictureLoad.h"

QImage LoadPrintPicture(const QString& path, QString* error)
{
    // The same picture the viewer shows at 100 %.
    try {
        const QImage picture = LoadPictureScaled(path, 1.0);
        if (!picture.isNull())
            return picture;
    } catch (const TarnivoError& e) {
        if (error)
            *error = e.Description();
        return QImage();
    }
    // Not a picture by its name: the decoder says why it cannot be printed.
    return DecodePicture(path, error);
}
