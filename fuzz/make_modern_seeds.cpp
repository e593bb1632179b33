// Writes the starting corpora of the HEIF, JPEG XL and RAW fuzz targets with
// the tests' writers: <folder>/heif, <folder>/jxl and <folder>/raw.
#include "common/TestModernFiles.h"
#include "common/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <tuple>

using namespace TestPictures;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    for (const char* folder : {"heif", "jxl", "raw"})
        if (!out.mkpath(QString::fromLatin1(folder)))
            return 1;
    const auto at = [&](const char* folder, const QString& name) {
        return out.filePath(QString::fromLatin1(folder) + QLatin1Char('/') + name);
    };
    const QImage small = PhotoLike(QSize(48, 32), 1, 32);
    const QImage larger = Gradient(QSize(160, 120));
    int written = 0, tried = 0;
    const auto count = [&](const QString& why) {
        ++tried;
        if (why.isEmpty())
            ++written;
        else
            std::fprintf(stderr, "%s\n", qPrintable(why));
    };
    for (int o : {1, 6}) {
        count(
            TestModernFiles::WriteHeif(small, at("heif", QStringLiteral("hevc-%1.heic").arg(o)), {false, o}));
        count(TestModernFiles::WriteHeif(small, at("heif", QStringLiteral("av1-%1.avif").arg(o)), {true, o}));
        count(TestModernFiles::WriteJxl(small, at("jxl", QStringLiteral("lossless-%1.jxl").arg(o)), o));
        count(TestModernFiles::WriteJxl(small, at("jxl", QStringLiteral("lossy-%1.jxl").arg(o)), o, false));
        count(WriteFile(at("raw", QStringLiteral("preview-%1.dng").arg(o)),
                        TestModernFiles::MakeDng(larger, larger.scaled(64, 48), o, 75))
                  ? QString()
                  : QStringLiteral("cannot write a DNG"));
    }
    count(TestModernFiles::WriteHeif(larger, at("heif", QStringLiteral("thumbnail.heic")), {false, 1, 32}));
    // Large enough for a coarse picture that covers the target's least size,
    // turned, and one with alpha (decoded whole).
    count(TestModernFiles::WriteJxl(Gradient(QSize(840, 820)), at("jxl", QStringLiteral("coarse-6.jxl")), 6,
                                    false));
    count(TestModernFiles::WriteJxl(TestModernFiles::WithAlphaRamps(larger),
                                    at("jxl", QStringLiteral("alpha.jxl")), 1, false));
    count(WriteFile(at("raw", QStringLiteral("raw-only.dng")), TestModernFiles::MakeDng(small, QImage(), 8))
              ? QString()
              : QStringLiteral("cannot write a DNG"));
    // The HEVC layouts our decoder hands to libheif.
    for (const auto& [name, chroma, bits, alpha] : {std::tuple{"grey-10", 400, 10, false},
                                                    {"444-10", 444, 10, false},
                                                    {"422", 422, 8, false},
                                                    {"alpha", 420, 8, true}}) {
        TestModernFiles::HeifOptions options;
        options.chroma = chroma;
        options.bits = bits;
        options.alpha = alpha;
        count(TestModernFiles::WriteHeif(
            small, at("heif", QStringLiteral("hevc-%1.heic").arg(QLatin1String(name))), options));
    }
    // The first HEIC (a grid of one tile, its picture being smaller than
    // libheif's HEVC encoder codes) rewritten: a coded stream that claims a
    // far larger picture than the container, a grid whose own data does, and
    // one whose tile is an overlay that does.
    QFile plain(at("heif", QStringLiteral("hevc-1.heic")));
    const QByteArray original = plain.open(QIODevice::ReadOnly) ? plain.readAll() : QByteArray();
    const QByteArray huge = TestModernFiles::WithInBandSize(original, QSize(8192, 8192));
    const QByteArray grid = TestModernFiles::WithGridSize(original, QSize(20000, 20000));
    count(!huge.isEmpty() && WriteFile(at("heif", QStringLiteral("coded-8192.heic")), huge)
              ? QString()
              : QStringLiteral("cannot write the HEIC of a larger coded size"));
    count(!grid.isEmpty() && WriteFile(at("heif", QStringLiteral("grid-20000.heic")), grid)
              ? QString()
              : QStringLiteral("cannot write the HEIC of a larger grid"));
    const QByteArray overlay = TestModernFiles::WithTileAsOverlay(original, QSize(20000, 20000));
    count(!overlay.isEmpty() && WriteFile(at("heif", QStringLiteral("overlay-20000.heic")), overlay)
              ? QString()
              : QStringLiteral("cannot write the HEIC of a larger overlay"));
    std::printf("%d of %d seeds written\n", written, tried);
    return written == tried ? 0 : 1;
}
