#include "print/PrintPicture.h"

#include "codecs/Pictures.h"
#include "platform/Error.h"
#include "viewer/PictureLoad.h"

QImage LoadPrintPicture(const QString& path, QString* error)
{
    // The same picture the viewer shows at 100 %, its colours in the page's
    // sRGB rather than the screen's profile.
    DecodeControl control;
    control.pageSrgb = true;
    try {
        const QImage picture = LoadPictureScaled(PictureFileOf(path), 1.0, control);
        if (!picture.isNull())
            return picture;
    } catch (const TarnivoError& e) {
        if (error)
            *error = e.Description();
        return QImage();
    }
    // Not a picture by its name: the decoder says why it cannot be printed.
    return DecodePicture(path, error, control);
}
