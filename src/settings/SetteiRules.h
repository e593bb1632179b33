#pragma once

#include <QString>
#include <optional>

// The arithmetic of the settings dialog, apart from its widgets.
namespace SetteiRules {

// An interval as its two fields show it.
struct Interval
{
    QString minutes;
    QString seconds;
};

// The interval spin buttons. Nothing changes (nullopt) unless both texts
// are numbers. Up: one second more, 60 seconds carrying into a minute. Down:
// one second less, borrowing a minute; never below 0 minutes 1 second.
std::optional<Interval> SpinIntervalUp(const Interval& interval);
std::optional<Interval> SpinIntervalDown(const Interval& interval);

// The display size spin button, percent: up below 1000, down above 1; nullopt
// when the text is no number or the value stays.
std::optional<QString> SpinDisplaySize(const QString& text, bool up);

// Caption panel width in twips after "拡大" (enlarge) or "縮小", by a fifth
// of the frame width, between the frame width and three times it.
int CaptionWidthStep(double captionWidth, double frameWidth, bool enlarge);
// Caption panel height in twips, by 135, between 270 and 1350.
int CaptionHeightStep(double captionHeight, bool enlarge);

// A field's number as the dialog's buttons take it: a text that is no number
// counts as 0.
double NumberOf(const QString& text);

// Thumbnail size in pixels, each 50 to 120.
inline constexpr double kThumbMin = 50;
inline constexpr double kThumbMax = 120;
bool ThumbSizeInRange(double width, double height);
// A gap in pixels, 0 to 100.
bool GapInRange(double gap);

} // namespace SetteiRules
