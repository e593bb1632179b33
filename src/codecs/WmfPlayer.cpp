/*
 * Replays a metafile by walking its records and handing each one to the handler that Find gives
 * for its function number. Handlers read their parameters from the Reader, then change the device
 * context dc_, the object table or the saved states, or draw through the canvas with coordinates
 * mapped by dc_. A handler returns true for a record it chooses to ignore and false for a broken
 * record or a spent budget, and false ends the play. The reason comes from the budget first and
 * otherwise from why_, which is cleared before each record. The clip lives both in dc_ and in the
 * canvas, so a change to dc_.clip has to be followed by ApplyClip.
 */
#include "codecs/WmfPlayer.h"

#include "codecs/WmfBitmap.h"
#include "codecs/WmfText.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace Wmf {

Player::Player(const Header& header, const Frame& frame, Canvas* canvas, WorkBudget* budget)
    : header_(header), canvas_(*canvas), budget_(*budget), dc_(DcState::ForFrame(frame)),
      objects_(header.objectCount)
{
    // Qt needs a QGuiApplication for fonts. Without one, DrawText skips text and the rest of the
    // picture is still drawn.
    canText_ = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

bool Player::Play(const QByteArray& data, QString* error)
{
    return WalkRecords(data, header_.recordsStart, error, [&](quint16 fn, Reader r, qsizetype pos) {
        why_.clear();
        // Each record is charged before its handler is looked up, so a long run of records that
        // have no handler still uses up the budget and can be cancelled.
        if (budget_.CheckCancelled() || !budget_.Spend(Price::kRecord))
            return Fail(error, Describe(fn, pos));
        const Handler handler = Find(fn);
        if (handler && !(this->*handler)(fn, r))
            return Fail(error, Describe(fn, pos));
        return true;
    });
}

QString Player::Describe(quint16 fn, qsizetype pos) const
{
    // A handler returns the same false for a stopped budget and for a broken record. The budget is
    // asked first, or a cancelled load would be reported as a damaged file.
    switch (budget_.Stopped()) {
    case WorkBudget::Stop::Cancelled:
        return QStringLiteral("画像の読み込みを中止しました。");
    case WorkBudget::Stop::Work:
        return QStringLiteral("メタファイルの描画が画像 1 枚に許される量を超えます "
                              "(%1 バイト目のレコードで止めました)。")
            .arg(pos);
    case WorkBudget::Stop::Memory:
        return QStringLiteral("メタファイルには画像 1 枚に許される %1 MB より多くのメモリが要ります "
                              "(%2 バイト目のレコードで止めました)。")
            .arg(budget_.MemoryLimit() / (1024 * 1024))
            .arg(pos);
    case WorkBudget::Stop::None:
        break;
    }
    // why_ goes in last, so a percent sign in it cannot be taken for a place marker. Function
    // 0x41b is shown as 041b.
    return QStringLiteral("%1 バイト目のレコード (関数 0x%2) が壊れています: %3。")
        .arg(pos)
        .arg(fn, 4, 16, QLatin1Char('0'))
        .arg(why_.isEmpty() ? QStringLiteral("its contents run past its length") : why_);
}

Player::Handler Player::Find(quint16 function)
{
    // Entries must stay in ascending order of function number, since the lookup is a binary
    // search; the static_assert below stops the build otherwise. It does not catch a number listed
    // twice, and then the first entry is used.
    static constexpr Route routes[] = {
        {kSaveDc, &Player::SaveDc},
        {kSetPalEntries, &Player::SetPalEntries},
        {kCreatePalette, &Player::CreatePalette},
        {kSetBkMode, &Player::SetInt<&DcState::bkMode>},
        {kSetMapMode, &Player::SetMapMode},
        {kSetRop2, &Player::SetInt<&DcState::rop2>},
        {kSetPolyFillMode, &Player::SetInt<&DcState::polyFillMode>},
        {kRestoreDc, &Player::RestoreDc},
        {kInvertRegion, &Player::PaintRegion},
        {kPaintRegion, &Player::PaintRegion},
        {kSelectClipRegion, &Player::UseObject},
        {kSelectObject, &Player::UseObject},
        {kSetTextAlign, &Player::SetInt<&DcState::textAlign>},
        {kDibCreatePatternBrush, &Player::DibCreatePatternBrush},
        {kDeleteObject, &Player::UseObject},
        {kCreatePatternBrush, &Player::CreatePatternBrush},
        {kSetBkColor, &Player::SetColor<&DcState::bkColor>},
        {kSetTextColor, &Player::SetColor<&DcState::textColor>},
        {kSetWindowOrg, &Player::SetPair<&DcState::windowX, &DcState::windowY>},
        {kSetWindowExt, &Player::SetPair<&DcState::windowW, &DcState::windowH>},
        {kSetViewportOrg, &Player::SetPair<&DcState::viewX, &DcState::viewY>},
        {kSetViewportExt, &Player::SetPair<&DcState::viewW, &DcState::viewH>},
        {kOffsetWindowOrg, &Player::OffsetPair<&DcState::windowX, &DcState::windowY>},
        {kOffsetViewportOrg, &Player::OffsetPair<&DcState::viewX, &DcState::viewY>},
        {kLineTo, &Player::LineTo},
        {kMoveTo, &Player::MoveTo},
        {kOffsetClipRgn, &Player::OffsetClip},
        {kFillRegion, &Player::PaintRegion},
        {kSelectPalette, &Player::UseObject},
        {kCreatePenIndirect, &Player::CreatePen},
        {kCreateFontIndirect, &Player::CreateFont},
        {kCreateBrushIndirect, &Player::CreateBrush},
        {kPolygon, &Player::Poly},
        {kPolyline, &Player::Poly},
        {kScaleWindowExt, &Player::ScaleExt},
        {kScaleViewportExt, &Player::ScaleExt},
        {kExcludeClipRect, &Player::ClipRect},
        {kIntersectClipRect, &Player::ClipRect},
        {kEllipse, &Player::Box},
        {kRectangle, &Player::Box},
        {kSetPixel, &Player::SetPixel},
        {kFrameRegion, &Player::PaintRegion},
        {kTextOut, &Player::TextOut},
        {kPolyPolygon, &Player::PolyPolygon},
        {kRoundRect, &Player::RoundRect},
        {kPatBlt, &Player::PatBlt},
        {kCreateRegion, &Player::CreateRegion},
        {kArc, &Player::ArcRecord},
        {kPie, &Player::ArcRecord},
        {kChord, &Player::ArcRecord},
        {kBitBlt, &Player::BitBlt},
        {kDibBitBlt, &Player::BitBlt},
        {kExtTextOut, &Player::ExtTextOut},
        {kStretchBlt, &Player::StretchBlt},
        {kDibStretchBlt, &Player::StretchBlt},
        {kSetDibToDev, &Player::SetDibToDev},
        {kStretchDib, &Player::StretchDib},
    };
    constexpr auto byFunction = [](const Route& a, const Route& b) { return a.function < b.function; };
    static_assert(std::is_sorted(std::begin(routes), std::end(routes), byFunction));
    const auto* at =
        std::lower_bound(std::begin(routes), std::end(routes), Route{function, nullptr}, byFunction);
    // lower_bound gives the first entry not below the number, which may belong to another
    // function, so equality is checked. Play skips a record when this returns null.
    return at != std::end(routes) && at->function == function ? at->handler : nullptr;
}

// ---- device context ----

bool Player::SaveDc(quint16, Reader&)
{
    saved_.Save(dc_);
    return true;
}

// The restored state brings its own clip, which the canvas does not have until ApplyClip hands it
// over.
bool Player::RestoreDc(quint16, Reader& r)
{
    const int n = r.S16();
    if (!r.Ok())
        return false;
    // GDI refuses a save that does not exist; nothing changes.
    return !saved_.Restore(n, &dc_) || ApplyClip();
}

template <int DcState::*field> bool Player::SetInt(quint16, Reader& r)
{
    dc_.*field = r.U16();
    return r.Ok();
}

bool Player::SetMapMode(quint16, Reader& r)
{
    const int m = r.U16();
    // A mode outside 1 to 8 leaves the old one in force, and the record still counts as good.
    if (m >= kMmText && m <= kMmAnisotropic)
        dc_.mapMode = m;
    return r.Ok();
}

template <QColor DcState::*field> bool Player::SetColor(quint16, Reader& r)
{
    dc_.*field = r.ColorRef();
    return r.Ok();
}

// Records give y before x.
template <double DcState::*x, double DcState::*y> bool Player::SetPair(quint16, Reader& r)
{
    dc_.*y = r.S16();
    dc_.*x = r.S16();
    return r.Ok();
}

template <double DcState::*x, double DcState::*y> bool Player::OffsetPair(quint16, Reader& r)
{
    dc_.*y += r.S16();
    dc_.*x += r.S16();
    return r.Ok();
}

// Multiplies an extent by a fraction: a width of 1000 with xNum 1 and xDen 2 becomes 500. A zero
// in either denominator leaves both extents alone.
bool Player::ScaleExt(quint16 fn, Reader& r)
{
    const int yDen = r.S16(), yNum = r.S16(), xDen = r.S16(), xNum = r.S16();
    if (!r.Ok())
        return false;
    if (xDen == 0 || yDen == 0)
        return true;
    double& w = fn == kScaleWindowExt ? dc_.windowW : dc_.viewW;
    double& h = fn == kScaleWindowExt ? dc_.windowH : dc_.viewH;
    // The product is formed in double, and the clamp keeps a long series of scaling records from
    // growing the extent without end.
    w = std::clamp(w * xNum / xDen, -1e9, 1e9);
    h = std::clamp(h * yNum / yDen, -1e9, 1e9);
    return true;
}

bool Player::MoveTo(quint16, Reader& r)
{
    const int y = r.S16(), x = r.S16();
    // The position is kept in logical units and mapped when used, so a mapping change between
    // MoveTo and LineTo also moves the start of the line.
    dc_.current = QPointF(x, y);
    return r.Ok();
}

bool Player::ClipRect(quint16 fn, Reader& r)
{
    const int b = r.S16(), rt = r.S16(), t = r.S16(), l = r.S16();
    if (!r.Ok())
        return false;
    const QRect dev = dc_.DevRectExclusive(l, t, rt, b);
    // With no clip set, the whole picture is the starting region; excluding a box then leaves the
    // picture with a hole in it. The result is in device pixels, so later mapping changes do not
    // move it.
    const QRegion base = ClipOrAll();
    if (!budget_.Spend((base.rectCount() + 1) * Price::kRegionRect))
        return false;
    dc_.clip = fn == kIntersectClipRect ? base.intersected(dev) : base.subtracted(dev);
    return ApplyClip();
}

bool Player::OffsetClip(quint16, Reader& r)
{
    const int y = r.S16(), x = r.S16();
    if (!r.Ok())
        return false;
    if (dc_.clip) {
        if (!budget_.Spend((dc_.clip->rectCount() + 1) * Price::kRegionRect))
            return false;
        // DevLengthX and DevLengthY give lengths without a sign, so the direction is put back from
        // the record's offset.
        dc_.clip->translate(int(dc_.DevLengthX(x)) * (x < 0 ? -1 : 1),
                            int(dc_.DevLengthY(y)) * (y < 0 ? -1 : 1));
        return ApplyClip();
    }
    return true;
}

// ---- objects ----

bool Player::CreatePen(quint16, Reader& r)
{
    const std::optional<PenDesc> pen = ReadPen(r);
    return pen && AddObject(*pen);
}

bool Player::CreateBrush(quint16, Reader& r)
{
    const std::optional<BrushDesc> brush = ReadBrush(r);
    return brush && AddObject(*brush);
}

bool Player::CreateFont(quint16, Reader& r)
{
    // Charged before the record is read, so the face name is not decoded once the budget is spent.
    if (!budget_.Spend(Price::kFontRecord))
        return false;
    const std::optional<FontDesc> font = ReadFont(r);
    return font && AddObject(*font);
}

bool Player::CreatePalette(quint16, Reader& r)
{
    const std::optional<PaletteDesc> palette = ReadPalette(r, &why_);
    return palette && AddObject(*palette);
}

bool Player::SetPalEntries(quint16, Reader& r)
{
    const int start = r.U16(), count = r.U16();
    if (qint64(count) * 4 > r.Remaining()) {
        why_ = QStringLiteral("its colour count %1 does not fit in it").arg(count);
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QRgb c = r.ColorRef().rgb();
        // The palette does not grow here. With 256 colours, start 250 and count 10 set entries 250
        // to 255, and the last four colours are read and dropped.
        if (start + i < dc_.palette.size())
            dc_.palette[start + i] = c;
    }
    return true;
}

bool Player::CreateRegion(quint16, Reader& r)
{
    const std::optional<RegionDesc> region = ReadRegion(r, &why_);
    return region && AddObject(*region);
}

bool Player::CreatePatternBrush(quint16, Reader&)
{
    BrushDesc b; // device-dependent pattern bitmaps are not drawn: a hollow brush stands in
    b.style = 1;
    return AddObject(b);
}

bool Player::DibCreatePatternBrush(quint16, Reader& r)
{
    const int style = r.U16();
    const int usage = r.U16();
    if (!r.Ok())
        return false;
    Dib dib;
    // The colour table is read as indices into the selected palette only when usage is 1 and the
    // style is not 3.
    if (!ParseDib(r, style != 3 && usage == 1, dc_.palette, &dib, &why_))
        return false;
    // The pattern is kept in RGB32 beside the decoded bitmap for a moment.
    const qint64 pixels = qint64(dib.width) * dib.height;
    // The order matters: HoldPatterns gives the budget the present pattern total before Fits is
    // asked, and both checks come before DecodeDib allocates. A 64 by 64 pattern adds 64 * 64 * 4
    // = 16384 bytes to the decoded size.
    if (!HoldPatterns() || !budget_.Fits(DecodedBytes(dib) + pixels * 4) || !budget_.Spend(DecodePrice(dib)))
        return false;
    QImage pattern;
    if (!DecodeDib(dib, &pattern, &why_))
        return false;
    BrushDesc b;
    b.style = 5;
    b.pattern = pattern.convertToFormat(QImage::Format_RGB32);
    return AddObject(b);
}

// Serves selection and deletion alike. Selecting copies the description into dc_, so deleting the
// object afterwards leaves the selected tool in use. Apart from the clip case below, a number with
// no object behind it is ignored.
bool Player::UseObject(quint16 fn, Reader& r)
{
    const int index = r.U16();
    if (!r.Ok())
        return false;
    const GdiObject* o = objects_.At(index);
    if (!o) {
        if (fn != kSelectClipRegion)
            return true;
        dc_.clip.reset(); // no region: clipping off
        return ApplyClip();
    }
    // Deletion comes before the type checks, since it applies to any kind of object. The pointer o
    // must not be used after Remove.
    if (fn == kDeleteObject) {
        objects_.Remove(index);
        return true;
    }
    const auto* rg = std::get_if<RegionDesc>(o);
    if (fn == kSelectClipRegion && !rg)
        return true;
    // A region becomes the clip through either select function. It is mapped to device pixels now,
    // with the mapping in force at this record.
    if (rg) {
        QRegion dev;
        if (!DevRegion(*rg, &dev))
            return false;
        dc_.clip = dev;
        return ApplyClip();
    }
    if (const auto* p = std::get_if<PenDesc>(o)) {
        dc_.pen = *p;
    } else if (const auto* b = std::get_if<BrushDesc>(o)) {
        dc_.brush = *b;
    } else if (const auto* f = std::get_if<FontDesc>(o)) {
        dc_.font = *f;
    } else if (const auto* pal = std::get_if<PaletteDesc>(o)) {
        dc_.palette = pal->colors;
    }
    return true;
}

// ---- drawing ----

bool Player::LineTo(quint16, Reader& r)
{
    const int y = r.S16(), x = r.S16();
    if (!r.Ok())
        return false;
    // The tools are set from dc_ before each shape, so selections made since the last one take
    // effect. The flag is true for closed shapes and false for lines, polylines and arcs.
    canvas_.UseTools(dc_, false);
    const bool drawn = canvas_.Line(dc_.Dev(dc_.current.x(), dc_.current.y()), dc_.Dev(x, y));
    dc_.current = QPointF(x, y);
    return drawn;
}

bool Player::Box(quint16 fn, Reader& r)
{
    // Box parameters are stored last argument first: bottom, right, top, left.
    const int b = r.S16(), rt = r.S16(), t = r.S16(), l = r.S16();
    if (!r.Ok())
        return false;
    canvas_.UseTools(dc_, true);
    const QRectF shape = ShapeRect(dc_.DevBox(l, t, rt, b));
    return fn == kRectangle ? canvas_.Rect(shape) : canvas_.Ellipse(shape);
}

bool Player::RoundRect(quint16, Reader& r)
{
    const int eh = r.S16(), ew = r.S16(), b = r.S16(), rt = r.S16(), t = r.S16(), l = r.S16();
    if (!r.Ok())
        return false;
    canvas_.UseTools(dc_, true);
    // The record gives the full width and height of the corner ellipse, while half of each is
    // passed as the radius: 20 device pixels across become 10.
    return canvas_.RoundedRect(ShapeRect(dc_.DevBox(l, t, rt, b)), dc_.DevLengthX(ew) / 2,
                               dc_.DevLengthY(eh) / 2);
}

bool Player::ArcRecord(quint16 fn, Reader& r)
{
    const int ye = r.S16(), xe = r.S16(), ys = r.S16(), xs = r.S16();
    const int b = r.S16(), rt = r.S16(), t = r.S16(), l = r.S16();
    if (!r.Ok())
        return false;
    const QRectF shape = ShapeRect(dc_.DevBox(l, t, rt, b));
    const double cx = shape.center().x(), cy = shape.center().y();
    // The floor of 0.5 keeps the divisions in the angle step away from zero when the box is flat.
    const double rx = std::max(shape.width() / 2, 0.5), ry = std::max(shape.height() / 2, 0.5);
    // Qt's ellipse angles are parametric; GDI gives points on rays.
    auto angle = [&](QPointF p) { return std::atan2(-(p.y() - cy) / ry, (p.x() - cx) / rx) * 180 / M_PI; };
    const double a0 = angle(dc_.Dev(xs, ys));
    double span = angle(dc_.Dev(xe, ye)) - a0;
    // Makes the sweep run counterclockwise from start to end: from 90 to 0 degrees is -90, which
    // becomes 270. Equal points give 0 and so a full turn of 360.
    while (span <= 0)
        span += 360;
    canvas_.UseTools(dc_, fn != kArc);
    const ArcKind kind = fn == kArc ? ArcKind::Arc : fn == kPie ? ArcKind::Pie : ArcKind::Chord;
    // Qt counts angles in sixteenths of a degree, so 270 degrees are passed as 4320.
    return canvas_.ArcShape(kind, shape, int(std::lround(a0 * 16)), int(std::lround(span * 16)));
}

bool Player::Points(Reader& r, int count, QPolygonF* out) const
{
    // A point takes 4 bytes. The check comes before reserve, so a count the record cannot hold
    // does not allocate anything. The caller must rule out a negative count.
    if (qint64(count) * 4 > r.Remaining())
        return false;
    out->reserve(count);
    for (int i = 0; i < count; ++i) {
        // Point lists store x before y, unlike the single positions in other records.
        const int x = r.S16(), y = r.S16();
        out->append(dc_.Dev(x, y));
    }
    return r.Ok();
}

bool Player::Poly(quint16 fn, Reader& r)
{
    const int count = r.S16();
    QPolygonF poly;
    if (count < 0 || !Points(r, count, &poly)) {
        why_ = QStringLiteral("its point count %1 does not fit in it").arg(count);
        return false;
    }
    canvas_.UseTools(dc_, fn == kPolygon);
    if (fn == kPolygon)
        return canvas_.Polygon(poly, dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill);
    return canvas_.Polyline(poly);
}

bool Player::PolyPolygon(quint16, Reader& r)
{
    // All the point counts come first and then all the points, so polygons of 3 and 4 points take
    // 4 bytes of counts and 28 of points.
    const int polygons = r.U16();
    if (qint64(polygons) * 2 > r.Remaining()) {
        why_ = QStringLiteral("its polygon count %1 does not fit in it").arg(polygons);
        return false;
    }
    QVector<int> counts(polygons);
    // 64 bits are needed: 65535 polygons of 65535 points come to over 17 billion bytes, which
    // would wrap in an int and pass the check below.
    qint64 total = 0;
    for (int i = 0; i < polygons; ++i) {
        counts[i] = r.U16();
        total += counts[i];
    }
    if (total * 4 > r.Remaining()) {
        why_ = QStringLiteral("its %1 points do not fit in it").arg(total);
        return false;
    }
    QVector<QPolygonF> polys(polygons);
    for (int i = 0; i < polygons; ++i)
        Points(r, counts[i], &polys[i]);
    canvas_.UseTools(dc_, true);
    return canvas_.PolyPolygon(polys, dc_.polyFillMode == 2 ? Qt::WindingFill : Qt::OddEvenFill) && r.Ok();
}

bool Player::SetPixel(quint16, Reader& r)
{
    const QColor c = r.ColorRef();
    const int y = r.S16(), x = r.S16();
    if (!r.Ok())
        return false;
    const QPointF p = dc_.Dev(x, y);
    // One device pixel is filled whatever the scale.
    return canvas_.FillColor(QRectF(p.x(), p.y(), 1, 1), c);
}

bool Player::PatBlt(quint16, Reader& r)
{
    const quint32 rop = r.U32();
    const int h = r.S16(), w = r.S16(), y = r.S16(), x = r.S16();
    if (!r.Ok())
        return false;
    // toAlignedRect widens to whole pixels: edges at 10.2 and 20.5 become 10 and 21.
    return canvas_.PatBlt(rop, dc_.DevBox(x, y, double(x) + w, double(y) + h).toAlignedRect(),
                          dc_.MakeBrush());
}

bool Player::TextOut(quint16, Reader& r)
{
    const int length = r.S16();
    // The string is padded to an even size, so 5 characters take 6 bytes, and the position follows
    // the padding.
    if (length < 0 || length + (length & 1) > r.Remaining()) {
        why_ = QStringLiteral("its text length %1 does not fit in it").arg(length);
        return false;
    }
    const uchar* s = r.Bytes(length + (length & 1));
    const int y = r.S16(), x = r.S16();
    if (!r.Ok())
        return false;
    return DrawText(x, y, QByteArray(reinterpret_cast<const char*>(s), length), {}, 0, QRectF());
}

bool Player::ExtTextOut(quint16, Reader& r)
{
    const int y = r.S16(), x = r.S16();
    const int length = r.S16();
    const int options = r.U16();
    QRectF box;
    // The rectangle belongs to the opaque and clipped options, but some
    // writers always store it: the record's length tells.
    const qsizetype textBytes = qsizetype(qMax(length, 0)) + (length & 1);
    const qsizetype advances = 2 * qsizetype(qMax(length, 0));
    const qsizetype rest = r.Remaining();
    bool hasRect = (options & 0x0006) != 0;
    // For 5 characters the text takes 6 bytes and the advances 10, so 6 or 16 bytes left mean no
    // rectangle, and 14 or 24 mean there is one. With 4 characters, 12 bytes left fit both
    // readings and are taken as text with advances.
    if (!hasRect && rest != textBytes && rest != textBytes + advances)
        hasRect = rest == textBytes + 8 || rest == textBytes + 8 + advances;
    if (hasRect) {
        const int l = r.S16(), t = r.S16(), rt = r.S16(), b = r.S16();
        box = dc_.DevBox(l, t, rt, b);
    }
    // A negative length gets this far because the sizes above count it as zero; it is refused
    // here, before Bytes is called.
    if (!r.Ok() || length < 0 || length + (length & 1) > r.Remaining()) {
        why_ = QStringLiteral("its text length %1 does not fit in it").arg(length);
        return false;
    }
    const uchar* s = r.Bytes(length + (length & 1));
    QVector<int> dx;
    // Advances are optional. Unless there is one for each byte of text, dx stays empty and the
    // layout gets none.
    if (r.Remaining() >= qsizetype(length) * 2 && length > 0) {
        dx.reserve(length);
        for (int i = 0; i < length; ++i)
            dx.append(r.S16());
    }
    return DrawText(x, y, QByteArray(reinterpret_cast<const char*>(s), length), dx, options, box);
}

bool Player::PaintRegion(quint16 fn, Reader& r)
{
    const int region = r.U16();
    // The other functions carry no brush number; -1 makes the lookup below keep the selected
    // brush. A number that names no brush has the same effect.
    const int brush = fn == kFillRegion || fn == kFrameRegion ? r.U16() : -1;
    if (!r.Ok())
        return false;
    const RegionDesc* rg = objects_.Get<RegionDesc>(region);
    if (!rg)
        return true;
    QRegion dev;
    if (!DevRegion(*rg, &dev))
        return false;
    if (fn == kInvertRegion)
        return canvas_.InvertRegion(dev);
    // Fill and frame name their own brush; paint uses the selected one.
    DcState withBrush = dc_;
    if (const BrushDesc* b = brush >= 0 ? objects_.Get<BrushDesc>(brush) : nullptr)
        withBrush.brush = *b;
    return canvas_.FillRegion(dev, withBrush.MakeBrush());
}

bool Player::StretchDib(quint16, Reader& r)
{
    const quint32 rop = r.U32();
    const int usage = r.U16();
    const int sh = r.S16(), sw = r.S16(), sy = r.S16(), sx = r.S16();
    const int dh = r.S16(), dw = r.S16(), dy = r.S16(), dx = r.S16();
    if (!r.Ok())
        return false;
    return DrawDib(r, usage == 1, rop, QRect(sx, sy, sw, sh), dx, dy, dw, dh, false);
}

// Without a bitmap the record is a pattern fill of the target.
bool Player::StretchBlt(quint16 fn, Reader& r)
{
    // Must be measured before the first read. The high byte of the function number counts
    // parameter words: 11 gives (11 + 3) * 2 - 6 = 22 bytes, exactly the operation, eight numbers
    // and one unused word of the form without a bitmap.
    const bool noBitmap = r.Remaining() == ((fn >> 8) + 3) * 2 - 6;
    const quint32 rop = r.U32();
    const int sh = r.S16(), sw = r.S16(), sy = r.S16(), sx = r.S16();
    if (noBitmap)
        r.S16();
    const int dh = r.S16(), dw = r.S16(), dy = r.S16(), dx = r.S16();
    if (!r.Ok())
        return false;
    if (noBitmap)
        return canvas_.PatBlt(rop, dc_.DevBox(dx, dy, double(dx) + dw, double(dy) + dh).toAlignedRect(),
                              dc_.MakeBrush());
    if (fn == kStretchBlt)
        return true; // device-dependent bitmap: skipped
    return DrawDib(r, false, rop, QRect(sx, sy, sw, sh), dx, dy, dw, dh, false);
}

bool Player::BitBlt(quint16 fn, Reader& r)
{
    // Same test as in StretchBlt: a high byte of 9 gives 18 bytes, for the operation, six numbers
    // and the unused word.
    const bool noBitmap = r.Remaining() == ((fn >> 8) + 3) * 2 - 6;
    const quint32 rop = r.U32();
    const int sy = r.S16(), sx = r.S16();
    if (noBitmap)
        r.S16();
    const int h = r.S16(), w = r.S16(), dy = r.S16(), dx = r.S16();
    if (!r.Ok())
        return false;
    if (noBitmap)
        return canvas_.PatBlt(rop, dc_.DevBox(dx, dy, double(dx) + w, double(dy) + h).toAlignedRect(),
                              dc_.MakeBrush());
    if (fn == kBitBlt)
        return true;
    // The record has one size, which serves as both the source size in bitmap pixels and the
    // target size in logical units.
    return DrawDib(r, false, rop, QRect(sx, sy, w, h), dx, dy, w, h, false);
}

bool Player::SetDibToDev(quint16, Reader& r)
{
    const int usage = r.U16();
    r.U16(); // scan count
    r.U16(); // start scan
    const int sy = r.S16(), sx = r.S16();
    const int h = r.S16(), w = r.S16(), dy = r.S16(), dx = r.S16();
    if (!r.Ok())
        return false;
    // This record carries no raster operation, so a fixed one is passed. The last argument makes
    // the size count in device pixels: 100 wide stays 100 at any scale.
    return DrawDib(r, usage == 1, 0x00CC0020, QRect(sx, sy, w, h), dx, dy, w, h, true);
}

// ---- helpers ----

bool Player::AddObject(GdiObject object)
{
    // Add fails only when all 65535 slots are taken.
    if (!objects_.Add(std::move(object))) {
        why_ = QStringLiteral("too many objects");
        return false;
    }
    return true;
}

bool Player::HoldPatterns()
{
    if (canvas_.Painting()) // the pricing pass found the memory enough
        return true;
    // Walking the slots and saved states takes time too, so it is paid for by their number.
    if (!budget_.Spend(qint64(objects_.Size() + saved_.Size()) * Price::kPoint))
        return false;
    QSet<qint64> seen;
    // One set goes through all four holders, so a shared picture is counted once whichever sum
    // runs first. The selected brush is included because its table slot may have been deleted
    // since. Hold gets the whole present total, not an increase.
    budget_.Hold(objects_.PatternBytes(&seen) + saved_.PatternBytes(&seen) +
                 PatternBytes(dc_.brush.pattern, &seen) + PatternBytes(canvas_.BrushPattern(), &seen));
    return true;
}

bool Player::ApplyClip()
{
    return canvas_.SetClip(dc_.clip);
}

QRegion Player::ClipOrAll() const
{
    return dc_.clip ? *dc_.clip : QRegion(QRect(QPoint(0, 0), canvas_.Size()));
}

bool Player::DevRegion(const RegionDesc& rg, QRegion* out)
{
    QRegion region;
    for (const QRect& rc : rg.rects) {
        // A union costs as many steps as the region already has rectangles.
        if (!budget_.Spend((region.rectCount() + 1) * Price::kRegionRect))
            return false;
        // Left plus width is the exclusive edge the mapping expects; QRect::right() would be one
        // less.
        region += dc_.DevRectExclusive(rc.left(), rc.top(), double(rc.left()) + rc.width(),
                                       double(rc.top()) + rc.height());
    }
    // Cuts off what lies more than one pixel outside the picture; at 800 by 600, columns -1 to 800
    // remain.
    const QSize size = canvas_.Size();
    *out = region.intersected(QRect(-1, -1, size.width() + 2, size.height() + 2));
    return true;
}

bool Player::DrawDib(Reader& r, bool palColors, quint32 rop, QRect src, int dx, int dy, int dw, int dh,
                     bool unscaled)
{
    Dib dib;
    if (!ParseDib(r, palColors, dc_.palette, &dib, &why_))
        return false;
    BitmapPlacement place;
    place.source = src;
    // The two corners are not sorted: dx 100 with dw -50 puts the second corner at logical 50,
    // left of the first.
    place.from = dc_.Dev(dx, dy);
    place.to = unscaled ? QPointF(place.from.x() + dw, place.from.y() + dh)
                        : dc_.Dev(double(dx) + dw, double(dy) + dh);
    return HoldPatterns() && canvas_.Bitmap(dib, place, rop, &why_);
}

bool Player::DrawText(int x, int y, const QByteArray& bytes, const QVector<int>& dx, int options,
                      const QRectF& box)
{
    if (!canText_)
        return true;
    // The box is filled before the test for empty text, since a record with no characters can
    // still be used to paint a rectangle.
    if ((options & 0x0002) && !box.isEmpty() && !canvas_.FillColor(box, dc_.bkColor)) // ETO_OPAQUE
        return false;
    if (bytes.isEmpty())
        return true;
    if (!budget_.Spend(Price::kTextRecord))
        return false;
    const TextLayout layout = LayOutText(dc_, bytes, dx);
    // With this bit set, the text starts at the current position and the record's own x and y are
    // ignored.
    const bool updateCp = dc_.textAlign & 1;
    TextDraw how;
    how.reference = updateCp ? dc_.Dev(dc_.current.x(), dc_.current.y()) : dc_.Dev(x, y);
    how.escapement = dc_.font.escapement;
    if ((options & 0x0004) && !box.isEmpty()) { // ETO_CLIPPED
        how.clipBox = box;
        how.clipInside = dc_.clip.has_value();
    }
    // When the opaque option is set, the box takes the place of the background behind the text.
    how.fillBackground = dc_.bkMode == 2 && !(options & 0x0002);
    how.background = dc_.bkColor;
    how.color = dc_.textColor;
    if (!canvas_.Text(layout, how))
        return false;
    if (updateCp) {
        double sx, sy;
        dc_.Scales(&sx, &sy);
        // The layout width is in device pixels and the current position is logical: 50 pixels at a
        // scale of 0.5 are 100 units. A zero scale gives no advance instead of a division by zero.
        const double logical = sx != 0 ? layout.width / std::abs(sx) : 0;
        dc_.current.rx() += (dc_.textAlign & 2) ? 0 : std::min(logical, 1e9);
    }
    return true;
}

} // namespace Wmf
