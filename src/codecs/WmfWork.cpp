/*
 * Estimates the cost of drawing calls and keeps the running account that ends a decode. The free
 * functions turn geometry into pixels, lengths or prices, while WorkBudget adds up units, checks
 * memory requests and notes cancellation. The first reason to stop is kept for good, and from then
 * on Spend and Fits refuse.
 */
#include "codecs/WmfWork.h"

#include <algorithm>
#include <cmath>

namespace Wmf {

qint64 Capped(double price)
{
    // Negative values and NaN fail the comparisons and get the cap, so a broken price counts as
    // too expensive, not free. The test also keeps the cast within range.
    return price >= 0 && price < double(kPriceCap) ? qint64(price) : kPriceCap;
}

qint64 AreaInside(const QRectF& box, QSize picture)
{
    const QRectF inside = box.normalized().intersected(QRectF(QPointF(0, 0), QSizeF(picture)));
    if (inside.isEmpty())
        return 0;
    return qint64(std::ceil(inside.width())) * qint64(std::ceil(inside.height()));
}

// t0 and t1 bound the visible part of the segment. From (-10, 5) to (10, 5) in an area from 0 to
// 100, the left edge raises t0 to 0.5, leaving 10 of the 20 units.
double LengthInside(QPointF a, QPointF b, const QRectF& area)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    double t0 = 0, t1 = 1;
    // Each edge of the area cuts the parameter range of the segment.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - area.left(), area.right() - a.x(), a.y() - area.top(),
                         area.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this edge: it is either wholly outside or not cut by it,
        // and dividing by zero is avoided.
        if (p[i] == 0) {
            if (q[i] < 0)
                return 0;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return 0;
    }
    return std::sqrt(dx * dx + dy * dy) * (t1 - t0);
}

qint64 EdgePrice(std::vector<std::pair<double, double>> spans, int rows)
{
    // A sweep over the rows: edges begin and end, and the count of edges
    // alive over each stretch of rows prices that stretch.
    std::vector<std::pair<double, int>> events;
    events.reserve(spans.size() * 2);
    double crossed = 0;
    for (auto [top, bottom] : spans) {
        if (top > bottom)
            std::swap(top, bottom);
        top = std::clamp(top, 0.0, double(rows));
        bottom = std::clamp(bottom + 1, 0.0, double(rows)); // an edge touches the row it ends in
        // Edges wholly above or below the picture clamp to nothing and cost nothing.
        if (bottom <= top)
            continue;
        crossed += bottom - top;
        events.emplace_back(top, 1);
        events.emplace_back(bottom, -1);
    }
    std::sort(events.begin(), events.end());
    double pairs = 0;
    qint64 alive = 0;
    double at = 0;
    for (const auto& [y, change] : events) {
        // The square of the live count stands for the pairs. Two edges over rows 0 to 9 give 20
        // crossings and 4 * 10 pair rows: 20 * 250 + 40 * 8 = 5320.
        pairs += double(alive) * double(alive) * (y - at);
        alive += change;
        at = y;
    }
    return Capped(crossed * Price::kEdgeRow + pairs * Price::kEdgePairRow);
}

WorkBudget::WorkBudget(const DecodeControl& control, qint64 pictureBytes, qint64 workLimit)
    : control_(control), pictureBytes_(pictureBytes), workLimit_(workLimit)
{
}

bool WorkBudget::Spend(qint64 units)
{
    if (stop_ != Stop::None)
        return false;
    // One unit past the limit is enough to stop, so larger prices are cut there and the sum can't
    // overflow. Negative prices count as 0.
    spent_ += std::clamp<qint64>(units, 0, workLimit_ + 1);
    if (spent_ > workLimit_) {
        stop_ = Stop::Work;
        return false;
    }
    return true;
}

bool WorkBudget::Fits(qint64 bytes)
{
    if (stop_ != Stop::None)
        return false;
    // Only tests the request; nothing is added to heldBytes_, which changes through Hold alone.
    if (bytes < 0 || pictureBytes_ + heldBytes_ + bytes > control_.memoryBudget) {
        stop_ = Stop::Memory;
        return false;
    }
    return true;
}

bool WorkBudget::CheckCancelled()
{
    if (stop_ == Stop::None && control_.Cancelled())
        stop_ = Stop::Cancelled;
    // Stays false when work or memory ended the decode first, so callers need Stopped() to tell
    // those apart.
    return stop_ == Stop::Cancelled;
}

} // namespace Wmf
