#pragma once

#include <QColor>
#include <QtGlobal>
#include <atomic>
#include <functional>

// What one decode may spend, and how its caller stops it. A decoder checks
// the memory it is about to need against memoryBudget before it allocates,
// and looks at cancelled between scanlines or records; a cancelled decode
// ends with an error, never with a partial picture.
struct DecodeControl
{
    // Room for a 130-megapixel photo at full size, a 70-megapixel progressive
    // one (its 4:2:0 coefficients take another 3 bytes a pixel), or the thumbnail of
    // a 170-megapixel progressive one; two thumbnail workers at their limit
    // still stay near a gigabyte together.
    static constexpr qint64 kDefaultMemoryBudget = 512LL * 1024 * 1024;

    const std::atomic<bool>* cancelled = nullptr;
    qint64 memoryBudget = kDefaultMemoryBudget;
    // What the transparent parts of today's kinds (PNG, WebP, TIFF, SVG…)
    // are drawn over: a cell's back colour for a thumbnail. The classic
    // kinds are drawn on white, as on the surface they were always drawn on.
    QRgb background = 0xffffffff;
    // The colours of a picture with a profile are converted to sRGB (a
    // printed page) rather than to the screen's profile.
    bool pageSrgb = false;
    // Called on the decoding thread each time the JPEG decoder, or the TIFF
    // band reader, is about to look at cancelled, so that a test can cancel
    // at a step of its choosing rather than at a time.
    std::function<void()> step;

    bool Cancelled() const { return cancelled && cancelled->load(std::memory_order_relaxed); }
};
