// What applying colour profiles costs: current-folder thumbnail runs over
// 12-megapixel photographs carrying an Adobe RGB (1998) profile, against runs
// over the same photographs without one (the same pixel data, only the APP2
// segments differ), alternating, a fresh catalog each time. Then the
// conversion alone, by the program's path, by Little CMS and by Qt's
// QColorSpace, at the size a thumbnail is decoded at and at full size.
//
//   COUNT=48 PROGRESSIVE_COUNT=0 bench/prepare-photos /tmp/tarnivo-photos
//   cmake --build build --target bench_colourrun
//   QT_QPA_PLATFORM=offscreen build/bench/bench_colourrun [FOLDER]
//
// ROUNDS (default 3) runs of each kind; LIMIT (default 40) photographs. Run
// by hand, not a test.

#include "ProcessMemory.h"
#include "catalog/ProgramFixture.h"
#include "codecs/ColourProfile.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QApplication>
#include <QColorSpace>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTextStream>

#include <lcms2.h>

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

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The JPEG with the profile in APP2 segments right after its start.
QByteArray WithProfile(const QByteArray& jpeg, const QByteArray& icc)
{
    constexpr qsizetype kPart = 65519 - 14;
    const int parts = int((icc.size() + kPart - 1) / kPart);
    QByteArray out = jpeg.left(2);
    for (int k = 0; k < parts; ++k) {
        const QByteArray part = icc.mid(k * kPart, kPart);
        const int length = int(part.size()) + 16;
        out.append("\xFF\xE2", 2).append(char(length >> 8)).append(char(length & 0xFF));
        out.append("ICC_PROFILE\0", 12).append(char(k + 1)).append(char(parts));
        out.append(part);
    }
    return out + jpeg.mid(2);
}

struct Range
{
    double low = 1e300, high = -1e300;
    void Add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    QString Text(int decimals = 2) const
    {
        return QString::number(low, 'f', decimals) + "–" + QString::number(high, 'f', decimals);
    }
};

// Milliseconds a picture takes to convert, over a few tries: by the
// program's own path, by Little CMS with its 8-bit optimisation and without
// it (what the program uses for profiles Qt cannot read), and by Qt's
// QColorSpace.
void TimeConversions(QTextStream& out, const QImage& picture, const QByteArray& icc)
{
    Range ours, lcms, exact, qt;
    const QColorSpace from = QColorSpace::fromIccProfile(icc);
    cmsHPROFILE source = cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM fast = cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                            cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA);
    cmsHTRANSFORM slow = cmsCreateTransform(source, TYPE_BGRA_8, srgb, TYPE_BGRA_8, INTENT_PERCEPTUAL,
                                            cmsFLAGS_NOCACHE | cmsFLAGS_COPY_ALPHA | cmsFLAGS_NOOPTIMIZE);
    const auto byLcms = [&picture](cmsHTRANSFORM t) {
        QImage a = picture.copy();
        QElapsedTimer timer;
        timer.start();
        for (int y = 0; y < a.height(); ++y)
            cmsDoTransform(t, a.scanLine(y), a.scanLine(y), cmsUInt32Number(a.width()));
        return timer.nsecsElapsed() / 1e6;
    };
    for (int k = 0; k < 5; ++k) {
        QImage a = picture.copy();
        QElapsedTimer t;
        t.start();
        ConvertColours(a, icc);
        ours.Add(t.nsecsElapsed() / 1e6);
        lcms.Add(byLcms(fast));
        if (k < 2)
            exact.Add(byLcms(slow));
        QImage b = picture.copy();
        b.setColorSpace(from);
        t.start();
        b.convertToColorSpace(QColorSpace::SRgb);
        qt.Add(t.nsecsElapsed() / 1e6);
    }
    cmsDeleteTransform(fast);
    cmsDeleteTransform(slow);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    out << "  " << picture.width() << " x " << picture.height() << ": the program's " << ours.Text()
        << " ms, Little CMS " << lcms.Text() << " ms (unoptimised " << exact.Text() << " ms), QColorSpace "
        << qt.Text() << " ms\n";
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString source = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/tarnivo-photos");
    const int rounds =
        qEnvironmentVariableIntValue("ROUNDS") > 0 ? qEnvironmentVariableIntValue("ROUNDS") : 3;
    const int limit = qEnvironmentVariableIntValue("LIMIT") > 0 ? qEnvironmentVariableIntValue("LIMIT") : 40;
    QTextStream out(stdout);
    const QStringList photos = Photos(source).mid(0, limit);
    const QByteArray icc = ReadAll(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
    if (photos.isEmpty() || icc.isEmpty()) {
        std::fprintf(stderr, "no photographs in %s (bench/prepare-photos) or no colord-data profile\n",
                     qPrintable(source));
        return 1;
    }
    TestEnv env;
    ScriptedPrompter prompter;
    SetPrompter(&prompter);
    const QString plain = env.Work("plain") + "/";
    const QString adobe = env.Work("adobe") + "/";
    for (const QString& p : photos) {
        const QByteArray jpeg = ReadAll(p);
        const QString name = QFileInfo(p).fileName();
        QFile a(plain + name), b(adobe + name);
        if (!a.open(QIODevice::WriteOnly) || a.write(jpeg) != jpeg.size() || !b.open(QIODevice::WriteOnly) ||
            b.write(WithProfile(jpeg, icc)) != jpeg.size() + icc.size() + 18)
            return 1;
    }
    if (JpegColourProfile(ReadAll(adobe + QFileInfo(photos[0]).fileName())) != icc) {
        std::fprintf(stderr, "the profile did not go in whole\n");
        return 1;
    }

    Program p;
    out << photos.size() << " photographs from " << source << ", " << QThread::idealThreadCount()
        << " cores\n";
    Range seconds[2], cpu[2], ratio, cpuRatio;
    for (int round = 0; round < rounds; ++round) {
        double s[2] = {}, c[2] = {};
        for (int side = 0; side < 2; ++side) {
            const QString folder = side == 0 ? plain : adobe;
            QFile::remove(p.paths.catalogPath);
            CatalogDb::CreateCatalog(p.paths.catalogPath);
            if (!p.Open(folder))
                return 1;
            const double cpu0 = ProcessCpuSeconds();
            QElapsedTimer t;
            t.start();
            p.window.Menus().Action("ThumbSakusei")->trigger();
            s[side] = t.elapsed() / 1000.0;
            c[side] = ProcessCpuSeconds() - cpu0;
            if (p.commands->LastRunMade() != photos.size()) {
                std::fprintf(stderr, "run made %d of %lld\n", p.commands->LastRunMade(),
                             static_cast<long long>(photos.size()));
                return 1;
            }
            seconds[side].Add(s[side]);
            cpu[side].Add(c[side]);
        }
        ratio.Add(s[1] / s[0]);
        cpuRatio.Add(c[1] / c[0]);
        out << "  round " << round + 1 << ": without a profile " << QString::number(s[0], 'f', 2) << " s ("
            << QString::number(c[0], 'f', 2) << " s processor), Adobe RGB " << QString::number(s[1], 'f', 2)
            << " s (" << QString::number(c[1], 'f', 2) << " s processor)\n";
        out.flush();
    }
    out << "run: without " << seconds[0].Text() << " s, with " << seconds[1].Text() << " s, with / without "
        << ratio.Text() << "; processor with / without " << cpuRatio.Text() << "\n";

    out << "conversion alone, Adobe RGB to sRGB:\n";
    const QImage full =
        DecodePicture(plain + QFileInfo(photos[0]).fileName()).convertToFormat(QImage::Format_RGB32);
    TimeConversions(out, full.scaled(full.size() / 8), icc);
    TimeConversions(out, full, icc);
    return 0;
}
