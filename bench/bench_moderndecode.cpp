// Thumbnails per second of 12-megapixel HEIC, AVIF, JPEG XL and DNG files,
// beside each library's plain full decode of the same files and the JPEG
// path of today's thumbnails; with the peak memory of each run.
//
//   build/bench/bench_moderndecode [thumbnails per kind, default 20] [full decodes, default 4]
//
// The files (4000 x 3000, a photo-like picture) are written first with the
// libraries' own encoders: the HEIC and AVIF with a 320-pixel thumbnail, the
// DNG with a full-size JPEG preview as most cameras embed; that takes a
// minute or so. Every decode runs on this one thread (libjxl and libheif may
// use threads of their own inside a decode). Figures vary with the machine's
// load: run it a few times and compare ranges.
#include "ProcessMemory.h"
#include "catalog/Thumbnailer.h"
#include "codecs/HeifDecoder.h"
#include "codecs/JxlDecoder.h"
#include "codecs/Pictures.h"
#include "codecs/RawDecoder.h"
#include "common/TestModernFiles.h"
#include "common/TestPictures.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <functional>
#include <jxl/decode.h>
#include <jxl/resizable_parallel_runner.h>
#include <libheif/heif.h>
#include <libraw/libraw.h>

namespace {

struct Figure
{
    double perSecond = 0;
    long peakMb = -1; // the process's peak during the run
    long baseMb = -1; // resident when the run began
    QSize size;       // of the last picture decoded
};

Figure Measure(int runs, const std::function<QSize()>& decode)
{
    decode(); // the first touch of the buffers and the file is not what is measured
    DropSparePictureBuffers();
    ResetPeak();
    const long base = ProcessStatusKb("VmRSS:") / 1024;
    Figure f;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < runs; ++i)
        f.size = decode();
    f.perSecond = runs / (double(t.nsecsElapsed()) / 1e9);
    f.peakMb = ProcessStatusKb("VmHWM:") / 1024;
    f.baseMb = base;
    return f;
}

const ThumbnailCell kCell; // the default cell, 80 x 80 pixels

// A thumbnail as a run makes it: the decode at twice the thumbnail's size,
// then the plain stretch.
QSize Thumbnail(const QString& path,
                QImage (*decode)(const QString&, QSize, QSize*, QString*, const DecodeControl&))
{
    const QSize thumb = ThumbnailSize(QSize(4000, 3000), kCell);
    QString error;
    const QImage picture = decode(path, thumb * 2, nullptr, &error, {});
    if (picture.isNull()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(error));
        return QSize();
    }
    StretchCopy(picture, picture.rect(), thumb);
    return picture.size();
}

// libheif's own decode of the primary picture to interleaved RGB.
QSize PlainHeif(const QString& path)
{
    heif_context* ctx = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    QSize size;
    if (heif_context_read_from_file(ctx, QFile::encodeName(path).constData(), nullptr).code ==
            heif_error_Ok &&
        heif_context_get_primary_image_handle(ctx, &handle).code == heif_error_Ok &&
        heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, nullptr).code ==
            heif_error_Ok)
        size = QSize(heif_image_get_primary_width(image), heif_image_get_primary_height(image));
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(ctx);
    return size;
}

// libjxl's own decode to 8-bit RGBA, with its threads.
QSize PlainJxl(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QSize();
    const QByteArray bytes = file.readAll();
    JxlDecoder* d = JxlDecoderCreate(nullptr);
    void* runner = JxlResizableParallelRunnerCreate(nullptr);
    JxlDecoderSetParallelRunner(d, JxlResizableParallelRunner, runner);
    JxlDecoderSubscribeEvents(d, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    JxlDecoderSetInput(d, reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    JxlDecoderCloseInput(d);
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    JxlBasicInfo info{};
    QByteArray pixels;
    QSize size;
    for (bool going = true; going;) {
        switch (JxlDecoderProcessInput(d)) {
        case JXL_DEC_BASIC_INFO:
            JxlDecoderGetBasicInfo(d, &info);
            JxlResizableParallelRunnerSetThreads(
                runner, JxlResizableParallelRunnerSuggestThreads(info.xsize, info.ysize));
            break;
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t needed = 0;
            JxlDecoderImageOutBufferSize(d, &format, &needed);
            pixels.resize(qsizetype(needed));
            JxlDecoderSetImageOutBuffer(d, &format, pixels.data(), needed);
            break;
        }
        case JXL_DEC_FULL_IMAGE:
            size = QSize(int(info.xsize), int(info.ysize));
            going = false;
            break;
        default:
            going = false;
            break;
        }
    }
    JxlResizableParallelRunnerDestroy(runner);
    JxlDecoderDestroy(d);
    return size;
}

// libraw's own development of the raw picture to 8-bit RGB.
QSize PlainRaw(const QString& path)
{
    auto* raw = new LibRaw(3);
    QSize size;
    int error = 0;
    if (raw->open_file(QFile::encodeName(path).constData()) == LIBRAW_SUCCESS &&
        raw->unpack() == LIBRAW_SUCCESS && raw->dcraw_process() == LIBRAW_SUCCESS) {
        libraw_processed_image_t* image = raw->dcraw_make_mem_image(&error);
        if (image)
            size = QSize(image->width, image->height);
        LibRaw::dcraw_clear_mem(image);
    }
    delete raw;
    return size;
}

// Peaks are given as the growth over the resident size at the run's start.
void Print(const char* kind, qint64 bytes, const Figure& thumbs, const Figure& full, const char* fullName)
{
    std::printf("%-4s %5.1f MB  thumbnails %6.1f/s (%4dx%-4d decoded, +%3ld MB)   %s %5.2f/s (+%3ld MB)   "
                "%5.1fx\n",
                kind, bytes / 1e6, thumbs.perSecond, thumbs.size.width(), thumbs.size.height(),
                thumbs.peakMb - thumbs.baseMb, fullName, full.perSecond, full.peakMb - full.baseMb,
                thumbs.perSecond / full.perSecond);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int thumbs = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 20;
    const int fulls = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 4;
    QTemporaryDir dir;
    QImage photo = TestPictures::PhotoLike(QSize(4000, 3000), 42, 24);
    const QString jpg = dir.filePath(QStringLiteral("photo.jpg"));
    const QString heic = dir.filePath(QStringLiteral("photo.heic"));
    const QString avif = dir.filePath(QStringLiteral("photo.avif"));
    const QString jxl = dir.filePath(QStringLiteral("photo.jxl"));
    const QString dng = dir.filePath(QStringLiteral("photo.dng"));
    QElapsedTimer made;
    made.start();
    QString why;
    if (!TestPictures::WritePicture(photo, jpg, &why, 90) ||
        !(why = TestModernFiles::WriteHeif(photo, heic, {false, 1, 320, 80})).isEmpty() ||
        !(why = TestModernFiles::WriteHeif(photo, avif, {true, 1, 320, 80})).isEmpty() ||
        !(why = TestModernFiles::WriteJxl(photo, jxl, 1, false, 3)).isEmpty() ||
        !TestPictures::WriteFile(dng, TestModernFiles::MakeDng(photo, photo, 1, 90))) {
        std::fprintf(stderr, "cannot make the files: %s\n", qPrintable(why));
        return 1;
    }
    std::printf(
        "4000 x 3000 files made in %.0f s; %d thumbnails and %d full decodes a kind, %d processors, load "
        "%s\n",
        made.elapsed() / 1000.0, thumbs, fulls, QThread::idealThreadCount(),
        [] {
            QFile f(QStringLiteral("/proc/loadavg"));
            return f.open(QIODevice::ReadOnly) ? f.readLine().trimmed() : QByteArray("?");
        }()
            .constData());

    const auto size = [](const QString& p) { return QFileInfo(p).size(); };
    const Figure jpegThumbs = Measure(thumbs, [&] {
        const QSize thumb = ThumbnailSize(QSize(4000, 3000), kCell);
        const QImage picture = DecodePictureAtLeast(jpg, thumb * 2);
        StretchCopy(picture, picture.rect(), thumb);
        return picture.size();
    });
    const Figure jpegFull = Measure(fulls, [&] { return DecodePicture(jpg).size(); });
    Print("jpeg", size(jpg), jpegThumbs, jpegFull, "full decode (libjpeg)");
    Print("heic", size(heic), Measure(thumbs, [&] { return Thumbnail(heic, DecodeHeifFile); }),
          Measure(fulls, [&] { return PlainHeif(heic); }), "libheif full  ");
    Print("avif", size(avif), Measure(thumbs, [&] { return Thumbnail(avif, DecodeHeifFile); }),
          Measure(fulls, [&] { return PlainHeif(avif); }), "libheif full  ");
    Print("jxl", size(jxl), Measure(thumbs, [&] { return Thumbnail(jxl, DecodeJxlFile); }),
          Measure(fulls, [&] { return PlainJxl(jxl); }), "libjxl full   ");
    Print("dng", size(dng), Measure(thumbs, [&] { return Thumbnail(dng, DecodeRawFile); }),
          Measure(fulls, [&] { return PlainRaw(dng); }), "libraw develop");
    return 0;
}
