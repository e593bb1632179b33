// Writes the starting corpus of fuzz_colourprofile into <folder>/colourprofile:
// the profiles of colord-data, and small JPEG, PNG and WebP pictures carrying
// them as Qt's writers embed them, as the tests make them.
//   fuzz_colour_seeds <folder>
#include "common/TestPictures.h"

#include <QColorSpace>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fuzz_colour_seeds <folder>\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/colourprofile/");
    QDir().mkpath(out);
    const QString icc = QStringLiteral("/usr/share/color/icc/colord/");
    int written = 0;
    for (const char* name : {"ProPhotoRGB", "AdobeRGB1998", "sRGB", "WideGamutRGB"}) {
        QFile f(icc + name + QStringLiteral(".icc"));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QByteArray profile = f.readAll();
        written += TestPictures::WriteFile(out + name + QStringLiteral(".icc"), profile);
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(0xffc04020);
        picture.setColorSpace(QColorSpace::fromIccProfile(profile));
        for (const char* format : {"jpg", "png", "webp"})
            written += picture.save(out + name + QStringLiteral(".") + format, format);
    }
    // A PNG that describes its space by gAMA and cHRM alone.
    QImage gamma(8, 8, QImage::Format_RGB32);
    gamma.fill(0xff2080c0);
    gamma.setColorSpace(QColorSpace(QColorSpace::Primaries::AdobeRgb, 1.8f));
    written += gamma.save(out + QStringLiteral("gamma.png"), "png");
    std::printf("%d colour profile seeds in %s\n", written, qPrintable(out));
    return written > 0 ? 0 : 1;
}
