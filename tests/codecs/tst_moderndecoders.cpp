// HEIF/AVIF, JPEG XL and camera RAW decoding on files made here with the
// encoders Debian ships (heif-enc, cjxl, libheif's and libjxl's own encoders)
// and DNG files written by the tests: sizes, upright pixels, the smaller
// pictures a file carries, damaged files, the memory budget and cancelling.
#include "ProcessMemory.h"
#include "codecs/HeifDecoder.h"
#include "codecs/JxlDecoder.h"
#include "codecs/Pictures.h"
#include "codecs/RawDecoder.h"
#include "common/TestModernFiles.h"
#include "common/TestPictures.h"
#include "platform/HeapMemory.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace TestPictures;

namespace {

using Decoder = QImage (*)(const QString&, QSize, QSize*, QString*, const DecodeControl&);

Decoder DecoderFor(const QString& path)
{
    if (path.endsWith(QLatin1String(".jxl")))
        return DecodeJxlFile;
    if (path.endsWith(QLatin1String(".dng")))
        return DecodeRawFile;
    return DecodeHeifFile;
}

// The picture as a viewer shows a file that stores it with the EXIF
// orientation value (1 to 8).
QImage Oriented(const QImage& src, int orientation)
{
    const int w = src.width(), h = src.height();
    const bool swap = orientation >= 5;
    QImage out(swap ? QSize(h, w) : QSize(w, h), QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            QPoint s;
            switch (orientation) {
            case 2:
                s = {w - 1 - x, y};
                break;
            case 3:
                s = {w - 1 - x, h - 1 - y};
                break;
            case 4:
                s = {x, h - 1 - y};
                break;
            case 5:
                s = {y, x};
                break;
            case 6:
                s = {y, h - 1 - x};
                break;
            case 7:
                s = {w - 1 - y, h - 1 - x};
                break;
            case 8:
                s = {w - 1 - y, x};
                break;
            default:
                s = {x, y};
                break;
            }
            out.setPixel(x, y, src.pixel(s));
        }
    return out;
}

// The largest difference of a colour channel over a grid of points away
// from the edges (lossy codecs blur those), or 256 for different sizes.
int LargestDifference(const QImage& got, const QImage& want)
{
    if (got.size() != want.size())
        return 256;
    int worst = 0;
    for (int j = 1; j < 8; ++j)
        for (int i = 1; i < 8; ++i) {
            const QRgb a = got.pixel(got.width() * i / 8, got.height() * j / 8);
            const QRgb b = want.pixel(want.width() * i / 8, want.height() * j / 8);
            worst = std::max(
                {worst, qAbs(qRed(a) - qRed(b)), qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))});
        }
    return worst;
}

// Runs an encoder of the system; empty when it is not installed.
QString Run(const QString& tool, const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QStringLiteral("%1 is not installed").arg(tool);
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(p.readAllStandardError()));
    return QString();
}

} // namespace

class TestModernDecoders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QString Path(const QString& name) const { return dir_.filePath(name); }

    // A file of the kind its name ends in, of the picture, made by the
    // system's encoder from a PNG (HEIF, AVIF with heif-enc, JPEG XL with
    // cjxl) or written here (DNG, with the picture as its preview).
    // Returns why it could not be made, empty on success.
    QString Make(const QImage& picture, const QString& name, const QStringList& extra = {})
    {
        const QString path = Path(name);
        if (name.endsWith(QLatin1String(".dng")))
            return WriteFile(path, TestModernFiles::MakeDng(picture.scaled(picture.size() * 5 / 4), picture))
                       ? QString()
                       : QStringLiteral("cannot write the DNG");
        const QString png = Path(name + QStringLiteral(".png"));
        if (!picture.save(png, "PNG"))
            return QStringLiteral("cannot write the PNG");
        if (name.endsWith(QLatin1String(".jxl")))
            return Run(QStringLiteral("cjxl"), QStringList{png, path} + extra);
        return Run(QStringLiteral("heif-enc"), extra + QStringList{QStringLiteral("-o"), path, png});
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void heifPictures_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("alpha");
        QTest::newRow("heic") << "a.heic" << false;
        QTest::newRow("heif") << "a.heif" << false;
        QTest::newRow("avif") << "a.avif" << false;
        QTest::newRow("heic with alpha") << "alpha.heic" << true;
        QTest::newRow("avif with alpha") << "alpha.avif" << true;
    }
    void heifPictures()
    {
        QFETCH(QString, name);
        QFETCH(bool, alpha);
        QImage picture = Gradient(QSize(96, 64));
        if (alpha) {
            picture = picture.convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 48; ++x)
                    picture.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
        QStringList args{QStringLiteral("-q"), QStringLiteral("95")};
        if (name.endsWith(QLatin1String(".avif")))
            args << QStringLiteral("-A");
        const QString why = Make(picture, name, args);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QSize full;
        QString error;
        const QImage got = DecodeHeifFile(Path(name), QSize(), &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(got.size(), QSize(96, 64));
        QCOMPARE(full, QSize(96, 64));
        QCOMPARE(got.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (alpha) {
            QCOMPARE(qAlpha(got.pixel(10, 30)), 0);
            QCOMPARE(qAlpha(got.pixel(80, 30)), 255);
            QVERIFY(qAbs(qRed(got.pixel(80, 30)) - qRed(picture.pixel(80, 30))) <= 24);
        } else {
            QVERIFY2(LargestDifference(got, picture) <= 24,
                     qPrintable(QString::number(LargestDifference(got, picture))));
        }
    }

    void heifThumbnail_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("minSize");
        QTest::addColumn<QSize>("expected");
        const QSize thumb(64, 48), primary(400, 300);
        QTest::newRow("small cell reads the thumbnail") << "t.heic" << QSize(32, 32) << thumb;
        QTest::newRow("exactly the thumbnail") << "t.heic" << thumb << thumb;
        // The primary then, every sixth pixel of every sixth row of it.
        QTest::newRow("wider than the thumbnail") << "t.heic" << QSize(65, 10) << QSize(67, 50);
        QTest::newRow("taller than the thumbnail") << "t.heic" << QSize(10, 49) << QSize(67, 50);
        QTest::newRow("no least size") << "t.heic" << QSize() << primary;
        QTest::newRow("avif thumbnail") << "t.avif" << QSize(32, 32) << thumb;
    }
    void heifThumbnail()
    {
        QFETCH(QString, name);
        QFETCH(QSize, minSize);
        QFETCH(QSize, expected);
        const QImage picture = Gradient(QSize(400, 300));
        if (!QFile::exists(Path(name))) {
            QStringList args{QStringLiteral("-t"), QStringLiteral("64")};
            if (name.endsWith(QLatin1String(".avif")))
                args << QStringLiteral("-A");
            const QString why = Make(picture, name, args);
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
        }
        QSize full;
        QString error;
        const QImage got = DecodeHeifFile(Path(name), minSize, &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(got.size(), expected);
        QCOMPARE(full, QSize(400, 300));
        QVERIFY(LargestDifference(
                    got, picture.scaled(expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)) <= 32);
    }

    // A picture decoded whole for a thumbnail comes out as every n-th pixel of
    // every n-th row, the middle one of each block, of the whole decode.
    void heifDecodedWholeIsReadSmall()
    {
        const QString why =
            Make(TestPictures::PhotoLike(QSize(403, 301), 5), QStringLiteral("whole.heic"), {});
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QString error;
        QSize full;
        const QImage whole = DecodeHeifFile(Path(QStringLiteral("whole.heic")), QSize(), &full, &error, {});
        QVERIFY2(!whole.isNull(), qPrintable(error));
        QCOMPARE(whole.size(), QSize(403, 301));
        const QImage small =
            DecodeHeifFile(Path(QStringLiteral("whole.heic")), QSize(40, 30), &full, &error, {});
        QVERIFY2(!small.isNull(), qPrintable(error));
        QCOMPARE(full, QSize(403, 301));
        QCOMPARE(small.size(), QSize(41, 31));
        for (int y = 0; y < small.height(); ++y)
            for (int x = 0; x < small.width(); ++x)
                QCOMPARE(small.pixel(x, y),
                         whole.pixel(std::min(402, x * 10 + 5), std::min(300, y * 10 + 5)));
    }

    // A budget too small for the primary picture still gives the thumbnail
    // a cell asks for, and refuses the primary before decoding it.
    void heifThumbnailWithinBudget()
    {
        const QString path = Path(QStringLiteral("budget.heic"));
        const QString why = Make(Gradient(QSize(1600, 1200)), QStringLiteral("budget.heic"),
                                 {QStringLiteral("-t"), QStringLiteral("64")});
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        DecodeControl control;
        control.memoryBudget = QFileInfo(path).size() + 1024 * 1024;
        QSize full;
        QString error;
        const QImage thumb = DecodeHeifFile(path, QSize(32, 32), &full, &error, control);
        QVERIFY2(!thumb.isNull(), qPrintable(error));
        QCOMPARE(thumb.size(), QSize(64, 48));
        QCOMPARE(full, QSize(1600, 1200));
        QVERIFY(DecodeHeifFile(path, QSize(), nullptr, &error, control).isNull());
        QVERIFY2(error.contains(QStringLiteral("MB を超えます")), qPrintable(error));
    }

    // A HEIC whose header (its ispe box) names another size than its coded
    // picture fails: its size and pixels would disagree, and the budget was
    // checked for the size named.
    void heifSizeMismatch()
    {
        const QString why = Make(Gradient(QSize(96, 64)), QStringLiteral("lying.heic"));
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QFile file(Path(QStringLiteral("lying.heic")));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        const qsizetype ispe = bytes.indexOf("ispe");
        QVERIFY(ispe > 0);
        const char smaller[8] = {0, 0, 0, 64, 0, 0, 0, 48}; // after the box's version and flags
        bytes.replace(ispe + 8, 8, QByteArray(smaller, 8));
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();
        QString error;
        QSize full(-5, -5);
        QVERIFY(DecodeHeifFile(file.fileName(), QSize(), &full, &error, {}).isNull());
        QVERIFY2(error.contains(QLatin1String("96 x 64")), qPrintable(error));
        QCOMPARE(full, QSize(-5, -5));
    }

    void heifOrientation_data()
    {
        QTest::addColumn<int>("orientation");
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d", o) << o;
    }
    void heifOrientation()
    {
        QFETCH(int, orientation);
        const QImage picture = Gradient(QSize(96, 64));
        const QString path = Path(QStringLiteral("o%1.heic").arg(orientation));
        const QString why = TestModernFiles::WriteHeif(picture, path, {false, orientation});
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QSize full;
        QString error;
        // Whole: a thumbnail's read is that picture sampled (see above).
        const QImage got = DecodeHeifFile(path, QSize(), &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        const QImage want = Oriented(picture, orientation);
        QCOMPARE(got.size(), want.size());
        QCOMPARE(full, want.size());
        QVERIFY2(LargestDifference(got, want) <= 24,
                 qPrintable(QString::number(LargestDifference(got, want))));
    }

    void jxlPictures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("lossless") << QStringList{QStringLiteral("-d"), QStringLiteral("0")} << false << 0;
        QTest::newRow("lossless with alpha")
            << QStringList{QStringLiteral("-d"), QStringLiteral("0")} << true << 0;
        QTest::newRow("lossy") << QStringList{QStringLiteral("-d"), QStringLiteral("1")} << false << 24;
    }
    void jxlPictures()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, alpha);
        QFETCH(int, tolerance);
        QImage picture = PhotoLike(QSize(120, 80), 7, 16);
        if (alpha) {
            picture = picture.convertToFormat(QImage::Format_ARGB32);
            for (int x = 0; x < 120; ++x)
                picture.setPixel(x, 5, qRgba(10, 20, 30, x * 2));
        }
        const QString name = QStringLiteral("%1.jxl").arg(QTest::currentDataTag()).replace(' ', '_');
        const QString why = Make(picture, name, args);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QSize full;
        QString error;
        const QImage got = DecodeJxlFile(Path(name), QSize(16, 16), &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(full, QSize(120, 80));
        QCOMPARE(got.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (tolerance == 0)
            QVERIFY(SamePixels(got, picture));
        else
            QVERIFY2(LargestDifference(got, picture) <= tolerance,
                     qPrintable(QString::number(LargestDifference(got, picture))));
    }

    void jxlOrientation_data() { heifOrientation_data(); }
    void jxlOrientation()
    {
        QFETCH(int, orientation);
        const QImage picture = PhotoLike(QSize(60, 40), 3, 32);
        const QString path = Path(QStringLiteral("o%1.jxl").arg(orientation));
        const QString why = TestModernFiles::WriteJxl(picture, path, orientation);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QSize full;
        QString error;
        const QImage got = DecodeJxlFile(path, QSize(), &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        const QImage want = Oriented(picture, orientation);
        QCOMPARE(full, want.size());
        QVERIFY(SamePixels(got, want));
    }

    // A lossy file read for a thumbnail stops at the eighth-size picture when
    // that covers the least size asked for, upright as the whole one.
    void jxlReduced_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("minSize");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("eighth") << 1 << QSize(40, 40) << QSize(80, 60);
        QTest::newRow("eighth, turned") << 6 << QSize(40, 40) << QSize(60, 80);
        QTest::newRow("eighth too small") << 1 << QSize(100, 100) << QSize(640, 480);
    }
    void jxlReduced()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, minSize);
        QFETCH(QSize, expected);
        const QImage picture = Gradient(QSize(640, 480));
        const QString path = Path(QStringLiteral("reduced%1.jxl").arg(orientation));
        const QString why = TestModernFiles::WriteJxl(picture, path, orientation, false, 3);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QSize full;
        QString error;
        const QImage got = DecodeJxlFile(path, minSize, &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        const QImage want = Oriented(picture, orientation);
        QCOMPARE(full, want.size());
        QCOMPARE(got.size(), expected);
        QCOMPARE(got.format(), QImage::Format_RGB32);
        const QImage wantScaled = want.scaled(expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                      .convertToFormat(QImage::Format_RGB32);
        QVERIFY2(LargestDifference(got, wantScaled) <= 24,
                 qPrintable(QString::number(LargestDifference(got, wantScaled))));
    }

    // Thumbnails and whole pictures are the very pixels the library gives
    // when it turns the picture and renders into a full-size buffer: the
    // block middles of the coarse picture, or the whole one where that does
    // not cover the least size or the file has none (lossless).
    void jxlLibraryPixels_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("minSize");
        QTest::addColumn<QSize>("expected"); // upright
        for (int o = 1; o <= 8; ++o) {
            const bool swap = o >= 5;
            const QSize reduced = swap ? QSize(62, 82) : QSize(82, 62),
                        whole = swap ? QSize(490, 650) : QSize(650, 490);
            QTest::addRow("lossy %d, coarse", o) << o << false << false << QSize(10, 10) << reduced;
            QTest::addRow("lossy %d, coarse too small", o) << o << false << false << QSize(100, 100) << whole;
            QTest::addRow("lossy %d, whole", o) << o << false << false << QSize() << whole;
            QTest::addRow("lossless %d, thumbnail", o) << o << true << false << QSize(10, 10) << whole;
        }
        // The library codes no coarse picture first where there is alpha.
        QTest::newRow("lossy alpha, thumbnail") << 1 << false << true << QSize(10, 10) << QSize(650, 490);
        QTest::newRow("lossy alpha 6, thumbnail") << 6 << false << true << QSize(10, 10) << QSize(490, 650);
        QTest::newRow("lossy alpha 3, whole") << 3 << false << true << QSize() << QSize(650, 490);
        QTest::newRow("lossless alpha 8, whole") << 8 << true << true << QSize() << QSize(490, 650);
    }
    void jxlLibraryPixels()
    {
        QFETCH(int, orientation);
        QFETCH(bool, lossless);
        QFETCH(bool, alpha);
        QFETCH(QSize, minSize);
        QFETCH(QSize, expected);
        QImage picture = PhotoLike(QSize(650, 490), quint32(orientation), 40);
        if (alpha)
            picture = TestModernFiles::WithAlphaRamps(picture);
        const QString path =
            Path(QStringLiteral("library%1%2%3.jxl").arg(orientation).arg(lossless).arg(alpha));
        const QString why = TestModernFiles::WriteJxl(picture, path, orientation, lossless, 3);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        const QImage want = TestModernFiles::LibraryJxl(path, minSize);
        QVERIFY(!want.isNull());
        QSize full;
        QString error;
        const QImage got = DecodeJxlFile(path, minSize, &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(full, Oriented(picture, orientation).size());
        QCOMPARE(got.size(), expected);
        QCOMPARE(got.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        QCOMPARE(want.size(), expected);
        for (int y = 0; y < got.height(); ++y)
            for (int x = 0; x < got.width(); ++x)
                if (got.pixel(x, y) != want.pixel(x, y))
                    QFAIL(qPrintable(QStringLiteral("(%1, %2): %3, the library's %4")
                                         .arg(x)
                                         .arg(y)
                                         .arg(got.pixel(x, y), 8, 16)
                                         .arg(want.pixel(x, y), 8, 16)));
    }

    // A lossy file's thumbnail is made without a full-size picture, upright
    // or turned: the library renders the coarse picture a group at a time
    // and the block middles are taken as its rows come. Set beside the whole
    // decode of the same file, which holds the library's own workspace too.
    void jxlThumbnailMemory_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::newRow("upright") << 1;
        QTest::newRow("turned") << 6;
    }
    void jxlThumbnailMemory()
    {
        QFETCH(int, orientation);
        const QSize size(4000, 3000);
        const QString path = Path(QStringLiteral("memory%1.jxl").arg(orientation));
        const QString why = TestModernFiles::WriteJxl(PhotoLike(size, 7, 24), path, orientation, false, 3);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // What a decode adds to the peak; what the ones before it freed goes
        // back first, or it would be reused unseen.
        const auto grownKb = [&](QSize minSize, QSize expected) {
            DropSparePictureBuffers();
            GiveFreeHeapBack();
            ResetPeak();
            const long before = ProcessStatusKb("VmHWM:");
            QString error;
            const QImage got = DecodeJxlFile(path, minSize, nullptr, &error, {});
            const long grown = ProcessStatusKb("VmHWM:") - before;
            return got.size() == expected && before > 0 ? grown : -1;
        };
        const bool turned = orientation >= 5;
        const QSize whole = turned ? size.transposed() : size, coarse = whole / 8;
        grownKb(QSize(), whole); // starts the library's threads
        const long wholeKb = grownKb(QSize(), whole);
        const long coarseKb = grownKb(QSize(200, 200), coarse);
        QVERIFY(wholeKb > 0 && coarseKb > 0);
        // Half the picture's 8-bit RGBA bytes less.
        const long halfPictureKb = long(size.width()) * size.height() * 2 / 1024;
        QVERIFY2(coarseKb < wholeKb - halfPictureKb,
                 qPrintable(QStringLiteral("coarse %1 kB, whole %2 kB").arg(coarseKb).arg(wholeKb)));
    }

    // Thumbnails of large pictures take turns: with the turns held such a
    // decode waits, and gives up when cancelled; a small picture's needs none.
    void jxlThumbnailTurns_data()
    {
        QTest::addColumn<bool>("lossless");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<QSize>("size");
        QTest::newRow("lossy") << false << false << QSize(2200, 2000);
        QTest::newRow("lossy with alpha") << false << true << QSize(2000, 1700);
        QTest::newRow("lossless") << true << false << QSize(2200, 2000);
    }
    void jxlThumbnailTurns()
    {
        QFETCH(bool, lossless);
        QFETCH(bool, alpha);
        QFETCH(QSize, size);
        QImage picture = PhotoLike(size, 5, 24);
        if (alpha)
            picture = TestModernFiles::WithAlphaRamps(picture);
        const QString large = Path(QStringLiteral("turns-%1%2.jxl").arg(lossless).arg(alpha)),
                      small = Path(QStringLiteral("turns-small.jxl"));
        QString why = TestModernFiles::WriteJxl(picture, large, 1, lossless, 3);
        if (why.isEmpty())
            why = TestModernFiles::WriteJxl(PhotoLike(QSize(1000, 800), 5, 24), small, 1, false, 3);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // The thumbnail the large file gives when it has its turn.
        const QSize wanted =
            lossless || alpha ? size : QSize((size.width() + 7) / 8, (size.height() + 7) / 8);
        JxlThumbnailTurns& turns = JxlThumbnailTurns::Shared();
        int held = 0;
        std::thread worker;
        // Whatever fails, the turns go back and the worker ends.
        const auto cleanUp = qScopeGuard([&] {
            for (; held > 0; --held)
                turns.Give();
            if (worker.joinable())
                worker.join();
        });
        const auto holdAll = [&] {
            for (; held < turns.AtOnce(); ++held)
                if (!turns.Take({}))
                    return false;
            return true;
        };
        QVERIFY(holdAll());
        QString error;
        QCOMPARE(DecodeJxlFile(small, QSize(100, 100), nullptr, &error, {}).size(), QSize(125, 100));

        QImage got;
        worker = std::thread([&] { got = DecodeJxlFile(large, QSize(100, 100), nullptr, &error, {}); });
        QTRY_COMPARE(turns.Waiting(), 1);
        QVERIFY(got.isNull());
        turns.Give();
        --held;
        worker.join();
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(got.size(), wanted);

        QVERIFY(holdAll());
        std::atomic<bool> cancel{false};
        DecodeControl control;
        control.cancelled = &cancel;
        error.clear();
        worker = std::thread([&] { got = DecodeJxlFile(large, QSize(100, 100), nullptr, &error, control); });
        QTRY_COMPARE(turns.Waiting(), 1);
        cancel = true;
        worker.join();
        QVERIFY(got.isNull());
        QVERIFY(!error.isEmpty());
        QCOMPARE(turns.Waiting(), 0);
    }

    void rawPreview_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("minSize");
        QTest::addColumn<QSize>("expected");
        // The preview is 160 x 120 as stored.
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("orientation %d, full", o)
                << o << QSize() << (o >= 5 ? QSize(120, 160) : QSize(160, 120));
        // 1/4 is the largest reduction that keeps the stored 40 x 30 at least
        // the least size turned to the stored way.
        QTest::newRow("orientation 1, reduced") << 1 << QSize(40, 30) << QSize(40, 30);
        QTest::newRow("orientation 6, reduced") << 6 << QSize(30, 40) << QSize(30, 40);
        QTest::newRow("orientation 8, reduced") << 8 << QSize(30, 40) << QSize(30, 40);
        QTest::newRow("orientation 6, half") << 6 << QSize(40, 40) << QSize(60, 80);
        QTest::newRow("orientation 1, one eighth") << 1 << QSize(20, 15) << QSize(20, 15);
        // The preview is what is shown even where a cell would want more.
        QTest::newRow("orientation 6, larger than the preview") << 6 << QSize(400, 400) << QSize(120, 160);
    }
    void rawPreview()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, minSize);
        QFETCH(QSize, expected);
        const QImage preview = Gradient(QSize(160, 120));
        const QString path = Path(QStringLiteral("p%1.dng").arg(orientation));
        QVERIFY(
            WriteFile(path, TestModernFiles::MakeDng(PhotoLike(QSize(200, 150)), preview, orientation, 95)));
        QSize full;
        QString error;
        const QImage got = DecodeRawFile(path, minSize, &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(got.size(), expected);
        QCOMPARE(full, orientation >= 5 ? QSize(120, 160) : QSize(160, 120));
        const QImage want =
            Oriented(preview, orientation).scaled(expected, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY2(LargestDifference(got, want) <= 24,
                 qPrintable(QString::number(LargestDifference(got, want))));
    }

    // Without a preview the raw picture is developed: upright, and at half
    // size when that still covers the least size.
    void rawWithoutPreview_data()
    {
        QTest::addColumn<int>("orientation");
        QTest::addColumn<QSize>("minSize");
        QTest::addColumn<QSize>("expected");
        QTest::newRow("plain, full") << 1 << QSize() << QSize(128, 96);
        QTest::newRow("plain, half") << 1 << QSize(60, 40) << QSize(64, 48);
        QTest::newRow("turned, full") << 6 << QSize() << QSize(96, 128);
        QTest::newRow("turned, half") << 6 << QSize(40, 60) << QSize(48, 64);
        QTest::newRow("turned, too large for half") << 6 << QSize(60, 40) << QSize(96, 128);
    }
    void rawWithoutPreview()
    {
        QFETCH(int, orientation);
        QFETCH(QSize, minSize);
        QFETCH(QSize, expected);
        // Bright on the left as stored, dark on the right.
        QImage picture(128, 96, QImage::Format_RGB32);
        picture.fill(qRgb(20, 20, 20));
        for (int y = 0; y < 96; ++y)
            for (int x = 0; x < 64; ++x)
                picture.setPixel(x, y, qRgb(230, 230, 230));
        const QString path = Path(QStringLiteral("r%1.dng").arg(orientation));
        QVERIFY(WriteFile(path, TestModernFiles::MakeDng(picture, QImage(), orientation)));
        QSize full;
        QString error;
        const QImage got = DecodeRawFile(path, minSize, &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(got.size(), expected);
        QCOMPARE(full, orientation >= 5 ? QSize(96, 128) : QSize(128, 96));
        // The stored left side is the top when turned by 90 degrees clockwise.
        const QPoint bright = orientation == 6 ? QPoint(got.width() / 2, got.height() / 4)
                                               : QPoint(got.width() / 4, got.height() / 2);
        const QPoint dark = orientation == 6 ? QPoint(got.width() / 2, got.height() * 3 / 4)
                                             : QPoint(got.width() * 3 / 4, got.height() / 2);
        QVERIFY2(
            qGray(got.pixel(bright)) > qGray(got.pixel(dark)) + 64,
            qPrintable(QStringLiteral("%1 %2").arg(qGray(got.pixel(bright))).arg(qGray(got.pixel(dark)))));
    }

    // A preview that is no JPEG is not read (libraw's reader of the other
    // kinds is not safe on damaged files): the raw picture is developed.
    void rawBitmapPreview()
    {
        const QString path = Path(QStringLiteral("bitmap.dng"));
        QVERIFY(WriteFile(
            path, TestModernFiles::MakeDng(Gradient(QSize(128, 96)), Gradient(QSize(64, 48)), 1, 90, true)));
        QSize full;
        QString error;
        const QImage got = DecodeRawFile(path, QSize(), &full, &error, {});
        QVERIFY2(!got.isNull(), qPrintable(error));
        QCOMPARE(got.size(), QSize(128, 96));
        QCOMPARE(full, QSize(128, 96));
    }

    void damaged_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("damage");
        for (const char* name : {"d.heic", "d.avif", "d.jxl", "d.dng", "draw.dng"})
            for (const char* damage : {"truncated", "cut early", "garbage", "empty"})
                QTest::addRow("%s %s", name, damage)
                    << QString::fromLatin1(name) << QString::fromLatin1(damage);
        // A DNG's raw samples are read as they come, and libde265 hides
        // damage in HEVC data: noise there is a picture.
        for (const char* name : {"d.avif", "d.jxl"})
            QTest::addRow("%s garbage after the header", name)
                << QString::fromLatin1(name) << QStringLiteral("garbage after the header");
    }
    void damaged()
    {
        QFETCH(QString, name);
        QFETCH(QString, damage);
        const QImage picture = PhotoLike(QSize(320, 240));
        if (!QFile::exists(Path(name))) {
            QString why;
            if (name == QLatin1String("draw.dng"))
                why = WriteFile(Path(name), TestModernFiles::MakeDng(picture, QImage())) ? QString()
                                                                                         : "cannot write";
            else
                why = Make(picture, name,
                           name.endsWith(QLatin1String(".avif")) ? QStringList{"-A"} : QStringList{});
            if (!why.isEmpty())
                QSKIP(qPrintable(why));
        }
        QFile good(Path(name));
        QVERIFY(good.open(QIODevice::ReadOnly));
        const QByteArray bytes = good.readAll();
        QByteArray bad;
        if (damage == QLatin1String("truncated")) {
            // Cut inside the coded picture: the DNG's preview sits between its
            // JPEG markers, the others' data fills most of the file.
            const qsizetype soi = bytes.indexOf("\xFF\xD8\xFF");
            const qsizetype eoi = bytes.indexOf("\xFF\xD9", soi);
            bad = bytes.left(name == QLatin1String("d.dng") ? (soi + eoi) / 2 : bytes.size() * 2 / 3);
        } else if (damage == QLatin1String("cut early")) {
            bad = bytes.left(std::min<qsizetype>(2048, bytes.size() / 4));
        } else if (damage == QLatin1String("garbage")) {
            bad.resize(8192);
            QRandomGenerator rng(5);
            rng.fillRange(reinterpret_cast<quint32*>(bad.data()), bad.size() / 4);
        } else if (damage == QLatin1String("garbage after the header")) {
            bad = bytes;
            QRandomGenerator rng(9);
            for (qsizetype i = bad.size() / 3; i < bad.size(); ++i)
                bad[i] = char(rng.bounded(256));
        }
        const QString path = Path(QStringLiteral("bad-") + name);
        QVERIFY(WriteFile(path, bad));
        QString error;
        QSize full(-5, -5);
        const QImage got = DecoderFor(path)(path, QSize(), &full, &error, {});
        QVERIFY(got.isNull());
        QVERIFY(!error.isEmpty());
        QCOMPARE(full, QSize(-5, -5));
    }

    // A JPEG XL header (found by fuzzing) of about 1.5e9 x 1.5e9 pixels,
    // whose bytes overflowed 64 bits: refused by the budget before the
    // library is asked for pixels.
    void hugeJxlHeader()
    {
        const QString path = Path(QStringLiteral("huge.jxl"));
        QVERIFY(WriteFile(path, QByteArray("\xff\x0a\x26\x60") + QByteArray(117, '\xff')));
        QString error;
        QVERIFY(DecodeJxlFile(path, QSize(), nullptr, &error, {}).isNull());
        QVERIFY2(error.contains(QStringLiteral("MB を超えます")), qPrintable(error));
    }

    void overBudget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("heic") << "big.heic";
        QTest::newRow("jxl") << "big.jxl";
        QTest::newRow("dng preview") << "big.dng";
        QTest::newRow("dng raw") << "bigraw.dng";
    }
    void overBudget()
    {
        QFETCH(QString, name);
        const QImage picture = Gradient(QSize(1600, 1200));
        QString why;
        if (name == QLatin1String("bigraw.dng"))
            why = WriteFile(Path(name), TestModernFiles::MakeDng(picture, QImage())) ? QString()
                                                                                     : "cannot write";
        else
            why = Make(picture, name);
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        // Room to read the file, not to decode it.
        DecodeControl control;
        control.memoryBudget = QFileInfo(Path(name)).size() + 256 * 1024;
        QString error;
        const QImage got = DecoderFor(name)(Path(name), QSize(), nullptr, &error, control);
        QVERIFY(got.isNull());
        QVERIFY2(error.contains(QStringLiteral("MB を超えます")), qPrintable(error));
        // The same file decodes within the default budget.
        QVERIFY(!DecoderFor(name)(Path(name), QSize(), nullptr, &error, {}).isNull());
    }

    void cancelled_data() { overBudget_data(); }
    void cancelled()
    {
        QFETCH(QString, name);
        if (!QFile::exists(Path(name)))
            QSKIP("made by overBudget");
        std::atomic<bool> stop{true};
        DecodeControl control;
        control.cancelled = &stop;
        QString error;
        QVERIFY(DecoderFor(name)(Path(name), QSize(), nullptr, &error, control).isNull());
        QCOMPARE(error, QStringLiteral("画像の読み込みを中止しました。"));
    }
};

QTEST_GUILESS_MAIN(TestModernDecoders)
#include "tst_moderndecoders.moc"
