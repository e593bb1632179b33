/*
 * Prices drawing calls against the work budget and, once a painter is active, makes them with
 * QPainter. A caller is expected to run the same sequence twice: with no painter active Afford
 * spends the price, and after Begin it lets the call through and the shape is painted. UseTools
 * and SetClip come before the shapes they govern, because they store the pen, brush and clip
 * rectangle count that the price functions read, and they store them in both passes. Prices are
 * estimates from bounding boxes, line lengths and clip complexity, limited to what falls inside
 * the picture where that matters.
 */
#include "codecs/WmfCanvas.h"

#include <QLineF>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <utility>

namespace Wmf {

namespace {

// The zero for NoBrush lets FillPrice drop the whole fill, clip cost included. PatBlt and
// FillRegion raise the result to at least the solid price, so a call with an empty brush is still
// charged.
qint64 BrushPixelPrice(const QBrush& brush)
{
    switch (brush.style()) {
    case Qt::NoBrush:
        return 0;
    case Qt::SolidPattern:
        return Price::kSolidPixel;
    case Qt::TexturePattern:
        return Price::kPatternPixel;
    default:
        return Price::kHatchPixel;
    }
}

// The composition for a bitmap's raster operation; none when the
// destination is kept.
std::optional<QPainter::CompositionMode> BitmapMode(quint32 rop)
{
    switch (rop) {
    case 0x008800C6: // SRCAND
        return QPainter::RasterOp_SourceAndDestination;
    case 0x00EE0086: // SRCPAINT
        return QPainter::RasterOp_SourceOrDestination;
    case 0x00660046: // SRCINVERT
        return QPainter::RasterOp_SourceXorDestination;
    case 0x00330008: // NOTSRCCOPY
        return QPainter::RasterOp_NotSource;
    case 0x00AA0029: // destination kept
        return std::nullopt;
    default:
        // SRCCOPY and unlisted codes end here. DrawPart hands over opaque RGB32 pixels, so
        // source-over simply replaces the destination.
        return QPainter::CompositionMode_SourceOver;
    }
}

// The rectangles in here are already normalised; a flip asked for by the source or the target
// survives only in the two mirror flags.
struct PartGeometry
{
    QRect fromTop; // the part of the bitmap, rows counted from the top
    bool mirrorX = false, mirrorY = false;
    QRectF target;
};

// Turns signed extents into plain rectangles plus mirror flags. A source at x 8 with width -3
// becomes x 5, width 3, mirrored.
PartGeometry Place(QSize bitmap, const BitmapPlacement& place)
{
    PartGeometry g;
    // Source rectangles count rows from the bottom of the bitmap.
    QRect src = place.source;
    if (src.width() < 0) {
        src = QRect(src.x() + src.width(), src.y(), -src.width(), src.height());
        g.mirrorX = true;
    }
    if (src.height() < 0) {
        src = QRect(src.x(), src.y() + src.height(), src.width(), -src.height());
        g.mirrorY = true;
    }
    // Bottom-up rows become top-down ones: in a bitmap 10 rows high, a source at y 2 with height 3
    // starts at 10 - 2 - 3 = 5. The intersection keeps the copy inside the bitmap, and a source
    // wholly outside gives an empty rectangle, which Bitmap takes as nothing to draw.
    g.fromTop = QRect(src.x(), bitmap.height() - src.y() - src.height(), src.width(), src.height())
                    .intersected(QRect(QPoint(0, 0), bitmap));
    QPointF p1 = place.from, p2 = place.to;
    // Target corners may come in either order. The flag is toggled rather than set, since a
    // mirrored source on a mirrored target comes out the right way round.
    if (p2.x() < p1.x()) {
        std::swap(p1.rx(), p2.rx());
        g.mirrorX = !g.mirrorX;
    }
    if (p2.y() < p1.y()) {
        std::swap(p1.ry(), p2.ry());
        g.mirrorY = !g.mirrorY;
    }
    g.target = QRectF(p1, p2);
    return g;
}

QPolygonF Corners(const QRectF& r)
{
    return QPolygonF({r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()});
}

} // namespace

qint64 DecodePrice(const Dib& dib)
{
    const bool embedded = dib.compression == 4 || dib.compression == 5;
    // The cast comes first so that width times height is computed in 64 bits.
    return qint64(dib.width) * dib.height * Price::kDecodedPixel + (embedded ? Price::kEmbeddedStream : 0);
}

Canvas::Canvas(QSize size, WorkBudget* budget) : size_(size), budget_(budget) {}

void Canvas::Begin(QImage* image)
{
    // Shapes are drawn without smoothing so that their edges fall on whole pixels, as in GDI; only
    // text is smoothed.
    painter_.begin(image);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    painter_.setRenderHint(QPainter::TextAntialiasing, true);
}

void Canvas::End()
{
    // After this Painting() is false again, so a later call would be charged to the budget instead
    // of drawn.
    if (painter_.isActive())
        painter_.end();
}

// ---- prices ----

qint64 Canvas::FillPrice(const QRectF& box) const
{
    // Reads the brush left by the last UseTools. The clip term is zero unless the clip has more
    // than one rectangle.
    const qint64 perPixel = BrushPixelPrice(brush_);
    return perPixel == 0 ? 0 : AreaInside(box, size_) * perPixel + ClipPrice(Price::kClipRect);
}

qint64 Canvas::StrokePrice(const QPolygonF& points, bool closed) const
{
    // Three points make 2 segments when open and 3 when closed, the last one running back to the
    // first point through the modulo below.
    const int segments = int(points.size()) - (closed ? 0 : 1);
    if (pen_.style() == Qt::NoPen || points.size() < 2)
        return 0;
    const QRectF area(QPointF(0, 0), QSizeF(size_));
    const double w = pen_.widthF();
    // Summed as double so that many long segments cannot wrap an integer; Capped makes the qint64
    // at the end.
    double price = double(segments) * Price::kPoint;
    std::vector<std::pair<double, double>> spans;
    for (int i = 0; i < segments; ++i) {
        const QPointF a = points[i], b = points[(i + 1) % points.size()];
        if (w <= 1) { // the cosmetic pen draws pixel by pixel
            // Only the length inside the picture counts. A complex clip makes each pixel dearer:
            // with 10 rectangles, 5 is added to the price per pixel.
            price += LengthInside(a, b, area) * (Price::kLinePixel + (clipRects_ > 1 ? clipRects_ / 2.0 : 0));
            continue;
        }
        // A wide pen fills the outline of each stroke.
        const double top = std::min(a.y(), b.y()) - w / 2, bottom = std::max(a.y(), b.y()) + w / 2;
        // Entered twice because the outline of a stroke has two sides, both crossing the same
        // rows. Half the pen width is added above and below.
        spans.emplace_back(top, bottom);
        spans.emplace_back(top, bottom);
        // A segment 100 long with a pen 4 wide covers about (100 + 4) * 4 = 416 pixels; the extra
        // width stands for the caps.
        const double covered = (QLineF(a, b).length() + w) * w;
        price += std::min(covered, area.width() * area.height()) * Price::kSolidPixel +
                 ClipPrice(Price::kClipRect);
    }
    if (!spans.empty())
        price += double(EdgePrice(std::move(spans), size_.height()));
    return Capped(price);
}

// Ellipses, rounded rectangles and arcs are priced here too, as if they were their bounding box.
// The two equal spans are the box's left and right sides.
qint64 Canvas::BoxPrice(const QRectF& shape, bool fill) const
{
    qint64 price = StrokePrice(Corners(shape), true);
    if (fill && brush_.style() != Qt::NoBrush)
        price += FillPrice(shape) +
                 EdgePrice({{shape.top(), shape.bottom()}, {shape.top(), shape.bottom()}}, size_.height());
    return price;
}

qint64 Canvas::PolygonsPrice(const QVector<QPolygonF>& polygons) const
{
    double price = 0;
    QRectF bounds;
    std::vector<std::pair<double, double>> spans;
    for (const QPolygonF& poly : polygons) {
        // Outlines are priced polygon by polygon, but the fill once, over the box around them all,
        // since PolyPolygon fills them as one path.
        price += double(StrokePrice(poly, true)) + double(poly.size()) * Price::kPoint;
        bounds |= poly.boundingRect();
        // The modulo adds the closing edge, which a fill needs even when the last point differs
        // from the first. Polygons of one point add no edge.
        for (qsizetype i = 0; i < poly.size() && poly.size() > 1; ++i)
            spans.emplace_back(poly[i].y(), poly[(i + 1) % poly.size()].y());
    }
    if (brush_.style() != Qt::NoBrush)
        price += double(FillPrice(bounds)) + double(EdgePrice(std::move(spans), size_.height()));
    return Capped(price);
}

qint64 Canvas::BitmapPrice(const Dib& dib, const QRect& part, const QRectF& target) const
{
    // Decoding is charged even for an empty part, because the drawing pass decodes the bitmap
    // before it finds that nothing lands.
    qint64 price = DecodePrice(dib);
    if (!part.isEmpty())
        price += qint64(part.width()) * part.height() * Price::kDecodedPixel +
                 AreaInside(target, size_) * Price::kDrawnPixel + ClipPrice(Price::kClipRect);
    return price;
}

qint64 Canvas::RegionPrice(const QRegion& region, qint64 perPixel) const
{
    double price = 0;
    // Each rectangle carries its own fixed cost, so a region of many tiny pieces is not nearly
    // free.
    for (const QRect& rc : region)
        price += double(AreaInside(rc, size_) * perPixel + Price::kPoint + ClipPrice(Price::kClipRect));
    return Capped(price);
}

qint64 Canvas::TextPrice(const TextLayout& text, const TextDraw& how) const
{
    // A glyph costs its em square, but no more than the picture it is clipped to.
    const double pictureArea = double(size_.width()) * size_.height();
    // A font sized in points reports a pixel size of -1, hence the lower bound. Only stretch above
    // 100 changes the price: 20 pixels at stretch 150 gives 20 * 20 * 1.5 = 600 pixels a
    // character.
    const double px = std::max(1, text.font.pixelSize());
    const double stretch = text.font.stretch() > 100 ? text.font.stretch() / 100.0 : 1.0;
    const double perChar = Price::kTextChar + std::min(px * px * stretch, pictureArea) * Price::kGlyphPixel +
                           double(ClipPrice(16));
    const double box =
        how.fillBackground
            ? std::min(text.width * (text.metrics.ascent() + text.metrics.descent()), pictureArea)
            : 0;
    return Capped(double(text.text.size()) * perChar + box * Price::kSolidPixel);
}

// ---- state ----

bool Canvas::SetClip(const std::optional<QRegion>& clip)
{
    // Stored before the price is taken and in both passes, since this call and the shapes after it
    // are priced by the count. No clip counts as 0.
    clipRects_ = clip ? clip->rectCount() : 0;
    if (!Afford([&] { return clipRects_ * Price::kClipSetRect; }))
        return false;
    if (!Painting())
        return true;
    if (clip)
        painter_.setClipRegion(*clip);
    else
        painter_.setClipping(false);
    return true;
}

void Canvas::UseTools(const DcState& dc, bool fill)
{
    // Kept before the Painting() test because the pricing pass needs the pen and brush too.
    pen_ = dc.MakePen();
    brush_ = fill ? dc.MakeBrush() : QBrush(Qt::NoBrush);
    if (!Painting())
        return;
    painter_.setPen(pen_);
    painter_.setBrush(brush_);
    painter_.setBackground(dc.bkColor);
    // Mode 2 is opaque: the gaps of dashed lines and hatches are filled with bkColor.
    painter_.setBackgroundMode(dc.bkMode == 2 ? Qt::OpaqueMode : Qt::TransparentMode);
    // The fill, bitmap and text calls leave the painter on source-over, so a shape that follows
    // one of them needs UseTools again to get its raster operation back.
    painter_.setCompositionMode(dc.RopMode());
}

// ---- shapes ----

bool Canvas::Line(QPointF a, QPointF b)
{
    if (!Afford([&] { return StrokePrice(QPolygonF({a, b}), false); }))
        return false;
    if (Painting())
        painter_.drawLine(a, b);
    return true;
}

bool Canvas::Rect(const QRectF& shape)
{
    if (!Afford([&] { return BoxPrice(shape, true); }))
        return false;
    if (Painting())
        painter_.drawRect(shape);
    return true;
}

bool Canvas::Ellipse(const QRectF& shape)
{
    if (!Afford([&] { return BoxPrice(shape, true); }))
        return false;
    if (Painting())
        painter_.drawEllipse(shape);
    return true;
}

bool Canvas::RoundedRect(const QRectF& shape, double rx, double ry)
{
    if (!Afford([&] { return BoxPrice(shape, true); }))
        return false;
    if (Painting())
        painter_.drawRoundedRect(shape, rx, ry, Qt::AbsoluteSize);
    return true;
}

bool Canvas::ArcShape(ArcKind kind, const QRectF& shape, int startSixteenths, int spanSixteenths)
{
    // Priced as the full box whatever the span; a plain arc has no inside, so its fill is left
    // out.
    if (!Afford([&] { return BoxPrice(shape, kind != ArcKind::Arc); }))
        return false;
    if (!Painting())
        return true;
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock: a quarter turn
    // is 90 * 16 = 1440.
    if (kind == ArcKind::Arc)
        painter_.drawArc(shape, startSixteenths, spanSixteenths);
    else if (kind == ArcKind::Pie)
        painter_.drawPie(shape, startSixteenths, spanSixteenths);
    else
        painter_.drawChord(shape, startSixteenths, spanSixteenths);
    return true;
}

bool Canvas::Polygon(const QPolygonF& polygon, Qt::FillRule rule)
{
    if (!Afford([&] { return PolygonsPrice({polygon}); }))
        return false;
    if (Painting())
        painter_.drawPolygon(polygon, rule);
    return true;
}

bool Canvas::Polyline(const QPolygonF& polygon)
{
    if (!Afford([&] { return StrokePrice(polygon, false); }))
        return false;
    if (Painting())
        painter_.drawPolyline(polygon);
    return true;
}

bool Canvas::PolyPolygon(const QVector<QPolygonF>& polygons, Qt::FillRule rule)
{
    if (!Afford([&] { return PolygonsPrice(polygons); }))
        return false;
    if (!Painting())
        return true;
    // All polygons go into one path so that the fill rule works across them: with the odd-even
    // rule an inner polygon cuts a hole, which separate drawPolygon calls would paint over.
    QPainterPath path;
    path.setFillRule(rule);
    for (const QPolygonF& poly : polygons)
        if (poly.size() > 1) {
            path.addPolygon(poly);
            path.closeSubpath();
        }
    painter_.drawPath(path);
    return true;
}

// ---- fills ----

bool Canvas::FillColor(const QRectF& rect, const QColor& color)
{
    if (!Afford([&] { return AreaInside(rect, size_) * Price::kSolidPixel + ClipPrice(Price::kClipRect); }))
        return false;
    if (Painting()) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter_.fillRect(rect, color);
    }
    return true;
}

bool Canvas::PatBlt(quint32 rop, const QRect& rect, const QBrush& brush)
{
    // Blackness, whiteness and inversion paint without the brush, so an empty brush must not make
    // them free.
    const qint64 perPixel = std::max(BrushPixelPrice(brush), Price::kSolidPixel);
    if (!Afford([&] { return AreaInside(rect, size_) * perPixel + ClipPrice(Price::kClipRect); }))
        return false;
    if (!Painting())
        return true;
    // This changes the painter but not pen_, so the next outlined shape depends on a fresh
    // UseTools.
    painter_.setPen(Qt::NoPen);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    switch (rop) {
    case 0x00000042: // BLACKNESS
        painter_.fillRect(rect, Qt::black);
        break;
    case 0x00FF0062: // WHITENESS
        painter_.fillRect(rect, Qt::white);
        break;
    case 0x00550009: // DSTINVERT
        // The result depends on the destination alone; the white passed below has no effect on it.
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        painter_.fillRect(rect, Qt::white);
        break;
    case 0x005A0049: // PATINVERT
        painter_.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter_.fillRect(rect, brush);
        break;
    case 0x00AA0029: // destination kept
        break;
    default: // PATCOPY and the rest
        painter_.fillRect(rect, brush);
        break;
    }
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    return true;
}

bool Canvas::FillRegion(const QRegion& region, const QBrush& brush)
{
    if (!Afford([&] { return RegionPrice(region, std::max(BrushPixelPrice(brush), Price::kSolidPixel)); }))
        return false;
    if (Painting()) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
        for (const QRect& rc : region)
            painter_.fillRect(rc, brush);
    }
    return true;
}

bool Canvas::InvertRegion(const QRegion& region)
{
    if (!Afford([&] { return RegionPrice(region, Price::kSolidPixel); }))
        return false;
    if (Painting()) {
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
        // The rectangles of a QRegion do not overlap, so each pixel is inverted just once; a
        // second time would restore it.
        for (const QRect& rc : region)
            painter_.fillRect(rc, Qt::white);
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    return true;
}

// ---- bitmaps ----

bool Canvas::Bitmap(const Dib& dib, const BitmapPlacement& place, quint32 rop, QString* why)
{
    PartGeometry g = Place(QSize(dib.width, dib.height), place);
    const std::optional<QPainter::CompositionMode> mode = BitmapMode(rop);
    // False also when the raster operation keeps the destination. The part then counts as empty in
    // both the memory and the work estimate.
    const bool drawn = !g.fromTop.isEmpty() && !g.target.isEmpty() && mode;
    const QRect used = drawn ? g.fromTop : QRect();
    // At the peak: the decoded bitmap, its part copied and mirrored, and the part in RGB32.
    const qint64 partPixels = qint64(used.width()) * used.height();
    const int depth = DecodedDepth(dib);
    // For a part of 10000 pixels this adds 80000 bytes at 4 bytes a pixel, and 20000 + 40000 at 1
    // byte, where the RGB32 conversion needs a further image.
    const qint64 bytes = DecodedBytes(dib) + partPixels * depth * 2 + (depth == 4 ? 0 : partPixels * 4);
    // Memory is tested before work is spent. Afford is not used because both tests belong to the
    // pricing pass alone.
    if (!Painting() && (!budget_->Fits(bytes) || !budget_->Spend(BitmapPrice(dib, used, g.target))))
        return false;
    if (!Painting()) {
        // A broken pixel stream goes unnoticed here, so the flag tells the caller that a pricing
        // pass without errors proves nothing about it.
        skippedDecodes_ = true;
        return true;
    }
    QImage image;
    if (!DecodeDib(dib, &image, why))
        return false;
    // The row flip in Place depends on the real height: for a source of 8 rows at y 0, a header
    // claiming 10 rows gives top row 2, an actual height of 8 gives 0.
    if (image.size() != QSize(dib.width, dib.height)) // an embedded stream that lied in its header
        g = Place(image.size(), place);
    // Tested only after decoding, so a damaged bitmap is reported even if none of it would show.
    if (g.fromTop.isEmpty() || g.target.isEmpty() || !mode)
        return true;
    QImage part = image.copy(g.fromTop);
    if (g.mirrorX || g.mirrorY)
        part = part.mirrored(g.mirrorX, g.mirrorY);
    DrawPart(part, g.target, *mode);
    return true;
}

void Canvas::DrawPart(const QImage& part, const QRectF& target, QPainter::CompositionMode mode)
{
    const QImage rgb =
        part.format() == QImage::Format_RGB32 ? part : part.convertToFormat(QImage::Format_RGB32);
    painter_.setCompositionMode(mode);
    // Scaling picks the nearest pixel, which keeps hard edges and adds no blended colours.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(target, rgb);
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// ---- text ----

bool Canvas::Text(const TextLayout& text, const TextDraw& how)
{
    if (!Afford([&] { return TextPrice(text, how); }))
        return false;
    if (!Painting())
        return true;
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    // Clip, transform, font and pen are undone by the restore below; the composition mode was set
    // before the save and so stays on source-over.
    painter_.save();
    // Set before the transform, since the box is in device pixels and must neither move nor turn
    // with the text.
    if (!how.clipBox.isEmpty())
        painter_.setClipRect(how.clipBox, how.clipInside ? Qt::IntersectClip : Qt::ReplaceClip);
    painter_.translate(how.reference);
    // Qt turns clockwise for positive angles, escapement anticlockwise: 900 becomes -90 degrees.
    if (how.escapement != 0)
        painter_.rotate(-how.escapement / 10.0);
    // yoff is the baseline, so the box starts one ascent above it.
    if (how.fillBackground)
        painter_.fillRect(QRectF(text.xoff, text.yoff - text.metrics.ascent(), text.width,
                                 text.metrics.ascent() + text.metrics.descent()),
                          how.background);
    painter_.setFont(text.font);
    painter_.setPen(how.color);
    if (text.advances.isEmpty()) {
        painter_.drawText(QPointF(text.xoff, text.yoff), text.text);
    } else {
        double at = text.xoff;
        // Every character is placed by itself: from xoff 5 with advances 10 and 12, they land at
        // 5, 15 and 27. A non-empty advances list must hold an entry for each character.
        for (int i = 0; i < text.text.size(); ++i) {
            painter_.drawText(QPointF(at, text.yoff), QString(text.text[i]));
            at += text.advances[i];
        }
    }
    painter_.restore();
    return true;
}

} // namespace Wmf
