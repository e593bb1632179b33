/*
 * Translates a GDI device context into Qt terms: logical coordinates into device pixels, and pen,
 * brush and raster operation into their QPainter counterparts. Points and lengths go through
 * RawScales, then Scales, then a clamp, so what callers get is finite and bounded. MakePen,
 * MakeBrush and RopMode read the same rop2 and must agree, since some operations are expressed by
 * a colour or an empty tool and others by the composition mode. DcStack keeps copies of whole
 * states for saving and restoring.
 */
#include "codecs/WmfDeviceContext.h"

#include <algorithm>
#include <cmath>

namespace Wmf {

namespace {

constexpr int kMaxSavedStates = 4096;

Qt::PenStyle DashOf(int style)
{
    switch (style) {
    case 1:
        return Qt::DashLine;
    case 2:
        return Qt::DotLine;
    case 3:
        return Qt::DashDotLine;
    case 4:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

Qt::PenCapStyle CapOf(int style)
{
    // Cap, join and dash share one style word: 0x2102 means miter join, square cap and dotted
    // line.
    switch (style & 0x0F00) {
    case 0x0100:
        return Qt::SquareCap;
    case 0x0200:
        return Qt::FlatCap;
    default:
        return Qt::RoundCap;
    }
}

Qt::PenJoinStyle JoinOf(int style)
{
    switch (style & 0xF000) {
    case 0x1000:
        return Qt::BevelJoin;
    case 0x2000:
        return Qt::MiterJoin;
    default:
        return Qt::RoundJoin;
    }
}

} // namespace

double ClampCoord(double v)
{
    // Halves go up on both sides of zero, 2.5 to 3 and -2.5 to -2, so spacing stays even across
    // the origin. NaN is caught first because clamp would let it through.
    return std::isnan(v) ? 0 : std::clamp(std::floor(v + 0.5), -kCoordLimit, kCoordLimit);
}

double ClampLength(double v)
{
    // The sign is dropped because a flipped axis gives negative scales. Fractions are kept.
    return std::isnan(v) ? 0 : std::min(std::abs(v), kCoordLimit);
}

QRectF ShapeRect(const QRectF& box)
{
    // A thin outline on a rectangle of width 10 touches 11 pixel columns in Qt; width 9 keeps it
    // to 10. Empty boxes stay at zero.
    return QRectF(box.x(), box.y(), qMax(0.0, box.width() - 1), qMax(0.0, box.height() - 1));
}

DcState DcState::ForFrame(const Frame& frame)
{
    DcState dc;
    // Anisotropic mode lets x and y scale separately, so the frame's window fills the whole
    // picture.
    dc.mapMode = kMmAnisotropic;
    dc.windowX = frame.windowX;
    dc.windowY = frame.windowY;
    dc.windowW = frame.windowW;
    dc.windowH = frame.windowH;
    dc.viewW = frame.size.width();
    dc.viewH = frame.size.height();
    return dc;
}

void DcState::Scales(double* sx, double* sy) const
{
    RawScales(sx, sy);
    // An overflowed or undefined ratio becomes 1, and the limit keeps later products finite.
    auto tame = [](double v) { return std::isfinite(v) ? std::clamp(v, -1e9, 1e9) : 1.0; };
    *sx = tame(*sx);
    *sy = tame(*sy);
}

void DcState::RawScales(double* sx, double* sy) const
{
    switch (mapMode) {
    case kMmText:
        *sx = 1;
        *sy = 1;
        // Returns early because text mode counts y downwards and must miss the negation at the
        // end.
        return;
    case kMmLoMetric:
        *sx = 96.0 / 254;
        break;
    case kMmHiMetric:
        *sx = 96.0 / 2540;
        break;
    case kMmLoEnglish:
        *sx = 96.0 / 100;
        break;
    case kMmHiEnglish:
        *sx = 96.0 / 1000;
        break;
    case kMmTwips:
        *sx = 96.0 / 1440;
        break;
    default: {
        *sx = windowW != 0 ? viewW / windowW : 1;
        *sy = windowH != 0 ? viewH / windowH : 1;
        if (mapMode == kMmIsotropic) {
            // The smaller magnitude serves both axes while each keeps its sign: 0.5 and -0.25
            // become 0.25 and -0.25.
            const double m = std::min(std::abs(*sx), std::abs(*sy));
            *sx = *sx < 0 ? -m : m;
            *sy = *sy < 0 ? -m : m;
        }
        return;
    }
    }
    *sy = -*sx; // metric and English modes count y upwards
}

QPointF DcState::Dev(double x, double y) const
{
    double sx, sy;
    Scales(&sx, &sy);
    // The view origin is added after scaling: x 1100 with window origin 100, scale 0.25 and view
    // origin 10 gives 260.
    return QPointF(ClampCoord((x - windowX) * sx + viewX), ClampCoord((y - windowY) * sy + viewY));
}

double DcState::DevLengthX(double v) const
{
    double sx, sy;
    Scales(&sx, &sy);
    return ClampLength(v * sx);
}

double DcState::DevLengthY(double v) const
{
    double sx, sy;
    Scales(&sx, &sy);
    return ClampLength(v * sy);
}

QRectF DcState::DevBox(double l, double t, double r, double b) const
{
    // A negative scale swaps the corners, so they are sorted again after mapping.
    const QPointF p1 = Dev(l, t), p2 = Dev(r, b);
    return QRectF(QPointF(std::min(p1.x(), p2.x()), std::min(p1.y(), p2.y())),
                  QPointF(std::max(p1.x(), p2.x()), std::max(p1.y(), p2.y())));
}

QRect DcState::DevRectExclusive(double l, double t, double r, double b) const
{
    const QRectF box = DevBox(l, t, r, b);
    // QRect's corner points are inclusive: edges 10 and 20 give columns 10 to 19, width 10.
    return QRect(QPoint(int(box.left()), int(box.top())),
                 QPoint(int(box.right()) - 1, int(box.bottom()) - 1));
}

QPainter::CompositionMode DcState::RopMode() const
{
    switch (rop2) {
    case 6:
        return QPainter::RasterOp_NotDestination;
    case 7:
        return QPainter::RasterOp_SourceXorDestination;
    case 9:
        return QPainter::RasterOp_SourceAndDestination;
    case 15:
        return QPainter::RasterOp_SourceOrDestination;
    case 4:
        return QPainter::RasterOp_NotSource;
    // Black (1) and white (16) also land here; MakePen and MakeBrush supply their colour.
    default:
        return QPainter::CompositionMode_SourceOver;
    }
}

QPen DcState::MakePen() const
{
    const int style = pen.style & 0x0F;
    // Style 5 is the null pen, and operation 11 leaves the destination alone.
    if (style == 5 || rop2 == 11)
        return Qt::NoPen;
    QColor color = pen.color;
    if (rop2 == 1)
        color = Qt::black;
    else if (rop2 == 16 || rop2 == 6)
        color = Qt::white;
    const double w = DevLengthX(pen.width);
    QPen out(color);
    // Width 0 is Qt's cosmetic pen, one pixel wide; Canvas prices it by length instead of area.
    out.setWidthF(w <= 1 ? 0 : std::min(w, 4096.0));
    if (w <= 1) { // GDI dashes thin pens only
        const Qt::PenStyle dash = DashOf(style);
        if (dash != Qt::SolidLine)
            out.setStyle(dash);
    }
    out.setCapStyle(CapOf(pen.style));
    out.setJoinStyle(JoinOf(pen.style));
    return out;
}

QBrush DcState::MakeBrush() const
{
    const BrushDesc& b = brush;
    if (rop2 == 11)
        return Qt::NoBrush;
    switch (b.style) {
    case 1:
        return Qt::NoBrush;
    case 2: {
        static const Qt::BrushStyle hatches[6] = {Qt::HorPattern,   Qt::VerPattern,   Qt::FDiagPattern,
                                                  Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
        // The clamp keeps an out-of-range hatch number inside the table.
        return QBrush(b.color, hatches[std::clamp(b.hatch, 0, 5)]);
    }
    case 3:
    case 5:
    case 6:
        if (!b.pattern.isNull())
            return QBrush(b.pattern);
        return QBrush(b.color);
    default:
        if (rop2 == 1)
            return QBrush(Qt::black);
        if (rop2 == 16 || rop2 == 6)
            return QBrush(Qt::white);
        return QBrush(b.color);
    }
}

void DcStack::Save(const DcState& state)
{
    // Past the limit nothing is stored, which bounds the memory a file can claim by saving over
    // and over.
    if (saved_.size() < size_t(kMaxSavedStates))
        saved_.push_back(state);
}

bool DcStack::Restore(int n, DcState* state)
{
    size_t keep;
    // Negative n counts back from the newest state, positive n from the oldest. With 5 saved, -1
    // takes the fifth and 2 the second. On failure *state is untouched.
    if (n < 0) {
        if (size_t(-n) > saved_.size())
            return false;
        keep = saved_.size() + size_t(n);
    } else {
        if (n == 0 || size_t(n) > saved_.size())
            return false;
        keep = size_t(n) - 1;
    }
    *state = saved_[keep];
    // Drops the restored state and everything saved after it.
    saved_.resize(keep);
    return true;
}

qint64 DcStack::PatternBytes(QSet<qint64>* seen) const
{
    qint64 bytes = 0;
    // Covers saved states only, not the one in use. The Wmf:: prefix is needed because this member
    // hides the free function of the same name.
    for (const DcState& state : saved_)
        bytes += Wmf::PatternBytes(state.brush.pattern, seen);
    return bytes;
}

} // namespace Wmf
