#include "TestEnv.h"
#include "catalog/Thumbnailer.h"
#include "codecs/ColourProfile.h"
#include "codecs/FileKind.h"
#include "codecs/Pictures.h"
#include "print/PrintPicture.h"
#include "viewer/PictureLoad.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <lcms2.h>
#include <zlib.h>

namespace {

const QString kIccFolder = QStringLiteral("/usr/share/color/icc/colord/");

// The chart's patches, in sRGB before ImageMagick puts them into the
// chart's space: red, green, blue, orange, grey.
const QRgb kPatches[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(255, 128, 0),
                         qRgb(128, 128, 128)};
constexpr int kPatchCount = 5;
constexpr int kPatch = 48;

QImage SrgbChart(const QRgb* patches = kPatches)
{
    QImage chart(kPatch * kPatchCount, kPatch, QImage::Format_RGB32);
    for (int k = 0; k < kPatchCount; ++k)
        for (int y = 0; y < kPatch; ++y)
            for (int x = 0; x < kPatch; ++x)
                chart.setPixel(k * kPatch + x, y, patches[k]);
    return chart;
}

// Colours inside every space's gamut, which a conversion moves.
const QRgb kMidPatches[] = {qRgb(200, 100, 50), qRgb(90, 190, 110), qRgb(60, 70, 170), qRgb(230, 200, 60),
                            qRgb(40, 40, 40)};

QString Run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("convert"), args);
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QString::fromLocal8Bit(p.readAllStandardError()) + QStringLiteral(" (convert ") +
               args.join(' ') + ')';
    return QString();
}

// The centre of each patch of a chart of width w as a picture shows it.
QList<QRgb> PatchColours(const QImage& picture)
{
    QList<QRgb> colours;
    for (int k = 0; k < kPatchCount; ++k) {
        const double step = double(picture.width()) / kPatchCount;
        colours.append(picture.pixel(int(step * (k + 0.5)), picture.height() / 2));
    }
    return colours;
}

QString Within(const QList<QRgb>& got, const QList<QRgb>& want, int levels)
{
    for (int k = 0; k < got.size(); ++k) {
        const QRgb g = got[k], w = want[k];
        if (std::abs(qRed(g) - qRed(w)) > levels || std::abs(qGreen(g) - qGreen(w)) > levels ||
            std::abs(qBlue(g) - qBlue(w)) > levels)
            return QStringLiteral("patch %1: %2,%3,%4 instead of %5,%6,%7")
                .arg(k)
                .arg(qRed(g))
                .arg(qGreen(g))
                .arg(qBlue(g))
                .arg(qRed(w))
                .arg(qGreen(w))
                .arg(qBlue(w));
    }
    return QString();
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The picture's pixels as Qt's own readers give them, without a conversion.
QImage RawPixels(const QString& path)
{
    QImageReader reader(path);
    reader.setAutoTransform(false);
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

int SampleThrough(const cmsUInt16Number in[], cmsUInt16Number out[], void* transform)
{
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), in, out, 1);
    return TRUE;
}

// A version 4 input profile that holds the matrix profile at path as a
// lookup table to Lab alone, as scanners and some cameras carry them.
QByteArray LutProfile(const QString& path)
{
    const QByteArray matrixIcc = ReadAll(path);
    cmsHPROFILE matrix = cmsOpenProfileFromMem(matrixIcc.constData(), cmsUInt32Number(matrixIcc.size()));
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    cmsHTRANSFORM toLab = cmsCreateTransform(matrix, TYPE_RGB_16, lab, TYPE_Lab_16,
                                             INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE);
    cmsHPROFILE out = cmsCreateProfilePlaceholder(nullptr);
    cmsSetProfileVersion(out, 4.3);
    cmsSetDeviceClass(out, cmsSigInputClass);
    cmsSetColorSpace(out, cmsSigRgbData);
    cmsSetPCS(out, cmsSigLabData);
    cmsPipeline* pipe = cmsPipelineAlloc(nullptr, 3, 3);
    cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 33, 3, 3, nullptr);
    cmsStageSampleCLut16bit(clut, SampleThrough, toLab, 0);
    // The table between curves (here straight), as the profile format wants it.
    cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsPipelineInsertStage(pipe, cmsAT_END, clut);
    cmsPipelineInsertStage(pipe, cmsAT_END, cmsStageAllocToneCurves(nullptr, 3, nullptr));
    cmsWriteTag(out, cmsSigAToB0Tag, pipe);
    cmsWriteTag(out, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsMLU* name = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(name, "en", "US", "ProPhoto by lookup table");
    cmsWriteTag(out, cmsSigProfileDescriptionTag, name);
    QByteArray bytes;
    cmsUInt32Number size = 0;
    if (cmsSaveProfileToMem(out, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(out, bytes.data(), &size);
    }
    cmsMLUfree(name);
    cmsPipelineFree(pipe);
    cmsCloseProfile(out);
    cmsDeleteTransform(toLab);
    cmsCloseProfile(lab);
    cmsCloseProfile(matrix);
    return bytes;
}

void Put16(QByteArray& b, quint16 v)
{
    b.append(char(v & 0xFF)).append(char(v >> 8));
}

void Put32(QByteArray& b, quint32 v)
{
    Put16(b, quint16(v & 0xFFFF));
    Put16(b, quint16(v >> 16));
}

void PutEntry(QByteArray& b, quint16 tag, quint16 type, quint32 count, quint32 value)
{
    Put16(b, tag);
    Put16(b, type);
    Put32(b, count);
    Put32(b, value);
}

// An APP1 EXIF segment as a camera set to Adobe RGB writes it: colour space
// "uncalibrated" and the interoperability index R03.
QByteArray AdobeRgbExifSegment()
{
    QByteArray tiff("II*\0", 4);
    Put32(tiff, 8);
    Put16(tiff, 1); // IFD0: the EXIF directory's place
    PutEntry(tiff, 0x8769, 4, 1, 26);
    Put32(tiff, 0);
    Put16(tiff, 2); // EXIF: colour space, the interoperability directory's place
    PutEntry(tiff, 0xA001, 3, 1, 0xFFFF);
    PutEntry(tiff, 0xA005, 4, 1, 56);
    Put32(tiff, 0);
    Put16(tiff, 1); // interoperability: "R03"
    tiff.append(QByteArray("\x01\x00\x02\x00\x04\x00\x00\x00R03\0", 12));
    Put32(tiff, 0);
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF));
    return segment + body;
}

struct KindsOn
{
    KindsOn() { SetOtherPictureKinds(true); }
    ~KindsOn()
    {
        SetOtherPictureKinds(false);
        SetColourManagement(true);
        SetScreenProfile(QByteArray());
    }
};

} // namespace

class TestColourProfile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

    // The chart in the profile's space, written as kind by ImageMagick. The
    // lookup-table profile (made by initTestCase) only reads pictures: its
    // chart is the ProPhoto one with that profile put in the place of its own.
    QString MakeChart(const QString& profile, const QString& suffix)
    {
        const QString source = Path(QStringLiteral("srgb.png"));
        if (!QFile::exists(source) && !SrgbChart().save(source))
            return QString();
        const bool lut = profile == QLatin1String("LutProPhoto");
        const QString space = lut ? QStringLiteral("ProPhotoRGB") : profile;
        const QString chart = Path(space + QStringLiteral(".") + suffix);
        QString failed = Run({source, QStringLiteral("-profile"), kIccFolder + QStringLiteral("sRGB.icc"),
                              QStringLiteral("-profile"), kIccFolder + space + QStringLiteral(".icc"),
                              QStringLiteral("-quality"), QStringLiteral("100"), chart});
        if (!failed.isEmpty() || !lut)
            return failed.isEmpty() ? chart : QString();
        const QString lutChart = Path(profile + QStringLiteral(".") + suffix);
        failed = Run({chart, QStringLiteral("+profile"), QStringLiteral("icc"), QStringLiteral("-profile"),
                      Path(QStringLiteral("LutProPhoto.icc")), QStringLiteral("-quality"),
                      QStringLiteral("100"), lutChart});
        return failed.isEmpty() ? lutChart : QString();
    }

    // ImageMagick's own conversion of the file to target.
    static QList<QRgb> Expected(const QString& chart, const QString& target)
    {
        const QString out = chart + QStringLiteral(".expected.png");
        if (!Run({chart, QStringLiteral("-profile"), kIccFolder + target, QStringLiteral("-strip"), out})
                 .isEmpty())
            return {};
        return PatchColours(QImage(out).convertToFormat(QImage::Format_RGB32));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY2(QFile::exists(kIccFolder + QStringLiteral("ProPhotoRGB.icc")),
                 "colord-data's profiles are needed (scripts/setup)");
        const QByteArray lut = LutProfile(kIccFolder + QStringLiteral("ProPhotoRGB.icc"));
        QVERIFY(!lut.isEmpty());
        QVERIFY(!QColorSpace::fromIccProfile(lut).isValid()); // Qt cannot take it: Little CMS does
        QVERIFY(Write(Path(QStringLiteral("LutProPhoto.icc")), lut));
    }

    // Charts in ProPhoto and Adobe RGB, embedded as each kind keeps a
    // profile, come out in the thumbnail and the viewer as ImageMagick
    // converts them, and in their raw numbers with the choice off.
    void chartsAreConverted_data()
    {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("screen"); // the screen's profile; empty for none (sRGB)
        for (const char* profile : {"ProPhotoRGB", "AdobeRGB1998"})
            for (const char* suffix : {"jpg", "png", "tif", "webp"})
                QTest::addRow("%s %s", profile, suffix) << profile << suffix << QString();
        for (const char* suffix : {"jpg", "png"})
            QTest::addRow("ProPhoto by lookup table %s", suffix) << "LutProPhoto" << suffix << QString();
        QTest::newRow("ProPhotoRGB jpg on an Adobe RGB screen") << "ProPhotoRGB"
                                                                << "jpg"
                                                                << "AdobeRGB1998.icc";
    }
    void chartsAreConverted()
    {
        QFETCH(QString, profile);
        QFETCH(QString, suffix);
        QFETCH(QString, screen);
        KindsOn kinds;
        const QString chart = MakeChart(profile, suffix);
        QVERIFY2(!chart.isEmpty(), "ImageMagick could not write the chart");
        if (!screen.isEmpty())
            SetScreenProfile(ReadAll(kIccFolder + screen));
        const QList<QRgb> want = Expected(chart, screen.isEmpty() ? QStringLiteral("sRGB.icc") : screen);
        QCOMPARE(want.size(), kPatchCount);

        const QImage viewed = LoadPictureScaled(chart, 1.0);
        QCOMPARE(viewed.size(), QSize(kPatch * kPatchCount, kPatch));
        const QString viewerOff = Within(PatchColours(viewed), want, 2);
        QVERIFY2(viewerOff.isEmpty(), qPrintable(QStringLiteral("viewer: ") + viewerOff));

        ThumbnailCell cell;
        cell.widthTwips = 200 * 15;
        const ThumbnailResult thumb = MakeThumbnail(chart, cell);
        QVERIFY(thumb.ok);
        const QString thumbOff =
            Within(PatchColours(thumb.thumbnail.convertToFormat(QImage::Format_RGB32)), want, 2);
        QVERIFY2(thumbOff.isEmpty(), qPrintable(QStringLiteral("thumbnail: ") + thumbOff));

        // Off: the numbers the file holds, as if they were sRGB.
        SetColourManagement(false);
        const QList<QRgb> raw = PatchColours(LoadPictureScaled(chart, 1.0));
        QVERIFY(Within(raw, want, 2).size() > 0);
        if (suffix != QLatin1String("webp"))
            QVERIFY2(Within(raw, PatchColours(RawPixels(chart)), 1).isEmpty(),
                     qPrintable(Within(raw, PatchColours(RawPixels(chart)), 1)));
    }

    // A PNG that names its space by gAMA and cHRM alone is converted from
    // that space (Qt's own conversion the reference); 1/2.2 with sRGB's
    // primaries is sRGB and stays as it is.
    void pngGammaAndChromaticities_data()
    {
        QTest::addColumn<double>("gamma"); // as gAMA stores it: the encoding exponent
        QTest::addColumn<bool>("adobePrimaries");
        QTest::addColumn<bool>("untouched");
        QTest::newRow("Adobe RGB primaries, 1/2.2") << 1 / 2.2 << true << false;
        QTest::newRow("sRGB primaries, linear") << 1.0 << false << false;
        QTest::newRow("sRGB primaries, 1/2.2") << 1 / 2.2 << false << true;
    }
    void pngGammaAndChromaticities()
    {
        QFETCH(double, gamma);
        QFETCH(bool, adobePrimaries);
        QFETCH(bool, untouched);
        KindsOn kinds;
        const QImage chart = SrgbChart(kMidPatches);
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(chart.save(&buffer, "png"));
        }
        QVERIFY(png.indexOf("iCCP") < 0 && png.indexOf("sRGB") < 0);
        const auto chunk = [](const char* type, const QList<quint32>& values) {
            QByteArray body(type, 4);
            for (quint32 v : values) {
                const quint32 big = qToBigEndian(v);
                body.append(reinterpret_cast<const char*>(&big), 4);
            }
            QByteArray out;
            const quint32 length = qToBigEndian(quint32(body.size() - 4));
            const quint32 crc = qToBigEndian(
                quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
            return out.append(reinterpret_cast<const char*>(&length), 4)
                .append(body)
                .append(reinterpret_cast<const char*>(&crc), 4);
        };
        const QList<quint32> white{31270, 32900};
        const QList<quint32> primaries = adobePrimaries
                                             ? QList<quint32>{64000, 33000, 21000, 71000, 15000, 6000}
                                             : QList<quint32>{64000, 33000, 30000, 60000, 15000, 6000};
        // After IHDR (8 + 25 bytes).
        png.insert(33,
                   chunk("gAMA", {quint32(std::lround(gamma * 100000))}) + chunk("cHRM", white + primaries));
        const QString file = Path(QStringLiteral("gamma.png"));
        QVERIFY(Write(file, png));

        QImage want = chart;
        if (!untouched) {
            const auto xy = [&](int k) {
                return QPointF(primaries[k] / 100000.0, primaries[k + 1] / 100000.0);
            };
            want.setColorSpace(QColorSpace(QPointF(0.3127, 0.3290), xy(0), xy(2), xy(4),
                                           QColorSpace::TransferFunction::Gamma, float(1 / gamma)));
            want.convertToColorSpace(QColorSpace::SRgb);
        }
        const QImage shown = LoadPictureScaled(file, 1.0);
        const QString off = Within(PatchColours(shown), PatchColours(want), untouched ? 0 : 2);
        QVERIFY2(off.isEmpty(), qPrintable(off));
        if (!untouched)
            QVERIFY(!Within(PatchColours(shown), PatchColours(chart), 2).isEmpty());
    }

    // A printed page is sRGB whatever the screen's profile is.
    void printedPageIsSrgb()
    {
        KindsOn kinds;
        const QString chart = MakeChart(QStringLiteral("ProPhotoRGB"), QStringLiteral("jpg"));
        QVERIFY(!chart.isEmpty());
        SetScreenProfile(ReadAll(kIccFolder + QStringLiteral("AdobeRGB1998.icc")));
        QString error;
        const QImage page = LoadPrintPicture(chart, &error);
        QVERIFY2(!page.isNull(), qPrintable(error));
        const QString pageOff = Within(PatchColours(page), Expected(chart, QStringLiteral("sRGB.icc")), 2);
        QVERIFY2(pageOff.isEmpty(), qPrintable(pageOff));
        const QString screenOff = Within(PatchColours(LoadPictureScaled(chart, 1.0)),
                                         Expected(chart, QStringLiteral("AdobeRGB1998.icc")), 2);
        QVERIFY2(screenOff.isEmpty(), qPrintable(screenOff));
    }

    // A picture without a profile (or one whose PNG says sRGB) is left as
    // decoded, byte for byte.
    void pictureWithoutProfileIsUntouched_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("options"); // ImageMagick's, as it writes the file
        QTest::newRow("jpg") << "jpg" << QStringList{"-strip"};
        QTest::newRow("png") << "png" << QStringList{"-strip"};
        QTest::newRow("png with sRGB chunk") << "png" << QStringList{"-intent", "Perceptual"};
        QTest::newRow("webp") << "webp" << QStringList{"-strip"};
    }
    void pictureWithoutProfileIsUntouched()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, options);
        KindsOn kinds;
        const QString source = Path(QStringLiteral("plain-source.png"));
        QVERIFY(SrgbChart().save(source));
        const QString file =
            Path(QStringLiteral("plain-%1.%2").arg(QTest::currentDataTag()).arg(suffix)).replace(' ', '_');
        QVERIFY2(Run(QStringList{source} + options + QStringList{file}).isEmpty(), "convert failed");
        QVERIFY(PngColourProfile(ReadAll(file)).isEmpty() && JpegColourProfile(ReadAll(file)).isEmpty() &&
                WebpColourProfile(ReadAll(file)).isEmpty());
        // A screen profile of another space must not touch it either.
        SetScreenProfile(ReadAll(kIccFolder + QStringLiteral("AdobeRGB1998.icc")));
        const QImage on = DecodePicture(file);
        SetColourManagement(false);
        const QImage off = DecodePicture(file);
        QVERIFY(!on.isNull());
        QCOMPARE(on.format(), off.format());
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(on.constBits()), on.sizeInBytes()),
                 QByteArray(reinterpret_cast<const char*>(off.constBits()), off.sizeInBytes()));
    }

    // A profile that cannot be read is passed over: the picture shows its raw
    // numbers and no error.
    void damagedProfileIsPassedOver_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("jpg") << "jpg";
        QTest::newRow("png") << "png";
    }
    void damagedProfileIsPassedOver()
    {
        QFETCH(QString, suffix);
        KindsOn kinds;
        const QString chart = MakeChart(QStringLiteral("ProPhotoRGB"), suffix);
        QVERIFY(!chart.isEmpty());
        QByteArray bytes = ReadAll(chart);
        const QString damaged = Path(QStringLiteral("damaged.") + suffix);
        if (suffix == QLatin1String("jpg")) {
            // The profile's header and tag table overwritten, the segment kept.
            const qsizetype at = bytes.indexOf(QByteArray("ICC_PROFILE\0", 12));
            QVERIFY(at > 0);
            for (qsizetype i = at + 14; i < at + 14 + 200; ++i)
                bytes[i] = char(0xA5);
        } else {
            // The iCCP chunk's compressed data cut up (its CRC is not checked).
            const qsizetype at = bytes.indexOf("iCCP");
            QVERIFY(at > 0);
            const quint32 length = qFromBigEndian<quint32>(bytes.constData() + at - 4);
            for (qsizetype i = at + 4 + 20; i < at + 4 + qsizetype(length); ++i)
                bytes[i] = char(i * 7);
        }
        QVERIFY(Write(damaged, bytes));
        QString error;
        const QImage on = DecodePicture(damaged, &error);
        QVERIFY2(!on.isNull(), qPrintable(error));
        SetColourManagement(false);
        const QImage off = DecodePicture(damaged);
        QCOMPARE(on, off);
        // Still a thumbnail, not a failed file.
        SetColourManagement(true);
        QVERIFY(MakeThumbnail(damaged, ThumbnailCell{}).ok);
    }

    // A photograph the camera marked Adobe RGB in EXIF alone is taken as
    // Adobe RGB.
    void exifAdobeRgbWithoutProfile()
    {
        KindsOn kinds;
        const QString chart = MakeChart(QStringLiteral("AdobeRGB1998"), QStringLiteral("jpg"));
        QVERIFY(!chart.isEmpty());
        const QList<QRgb> want = Expected(chart, QStringLiteral("sRGB.icc"));
        const QString bare = Path(QStringLiteral("exif-adobe.jpg"));
        // The profile taken out; EXIF's colour space "uncalibrated" and the
        // interoperability index R03 put in.
        QVERIFY(Run({chart, QStringLiteral("+profile"), QStringLiteral("icc"), bare}).isEmpty());
        QVERIFY(JpegColourProfile(ReadAll(bare)).isEmpty());
        QByteArray jpeg = ReadAll(bare);
        QVERIFY(jpeg.startsWith("\xFF\xD8"));
        jpeg.insert(2, AdobeRgbExifSegment());
        QVERIFY(Write(bare, jpeg));
        QVERIFY(ExifNamesAdobeRgb(ReadAll(bare)));
        const QString off = Within(PatchColours(LoadPictureScaled(bare, 1.0)), want, 2);
        QVERIFY2(off.isEmpty(), qPrintable(off));
    }
};

QTEST_GUILESS_MAIN(TestColourProfile)
#include "tst_colourprofile.moc"
