// The viewer's speed: opening a 4000 x 3000 JPEG at 100 % against a bare
// libjpeg-turbo decode of the same file, stepping with the read-ahead, every
// zoom step, the jump from 100 % to 200 %, a quarter turn and the fit step
// of a 12-megapixel picture, the refusal of pictures too large to show, and the
// process's peak memory. Prints milliseconds; run by hand (not a test):
//
//   QT_QPA_PLATFORM=offscreen build/bench/bench_viewer [photos-folder]
//
// Without a folder it makes photo-like JPEGs of its own; with one (for
// example from bench/prepare-photos) it steps through that folder's JPEGs.
#include "StartUp.h"
#include "app/FileSelect.h"
#include "common/MainWindowFixture.h"
#include "common/ProcessMemory.h"
#include "common/TestPictures.h"
#include "platform/Error.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"
#include "viewer/ViewerCommands.h"
#include "viewer/ZoomedView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

namespace {

struct BareError
{
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void BareExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<BareError*>(info->err)->jump, 1);
}

// libjpeg-turbo alone: the file's bytes to BGRX rows in one buffer that is
// kept between runs (the best case a decoder can have).
bool BareDecode(const QByteArray& bytes, std::vector<unsigned char>& buffer)
{
    jpeg_decompress_struct info;
    BareError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = BareExit;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()), bytes.size());
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    const size_t stride = size_t(info.output_width) * 4;
    buffer.resize(stride * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = buffer.data() + stride * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

double Ms(QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

struct Range
{
    std::vector<double> ms;
    void Add(double v) { ms.push_back(v); }
    QString Text() const
    {
        if (ms.empty())
            return QStringLiteral("-");
        std::vector<double> s = ms;
        std::sort(s.begin(), s.end());
        return QStringLiteral("median %1 ms (min %2, max %3, n %4)")
            .arg(s[s.size() / 2], 0, 'f', 1)
            .arg(s.front(), 0, 'f', 1)
            .arg(s.back(), 0, 'f', 1)
            .arg(s.size());
    }
};

void Print(const char* what, const Range& r)
{
    std::printf("%-46s %s\n", what, qPrintable(r.Text()));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    MainWindowFixture fx;
    FileSelect& window = fx.Window();
    ViewerCommands viewer(window.State(), window);
    PictureForm& form = *viewer.Form();

    QString folder;
    if (argc > 1) {
        folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    } else {
        folder = fx.Env().Work(QStringLiteral("photos")) + QLatin1Char('/');
        std::printf("making 6 photo-like 4000 x 3000 JPEGs...\n");
        for (int i = 0; i < 6; ++i)
            TestPictures::WritePicture(TestPictures::PhotoLike(QSize(4000, 3000), 42 + i),
                                       folder + QStringLiteral("photo%1.jpg").arg(i), nullptr, 90);
    }
    window.State().ListFolder(folder);
    const FolderListing& listing = window.State().Listing();
    if (listing.Count() < 2) {
        std::fprintf(stderr, "need at least two pictures in %s\n", qPrintable(folder));
        return 1;
    }
    const QString first = listing.FullPath(0);
    QFile file(first);
    file.open(QIODevice::ReadOnly);
    const QByteArray bytes = file.readAll();
    std::printf("%d files; first %s, %lld bytes\n", listing.Count(), qPrintable(listing[0].fileName),
                qlonglong(bytes.size()));

    // Making the photographs is not the viewer's memory.
    ResetPeak();
    const long residentBefore = ProcessStatusKb("VmRSS:") / 1024;
    std::printf("resident before the viewer's work: %ld MB\n", residentBefore);

    // 1. Opening at 100 % against the bare decode, alternating, same file.
    Range bare, load, open;
    std::vector<unsigned char> buffer;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer t;
        t.start();
        BareDecode(bytes, buffer);
        bare.Add(Ms(t));
        t.restart();
        const QImage img = LoadPictureScaled(first, 1.0);
        load.Add(Ms(t));
        // The whole open: caption, load, fit, the window shown and painted.
        viewer.Pictures().Clear();
        t.restart();
        window.OpenCell(0);
        form.repaint();
        open.Add(Ms(t));
    }
    Print("bare libjpeg-turbo decode (buffer kept)", bare);
    Print("LoadPictureScaled at 100 %", load);
    Print("open from the grid at 100 %, painted", open);
    // The bare decode's buffer and the picture LoadPictureScaled gave are
    // this bench's, not the viewer's: the viewer's peak is measured from here
    // on (it opens pictures again below).
    std::printf("peak resident size of the opening runs, the bench's own decodes included: %ld MB\n",
                ProcessStatusKb("VmHWM:") / 1024);
    std::vector<unsigned char>().swap(buffer);
    ResetPeak();

    // 2. Stepping forward with the read-ahead: the user looks at each
    //    picture for a moment, then steps on.
    // One step on once the next picture is read ahead, in milliseconds.
    const auto stepWhenReady = [&] {
        const QString next = listing.FullPath((viewer.ViewerIndex() + 1) % listing.Count());
        QElapsedTimer wait;
        wait.start();
        while (!viewer.Pictures().IsReady(next) && wait.elapsed() < 5000)
            QThread::msleep(5);
        QElapsedTimer t;
        t.start();
        form.MenuAction(QStringLiteral("NextPicture"))->trigger();
        form.repaint();
        return Ms(t);
    };
    Range ahead, cold;
    for (int i = 0; i < listing.Count() + 2; ++i)
        ahead.Add(stepWhenReady());
    // Against the direction: nothing read ahead that way.
    for (int i = 0; i < 3; ++i) {
        QThread::msleep(300);
        viewer.Pictures().Clear();
        QElapsedTimer t;
        t.start();
        form.MenuAction(QStringLiteral("PrevPicture"))->trigger();
        form.repaint();
        cold.Add(Ms(t));
    }
    Print("step forward, next read ahead", ahead);
    Print("step with nothing read ahead", cold);

    // 3. Zoom steps and quarter turns of the 12-megapixel picture, one after
    // another as fast as the menu can be triggered, each painted: every step
    // up and down, then jumps straight from 100 % to 200 % and back.
    const int zoomPath[] = {4, 5, 6, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3};
    Range zoom, jump, turn;
    window.OpenCell(1);
    window.OpenCell(0);
    // Without its expose event a window paints nothing.
    if (!QTest::qWaitForWindowExposed(&form))
        std::printf("the viewer was never exposed: the paint times below are empty\n");
    std::printf("  back to back, the window %s at %d x %d:\n", form.isVisible() ? "shown" : "hidden",
                form.width(), form.height());
    const auto zoomTo = [&](int step, Range& into) {
        QElapsedTimer t;
        t.start();
        form.MenuAction(QStringLiteral("ScaleChange(%1)").arg(step))->trigger();
        form.repaint();
        const double ms = Ms(t);
        into.Add(ms);
        return ms;
    };
    for (int step : zoomPath)
        std::printf("    step to %s: %.1f ms\n", qPrintable(ZoomCaption(step)), zoomTo(step, zoom));
    for (int i = 0; i < 5; ++i) {
        std::printf("    100 %% to 200 %%: %.1f ms\n", zoomTo(7, jump));
        Range back;
        zoomTo(3, back);
    }
    zoomTo(7, jump);
    for (int i = 0; i < 4; ++i) {
        QElapsedTimer t;
        t.start();
        form.MenuAction(QStringLiteral("Kaiten90(1)"))->trigger();
        form.repaint();
        turn.Add(Ms(t));
    }
    Print("zoom step, back to back", zoom);
    Print("jump from 100 % to 200 %", jump);
    Print("right 90-degree turn at 200 %, painted", turn);
    // The fit step (F): to it from 100 %, and stepping while it is kept,
    // the next picture read ahead whole and fitted when it is shown.
    Range fitTo, fitStep;
    for (int run = 0; run < 4; ++run) {
        form.MenuAction(QStringLiteral("ScaleChange(3)"))->trigger();
        QElapsedTimer t;
        t.start();
        form.MenuAction(QStringLiteral("ScaleFit"))->trigger();
        form.repaint();
        fitTo.Add(Ms(t));
    }
    for (int i = 0; i < listing.Count(); ++i)
        fitStep.Add(stepWhenReady());
    std::printf("  fitted at %.3f: %d x %d\n", viewer.ShownFactor(), form.PicDest()->width(),
                form.PicDest()->height());
    Print("to the fit step from 100 %", fitTo);
    Print("step at the fit step, next read ahead", fitStep);
    form.MenuAction(QStringLiteral("ScaleChange(3)"))->trigger();
    // Where a zoom step's time goes.
    for (int step : {4, 7, 3}) {
        QElapsedTimer t;
        t.start();
        const ZoomedView view = viewer.Pictures().Load(viewer.ShownPath(), ZoomFactor(step));
        const double load = Ms(t);
        t.restart();
        form.MarkZoomStep(step);
        form.TakePicture(view);
        const double take = Ms(t);
        t.restart();
        form.SetRefitPending(true);
        form.FitAndScroll();
        const double fit = Ms(t);
        t.restart();
        form.repaint();
        std::printf("  zoom to %s: load %.1f, take %.1f, fit %.1f, paint %.1f ms\n",
                    qPrintable(ZoomCaption(step)), load, take, fit, Ms(t));
    }
    std::printf("peak resident size of the viewer's work: %ld MB\n", ProcessStatusKb("VmHWM:") / 1024);
    // What the viewer keeps once it is closed, after a moment's idle.
    {
        form.hide();
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(20);
        }
        std::printf("resident 2 s after the viewer closed: %ld MB (before its work: %ld MB)\n",
                    ProcessStatusKb("VmRSS:") / 1024, residentBefore);
    }
    // What the viewer no longer does: the whole stretch, for each step,
    // against a screenful made from the mapping.
    const QImage full = LoadPictureScaled(first, 1.0);
    for (int step = 0; step < kZoomSteps; ++step) {
        QElapsedTimer t;
        t.start();
        const QImage scaled = ScalePicture(full, ZoomFactor(step));
        const double whole = Ms(t);
        const ZoomedView view = ZoomedView::Of(full, ZoomFactor(step));
        t.restart();
        const QImage screenful = view.Part(QRect(QPoint(100, 100), QSize(1920, 1080)));
        std::printf("  %s: whole stretch %d x %d in %.1f ms, a 1920 x 1080 part in %.1f ms\n",
                    qPrintable(ZoomCaption(step)), scaled.width(), scaled.height(), whole, Ms(t));
    }
    // A turned view reads the decoded picture down its columns.
    for (int step : {3, 7}) {
        ZoomedView view = ZoomedView::Of(full, ZoomFactor(step));
        view.Turn(true);
        QElapsedTimer t;
        t.start();
        const QImage screenful = view.Part(QRect(QPoint(100, 100), QSize(1920, 1080)));
        std::printf("  %s turned right: a 1920 x 1080 part in %.1f ms\n", qPrintable(ZoomCaption(step)),
                    Ms(t));
    }
    std::printf("peak resident size with those whole stretches: %ld MB\n", ProcessStatusKb("VmHWM:") / 1024);

    // 4. Refusals: never a crash, never a huge allocation.
    const QString huge = fx.Env().Work(QStringLiteral("huge")) + QStringLiteral("/claims.jpg");
    QByteArray lying = TestPictures::EncodeJpeg(TestPictures::PhotoLike(QSize(64, 48), 1));
    TestPictures::PatchJpegSize(lying, QSize(65000, 65000));
    TestPictures::WriteFile(huge, lying);
    for (const auto& [path, factor] : {std::pair{huge, 1.0}, std::pair{first, 2.0 * 4}}) {
        QElapsedTimer t;
        t.start();
        try {
            LoadPictureScaled(path, factor);
            std::printf("not refused: %s at %g\n", qPrintable(path), factor);
        } catch (const TarnivoError& e) {
            std::printf("refused in %.1f ms: %s\n", Ms(t), qPrintable(e.Description()));
        }
    }
    return 0;
}
