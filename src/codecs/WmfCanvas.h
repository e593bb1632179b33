#pragma once

#include "codecs/WmfBitmap.h"
#include "codecs/WmfDeviceContext.h"
#include "codecs/WmfText.h"
#include "codecs/WmfWork.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRegion>
#include <QSize>
#include <QVector>

#include <optional>

// The drawing surface of the player: every drawing call is priced against
// the work budget first and then made on a QPainter. Before Begin() the calls
// are only priced, so a whole file can be priced before its picture exists.
// Coordinates are device pixels.
namespace Wmf {

enum class ArcKind
{
    Arc,
    Pie,
    Chord
};

// Where a bitmap lands: the source rectangle counted from the bitmap's
// bottom row, as records give it, and the device corners of the target.
struct BitmapPlacement
{
    QRect source;
    QPointF from, to;
};

// A run of text and how it is drawn.
struct TextDraw
{
    QPointF reference;       // device pixels
    int escapement = 0;      // tenths of a degree, anticlockwise
    QRectF clipBox;          // ETO_CLIPPED box; empty for none
    bool clipInside = false; // intersect clipBox with the clip region rather than replace it
    bool fillBackground = false;
    QColor background, color;
};

// Decoding a bitmap: its pixels, and the reader of an embedded stream.
qint64 DecodePrice(const Dib& dib);

class Canvas
{
public:
    Canvas(QSize size, WorkBudget* budget);
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // Draws on image (of the canvas's size) until End().
    void Begin(QImage* image);
    void End();
    bool Painting() const { return painter_.isActive(); }
    QSize Size() const { return size_; }
    // The pattern picture of the brush in use (null for none).
    QImage BrushPattern() const
    {
        return brush_.style() == Qt::TexturePattern ? brush_.textureImage() : QImage();
    }
    // Bitmaps priced but not decoded: drawing may find faults pricing did not.
    bool SkippedDecodes() const { return skippedDecodes_; }

    bool SetClip(const std::optional<QRegion>& clip);
    // The pen and (when fill) brush, background and raster operation of dc
    // for the shapes that follow.
    void UseTools(const DcState& dc, bool fill);

    // Each returns false when the budget stops the decode.
    bool Line(QPointF a, QPointF b);
    bool Rect(const QRectF& shape);
    bool Ellipse(const QRectF& shape);
    bool RoundedRect(const QRectF& shape, double rx, double ry);
    bool ArcShape(ArcKind kind, const QRectF& shape, int startSixteenths, int spanSixteenths);
    bool Polygon(const QPolygonF& polygon, Qt::FillRule rule);
    bool Polyline(const QPolygonF& polygon);
    bool PolyPolygon(const QVector<QPolygonF>& polygons, Qt::FillRule rule);
    // A plain colour over the raster operation source-over.
    bool FillColor(const QRectF& rect, const QColor& color);
    // PatBlt with one of its raster operations; brush: the selected one.
    bool PatBlt(quint32 rop, const QRect& rect, const QBrush& brush);
    bool FillRegion(const QRegion& region, const QBrush& brush);
    bool InvertRegion(const QRegion& region);
    // A bitmap record's raster operation rop; *why on a bitmap that cannot
    // be decoded.
    bool Bitmap(const Dib& dib, const BitmapPlacement& place, quint32 rop, QString* why);
    bool Text(const TextLayout& text, const TextDraw& how);

private:
    // Prices only before Begin(): the drawing pass replays calls whose whole
    // price was met.
    template <typename PriceOf> bool Afford(PriceOf price) { return Painting() || budget_->Spend(price()); }
    qint64 ClipPrice(qint64 perRect) const { return clipRects_ > 1 ? clipRects_ * perRect : 0; }
    qint64 FillPrice(const QRectF& box) const;
    qint64 StrokePrice(const QPolygonF& points, bool closed) const;
    qint64 BoxPrice(const QRectF& shape, bool fill) const;
    qint64 PolygonsPrice(const QVector<QPolygonF>& polygons) const;
    qint64 BitmapPrice(const Dib& dib, const QRect& part, const QRectF& target) const;
    qint64 RegionPrice(const QRegion& region, qint64 perPixel) const;
    qint64 TextPrice(const TextLayout& text, const TextDraw& how) const;
    void DrawPart(const QImage& part, const QRectF& target, QPainter::CompositionMode mode);

    QSize size_;
    WorkBudget* budget_;
    QPainter painter_;
    QPen pen_;
    QBrush brush_;
    qint64 clipRects_ = 0;
    bool skippedDecodes_ = false;
};

} // namespace Wmf
