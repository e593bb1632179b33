// A current-folder thumbnail run over real photographs, catalog writes
// included, timed side by side with vipsthumbnail making the same thumbnails
// as two processes (one per core).
//
//   bench/prepare-photos                    # 300 photographs of 4000 x 3000 in /tmp/tarnivo-photos
//   cmake --build build --target bench_thumbnailrun
//   QT_QPA_PLATFORM=offscreen build/bench/bench_thumbnailrun [/tmp/tarnivo-photos]
//
// The photographs are read once before timing, so both sides start from the
// page cache.

#include "catalog/ProgramFixture.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdio>
#include <unistd.h>

namespace {

QStringList Photos(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, {"*.jpg"}, QDir::Files);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

void ReadAll(const QStringList& files)
{
    QByteArray buf(1 << 20, '\0');
    for (const QString& f : files) {
        QFile file(f);
        if (file.open(QIODevice::ReadOnly))
            while (file.read(buf.data(), buf.size()) > 0) {
            }
    }
}

double VipsSeconds(const QStringList& files, const QString& outDir, int boxSize)
{
    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (vips.isEmpty())
        return -1;
    QDir().mkpath(outDir);
    const int half = int(files.size() / 2);
    const QStringList parts[2] = {files.mid(0, half), files.mid(half)};
    QElapsedTimer t;
    t.start();
    QProcess procs[2];
    for (int i = 0; i < 2; ++i) {
        QStringList args = {"--size", QString("%1x%1").arg(boxSize), "-o", outDir + "/%s.png"};
        args += parts[i];
        procs[i].start(vips, args);
    }
    for (QProcess& p : procs)
        p.waitForFinished(-1);
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/tarnivo-photos");
    const QStringList photos = Photos(source);
    if (photos.isEmpty()) {
        std::fprintf(stderr, "no photographs in %s: run bench/prepare-photos first\n", qPrintable(source));
        return 1;
    }
    TestEnv env;
    ScriptedPrompter prompter;
    SetPrompter(&prompter);
    // The run works on a folder of hard links to the photographs (copies
    // across file systems), so the source folder is never catalogued.
    const QString folder = env.Work("photos") + "/";
    for (const QString& p : photos) {
        const QString to = folder + QFileInfo(p).fileName();
        if (::link(QFile::encodeName(p).constData(), QFile::encodeName(to).constData()) != 0)
            QFile::copy(p, to);
    }
    ReadAll(photos);

    Program p;
    if (!p.Open(folder)) {
        std::fprintf(stderr, "cannot open %s in the tree\n", qPrintable(folder));
        return 1;
    }
    const int n = p.Listing().Count();
    const ThumbnailCell cell = p.commands->CellSize();
    const QSize thumb = ThumbnailSize(QSize(4000, 3000), cell);

    // vipsthumbnail first, the program second; then both once more.
    double vips[2] = {0, 0}, ours[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        vips[round] = VipsSeconds(photos, env.Work("vips"), thumb.width());
        if (round == 1) {
            // A fresh catalog and empty cells for the second run.
            QFile::remove(p.paths.catalogPath);
            CatalogDb::CreateCatalog(p.paths.catalogPath);
            p.Open(folder);
        }
        QElapsedTimer t;
        t.start();
        p.window.Menus().Action("ThumbSakusei")->trigger();
        ours[round] = t.elapsed() / 1000.0;
        if (p.commands->LastRunMade() != n || p.AllRows() != n || !prompter.shown.isEmpty()) {
            std::fprintf(stderr, "run made %d of %d, %lld rows\n", p.commands->LastRunMade(), n,
                         static_cast<long long>(p.AllRows()));
            return 1;
        }
    }

    QTextStream out(stdout);
    out << "photographs: " << n << " of 4000 x 3000, thumbnails " << thumb.width() << " x " << thumb.height()
        << " (cells " << cell.widthTwips / cell.twipsPerPixelX << " px), " << QThread::idealThreadCount()
        << " cores\n";
    for (int round = 0; round < 2; ++round) {
        out << "round " << round + 1 << ": Tarnivo run " << QString::number(ours[round], 'f', 2) << " s ("
            << QString::number(n / ours[round], 'f', 1) << " images/s, catalog writes included)";
        if (vips[round] > 0)
            out << ", vipsthumbnail x2 " << QString::number(vips[round], 'f', 2) << " s ("
                << QString::number(n / vips[round], 'f', 1) << " images/s), ratio "
                << QString::number(ours[round] / vips[round], 'f', 2);
        else
            out << ", vipsthumbnail not installed";
        out << "\n";
    }
    SetPrompter(nullptr);
    return 0;
}
