// Thumbnails of today's picture kinds that Qt's readers, libwebp and QtSvg
// decode, set beside a plain full decode of the same files by Qt's reader.
// 12-megapixel pictures (4000 x 3000; the SVG is drawn at that size when read
// whole). Prints pictures a second for both and their ratio, and the peak
// resident memory of the thumbnail pass above what was resident before it. "tif+r" is an
// uncompressed TIFF that also carries a 500 x 375 reduced copy of its
// picture, as scanners and pyramid writers store them.
//   build/bench/bench_otherkinds [pictures per kind, default 6]
#include "catalog/Thumbnailer.h"
#include "codecs/FileKind.h"
#include "codecs/Pictures.h"
#include "common/ProcessMemory.h"
#include "common/TestPictures.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The picture as its first page and a copy an eighth of its size as the
// second, marked as a reduced page.
bool WriteReducedTiff(const QImage& picture, const QString& path)
{
    const QImage copy = picture.scaled(picture.size() / 8, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(TestPictures::TiffWithPages({picture, copy})) > 0;
}

bool WriteKind(const QImage& picture, const QString& path, const char* format)
{
    if (qstrcmp(format, "tiff+r") == 0)
        return WriteReducedTiff(picture, path);
    QImageWriter w(path, format);
    if (qstrcmp(format, "webp") == 0)
        w.setQuality(85);
    return w.write(picture);
}

QByteArray Svg(int seed)
{
    QByteArray s = "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='3000'>";
    for (int i = 0; i < 400; ++i)
        s += QStringLiteral("<circle cx='%1' cy='%2' r='%3' fill='#%4'/>")
                 .arg((i * 97 + seed) % 4000)
                 .arg((i * 61 + seed) % 3000)
                 .arg(20 + i % 90)
                 .arg((i * 2654435761u + seed) & 0xffffff, 6, 16, QLatin1Char('0'))
                 .toUtf8();
    return s + "</svg>";
}

double PerSecond(int count, qint64 ns)
{
    return ns > 0 ? count * 1e9 / double(ns) : 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 6;
    SetOtherPictureKinds(true);
    QTemporaryDir dir;
    const ThumbnailCell cell{1200, 1200, 15, 15}; // an 80-pixel cell
    const struct
    {
        const char* ext;
        const char* format;
    } kinds[] = {{"png", "png"}, {"webp", "webp"}, {"tif", "tiff"}, {"tif+r", "tiff+r"}, {"svg", "svg"}};
    std::printf("%-5s %14s %14s %7s %10s\n", "kind", "thumbs/s", "full/s", "ratio", "+peak MB");
    for (const auto& k : kinds) {
        QStringList paths;
        for (int i = 0; i < count; ++i) {
            const bool reduced = qstrcmp(k.format, "tiff+r") == 0;
            const QString path = dir.filePath(
                QStringLiteral("p%1%2.%3").arg(i).arg(reduced ? "r" : "").arg(reduced ? "tif" : k.ext));
            bool ok = false;
            if (qstrcmp(k.format, "svg") == 0) {
                QFile f(path);
                ok = f.open(QIODevice::WriteOnly) && f.write(Svg(i)) > 0;
            } else {
                ok = WriteKind(TestPictures::PhotoLike({4000, 3000}, quint32(i + 1)), path, k.format);
            }
            if (!ok) {
                std::printf("%-5s cannot be written here\n", k.ext);
                break;
            }
            paths << path;
        }
        if (paths.size() != count)
            continue;
        // What the thumbnail pass itself holds: the peak from what is
        // resident once the files are written.
        DropSparePictureBuffers();
        ResetPeak();
        const double base = ProcessStatusKb("VmRSS:") / 1024.0;
        QElapsedTimer t;
        t.start();
        int made = 0;
        for (const QString& p : paths)
            made += MakeThumbnail(p, cell).ok ? 1 : 0;
        const qint64 thumbNs = t.nsecsElapsed();
        const double peak = ProcessStatusKb("VmHWM:") / 1024.0 - base;
        t.restart();
        int full = 0;
        for (const QString& p : paths) {
            QImageReader r(p, qstrcmp(k.format, "tiff+r") == 0 ? "tiff" : k.format);
            if (qstrcmp(k.format, "svg") == 0)
                r.setScaledSize(QSize(4000, 3000));
            full += r.read().isNull() ? 0 : 1;
        }
        const qint64 fullNs = t.nsecsElapsed();
        if (made != count || full != count)
            std::printf("%-5s made %d thumbnails and %d full decodes of %d\n", k.ext, made, full, count);
        const double a = PerSecond(made, thumbNs), b = PerSecond(full, fullNs);
        std::printf("%-5s %14.2f %14.2f %6.2fx %10.0f\n", k.ext, a, b, b > 0 ? a / b : 0, peak);
    }
    return 0;
}
