#pragma once

#include "codecs/DecodeControl.h"

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <utility>
#include <vector>

// What playing a metafile may cost. A small file can ask for hours of
// drawing (thousands of picture-sized fills, polygons whose every edge
// crosses every row), so the player prices each drawing call before it makes
// it and stops past a budget.
//
// The unit is about a tenth of a nanosecond of QPainter's raster engine on
// one core. Prices, measured per kind of work, are upper bounds:
//   - a filled area: its pixels inside the picture, times 2 for plain colours,
//     8 for bitmap patterns and 16 for hatches;
//   - a filled outline (polygons, ellipses, wide pens): every pixel row an
//     edge crosses costs 250, and every pair of edges sharing a row 8 more,
//     since the rasteriser sorts the edges of each row (a 1,000-edge star on a
//     2,048-pixel picture takes 5 s);
//   - a one-pixel line: 150 per pixel of its length inside the picture, and
//     half a unit more per rectangle of a clip region;
//   - an embedded bitmap: 100 per pixel decoded (fresh memory is most of it),
//     8 per pixel drawn, 100,000 more for a JPEG or PNG stream (its reader);
//   - text: 200,000 per record (finding the font), 30,000 per character and
//     32 per pixel of its em square (no more than the picture); 30,000 per
//     font created (its face name through iconv);
//   - a clip region of many rectangles: every other drawing call under it
//     costs 200 per rectangle, setting it 5 per rectangle, and each union or
//     difference of regions 50 per rectangle it holds;
//   - every record 100, every point 20.
//
// kWorkBudget, 1e10 units, is about a second of drawing. Clip art of 5,000
// records on a 3,000 x 2,000 picture (100 gradient bands, 1,500 filled
// polygons of 40 points and 1,500 outlines of 30, 300 ellipses, 400 texts, an
// 800 x 600 photograph) prices at 1.1e9. The hostile files it stops price far
// past it and fail before their picture is made: a 2,000-point star polygon
// on 8192 x 8192 at 2.7e11, 7,000 picture-sized rectangles at 1e12.
namespace Wmf {

inline constexpr qint64 kWorkBudget = 10'000'000'000LL;

namespace Price {
inline constexpr qint64 kRecord = 100;
inline constexpr qint64 kPoint = 20;
inline constexpr qint64 kSolidPixel = 2;
inline constexpr qint64 kPatternPixel = 8;
inline constexpr qint64 kHatchPixel = 16;
inline constexpr qint64 kEdgeRow = 250;
inline constexpr qint64 kEdgePairRow = 8;
inline constexpr qint64 kLinePixel = 150;
inline constexpr qint64 kDecodedPixel = 100;
inline constexpr qint64 kEmbeddedStream = 100'000;
inline constexpr qint64 kDrawnPixel = 8;
inline constexpr qint64 kFontRecord = 30'000;
inline constexpr qint64 kTextRecord = 200'000;
inline constexpr qint64 kTextChar = 30'000;
inline constexpr qint64 kGlyphPixel = 32;
inline constexpr qint64 kClipRect = 200;
inline constexpr qint64 kClipSetRect = 5;
inline constexpr qint64 kRegionRect = 50;
} // namespace Price

// A price, saturated far past any budget so that sums of prices stay exact
// integers.
inline constexpr qint64 kPriceCap = qint64(1) << 50;
qint64 Capped(double price);

// Pixels of box inside the picture.
qint64 AreaInside(const QRectF& box, QSize picture);

// Length of the segment inside area (Liang-Barsky clipping).
double LengthInside(QPointF a, QPointF b, const QRectF& area);

// Edges of a filled outline, as the rows they span (top, bottom), priced for
// a picture of the given number of rows: rows crossed, and pairs of edges
// sharing a row.
qint64 EdgePrice(std::vector<std::pair<double, double>> spans, int rows);

// Prices a decode and tells when to stop: past the work budget, past the
// memory budget, or when the caller cancels.
class WorkBudget
{
public:
    enum class Stop
    {
        None,
        Work,
        Memory,
        Cancelled
    };

    // pictureBytes: the picture the decode draws on, counted against the
    // memory budget from the start.
    WorkBudget(const DecodeControl& control, qint64 pictureBytes, qint64 workLimit = kWorkBudget);

    // False, and Stopped() says why, once the work passes the budget.
    bool Spend(qint64 units);
    // Memory the player keeps (pattern brushes), counted with every request
    // from now on.
    void Hold(qint64 bytes) { heldBytes_ = bytes; }
    // False, and Stopped() says why, when the picture, what is held and
    // bytes more would pass the memory budget.
    bool Fits(qint64 bytes);
    // Looked at between records.
    bool CheckCancelled();

    Stop Stopped() const { return stop_; }
    qint64 Spent() const { return spent_; }
    qint64 MemoryLimit() const { return control_.memoryBudget; }

private:
    const DecodeControl& control_;
    qint64 pictureBytes_;
    qint64 workLimit_;
    qint64 heldBytes_ = 0;
    qint64 spent_ = 0;
    Stop stop_ = Stop::None;
};

} // namespace Wmf
