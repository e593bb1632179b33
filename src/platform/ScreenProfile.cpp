#include "platform/ScreenProfile.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

// Far beyond a display profile; a property larger than this is not read.
constexpr long kMaxProfileBytes = 16L << 20;

} // namespace

QByteArray ScreenIccProfile()
{
    Display* d = XOpenDisplay(nullptr);
    if (!d)
        return QByteArray();
    QByteArray icc;
    const Atom property = XInternAtom(d, "_ICC_PROFILE", True);
    if (property != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // The length is in 32-bit units.
        if (XGetWindowProperty(d, DefaultRootWindow(d), property, 0, kMaxProfileBytes / 4, False,
                               AnyPropertyType, &type, &format, &count, &after, &data) == Success &&
            format == 8 && after == 0 && data && count > 0)
            icc = QByteArray(reinterpret_cast<const char*>(data), qsizetype(count));
        if (data)
            XFree(data);
    }
    XCloseDisplay(d);
    return icc;
}
