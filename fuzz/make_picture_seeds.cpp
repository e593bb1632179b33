// Writes the starting corpora of the picture fuzz targets: small files of
// every layout the tests' picture writers make, one folder per format
// (<folder>/jpg, bmp, gif, ico, ...; jpegdc for the 1/8 decode of progressive
// files by their DC values).
#include "common/TestPictures.h"

#include <QBuffer>
#include <QDir>
#include <QGuiApplication>
#include <QImageWriter>

using namespace TestPictures;

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));
    int written = 0, tried = 0;
    auto save = [&](const char* format, const QString& name, const QByteArray& bytes) {
        ++tried;
        const QString folder = out.filePath(QString::fromLatin1(format));
        if (!QDir().mkpath(folder) || bytes.isEmpty())
            return;
        written += WriteFile(QDir(folder).filePath(name), bytes) ? 1 : 0;
    };
    auto saveImage = [&](const char* format, const QString& name, const QImage& image) {
        const QString path = out.filePath(QString::fromLatin1(format) + QLatin1Char('/') + name);
        ++tried;
        QDir().mkpath(out.filePath(QString::fromLatin1(format)));
        written += WritePicture(image, path) ? 1 : 0;
    };

    const QImage pattern = Pattern(QSize(40, 24), 4);
    const QImage gradient = Gradient(QSize(48, 40));

    struct Layout
    {
        const char* name;
        JpegOptions options;
    };
    JpegOptions base;
    base.quality = 75;
    QVector<Layout> layouts;
    layouts.append({"baseline-420", base});
    JpegOptions o = base;
    o.lumaSampling = {1, 1};
    layouts.append({"baseline-444", o});
    o.lumaSampling = {2, 1};
    o.progressive = true;
    layouts.append({"progressive-422", o});
    o = base;
    o.progressive = true;
    layouts.append({"progressive-420", o});
    o.restartInterval = 2;
    layouts.append({"progressive-restart", o});
    o = base;
    o.restartInterval = 1;
    layouts.append({"baseline-restart", o});
    o = base;
    o.cmyk = true;
    layouts.append({"cmyk", o});
    o.progressive = true;
    layouts.append({"cmyk-progressive", o});
    o = base;
    o.grey = true;
    o.progressive = true;
    layouts.append({"grey-progressive", o});
    o = base;
    o.arithmetic = true;
    layouts.append({"arithmetic", o});
    o.progressive = true;
    layouts.append({"arithmetic-progressive", o});
    for (const Layout& layout : layouts)
        save("jpg", QString::fromLatin1(layout.name) + QStringLiteral(".jpg"),
             EncodeJpeg(gradient, layout.options));
    // Big enough that the thumbnail comes from a reduced decode.
    JpegOptions reduced = base;
    reduced.progressive = true;
    save("jpg", QStringLiteral("reduced-progressive.jpg"), EncodeJpeg(Gradient(QSize(420, 300)), reduced));

    // Progressive files of every sampling, some with their DC refined in
    // steps and restart markers, at sizes that leave partial blocks.
    const QVector<JpegScan> dcInSteps = {{{0, 1, 2}, 0, 0, 0, 2}, {{0}, 1, 63, 0, 1}, {{0, 1, 2}, 0, 0, 2, 1},
                                         {{1}, 1, 63, 0, 0},      {{2}, 1, 63, 0, 0}, {{0, 1, 2}, 0, 0, 1, 0},
                                         {{0}, 1, 63, 1, 0}};
    const QVector<JpegScan> greyInSteps = {
        {{0}, 0, 0, 0, 2}, {{0}, 1, 63, 0, 1}, {{0}, 0, 0, 2, 1}, {{0}, 0, 0, 1, 0}, {{0}, 1, 63, 1, 0}};
    const QImage odd = PhotoLike(QSize(45, 27), 3, 80);
    for (const char* sampling : {"420", "422", "444", "grey"}) {
        for (bool steps : {false, true}) {
            JpegOptions p = base;
            p.progressive = true;
            p.lumaSampling = QByteArray(sampling) == "422"   ? QSize(2, 1)
                             : QByteArray(sampling) == "444" ? QSize(1, 1)
                                                             : QSize(2, 2);
            p.grey = QByteArray(sampling) == "grey";
            if (steps) {
                p.scans = p.grey ? greyInSteps : dcInSteps;
                p.restartInterval = 2;
            }
            save("jpegdc",
                 QStringLiteral("%1%2.jpg")
                     .arg(QLatin1String(sampling), steps ? QStringLiteral("-steps") : QString()),
                 EncodeJpeg(odd, p));
        }
    }

    saveImage("bmp", QStringLiteral("rgb.bmp"), pattern);
    saveImage("bmp", QStringLiteral("indexed.bmp"), pattern.convertToFormat(QImage::Format_Indexed8));
    saveImage("bmp", QStringLiteral("mono.bmp"), pattern.convertToFormat(QImage::Format_Mono));
    saveImage("bmp", QStringLiteral("large.bmp"), Pattern(QSize(300, 200), 25));

    save("gif", QStringLiteral("pattern.gif"), EncodeGif(pattern));
    save("gif", QStringLiteral("gradient.gif"), EncodeGif(gradient));
    save("gif", QStringLiteral("two-colours.gif"), EncodeGif(pattern.convertToFormat(QImage::Format_Mono)));

    saveImage("ico", QStringLiteral("pattern.ico"), Pattern(QSize(16, 16), 2));
    QImage clear(32, 32, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x)
            clear.setPixel(x, y, qRgba(200, 30, 30, 255));
    saveImage("ico", QStringLiteral("transparent.ico"), clear);
    saveImage("ico", QStringLiteral("indexed.ico"),
              Pattern(QSize(24, 24), 3).convertToFormat(QImage::Format_Indexed8));

    // Today's kinds, with and without an orientation and transparency.
    const auto encoded = [](const QImage& image, const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter(&buffer, format).write(image);
        return bytes;
    };
    save("png", QStringLiteral("pattern.png"), encoded(pattern, "png"));
    save("png", QStringLiteral("transparent.png"), encoded(clear, "png"));
    save("png", QStringLiteral("deep.png"), encoded(gradient.convertToFormat(QImage::Format_RGBA64), "png"));
    // Large enough for a thumbnail to read it small, row by row.
    const QImage wide = Pattern(QSize(480, 360), 4);
    save("png", QStringLiteral("read-small.png"), encoded(wide, "png"));
    save("png", QStringLiteral("read-small-palette.png"),
         encoded(wide.convertToFormat(QImage::Format_Indexed8), "png"));
    save("png", QStringLiteral("read-small-deep.png"),
         encoded(wide.convertToFormat(QImage::Format_RGBA64), "png"));
    save("webp", QStringLiteral("pattern.webp"), encoded(pattern, "webp"));
    save("webp", QStringLiteral("transparent.webp"), encoded(clear, "webp"));
    save("tif", QStringLiteral("pattern.tif"), encoded(pattern, "tiff"));
    save("tif", QStringLiteral("gradient.tif"), encoded(gradient, "tiff"));
    save("tif", QStringLiteral("reduced-page.tif"),
         TiffWithPages({gradient, gradient.scaled(gradient.size() / 8)}, 6, true));
    // Large enough for a thumbnail to read them small, a band at a time, and
    // compressed to stay within the fuzzer's input length.
    const auto lzwTiff = [](const QImage& image, QImageIOHandler::Transformations turn) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "tiff");
        writer.setCompression(1);
        writer.setTransformation(turn);
        writer.write(image);
        return bytes;
    };
    save("tif", QStringLiteral("read-small.tif"), lzwTiff(wide, QImageIOHandler::TransformationNone));
    save("tif", QStringLiteral("read-small-alpha.tif"),
         lzwTiff(wide.convertToFormat(QImage::Format_ARGB32), QImageIOHandler::TransformationNone));
    save("tif", QStringLiteral("read-small-turned.tif"),
         lzwTiff(wide, QImageIOHandler::TransformationRotate90));
    save("svg", QStringLiteral("shapes.svg"),
         "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' width='60' "
         "height='40'><rect width='30' height='40' fill='#208040'/><circle cx='45' cy='20' r='12'/>"
         "<image width='10' height='10' xlink:href='data:image/png;base64,AAAA'/>"
         "<text x='2' y='38'>x</text></svg>");
    save("jpg", QStringLiteral("turned.jpg"), JpegWithOrientation(pattern, 6));
    // Found by the webp target: 206 bytes claiming a 5920 x 12598 picture
    // with alpha, whose alpha plane libwebp allocated whatever size was read.
    save(
        "webp", QStringLiteral("claims-huge-alpha.webp"),
        QByteArray::fromHex(
            "414c504816000000110f30ff1111424c43e85fda6d0a44f47f02e8f5960356503820460000003003009d012a20d736b1"
            "42ec642c2c0006bec795896605fe221231082ebb4b5055b1853d759d26cae7e15edbe9e3f9b13ad736b142ec642c2c00"
            "06bec795896605fe222ce196e0d5e746ff6506667ca690a3962c2c2e1a371a107287bf33d60000000000000000000000"
            "200002003425a001d803e400caf94b0817e28c7577f8e5b0643000fefa5dfffec83ffec663fff5fb73ffeb27fffb49fe"
            "3fe8f008df6e924915bb4be00000"));
    // Found by the png target: an eXIf chunk claiming 512 MB in a file of a
    // hundred bytes, which libpng allocated before reading it. Kept as a seed
    // so the run starts with it.
    {
        QByteArray claim = encoded(pattern, "png").left(33);
        claim += QByteArray::fromHex("20000009") + "eXIf" + QByteArray(70, '\0');
        save("png", QStringLiteral("claims-huge-exif.png"), claim);
    }
    // Found by the png target: a chunk claiming 32 MB in a file of thirty
    // bytes, which the chunk walk of a thumbnail read small allocated before
    // reading it.
    {
        QByteArray claim = encoded(wide, "png").left(33);
        claim += QByteArray::fromHex("01fffff5") + "tEXt" + QByteArray(12, 'x');
        save("png", QStringLiteral("claims-a-large-chunk.png"), claim);
    }
    return written == tried ? 0 : 1;
}
