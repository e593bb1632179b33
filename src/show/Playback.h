#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The playback state of one timed run through the registered pictures (the
// slideshow has one, the wallpaper change another, so both can run at once).
// A tick is one second of the run's timer; the test drives it by hand.
class Playback
{
public:
    // A uniform random number in [0, 1) for the random order.
    using Random = std::function<double()>;

    // The interval in whole seconds as the tick counts it: below one second
    // counts as one, a fraction is rounded.
    static int WholeSeconds(double seconds);
    // minutes × 60 + seconds when both texts are numbers; nothing otherwise.
    static std::optional<double> IntervalOf(const QString& minutes, const QString& seconds);

    // The entries of a list that a run shows: those PictureKindOf classes as
    // pictures, in the list's order (an empty line or a text file is passed
    // over, as the viewer's stepping passes it).
    static QStringList PicturesOf(const QStringList& entries);

    // A start from the menu or at start-up: the snapshot of the list, the
    // position before the first picture, and the tick count at the interval
    // so that the first tick shows the first picture.
    void Start(const QStringList& playlist);

    const QStringList& Playlist() const { return playlist_; }
    int Count() const { return int(playlist_.size()); }
    int PlayPosition() const { return position_; }
    int PlayTicks() const { return ticks_; }
    double PlayInterval() const { return interval_; }
    // An interval of the settings; an empty (no number) one keeps the last.
    void SetInterval(double seconds) { interval_ = seconds; }
    // The next tick changes the picture.
    void RestartInterval() { ticks_ = WholeSeconds(interval_); }

    // One tick: the 0-based index of the picture to show now, or -1 when this
    // tick shows nothing. randomOrder takes the position from random.
    int Tick(bool randomOrder, const Random& random);

    // The manual steps: one forward or back, wrapping at both ends; the tick
    // count is left alone. The 0-based index to show; -1 for an empty list.
    int Next();
    int Previous();
    // The path at a 0-based index.
    QString PathAt(int index) const { return playlist_.value(index); }

private:
    QStringList playlist_;
    int position_ = 0;
    double interval_ = 0;
    int ticks_ = 0;
};

// The slideshow's interval spin button (SpinButton2) on the minutes and
// seconds texts: up adds a second, 59 → 0 carrying a minute; down takes one,
// borrowing a minute, and never goes below 0 minutes 1 second. False (and
// nothing changed) unless both texts are numbers.
bool SpinInterval(QString& minutes, QString& seconds, bool up);
// The display size spin button (SpinButton3): one per cent up to 500, down
// to 1. False when the text is no number or at the limit.
bool SpinDisplaySize(QString& size, bool up);

// The random generator of the random order, seeded from the clock once at
// start-up.
void SeedShowRandom(quint64 seed);
// A uniform number in [0, 1) from it.
double ShowRandomNumber();
