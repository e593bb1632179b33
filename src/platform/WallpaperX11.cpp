/*
 * Draws a picture on the X root window and reads the current one back with plain Xlib calls.
 * SetRootBackground converts the image with MakeXImage, composes a screen-sized pixmap, publishes
 * its id in two root window properties and leaves it alive in the server after the connection
 * closes. ReadRootBackground starts from one of those properties and fetches the pixels behind it.
 * Each opens its own connection per call, and both use Shift and Bits to translate between 8-bit
 * channels and the visual's colour masks.
 */
#include "platform/WallpaperX11.h"

#include <QSysInfo>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Lets DisplayPtr close the connection on every return path, early failures included.
struct DisplayCloser
{
    void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

void Fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// The pixmap id stored in a root window property, 0 when none.
Pixmap PixmapProperty(Display* d, Window root, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Pixmap id = 0;
    // A missing property still returns Success, with type None, so type, format and count are
    // checked too. Xlib delivers format 32 items as longs, the size of a Pixmap, so the cast reads
    // one whole id.
    if (XGetWindowProperty(d, root, property, 0, 1, False, XA_PIXMAP, &type, &format, &count, &after,
                           &data) == Success &&
        type == XA_PIXMAP && format == 32 && count == 1 && data)
        id = *reinterpret_cast<Pixmap*>(data);
    if (data)
        XFree(data);
    return id;
}

// Position of the lowest set bit: 0xf800 gives 11, 0xff00 gives 8. A zero mask gives 0 instead of
// looping for ever.
int Shift(unsigned long mask)
{
    int s = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++s;
    }
    return s;
}

// Number of set bits, which is the channel's width: 0xf800 gives 5.
int Bits(unsigned long mask)
{
    int n = 0;
    for (; mask; mask >>= 1)
        n += int(mask & 1);
    return n;
}

// The picture in the screen's visual, as an image of the client side.
XImage* MakeXImage(Display* d, Visual* visual, int depth, const QImage& rgb)
{
    const int w = rgb.width(), h = rgb.height();
    // Taken from malloc because XDestroyImage releases it with free. Four bytes a pixel are enough
    // for up to 32 bits: 3 pixels of 16 bits take 6 bytes, padded to 8, of the 12 allocated.
    char* data = static_cast<char*>(std::malloc(size_t(w) * size_t(h) * 4));
    if (!data)
        return nullptr;
    XImage* xi = XCreateImage(d, visual, unsigned(depth), ZPixmap, 0, data, unsigned(w), unsigned(h), 32, 0);
    if (!xi) {
        // No XImage has taken the buffer over, so it is freed here.
        std::free(data);
        return nullptr;
    }
    // When the server's pixel layout equals QRgb in memory, whole rows are copied; otherwise each
    // pixel is built from the masks.
    const bool plain =
        xi->bits_per_pixel == 32 && visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 &&
        visual->blue_mask == 0xff &&
        xi->byte_order == (QSysInfo::ByteOrder == QSysInfo::LittleEndian ? LSBFirst : MSBFirst);
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        if (plain) {
            std::memcpy(xi->data + size_t(y) * size_t(xi->bytes_per_line), line, size_t(w) * 4);
            continue;
        }
        for (int x = 0; x < w; ++x) {
            // Keeps the channel's top bits and moves them under its mask. Red 200 with mask 0xf800
            // has 5 bits: 200 >> 3 is 25, and 25 << 11 is 0xc800.
            const auto channel = [&](int value, unsigned long mask) {
                const int bits = Bits(mask);
                return (static_cast<unsigned long>(value >> (8 - qMin(8, bits))) << Shift(mask)) & mask;
            };
            const QRgb c = line[x];
            XPutPixel(xi, x, y,
                      channel(qRed(c), visual->red_mask) | channel(qGreen(c), visual->green_mask) |
                          channel(qBlue(c), visual->blue_mask));
        }
    }
    return xi;
}

} // namespace

bool SetRootBackground(const QImage& picture, bool tiled, QString* error)
{
    if (picture.isNull()) {
        Fail(error, QStringLiteral("壁紙の画像がありません。"));
        return false;
    }
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        Fail(error, QStringLiteral("X サーバーに接続できません。"));
        return false;
    }
    Display* d = display.get();
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    Visual* visual = DefaultVisual(d, screen);
    const int depth = DefaultDepth(d, screen);
    // Pixels can be composed from channel masks only in these two classes, so palette visuals are
    // turned down.
    if (visual->c_class != TrueColor && visual->c_class != DirectColor) {
        Fail(error, QStringLiteral("この画面の色の形式には対応していません。"));
        return false;
    }
    const unsigned sw = unsigned(DisplayWidth(d, screen));
    const unsigned sh = unsigned(DisplayHeight(d, screen));

    // MakeXImage reads the lines as QRgb, which this format provides.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    XImage* xi = MakeXImage(d, visual, depth, rgb);
    if (!xi) {
        Fail(error, QStringLiteral("壁紙の画像を作れません。"));
        return false;
    }
    // The picture first gets a pixmap of its own size, which then serves as the fill pattern or as
    // the source of the copy.
    const Pixmap tile =
        XCreatePixmap(d, root, unsigned(rgb.width()), unsigned(rgb.height()), unsigned(depth));
    GC gc = XCreateGC(d, tile, 0, nullptr);
    XPutImage(d, tile, gc, xi, 0, 0, 0, 0, unsigned(rgb.width()), unsigned(rgb.height()));
    XDestroyImage(xi);

    const Pixmap pixmap = XCreatePixmap(d, root, sw, sh, unsigned(depth));
    if (tiled) {
        XSetTile(d, gc, tile);
        XSetTSOrigin(d, gc, 0, 0);
        XSetFillStyle(d, gc, FillTiled);
        XFillRectangle(d, pixmap, gc, 0, 0, sw, sh);
        XSetFillStyle(d, gc, FillSolid);
    } else {
        XSetForeground(d, gc, BlackPixel(d, screen));
        XFillRectangle(d, pixmap, gc, 0, 0, sw, sh);
        // Negative when the picture is larger than the screen: a width of 2400 on 1920 gives -240,
        // and the server clips 240 columns on each side.
        const int x = (int(sw) - rgb.width()) / 2;
        const int y = (int(sh) - rgb.height()) / 2;
        XCopyArea(d, tile, pixmap, gc, 0, 0, unsigned(rgb.width()), unsigned(rgb.height()), x, y);
    }
    XFreeGC(d, gc);
    XFreePixmap(d, tile);

    // The previous pixmap belongs to the client that left it behind: freeing
    // it is only safe when both properties name it, as such tools leave it.
    const Atom rootId = XInternAtom(d, "_XROOTPMAP_ID", False);
    const Atom esetrootId = XInternAtom(d, "ESETROOT_PMAP_ID", False);
    // Both ids must be read before the properties are overwritten below, or the old pixmap could
    // no longer be found and freed.
    const Pixmap oldRoot = PixmapProperty(d, root, rootId);
    const Pixmap oldEsetroot = PixmapProperty(d, root, esetrootId);
    if (oldRoot != 0 && oldRoot == oldEsetroot)
        XKillClient(d, oldRoot);

    XChangeProperty(d, root, rootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XChangeProperty(d, root, esetrootId, XA_PIXMAP, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pixmap), 1);
    XSetWindowBackgroundPixmap(d, root, pixmap);
    // A changed background shows only where the window is painted afterwards; clearing repaints
    // all of it.
    XClearWindow(d, root);
    // The pixmap outlives this connection, until the next wallpaper frees it.
    XSetCloseDownMode(d, RetainPermanent);
    // Waits until the server has handled the requests queued above.
    XSync(d, False);
    return true;
}

QImage ReadRootBackground(QString* error)
{
    DisplayPtr display(XOpenDisplay(nullptr));
    if (!display) {
        Fail(error, QStringLiteral("X サーバーに接続できません。"));
        return {};
    }
    Display* d = display.get();
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    const Pixmap pixmap = PixmapProperty(d, root, XInternAtom(d, "_XROOTPMAP_ID", False));
    if (pixmap == 0) {
        Fail(error, QStringLiteral("_XROOTPMAP_ID がありません。"));
        return {};
    }
    Window r = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    // The property holds just an id, so the size has to come from the server.
    if (!XGetGeometry(d, pixmap, &r, &x, &y, &w, &h, &border, &depth)) {
        Fail(error, QStringLiteral("背景の画像を読めません。"));
        return {};
    }
    XImage* xi = XGetImage(d, pixmap, 0, 0, w, h, AllPlanes, ZPixmap);
    if (!xi) {
        Fail(error, QStringLiteral("背景の画像を読めません。"));
        return {};
    }
    Visual* visual = DefaultVisual(d, screen);
    QImage out(int(w), int(h), QImage::Format_RGB32);
    // Reverse of the scaling in MakeXImage: 0xc800 under mask 0xf800 gives 25, and 25 << 3 is 200.
    // Bits that a narrow visual dropped come back as zero, so a 203 also reads as 200. Channels
    // wider than 8 bits lose their low bits.
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        const int bits = Bits(mask);
        const unsigned long v = (pixel & mask) >> Shift(mask);
        return bits >= 8 ? int(v >> (bits - 8)) : int(v << (8 - bits));
    };
    for (int py = 0; py < int(h); ++py) {
        QRgb* line = reinterpret_cast<QRgb*>(out.scanLine(py));
        for (int px = 0; px < int(w); ++px) {
            const unsigned long p = XGetPixel(xi, px, py);
            line[px] = qRgb(channel(p, visual->red_mask), channel(p, visual->green_mask),
                            channel(p, visual->blue_mask));
        }
    }
    XDestroyImage(xi);
    return out;
}
