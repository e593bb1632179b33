// Copying the selected cells' files to another folder against cp of the same
// files in the same run: 100 files of 20 MB by default, every cell with a
// catalogued thumbnail, so the program's time includes the report window and
// the catalog rows it writes for the copies. Qt's QFile::copy of the same
// files is timed beside them (bytes only), to show which copy is faster here.
//
//   cmake --build build --target bench_filecopy
//   QT_QPA_PLATFORM=offscreen build/bench/bench_filecopy [files] [MB each] [rounds] [bare]
//
// "bare" leaves the cells without thumbnails: the program's copy alone.
//
// Everything sits on the disk of the temporary folder. Before each timed step
// the page cache is written back (sync), so no step pays for the one before;
// each step is timed to its return and again to the end of its own writeback.
// cp and the program take turns at going first.

#include "fileops/FileOpsScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>
#include <unistd.h>
#include <utility>

namespace {

void Clear(const QString& folder)
{
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

double Seconds(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? QString(argv[1]).toInt() : 100;
    const qint64 megabytes = argc > 2 ? QString(argv[2]).toLongLong() : 20;
    const int rounds = argc > 3 ? QString(argv[3]).toInt() : 3;
    const bool bare = argc > 4 && QString(argv[4]) == QStringLiteral("bare");

    FileOpsScene s;
    QStringList paths;
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < count; ++i) {
        const QString name = QStringLiteral("p%1.bmp").arg(i, 3, 10, QLatin1Char('0'));
        QFile f(s.source + name);
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        for (qint64 m = 0; m < megabytes; ++m) {
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            f.write(block);
        }
        paths.append(f.fileName());
        if (!bare)
            CatalogFixture::AddRow(s.f.CatalogPath(), s.source, name);
    }
    s.Open(false);
    s.w.SelectAllCommand();
    int withPictures = 0;
    for (int i = 0; i < s.w.State().Listing().Count(); ++i)
        withPictures += s.w.Grid()->Cells().HasPicture(i) ? 1 : 0;
    std::printf("%d files of %lld MB, %d cells with thumbnails\n", count, megabytes, withPictures);

    const QString cpFolder = s.f.Env().Work("cp") + "/";
    const QString qtFolder = s.f.Env().Work("qt") + "/";
    // Time to return, and time until the copies are on disk (sync included).
    auto timed = [](const std::function<void()>& step) {
        sync();
        QElapsedTimer t;
        t.start();
        step();
        const double returned = Seconds(t);
        sync();
        return std::make_pair(returned, Seconds(t));
    };
    auto runCp = [&] { QProcess::execute(QStringLiteral("cp"), QStringList(paths) << cpFolder); };
    auto runProgram = [&] { s.files.Transfer().CopyFiles(s.source, s.destination); };
    for (int r = 0; r < rounds; ++r) {
        Clear(cpFolder);
        Clear(s.destination);
        // The order changes each round, so neither always comes first.
        std::pair<double, double> cp, ours;
        if (r % 2 == 0) {
            cp = timed(runCp);
            ours = timed(runProgram);
        } else {
            ours = timed(runProgram);
            cp = timed(runCp);
        }
        const int copied = int(FileOpsScene::Entries(s.destination).size());
        const int rows = int(s.Rows(s.destination).size());
        std::printf("round %d (%s first): cp %.2f s, program %.2f s = %.2f x cp (%d files, %d rows); "
                    "on disk: cp %.2f s, program %.2f s = %.2f x cp\n",
                    r + 1, r % 2 == 0 ? "cp" : "program", cp.first, ours.first, ours.first / cp.first, copied,
                    rows, cp.second, ours.second, ours.second / cp.second);
        std::fflush(stdout);
    }
    // Qt's copy once, for the choice of the copy routine.
    Clear(cpFolder);
    const auto cp = timed(runCp);
    const auto qt = timed([&] {
        for (const QString& p : paths)
            QFile::copy(p, qtFolder + QFileInfo(p).fileName());
    });
    std::printf("QFile::copy %.2f s = %.2f x cp (on disk %.2f s = %.2f x cp)\n", qt.first,
                qt.first / cp.first, qt.second, qt.second / cp.second);
    Clear(cpFolder);
    Clear(qtFolder);
    Clear(s.destination);
    return 0;
}
