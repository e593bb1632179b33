// The slideshow's tick: user-interface time of a tick that shows a
// 12-megapixel JPEG, with the next picture prepared ahead (file-name order)
// and without (random order); and the memory of a 10,000-entry show run for
// 2,000 ticks. Run by hand (not a test): bench_slideshow [ticks] [gap between ticks, ms]
#include "app/FileSelect.h"
#include "app/RegisteredList.h"
#include "common/MainWindowFixture.h"
#include "common/ProcessMemory.h"
#include "common/TestPictures.h"
#include "show/RecordingRunner.h"
#include "show/ShowCommands.h"
#include "show/Slideshow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <cstdio>

namespace {

struct Stats
{
    double median = 0, worst = 0;
};

Stats Summary(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// Ticks that each show the next picture; between ticks the event loop runs
// for `gapMs`, as the one-second timer would let it.
std::vector<double> TickTimes(Slideshow& show, int ticks, int gapMs)
{
    std::vector<double> out;
    for (int t = 0; t < ticks; ++t) {
        QElapsedTimer timer;
        timer.start();
        show.Tick();
        out.push_back(double(timer.nsecsElapsed()) / 1e6);
        QElapsedTimer gap;
        gap.start();
        while (gap.elapsed() < gapMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int memoryTicks = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int gapMs = argc > 2 ? std::atoi(argv[2]) : 900;
    MainWindowFixture f;
    ShowCommands commands(f.Window().State(), f.Window(), std::make_shared<RecordingRunner>(), Desktop::None);
    Slideshow& show = commands.Show();
    Settings& options = f.Window().State().Options();
    options.slideSec = QStringLiteral("1");
    options.slideSize = QStringLiteral("100");

    const QString folder = f.Env().Work(QStringLiteral("photos")) + QLatin1Char('/');
    QStringList photos;
    for (int i = 0; i < 4; ++i) {
        const QString path = folder + QStringLiteral("photo%1.jpg").arg(i);
        TestPictures::WritePicture(TestPictures::PhotoLike(QSize(4000, 3000), quint32(i), 48), path, nullptr,
                                   90);
        photos << path;
    }
    std::printf("4 JPEGs of 4000 x 3000, %lld bytes each (about)\n", QFileInfo(photos[0]).size());

    for (int order : {1, 0}) {
        options.hyoujiJyun = order;
        f.Window().State().Registered()->Replace(photos);
        show.StartFromSettings();
        TickTimes(show, 1, 0); // the first picture has nothing prepared
        const Stats s = Summary(TickTimes(show, 8, gapMs));
        std::printf("%-28s tick UI time: median %7.1f ms, worst %7.1f ms\n",
                    order == 1 ? "file-name order (prepared)" : "random order (not prepared)", s.median,
                    s.worst);
        show.End();
    }

    // Memory: 10,000 entries over 100 small files, one picture per tick.
    QStringList files;
    for (int i = 0; i < 100; ++i) {
        const QString path = folder + QStringLiteral("small%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
        TestPictures::WritePicture(TestPictures::Pattern(QSize(320 + i, 240)), path);
        files << path;
    }
    QStringList entries;
    for (int i = 0; i < 10000; ++i)
        entries << files[i % 100];
    options.hyoujiJyun = 1;
    f.Window().State().Registered()->Replace(entries);
    show.StartFromSettings();
    std::printf("10,000 entries, %d ticks:\n", memoryTicks);
    for (int t = 0; t <= memoryTicks; ++t) {
        if (t % 500 == 0)
            std::printf("  after %5d ticks: resident %ld kB\n", t, ProcessStatusKb("VmRSS:"));
        show.Tick();
        QCoreApplication::processEvents();
    }
    show.End();
    return 0;
}
