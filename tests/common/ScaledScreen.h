#pragma once

// Reading back what a widget shows on a scaled screen, in device pixels. The
// scale is QT_SCALE_FACTOR: a test program calls UseScaleFactor() in its main
// before the application is made (2 unless the environment names another).

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cmath>

namespace ScaledScreen {

inline constexpr QRgb kRed = 0xffff0000;
inline constexpr QRgb kBlue = 0xff0000ff;

inline void UseScaleFactor()
{
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
}

inline double Scale()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
}

// Red and blue alternating pixel by pixel.
inline QImage Checkerboard(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, (x + y) % 2 ? kBlue : kRed);
    return img;
}

// The widget as painted, in device pixels.
inline QImage Grab(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The device pixels of a rectangle in the widget's own pixels, taken whole.
inline QRect DeviceArea(const QImage& shot, const QRect& logical)
{
    const double dpr = shot.devicePixelRatio();
    const QRectF r(logical);
    return QRect(QPoint(int(std::floor(r.left() * dpr)), int(std::floor(r.top() * dpr))),
                 QPoint(int(std::ceil(r.right() * dpr)), int(std::ceil(r.bottom() * dpr))))
        .intersected(shot.rect());
}

struct CheckerPixels
{
    int red = 0;
    int blue = 0;
    int mixed = 0; // between red and blue: a smooth stretch
    QRect box;     // of the red and blue pixels
    bool alternates = true;
};

// What a drawn checkerboard became in area of the shot.
inline CheckerPixels ReadChecker(const QImage& shot, const QRect& area)
{
    const auto at = [&shot](int x, int y) { return shot.pixel(x, y) | 0xff000000; };
    CheckerPixels out;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = at(x, y);
            if (c == kRed || c == kBlue) {
                (c == kRed ? out.red : out.blue)++;
                out.box |= QRect(x, y, 1, 1);
            } else if (qGreen(c) < 60 && qRed(c) > 40 && qBlue(c) > 40) {
                ++out.mixed;
            }
        }
    }
    for (int y = out.box.top(); y <= out.box.bottom(); ++y)
        for (int x = out.box.left(); x <= out.box.right(); ++x)
            if ((x < out.box.right() && at(x, y) == at(x + 1, y)) ||
                (y < out.box.bottom() && at(x, y) == at(x, y + 1)))
                out.alternates = false;
    return out;
}

} // namespace ScaledScreen
