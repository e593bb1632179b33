// The open folder following another program:
//  - 10,000 pictures copied into the open folder by cp: the time from cp's
//    end (its last file closed) to the grid showing every one of them, the
//    number of times the grid was rebuilt meanwhile, and the longest the
//    window's event loop went unanswered during the burst;
//  - the processor time the watch costs over a quiet span (default 60 s).
//
//   cmake --build build --target bench_livefolder
//   QT_QPA_PLATFORM=offscreen build/bench/bench_livefolder [files] [rounds] [quiet seconds] [picture side]
//
// A larger picture side makes cp take longer, so the burst spans more of the
// gathering spans.

#include "MainWindowFixture.h"
#include "ProcessMemory.h"
#include "SmallWindow.h"
#include "app/LiveFolder.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int files = argc > 1 ? QString(argv[1]).toInt() : 10000;
    const int rounds = argc > 2 ? QString(argv[2]).toInt() : 3;
    const int quietSeconds = argc > 3 ? QString(argv[3]).toInt() : 60;
    const int side = argc > 4 ? QString(argv[4]).toInt() : 16;

    if (quietSeconds > 0) {
        // The same window on the same kind of folder, not watched: what the
        // program costs idle anyway, beside which the watch's cost is read.
        SmallWindowFixture fixture;
        const QString folder = fixture.Env().Work(QStringLiteral("open")) + QLatin1Char('/');
        WritePictureFile(folder + QStringLiteral("already.bmp"), 16);
        SmallWindow& w = fixture.Window();
        w.show();
        Volume v;
        v.mountPath = folder;
        w.Tree()->FillDrives({v});
        w.NodeClick(w.Tree()->topLevelItem(0));
        const double before = ProcessCpuSeconds();
        QTimer::singleShot(quietSeconds * 1000, &app, &QApplication::quit);
        app.exec();
        std::printf("quiet %d s, not watched: %.3f ms of processor time\n", quietSeconds,
                    (ProcessCpuSeconds() - before) * 1000);
    }
    for (int round = 0; round < rounds; ++round) {
        SmallWindowFixture fixture;
        const QString staging = fixture.Env().Work(QStringLiteral("staging")) + QLatin1Char('/');
        const QString folder = fixture.Env().Work(QStringLiteral("open")) + QLatin1Char('/');
        for (int i = 0; i < files; ++i)
            WritePictureFile(staging + QStringLiteral("p%1.bmp").arg(i, 6, 10, QLatin1Char('0')), side);
        WritePictureFile(folder + QStringLiteral("already.bmp"), 16);
        SmallWindow& w = fixture.Window();
        w.show();
        Volume v;
        v.mountPath = folder;
        w.Tree()->FillDrives({v});
        LiveFolder live(w.State(), w);
        w.NodeClick(w.Tree()->topLevelItem(0));

        // The longest the event loop went without turning, while cp ran.
        QElapsedTimer sinceTick;
        qint64 longestGap = 0;
        QTimer ticker;
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceTick.elapsed());
            sinceTick.restart();
        });
        QElapsedTimer sinceCpEnd;
        bool cpDone = false;
        double upToDateMs = -1;
        const auto upToDate = [&] {
            return w.State().Listing().Count() == files + 1 && w.Grid()->ShownCellCount() == files + 1;
        };
        QObject::connect(&live, &LiveFolder::gridUpdated, [&] {
            if (cpDone && upToDateMs < 0 && upToDate()) {
                upToDateMs = double(sinceCpEnd.nsecsElapsed()) / 1e6;
                app.quit();
            }
        });
        QProcess cp;
        QObject::connect(&cp, &QProcess::finished, [&] {
            cpDone = true;
            sinceCpEnd.start();
            ticker.stop();
            if (upToDate()) {
                upToDateMs = 0;
                app.quit();
            }
        });
        sinceTick.start();
        ticker.start();
        QElapsedTimer burst;
        burst.start();
        cp.start(QStringLiteral("cp"), {QStringLiteral("-r"), staging + QLatin1Char('.'), folder});
        QTimer::singleShot(120000, &app, &QApplication::quit);
        app.exec();
        std::printf("round %d: %d files copied by cp in %.0f ms; grid up to date %.1f ms after cp ended; "
                    "%d grid rebuilds; longest unanswered event loop %lld ms\n",
                    round + 1, files, double(burst.elapsed()) - std::max(0.0, upToDateMs), upToDateMs,
                    live.GridUpdates(), static_cast<long long>(longestGap));

        if (round == rounds - 1 && quietSeconds > 0) {
            const double before = ProcessCpuSeconds();
            QTimer::singleShot(quietSeconds * 1000, &app, &QApplication::quit);
            app.exec();
            std::printf("quiet %d s with %d folders watched: %.3f ms of processor time\n", quietSeconds,
                        live.Watch().WatchCount(), (ProcessCpuSeconds() - before) * 1000);
        }
    }
    return 0;
}
