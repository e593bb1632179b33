/*
 * Steps the values behind the settings dialog's buttons and checks ranges, touching no widget and
 * keeping no state between calls. Field texts are parsed to doubles, stepped and turned back into
 * the shortest text, and a text that does not parse ends the step with nullopt. Caption sizes come
 * in as numbers and leave as ints held within their limits.
 */
#include "settings/SetteiRules.h"

#include "platform/NumberText.h"

namespace SetteiRules {

namespace {

struct Values
{
    double minutes;
    double seconds;
};

std::optional<Values> ValuesOf(const Interval& interval)
{
    const auto m = ParseNumber(interval.minutes);
    const auto s = ParseNumber(interval.seconds);
    if (!m || !s)
        return std::nullopt;
    return Values{*m, *s};
}

Interval TextsOf(const Values& v)
{
    return {ShortestNumberText(v.minutes), ShortestNumberText(v.seconds)};
}

} // namespace

std::optional<Interval> SpinIntervalUp(const Interval& interval)
{
    auto v = ValuesOf(interval);
    if (!v)
        return std::nullopt;
    v->seconds += 1;
    // Seconds past 59 become 0 and not the remainder: 1:59 gives 2:0, and 0:75 gives 1:0.
    if (v->seconds > 59) {
        v->minutes += 1;
        v->seconds = 0;
    }
    return TextsOf(*v);
}

std::optional<Interval> SpinIntervalDown(const Interval& interval)
{
    auto v = ValuesOf(interval);
    if (!v)
        return std::nullopt;
    v->seconds -= 1;
    // The borrow comes before the floor, so 1:0 becomes 0:59 and stays, while 0:1 drops to 0 and
    // is put back to 1.
    if (v->minutes > 0 && v->seconds < 0) {
        v->minutes -= 1;
        v->seconds = 59;
    }
    if (v->minutes <= 0 && v->seconds < 1)
        v->seconds = 1;
    return TextsOf(*v);
}

std::optional<QString> SpinDisplaySize(const QString& text, bool up)
{
    const auto v = ParseNumber(text);
    if (!v)
        return std::nullopt;
    if (up && *v < 1000)
        return ShortestNumberText(*v + 1);
    if (!up && *v > 1)
        return ShortestNumberText(*v - 1);
    return std::nullopt;
}

int CaptionWidthStep(double captionWidth, double frameWidth, bool enlarge)
{
    qint64 w = RoundHalfEven(captionWidth);
    if (enlarge) {
        // A step is a fifth of the frame, not of the caption: with a frame of 1000, 2900 goes to
        // 3100 and is cut to 3000.
        w = RoundHalfEven(double(w) + 0.2 * frameWidth);
        if (double(w) > 3 * frameWidth)
            w = RoundHalfEven(3 * frameWidth);
    } else {
        w = RoundHalfEven(double(w) - 0.2 * frameWidth);
        if (double(w) < frameWidth)
            w = RoundHalfEven(frameWidth);
    }
    return int(w);
}

int CaptionHeightStep(double captionHeight, bool enlarge)
{
    qint64 h = RoundHalfEven(captionHeight);
    if (enlarge) {
        h += 135;
        if (h > 1350)
            h = 1350;
    } else {
        h -= 135;
        if (h < 270)
            h = 270;
    }
    return int(h);
}

double NumberOf(const QString& text)
{
    return ParseNumber(text).value_or(0);
}

bool ThumbSizeInRange(double width, double height)
{
    return width >= kThumbMin && width <= kThumbMax && height >= kThumbMin && height <= kThumbMax;
}

bool GapInRange(double gap)
{
    return gap >= 0 && gap <= 100;
}

} // namespace SetteiRules
