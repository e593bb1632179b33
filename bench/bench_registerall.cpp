// "一括登録↓" with 展開する on a tree of many picture names: the real command
// on the main window (gathering the subfolders, reading every folder, adding
// the pictures to the registered list and filling its box). Goal: 40,000
// names in 400 folders in under 2 s (it was quadratic: 69–76 s).
//
//   cmake --build build --target bench_registerall
//   QT_QPA_PLATFORM=offscreen build/bench/bench_registerall [folders] [names per folder] [rounds]

#include "MainWindowFixture.h"
#include "app/FileSelect.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "show/RecordingRunner.h"
#include "show/RegisteredCommands.h"
#include "show/ShowCommands.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int folders = argc > 1 ? QString(argv[1]).toInt() : 400;
    const int names = argc > 2 ? QString(argv[2]).toInt() : 100;
    const int rounds = argc > 3 ? QString(argv[3]).toInt() : 3;

    MainWindowFixture fixture;
    FileSelect& w = fixture.Window();
    ShowCommands commands(w.State(), w, std::make_shared<RecordingRunner>(), Desktop::Gnome);
    // Folders two levels deep (20 groups), each of empty files named as
    // pictures, with one other file the command passes over.
    const QString root = fixture.Env().Work(QStringLiteral("tree")) + u'/';
    for (int f = 0; f < folders; ++f) {
        const QString folder = root + QStringLiteral("g%1/f%2/").arg(f % 20).arg(f);
        QDir().mkpath(folder);
        for (int n = 0; n <= names; ++n) {
            QFile file(folder + (n < names ? QStringLiteral("p%1.jpg").arg(n) : QStringLiteral("notes.txt")));
            file.open(QIODevice::WriteOnly);
        }
    }
    fixture.UseSingleVolume(fixture.Env().Root());
    w.State().ListFolder(root);
    w.ShowListingInGrid();
    // On screen, as a user has it: the list's box is painted.
    w.show();
    w.ShowRegisteredPanel();
    RegisteredPanel& panel = *w.Panel3();
    panel.SetChildOption(1);
    std::printf("一括登録↓ with 展開する: %d folders of %d names\n", folders, names);
    double best = 1e300;
    for (int r = 0; r < rounds; ++r) {
        commands.Registered().ClearAll();
        QElapsedTimer t;
        t.start();
        panel.SSCommand3()->click();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        best = std::min(best, ms);
        std::printf("  round %d: %8.1f ms, %d entries registered, %d in the box\n", r + 1, ms,
                    w.State().Registered()->Count(), panel.List1()->count());
    }
    std::printf("best: %.1f ms (goal: under 2000 ms for 400 folders of 100 names)\n", best);
    return 0;
}
