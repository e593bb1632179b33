// Writes the starting corpus of the camera's record fuzz target with the
// tests' writers (exiftool over the tests' pictures): <folder>/record.
#include "common/TestCameraRecord.h"
#include "common/TestModernFiles.h"
#include "common/TestPictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>

#include <cstdio>

using namespace TestPictures;

// Writes a JPEG with a full record first, then makes PNG, WebP, TIFF and HEIC pictures and copies
// the JPEG's record into them, so the JPEG has to come before the rest. A failure passed to check
// is printed and counted while the run goes on, and one is enough for exit code 1. Without a
// folder argument the program ends with 2.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("record")) || !out.cd(QStringLiteral("record")))
        return 1;
    int failed = 0;
    const auto check = [&](const QString& why) {
        if (!why.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            ++failed;
        }
    };
    const QString jpeg = out.filePath(QStringLiteral("full.jpg"));
    check(TestCameraRecord::WriteFullJpeg(jpeg));
    // The same record copied into the other kinds that carry EXIF.
    const auto copyRecord = [&](const QString& path) { return TestCameraRecord::CopyRecord(jpeg, path); };
    QImage image = Pattern({24, 16});
    image.setText(QStringLiteral("Title"), QStringLiteral("Harbour"));
    // Outside Latin-1, so a PNG cannot hold it in a plain tEXt chunk.
    image.setText(QStringLiteral("Author"), QStringLiteral("山田 太郎"));
    image.setText(QStringLiteral("Comment"), QString(120, QLatin1Char('c')));
    for (const char* format : {"png", "webp", "tif"}) {
        const QString path = out.filePath(QStringLiteral("full.") + QLatin1String(format));
        QImageWriter writer(path, format);
        if (!writer.write(image)) {
            check(QStringLiteral("cannot write ") + path);
            // Without a picture there is nothing to copy the record into; the other formats are
            // still made.
            continue;
        }
        check(copyRecord(path));
    }
    const QString heif = out.filePath(QStringLiteral("full.heic"));
    check(TestModernFiles::WriteHeif(Pattern({48, 32}), heif, {false, 6}));
    check(copyRecord(heif));
    // A bare profile, because the target also gives its whole input to the profile-name reader.
    QFile icc(out.filePath(QStringLiteral("v4.icc")));
    if (icc.open(QIODevice::WriteOnly))
        icc.write(TestCameraRecord::ProfileNamedV4(
            {{"en", QStringLiteral("Wide")}, {"ja", QStringLiteral("広色域")}}));
    return failed == 0 ? 0 : 1;
}
