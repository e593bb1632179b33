// The peak memory and speed of whole thumbnail runs (the program's run, its
// workers one a core the process may use, catalog writes included) over a
// folder of 12-megapixel pictures of one kind: JPEG (the baseline), lossy
// JPEG XL, lossy JPEG XL with alpha (libjxl codes no coarse picture first
// there, so its thumbnail is decoded whole) and lossless JPEG XL. One kind a
// process, so that each peak is that kind's alone; the folder holds copies of
// one picture under as many names.
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_kindrun jpg|jxl|jxl-alpha|jxl-lossless [files, default 30]
//   taskset -c 0,1 ...   # a run on 2 cores
//
// ROUNDS (default 3) runs, each on a fresh catalog. Figures move with the
// machine's load: compare ranges of several runs.
#include "ProcessMemory.h"
#include "catalog/ProgramFixture.h"
#include "codecs/FileKind.h"
#include "common/TestModernFiles.h"
#include "platform/HeapMemory.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <cstdio>

namespace {

void Idle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

QString WriteKind(const QString& kind, const QString& path)
{
    QImage photo = TestPictures::PhotoLike(QSize(4000, 3000), 42, 24);
    if (kind == QLatin1String("jpg")) {
        QString why;
        return TestPictures::WritePicture(photo, path, &why, 90) ? QString() : why;
    }
    if (kind == QLatin1String("jxl-alpha"))
        photo = TestModernFiles::WithAlphaRamps(photo);
    return TestModernFiles::WriteJxl(photo, path, 1, kind == QLatin1String("jxl-lossless"), 3);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString kind = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("jxl");
    const int files = argc > 2 ? std::max(1, atoi(argv[2])) : 30;
    const int rounds =
        std::max(1, qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 3);
    if (!QStringList{"jpg", "jxl", "jxl-alpha", "jxl-lossless"}.contains(kind)) {
        std::fprintf(stderr, "kinds: jpg, jxl, jxl-alpha, jxl-lossless\n");
        return 2;
    }
    TestEnv env;
    ScriptedPrompter prompter;
    SetPrompter(&prompter);
    const QString folder = env.Work("pictures") + "/";
    const QString ext = kind == QLatin1String("jpg") ? QStringLiteral("jpg") : QStringLiteral("jxl");
    const QString first = folder + "p000." + ext;
    if (const QString why = WriteKind(kind, first); !why.isEmpty()) {
        std::fprintf(stderr, "cannot write the picture: %s\n", qPrintable(why));
        return 1;
    }
    for (int i = 1; i < files; ++i)
        QFile::copy(first, folder + QStringLiteral("p%1.").arg(i, 3, 10, QLatin1Char('0')) + ext);
    // What writing the picture took is not the program's.
    GiveFreeHeapBack();

    Program p;
    SetOtherPictureKinds(true);
    if (!p.Open(folder)) {
        std::fprintf(stderr, "cannot open %s in the tree\n", qPrintable(folder));
        return 1;
    }
    const int n = p.Listing().Count();
    QTextStream out(stdout);
    out << kind << ": " << n << " pictures of 4000 x 3000 (" << QFile(first).size() / 1000 << " kB), "
        << QThread::idealThreadCount() << " cores\n";
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            QFile::remove(p.paths.catalogPath);
            CatalogDb::CreateCatalog(p.paths.catalogPath);
            p.Open(folder);
        }
        Idle(1000);
        const long beforeKb = ProcessStatusKb("VmRSS:");
        ResetPeak();
        QElapsedTimer t;
        t.start();
        p.window.Menus().Action("ThumbSakusei")->trigger();
        const double seconds = t.elapsed() / 1000.0;
        const long peakKb = ProcessStatusKb("VmHWM:");
        if (p.commands->LastRunMade() != n || !prompter.shown.isEmpty()) {
            std::fprintf(stderr, "the run made %d of %d\n", p.commands->LastRunMade(), n);
            return 1;
        }
        out << "  round " << round + 1 << ": " << QString::number(n / seconds, 'f', 1) << " pictures/s, peak "
            << peakKb / 1024 << " MB (" << beforeKb / 1024 << " MB before the run, +"
            << (peakKb - beforeKb) / 1024 << " MB)\n";
        out.flush();
    }
    SetPrompter(nullptr);
    return 0;
}
