/*
 * Decides on each timer tick whether a run changes its picture and which one comes next, and does
 * the stepping for the spin buttons. The position is 1-based, with 0 meaning before the first
 * picture, while the indices handed out are 0-based. Ticks and manual steps move the same
 * position, so a run in list order continues from wherever Next or Previous left it.
 */
#include "show/Playback.h"

#include "codecs/FileKind.h"
#include "platform/NumberText.h"

#include <QRandomGenerator>
#include <cmath>

int Playback::WholeSeconds(double seconds)
{
    // Written as a negated comparison so that NaN also gives 1.
    if (!(seconds >= 1.0))
        return 1;
    // The cap keeps the rounded value within the range of int.
    if (seconds > 1e9)
        return 1000000000;
    return int(std::lround(seconds));
}

std::optional<double> Playback::IntervalOf(const QString& minutes, const QString& seconds)
{
    const std::optional<double> m = ParseNumber(minutes);
    const std::optional<double> s = ParseNumber(seconds);
    if (!m || !s)
        return std::nullopt;
    return *m * 60 + *s;
}

QStringList Playback::PicturesOf(const QStringList& entries)
{
    QStringList pictures;
    pictures.reserve(entries.size());
    for (const QString& e : entries)
        if (PictureKindOf(e) == 1)
            pictures.append(e);
    return pictures;
}

void Playback::Start(const QStringList& playlist)
{
    playlist_ = playlist;
    position_ = 0;
    RestartInterval();
}

// The count restarts at 0 on a change and is raised in the same call, so with an interval of 3 the
// ticks after Start show a picture on the 1st, 4th and 7th.
int Playback::Tick(bool randomOrder, const Random& random)
{
    int shown = -1;
    const int n = Count();
    if (ticks_ >= WholeSeconds(interval_)) {
        ticks_ = 0;
        if (n > 0) {
            if (randomOrder) {
                const double r = random ? random() : 0.0;
                // With 5 pictures and r = 0.5, floor(2.5) + 1 gives position 3, index 2.
                position_ = int(std::floor(n * r)) + 1;
            } else {
                ++position_;
            }
            // Wraps list order past the end, and also catches a random value of 1.0, which would
            // give n + 1.
            if (position_ > n || position_ < 1)
                position_ = 1;
            shown = position_ - 1;
        }
    }
    ++ticks_;
    return shown;
}

int Playback::Next()
{
    const int n = Count();
    if (n == 0)
        return -1;
    ++position_;
    if (position_ > n)
        position_ = 1;
    return position_ - 1;
}

// Straight after Start the position is 0, so this goes to the last picture.
int Playback::Previous()
{
    const int n = Count();
    if (n == 0)
        return -1;
    --position_;
    if (position_ <= 0)
        position_ = n;
    return position_ - 1;
}

bool SpinInterval(QString& minutes, QString& seconds, bool up)
{
    const std::optional<double> m0 = ParseNumber(minutes);
    const std::optional<double> s0 = ParseNumber(seconds);
    if (!m0 || !s0)
        return false;
    double m = *m0, s = *s0;
    if (up) {
        s += 1;
        if (s > 59) {
            s = 0;
            m += 1;
        }
    } else {
        s -= 1;
        // Borrowing turns 2:00 into 1:59; at 0:01 there is no minute to take, and the check below
        // puts the seconds back to 1.
        if (m > 0 && s < 0) {
            m -= 1;
            s = 59;
        }
        if (m <= 0 && s < 1)
            s = 1;
    }
    minutes = ShortestNumberText(m);
    seconds = ShortestNumberText(s);
    return true;
}

bool SpinDisplaySize(QString& size, bool up)
{
    const std::optional<double> v = ParseNumber(size);
    if (!v)
        return false;
    if (up && *v < 500) {
        size = ShortestNumberText(*v + 1);
        return true;
    }
    if (!up && *v > 1) {
        size = ShortestNumberText(*v - 1);
        return true;
    }
    return false;
}

namespace {

QRandomGenerator& ShowRandom()
{
    // Until SeedShowRandom is called this has Qt's fixed default seed and repeats the same
    // sequence in every run.
    static QRandomGenerator generator;
    return generator;
}

} // namespace

void SeedShowRandom(quint64 seed)
{
    // Folds the upper half into the lower, so all 64 bits affect the 32-bit seed.
    ShowRandom().seed(quint32(seed ^ (seed >> 32)));
}

double ShowRandomNumber()
{
    return ShowRandom().generateDouble();
}
