#include "show/Playback.h"

#include <QRandomGenerator>
#include <QtTest>

namespace {

QStringList Paths(int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        out << QStringLiteral("/p/%1.jpg").arg(i);
    return out;
}

// The 1-based positions shown by ticks 1..ticks, 0 where a tick shows nothing.
QList<int> Run(Playback& p, int ticks, bool random = false, const Playback::Random& r = {})
{
    QList<int> out;
    for (int t = 0; t < ticks; ++t)
        out << p.Tick(random, r) + 1;
    return out;
}

} // namespace

class TestPlayback : public QObject
{
    Q_OBJECT

private slots:
    void wholeSeconds_data()
    {
        QTest::addColumn<double>("interval");
        QTest::addColumn<int>("ticks");
        QTest::newRow("0 s counts as 1") << 0.0 << 1;
        QTest::newRow("0.4 s counts as 1") << 0.4 << 1;
        QTest::newRow("negative") << -3.0 << 1;
        QTest::newRow("1 s") << 1.0 << 1;
        QTest::newRow("2.4 s rounds down") << 2.4 << 2;
        QTest::newRow("2.5 s rounds up") << 2.5 << 3;
        QTest::newRow("5 s") << 5.0 << 5;
        QTest::newRow("1 min 30 s") << 90.0 << 90;
    }
    void wholeSeconds()
    {
        QFETCH(double, interval);
        QFETCH(int, ticks);
        QCOMPARE(Playback::WholeSeconds(interval), ticks);
        // The interval is what the ticks keep: a change every `ticks` ticks.
        Playback p;
        p.SetInterval(interval);
        p.Start(Paths(3));
        QList<int> shown = Run(p, 1 + 2 * ticks);
        QList<int> want(1 + 2 * ticks, 0);
        want[0] = 1;
        want[ticks] = 2;
        want[2 * ticks] = 3;
        QCOMPARE(shown, want);
    }

    // With 5 seconds the first picture comes at the first tick and each
    // later one 5 ticks after; after the last the first comes again.
    void fiveSecondsInFileNameOrder()
    {
        Playback p;
        p.SetInterval(5);
        p.Start(Paths(3));
        QCOMPARE(p.PlayPosition(), 0);
        QCOMPARE(p.PlayTicks(), 5);
        QCOMPARE(Run(p, 16), QList<int>({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 1}));
    }

    // Pausing stops the timer, so no tick is counted: waiting longer than the
    // interval and resuming goes on where it was.
    void pauseSkipsNothing()
    {
        Playback p;
        p.SetInterval(3);
        p.Start(Paths(4));
        QCOMPARE(Run(p, 2), QList<int>({1, 0}));
        // Paused for ten seconds: no ticks arrive.
        QCOMPARE(Run(p, 5), QList<int>({0, 2, 0, 0, 3}));
    }

    // Manual steps wrap at both ends and leave the tick count alone.
    void manualSteps()
    {
        Playback p;
        p.SetInterval(4);
        p.Start(Paths(3));
        QCOMPARE(Run(p, 2), QList<int>({1, 0}));
        const int ticks = p.PlayTicks();
        QCOMPARE(p.Previous(), 2); // before the first: the last
        QCOMPARE(p.Next(), 0);     // after the last: the first
        QCOMPARE(p.Next(), 1);
        QCOMPARE(p.Previous(), 0);
        QCOMPARE(p.Previous(), 2);
        QCOMPARE(p.PlayTicks(), ticks);
        // The next change comes when it would have come, 4 ticks after the
        // first, and goes on from the picture the steps left.
        QCOMPARE(Run(p, 3), QList<int>({0, 0, 1}));
    }

    void emptyList()
    {
        Playback p;
        p.SetInterval(1);
        p.Start({});
        QCOMPARE(Run(p, 3), QList<int>({0, 0, 0}));
        QCOMPARE(p.Next(), -1);
        QCOMPARE(p.Previous(), -1);
    }

    // Random order with a fixed seed: every position within 1..n, and both
    // ends reached; the same picture may come twice.
    void randomOrder()
    {
        QRandomGenerator g(20240607);
        const Playback::Random r = [&g] { return g.generateDouble(); };
        Playback p;
        p.SetInterval(1);
        p.Start(Paths(7));
        QSet<int> seen;
        for (int t = 0; t < 2000; ++t) {
            const int shown = p.Tick(true, r) + 1;
            QVERIFY(shown >= 1 && shown <= 7);
            QCOMPARE(p.PlayPosition(), shown);
            seen.insert(shown);
        }
        QCOMPARE(seen.size(), 7);
        // The extremes of r map to the ends.
        Playback q;
        q.SetInterval(1);
        q.Start(Paths(7));
        QCOMPARE(q.Tick(true, [] { return 0.0; }), 0);
        QCOMPARE(q.Tick(true, [] { return 0.9999999; }), 6);
    }

    // Two runs (the slideshow and the wallpaper change) keep their own positions.
    void twoRunsKeepTheirOwnPositions()
    {
        Playback show, wall;
        show.SetInterval(2);
        wall.SetInterval(3);
        show.Start(Paths(5));
        wall.Start({"/w/a.bmp", "/w/b.bmp"});
        QList<int> s, w;
        for (int t = 0; t < 7; ++t) {
            s << show.Tick(false, {}) + 1;
            w << wall.Tick(false, {}) + 1;
        }
        QCOMPARE(s, QList<int>({1, 0, 2, 0, 3, 0, 4}));
        QCOMPARE(w, QList<int>({1, 0, 0, 2, 0, 0, 1}));
    }

    void intervalOf()
    {
        QCOMPARE(Playback::IntervalOf("1", "30"), std::optional<double>(90));
        QCOMPARE(Playback::IntervalOf("0", "0.5"), std::optional<double>(0.5));
        QCOMPARE(Playback::IntervalOf("x", "5"), std::nullopt);
        QCOMPARE(Playback::IntervalOf("0", ""), std::nullopt);
    }

    void spinInterval_data()
    {
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("newMinutes");
        QTest::addColumn<QString>("newSeconds");
        QTest::newRow("0:01 down stays 1 s") << "0"
                                             << "1" << false << "0"
                                             << "1";
        QTest::newRow("0:59 up gives 1:00") << "0"
                                            << "59" << true << "1"
                                            << "0";
        QTest::newRow("1:00 down gives 0:59") << "1"
                                              << "0" << false << "0"
                                              << "59";
        QTest::newRow("2:30 up") << "2"
                                 << "30" << true << "2"
                                 << "31";
        QTest::newRow("0:00 down gives 0:01") << "0"
                                              << "0" << false << "0"
                                              << "1";
        QTest::newRow("no number: unchanged") << "a"
                                              << "5" << true << "a"
                                              << "5";
    }
    void spinInterval()
    {
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(bool, up);
        QFETCH(QString, newMinutes);
        QFETCH(QString, newSeconds);
        SpinInterval(minutes, seconds, up);
        QCOMPARE(minutes, newMinutes);
        QCOMPARE(seconds, newSeconds);
    }

    void spinDisplaySize_data()
    {
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("after");
        QTest::newRow("499 up") << "499" << true << "500";
        QTest::newRow("500 up stops") << "500" << true << "500";
        QTest::newRow("2 down") << "2" << false << "1";
        QTest::newRow("1 down stops") << "1" << false << "1";
        QTest::newRow("100 up") << "100" << true << "101";
        QTest::newRow("no number") << "" << true << "";
    }
    void spinDisplaySize()
    {
        QFETCH(QString, size);
        QFETCH(bool, up);
        QFETCH(QString, after);
        SpinDisplaySize(size, up);
        QCOMPARE(size, after);
    }
};

QTEST_GUILESS_MAIN(TestPlayback)
#include "tst_playback.moc"
