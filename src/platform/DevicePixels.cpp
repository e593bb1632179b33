#include "platform/DevicePixels.h"

#include <QPaintDevice>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>

QSize ScreenSizeOf(const QImage& picture)
{
    if (picture.isNull())
        return QSize();
    const double r = picture.devicePixelRatio();
    if (r == 1.0)
        return picture.size();
    return QSize(std::max(1, int(std::lround(picture.width() / r))),
                 std::max(1, int(std::lround(picture.height() / r))));
}

void DrawCentredOnDevicePixels(QPainter& painter, const QRect& within, const QImage& picture,
                               const QRect& clip)
{
    if (picture.isNull())
        return;
    const QTransform toDevice = painter.deviceTransform();
    const QSize screen = ScreenSizeOf(picture);
    if (toDevice.type() > QTransform::TxScale) {
        // Turned or sheared: no device grid to keep to.
        painter.save();
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(within.x() + (within.width() - screen.width()) / 2,
                                within.y() + (within.height() - screen.height()) / 2, screen.width(),
                                screen.height()),
                          picture);
        painter.restore();
        return;
    }
    const double deviceScale = toDevice.m11();
    const QRectF box = toDevice.mapRect(QRectF(within));
    const QRectF cut = toDevice.mapRect(QRectF(clip));
    // The picture's size on the device: its own pixels when its ratio is the
    // device's, otherwise its screen size in device pixels.
    QSize size = picture.size();
    if (std::abs(picture.devicePixelRatio() - deviceScale) >= 0.005)
        size = QSize(std::max(1, int(std::lround(screen.width() * deviceScale))),
                     std::max(1, int(std::lround(screen.height() * deviceScale))));
    // Centred as the cell's hit test places it: the half of the difference
    // cut toward zero.
    const int left = int(std::lround(box.x())) + (int(std::lround(box.width())) - size.width()) / 2;
    const int top = int(std::lround(box.y())) + (int(std::lround(box.height())) - size.height()) / 2;
    const QRect target(left, top, size.width(), size.height());
    const QRect cutPixels(QPoint(int(std::lround(cut.left())), int(std::lround(cut.top()))),
                          QPoint(int(std::lround(cut.right())) - 1, int(std::lround(cut.bottom())) - 1));
    const QRect shown = target.intersected(cutPixels);
    if (shown.isEmpty())
        return;
    painter.save();
    // Device pixels from here: undo whatever maps screen pixels onto them.
    const QTransform rest = painter.worldTransform().inverted() * toDevice;
    painter.setWorldTransform(rest.inverted());
    if (size == picture.size()) {
        painter.drawImage(QRectF(shown), picture, QRectF(shown.translated(-target.topLeft())));
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(shown, Qt::IntersectClip);
        painter.drawImage(QRectF(target), picture, QRectF(picture.rect()));
    }
    painter.restore();
}
