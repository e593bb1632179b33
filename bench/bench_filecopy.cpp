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
// the page cache is written back (sync), so no step pays for the one before.

#include "fileops/FileOpsScene.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>
#include <unistd.h>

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
    for (int i = 0; i < s.w.Listing().Count(); ++i)
        withPictures += s.w.Grid()->Cells().HasPicture(i) ? 1 : 0;
    std::printf("%d files of %lld MB, %d cells with thumbnails\n", count, megabytes, withPictures);

    const QString cpFolder = s.f.Env().Work("cp") + "/";
    const QString qtFolder = s.f.Env().Work("qt") + "/";
    for (int r = 0; r < rounds; ++r) {
        Clear(cpFolder);
        Clear(qtFolder);
        Clear(s.destination);
        sync();
        QElapsedTimer t;
        t.start();
        QProcess::execute(QStringLiteral("cp"), QStringList(paths) << cpFolder);
        const double cp = Seconds(t);
        sync();

        t.start();
        s.files.Transfer().CopyFiles(s.source, s.destination);
        const double ours = Seconds(t);
        sync();

        t.start();
        for (const QString& p : paths)
            QFile::copy(p, qtFolder + QFileInfo(p).fileName());
        const double qt = Seconds(t);

        const int copied = int(FileOpsScene::Entries(s.destination).size());
        const int rows = int(s.Rows(s.destination).size());
        std::printf("round %d: cp %.2f s, program %.2f s (%.2f x cp; %d files, %d rows), QFile::copy %.2f s "
                    "(%.2f x cp)\n",
                    r + 1, cp, ours, ours / cp, copied, rows, qt, qt / cp);
        std::fflush(stdout);
    }
    Clear(cpFolder);
    Clear(qtFolder);
    Clear(s.destination);
    return 0;
}
