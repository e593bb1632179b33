// Current-folder thumbnail runs over real photographs, catalog writes
// included, timed side by side with the bare libjpeg-turbo decode of the same
// files at 1/8 on as many threads as the run uses (every scan read, nothing
// else done), with a breakdown of where the run's time goes. Besides the
// run's peak memory it prints the idle program's resident memory before the
// run and a few seconds after it, the same around a change to another folder
// (after a whole run, and in the middle of the run made on opening), and at
// the end the progressive folder's figures as ratios to the baseline
// folder's (any folder after the first against the first). A folder of
// today's kinds (bench/prepare-kinds) is run too, without the JPEG floor.
//
//   bench/prepare-photos        # /tmp/tarnivo-photos (baseline) and /tmp/tarnivo-photos-progressive
//   cmake --build build --target bench_thumbnailrun
//   QT_QPA_PLATFORM=offscreen build/bench/bench_thumbnailrun [FOLDER...]
//
// ROUNDS (default 3) runs of each kind per folder, alternating; IDLE_SECONDS
// (default 3) how long the program idles after a run before its memory is
// read; LIMIT takes
// only the first photographs of each folder (the peak memory should not
// depend on how many there are). The
// photographs are read once before timing, so every side starts from the
// page cache. Run by hand, not a test.

#include "ProcessMemory.h"
#include "catalog/ProgramFixture.h"
#include "catalog/ThumbnailStore.h"
#include "codecs/FileKind.h"
#include "codecs/JpegDecoder.h"
#include "platform/HeapMemory.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <ctime>
#include <jpeglib.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

QStringList Photos(const QString& folder)
{
    QStringList out;
    // Today's kinds too, for the run's peak over a folder of each.
    QDirIterator it(folder, {"*.jpg", "*.png", "*.tif", "*.webp", "*.heic", "*.avif", "*.jxl", "*.dng"},
                    QDir::Files);
    while (it.hasNext())
        out << it.next();
    out.sort();
    return out;
}

// Resizes the caller's vector, so a buffer reused from file to file soon stops allocating. A file
// that can't be opened or comes up short gives false, and the buffer's contents then mean nothing.
bool ReadFile(const QString& path, std::vector<uchar>& into)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    into.resize(size_t(file.size()));
    return file.read(reinterpret_cast<char*>(into.data()), qint64(into.size())) == qint64(into.size());
}

// Processor time of the calling thread alone. Only the difference between two calls made on the
// same thread is useful.
double ThreadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The bare decode: libjpeg-turbo's defaults, 1/8, every scan, into one
// buffer per thread; the file read into another.
struct BareJpeg
{
    // Must stay the first member, because Error turns its address back into the whole object.
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    jmp_buf jump{};

    BareJpeg()
    {
        // The error manager has to be in place before jpeg_create_decompress, which already
        // reports through it. The library's own error_exit would end the process; the replacement
        // jumps back into BareDecode instead.
        info.err = jpeg_std_error(&errors);
        errors.error_exit = Error;
        jpeg_create_decompress(&info);
    }
    ~BareJpeg() { jpeg_destroy_decompress(&info); }
    BareJpeg(const BareJpeg&) = delete;
    BareJpeg& operator=(const BareJpeg&) = delete;

    [[noreturn]] static void Error(j_common_ptr common)
    {
        // info is the first member: libjpeg hands back its address.
        longjmp(reinterpret_cast<BareJpeg*>(common)->jump, 1);
    }
};

// Both vectors belong to the caller, so a jump out of libjpeg skips no destructor. Aborting rather
// than destroying after an error leaves the decoder ready for the next file.
bool BareDecode(BareJpeg& j, const std::vector<uchar>& data, std::vector<uchar>& pixels)
{
    if (setjmp(j.jump)) {
        jpeg_abort_decompress(&j.info);
        return false;
    }
    jpeg_mem_src(&j.info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&j.info, TRUE);
    // Reading the header resets the decoding parameters, so the scale and colour space are set
    // after it and before the start. Sizes round up: 4000 x 3000 becomes 500 x 375.
    j.info.scale_num = 1;
    j.info.scale_denom = 8;
    j.info.out_color_space = JCS_EXT_BGRX;
    // Buffered-image mode is off, so for a progressive file this call takes in every scan before
    // the first row comes out. It also settles output_width and output_height, which the buffer
    // size needs.
    jpeg_start_decompress(&j.info);
    // Four bytes per BGRX pixel: a width of 500 gives rows of 2000 bytes, and 375 of them take
    // 750,000.
    const size_t stride = size_t(j.info.output_width) * 4;
    pixels.resize(stride * j.info.output_height);
    while (j.info.output_scanline < j.info.output_height) {
        JSAMPROW row = pixels.data() + stride * j.info.output_scanline;
        jpeg_read_scanlines(&j.info, &row, 1);
    }
    jpeg_finish_decompress(&j.info);
    return true;
}

double BareSeconds(const QStringList& files, int threads)
{
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> workers;
    for (int k = 0; k < threads; ++k)
        workers.emplace_back([&] {
            BareJpeg j;
            std::vector<uchar> data, pixels;
            for (int i = next++; i < files.size(); i = next++)
                if (!ReadFile(files[i], data) || !BareDecode(j, data, pixels))
                    ++failed;
        });
    for (std::thread& w : workers)
        w.join();
    // The floor's own threads' heap arenas are not the program's memory.
    GiveFreeHeapBack();
    if (failed > 0)
        std::fprintf(stderr, "bare decode: %d files failed\n", failed.load());
    return t.elapsed() / 1000.0;
}

struct RunFigures
{
    double seconds = 0;
    double uiCpu = 0;    // the user-interface thread's processor time
    double totalCpu = 0; // the whole process's
    long peakKb = -1;
    long beforeKb = -1; // resident just before the run
    long idleKb = -1;   // resident a few seconds after it
};

// The program idles, its event loop running, for seconds.
void Idle(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// One folder's figures over its rounds.
struct FolderFigures
{
    QString source;
    double peakMb = 0, idleGrowthMb = 0, runOverBare = 0; // the medians'
};

struct Range
{
    // The limits start inverted so that the first Add sets both. Text needs at least one Add
    // before it.
    double low = 1e300, high = -1e300;
    void Add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    QString Text(int decimals = 1) const
    {
        return low == high ? QString::number(low, 'f', decimals)
                           : QString::number(low, 'f', decimals) + "–" + QString::number(high, 'f', decimals);
    }
};

// One isolated stage, timed over every file on this thread alone.
struct Stages
{
    // Seconds summed over the files; Ms turns them into an average per file.
    double read = 0, bare = 0, whole = 0, decodeNeeded = 0, decodeAll = 0, stretch = 0, png = 0, store = 0;
    int files = 0, scansLeftOut = 0;
};

Stages MeasureStages(const QStringList& files, const ThumbnailCell& cell, const QString& catalogPath,
                     const QString& folder)
{
    Stages s;
    std::vector<uchar> data, pixels;
    QElapsedTimer t;
    std::vector<std::pair<ListingEntry, QByteArray>> rows;
    BareJpeg j;
    for (const QString& f : files) {
        t.start();
        if (!ReadFile(f, data))
            continue;
        s.read += t.nsecsElapsed() / 1e9;
        // An untimed decode that asks for just 1 x 1 pixel, made only to learn the full size from
        // which the thumbnail's size follows.
        const QSize full = [&] {
            JpegDecodeResult header = DecodeJpegAtLeast(data.data(), qsizetype(data.size()), QSize(1, 1));
            return header.fullSize;
        }();
        const QSize thumb = ThumbnailSize(full, cell);
        t.start();
        BareDecode(j, data, pixels);
        s.bare += t.nsecsElapsed() / 1e9;
        // MakeThumbnail is given the path, not the bytes already in memory, so this figure
        // includes reading the file again.
        t.start();
        {
            // A worker's whole job: file to stored bytes.
            const ThumbnailResult made = MakeThumbnail(f, cell);
            if (made.ok)
                EncodeThumbnail(made.thumbnail);
        }
        s.whole += t.nsecsElapsed() / 1e9;
        t.start();
        // Asks for twice the thumbnail in each direction, for example 320 x 240 for one of 160 x
        // 120. The next decode differs only in its JpegScans argument, so the gap between the two
        // times is the cost of the remaining scans.
        JpegDecodeResult needed = DecodeJpegAtLeast(data.data(), qsizetype(data.size()), thumb * 2);
        s.decodeNeeded += t.nsecsElapsed() / 1e9;
        s.scansLeftOut += needed.scansLeftOut;
        t.start();
        JpegDecodeResult all =
            DecodeJpegAtLeast(data.data(), qsizetype(data.size()), thumb * 2, {}, JpegScans::All);
        s.decodeAll += t.nsecsElapsed() / 1e9;
        t.start();
        const QImage small = StretchCopy(needed.image, needed.image.rect(), thumb);
        s.stretch += t.nsecsElapsed() / 1e9;
        t.start();
        QByteArray png = EncodeThumbnail(small);
        s.png += t.nsecsElapsed() / 1e9;
        ListingEntry e;
        e.fileName = QFileInfo(f).fileName();
        e.size = qint64(data.size());
        e.SetDate(QDateTime::currentDateTime());
        // The encoded pictures are held back until the loop is over, so that the catalog writes
        // are timed apart from the decoding.
        rows.emplace_back(e, std::move(png));
        ++s.files;
    }
    // The catalog is created before the clock starts, so the store figure covers only opening,
    // writing, committing and closing.
    CatalogDb::CreateCatalog(catalogPath);
    t.start();
    {
        // The inner block ends the store's life before the clock is read, which puts its closing
        // into the figure.
        ThumbnailStore store(catalogPath, folder);
        for (const auto& [entry, png] : rows)
            store.Store(entry, png, QSize(4000, 3000));
        store.Commit();
    }
    s.store = t.nsecsElapsed() / 1e9;
    return s;
}

// Average per file: 2.5 s over 200 files gives "12.50 ms". With no files it divides by one.
QString Ms(double seconds, int files)
{
    return QString::number(seconds * 1000.0 / std::max(1, files), 'f', 2) + " ms";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QStringList sources;
    for (int i = 1; i < argc; ++i)
        sources << QString::fromLocal8Bit(argv[i]);
    if (sources.isEmpty())
        sources << QStringLiteral("/tmp/tarnivo-photos") << QStringLiteral("/tmp/tarnivo-photos-progressive");
    const int rounds =
        std::max(1, qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 3);
    const double idleSeconds =
        qEnvironmentVariableIsSet("IDLE_SECONDS") ? qEnvironmentVariable("IDLE_SECONDS").toDouble() : 3.0;
    // The run's workers: one a core the process may run on.
    const int threads = std::max(1, QThread::idealThreadCount());
    QTextStream out(stdout);
    std::vector<FolderFigures> folders;
    for (const QString& source : sources) {
        QStringList photos = Photos(source);
        if (const int limit = qEnvironmentVariableIntValue("LIMIT"); limit > 0)
            photos = photos.mid(0, limit);
        if (photos.isEmpty()) {
            std::fprintf(stderr, "no photographs in %s: run bench/prepare-photos first\n",
                         qPrintable(source));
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
        const QStringList linked = Photos(folder);
        // The bare floor is libjpeg's: other kinds are run without it.
        const bool jpegOnly = std::all_of(linked.begin(), linked.end(),
                                          [](const QString& f) { return f.endsWith(QLatin1String(".jpg")); });
        // The folder the user goes to next: empty, so what stays is the last one's.
        const QString elsewhere = env.Work("elsewhere") + "/";
        if (jpegOnly)
            BareSeconds(linked, threads); // the page cache, and each side's first touch of its memory

        Program p;
        if (!jpegOnly) {
            p.window.State().Options().otherKinds = true;
            SetOtherPictureKinds(true);
        }
        if (!p.Open(folder)) {
            std::fprintf(stderr, "cannot open %s in the tree\n", qPrintable(folder));
            return 1;
        }
        const int n = p.Listing().Count();
        const ThumbnailCell cell = p.commands->CellSize();
        out << source << ": " << n << " photographs, cells " << cell.widthTwips / cell.twipsPerPixelX
            << " px, " << threads << " cores\n";
        out.flush();

        Range ours, bare, ratio, uiShare, peak, idle, growth;
        std::vector<double> peaks, growths, ratios;
        for (int round = 0; round < rounds; ++round) {
            const double bareSeconds = jpegOnly ? BareSeconds(linked, threads) : 0;
            if (round > 0) {
                // A fresh catalog and empty cells for every run.
                QFile::remove(p.paths.catalogPath);
                CatalogDb::CreateCatalog(p.paths.catalogPath);
                p.Open(folder);
            }
            // The program as it idles before the run, its last run's memory
            // given back.
            Idle(idleSeconds);
            RunFigures r;
            r.beforeKb = ProcessStatusKb("VmRSS:");
            ResetPeak();
            const double ui0 = ThreadCpuSeconds(), cpu0 = ProcessCpuSeconds();
            QElapsedTimer t;
            t.start();
            p.window.Menus().Action("ThumbSakusei")->trigger();
            r.seconds = t.elapsed() / 1000.0;
            r.uiCpu = ThreadCpuSeconds() - ui0;
            r.totalCpu = ProcessCpuSeconds() - cpu0;
            r.peakKb = ProcessStatusKb("VmHWM:");
            Idle(idleSeconds);
            r.idleKb = ProcessStatusKb("VmRSS:");
            if (p.commands->LastRunMade() != n || p.AllRows() != n || !prompter.shown.isEmpty()) {
                std::fprintf(stderr, "run made %d of %d, %lld rows\n", p.commands->LastRunMade(), n,
                             static_cast<long long>(p.AllRows()));
                return 1;
            }
            out << "  round " << round + 1 << ": run " << QString::number(n / r.seconds, 'f', 1) << " img/s ("
                << QString::number(r.seconds, 'f', 2) << " s; processor: UI thread "
                << QString::number(r.uiCpu, 'f', 2) << " s, all threads "
                << QString::number(r.totalCpu, 'f', 2) << " s)";
            if (jpegOnly)
                out << ", bare 1/8 decode x" << threads << " " << QString::number(n / bareSeconds, 'f', 1)
                    << " img/s, run / bare " << QString::number(bareSeconds / r.seconds, 'f', 2);
            out << ", peak " << r.peakKb / 1024 << " MB, resident " << r.beforeKb / 1024 << " MB before, "
                << r.idleKb / 1024 << " MB " << idleSeconds << " s after\n";
            out.flush();
            ours.Add(n / r.seconds);
            bare.Add(n / bareSeconds);
            ratio.Add(bareSeconds / r.seconds);
            uiShare.Add(100.0 * r.uiCpu / r.totalCpu);
            peak.Add(r.peakKb / 1024.0);
            idle.Add(r.idleKb / 1024.0);
            growth.Add((r.idleKb - r.beforeKb) / 1024.0);
            peaks.push_back(r.peakKb / 1024.0);
            growths.push_back((r.idleKb - r.beforeKb) / 1024.0);
            ratios.push_back(bareSeconds / r.seconds);
        }
        const auto median = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v[v.size() / 2];
        };
        folders.push_back(FolderFigures{source, median(peaks), median(growths), median(ratios)});
        out << "  run " << ours.Text() << " img/s";
        if (jpegOnly)
            out << ", bare " << bare.Text() << " img/s, run / bare " << ratio.Text(2);
        out << ", UI thread " << uiShare.Text(0) << " % of the processor time, peak " << peak.Text(0)
            << " MB, idle after the run " << idle.Text(0) << " MB (" << growth.Text(1)
            << " MB more than before it)\n";

        // A folder change: after a whole run, and in the middle of the run
        // made on opening the folder (the user moves on before it is done).
        // Resident before the folder opened, when it is left, and a few
        // seconds after.
        QTreeWidgetItem* elsewhereNode = p.Open(elsewhere);
        if (!elsewhereNode)
            std::fprintf(stderr, "cannot open %s in the tree\n", qPrintable(elsewhere));
        Range leftAfterRun, leftMidRun;
        for (int round = 0; round < rounds && elsewhereNode; ++round) {
            for (const bool midRun : {false, true}) {
                QFile::remove(p.paths.catalogPath);
                CatalogDb::CreateCatalog(p.paths.catalogPath);
                p.Open(elsewhere);
                Idle(idleSeconds);
                const long beforeKb = ProcessStatusKb("VmRSS:");
                long leavingKb = -1;
                p.window.State().Options().thumbsOnOpen = midRun;
                if (midRun) {
                    // Another folder is clicked once a third of the cells are
                    // made; the run stops and that folder opens.
                    QEventLoop loop;
                    QTimer poll;
                    QObject::connect(&poll, &QTimer::timeout, [&] {
                        if (leavingKb < 0 && p.CellsWithPictures() >= n / 3) {
                            leavingKb = ProcessStatusKb("VmRSS:");
                            emit p.window.Tree()->nodeClicked(elsewhereNode);
                        }
                        if (leavingKb >= 0 && p.window.State().CurrentFolder() == elsewhere)
                            loop.quit();
                    });
                    poll.start(5);
                    p.Open(folder);
                    loop.exec();
                } else {
                    p.Open(folder);
                    p.window.Menus().Action("ThumbSakusei")->trigger();
                    leavingKb = ProcessStatusKb("VmRSS:");
                    p.Open(elsewhere);
                }
                p.window.State().Options().thumbsOnOpen = false;
                Idle(idleSeconds);
                const long afterKb = ProcessStatusKb("VmRSS:");
                out << "  folder left "
                    << (midRun ? "in the middle of the run on opening" : "after a whole run") << ": resident "
                    << beforeKb / 1024 << " MB before it opened, " << leavingKb / 1024 << " MB when left, "
                    << afterKb / 1024 << " MB " << idleSeconds << " s after\n";
                out.flush();
                (midRun ? leftMidRun : leftAfterRun).Add((afterKb - beforeKb) / 1024.0);
            }
        }
        out << "  after leaving the folder, resident above what it was before it opened: "
            << leftAfterRun.Text(1) << " MB after a whole run, " << leftMidRun.Text(1)
            << " MB after a run stopped by the change\n";

        // Where the time goes: each stage alone on this thread (the stages
        // are the JPEG path's).
        if (jpegOnly) {
            const Stages s = MeasureStages(linked, cell, env.Work("stages") + "/PicFile.mdb", folder);
            out << "  per file, one thread: read " << Ms(s.read, s.files) << ", bare decode "
                << Ms(s.bare, s.files) << ", a worker's whole job " << Ms(s.whole, s.files) << ", decode "
                << Ms(s.decodeNeeded, s.files) << " (every scan " << Ms(s.decodeAll, s.files) << ", "
                << s.scansLeftOut << " scans left out), stretch " << Ms(s.stretch, s.files) << ", PNG "
                << Ms(s.png, s.files) << ", catalog row " << Ms(s.store, s.files) << "\n";
            out.flush();
        }
        SetPrompter(nullptr);
    }
    // The goals are ratios within one run of the bench: the machine's load
    // moves every figure, less so their ratios.
    if (folders.size() >= 2) {
        const FolderFigures& base = folders[0];
        for (size_t i = 1; i < folders.size(); ++i) {
            const FolderFigures& f = folders[i];
            out << f.source << " against " << base.source << " (medians): peak "
                << QString::number(f.peakMb / base.peakMb, 'f', 2) << " x, idle growth "
                << QString::number(f.idleGrowthMb, 'f', 1) << " MB ("
                << QString::number(base.idleGrowthMb, 'f', 1) << " MB), run / bare "
                << QString::number(f.runOverBare, 'f', 2) << " (" << QString::number(base.runOverBare, 'f', 2)
                << ")\n";
        }
    }
    return 0;
}
