#pragma once

#include <QImage>
#include <QRect>
#include <QSize>
#include <vector>

// The picture the viewer displays: the decoded picture stretched by the zoom
// factor and then mirrored or turned, kept as the mapping from each displayed
// pixel to a decoded one instead of as a picture of the zoomed size. Any part
// of it can be made on demand, pixel for pixel what ScalePicture followed by
// the same mirrors and turns on the whole would give.
class ZoomedView
{
public:
    ZoomedView() = default;
    // decoded stretched by factor with ScalePicture's nearest-neighbour rule.
    // Throws TarnivoError as ScalePicture does for a size it refuses.
    static ZoomedView Of(const QImage& decoded, double factor);

    bool isNull() const { return source_.isNull(); }
    // The displayed size in picture pixels.
    QSize Size() const { return QSize(int(xs_.size()), int(ys_.size())); }
    const QImage& Decoded() const { return source_; }

    // The pixels of rect (displayed coordinates, clipped to Size()), in the
    // decoded picture's format.
    QImage Part(QRect rect) const;
    // The whole displayed picture; the decoded picture itself when nothing
    // was stretched or transformed.
    QImage Whole() const;

    // The transforms of the displayed picture, as the viewer's commands
    // define them on the whole picture.
    void Mirror(bool leftRight, bool upDown);
    // Right: (x, y) to (h - 1 - y, x); left: (x, y) to (y, w - 1 - x).
    void Turn(bool right);

private:
    bool IsIdentity() const;

    QImage source_;
    // Displayed (X, Y) is decoded (xs_[X], ys_[Y]); once swapped_, it is
    // decoded (ys_[Y], xs_[X]): xs_ then holds decoded rows, ys_ columns.
    std::vector<int> xs_;
    std::vector<int> ys_;
    bool swapped_ = false;
};
