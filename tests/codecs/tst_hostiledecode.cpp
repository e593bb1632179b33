// Decodes of damaged and hostile files stay within their memory budget and
// fail; normal files of every JPEG kind still decode; a cancel ends a decode.
#include "ProcessMemory.h"
#include "catalog/Thumbnailer.h"
#include "codecs/Pictures.h"
#include "common/TestPictures.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <atomic>
#include <cstring>
#include <thread>
#include <tuple>

using namespace TestPictures;

namespace {

constexpr qint64 kPeakLimitKb = 600 * 1024;

// The process's peak resident size (VmHWM) in kB, or -1.
qint64 PeakKb()
{
    return ProcessStatusKb("VmHWM:");
}

QByteArray Jpeg(QSize size, JpegOptions options, int cell = 0)
{
    return EncodeJpeg(cell > 0 ? Pattern(size, cell) : Gradient(size), options);
}

JpegOptions Progressive(int quality = 90)
{
    JpegOptions o;
    o.progressive = true;
    o.quality = quality;
    return o;
}

QByteArray Claiming(QByteArray jpeg, QSize size)
{
    if (!PatchJpegSize(jpeg, size))
        return QByteArray();
    return jpeg;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

} // namespace

class TestHostileDecode : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    // Each file fails by the rule that should stop it, as a thumbnail and as
    // a full decode, and the process never grows past 600 MB doing it.
    void hostileFilesFail_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("thumbnailError"); // a part of the error each way
        QTest::addColumn<QString>("fullError");

        const QString budget = QStringLiteral("MB を超えます");
        const QString dataEnds = QStringLiteral("premature end of data segment");

        // A few scans of a small picture under a header claiming a huge one:
        // the coefficient buffers alone would take gigabytes.
        QTest::newRow("progressive, 65000 x 65000 claimed by an 8 x 8 file")
            << Claiming(Jpeg({8, 8}, Progressive(50)), {65000, 65000}) << budget << budget;
        JpegOptions cmyk = Progressive(95);
        cmyk.cmyk = true;
        // Within the budget at 1/8, but its data covers only a corner: a
        // thumbnail keeps only the DC values of the luma's 14 million blocks
        // (and of four inks), and the chroma's coefficients packed.
        QTest::newRow("progressive, 30000 x 30000 claimed")
            << Claiming(Jpeg({400, 300}, Progressive()), {30000, 30000}) << dataEnds << budget;
        QTest::newRow("progressive CMYK, 30000 x 30000 claimed")
            << Claiming(Jpeg({300, 225}, cmyk), {30000, 30000}) << dataEnds << budget;
        QTest::newRow("baseline, 65000 x 65000 claimed")
            << Claiming(Jpeg({8, 8}, JpegOptions{50}), {65000, 65000}) << dataEnds << budget;
        QTest::newRow("progressive, 4000 x 4000 claimed by a 160 x 120 file")
            << Claiming(Jpeg({160, 120}, Progressive()), {4000, 4000}) << dataEnds << dataEnds;

        // Cut short: the rest would come out grey.
        const QByteArray progressive = Jpeg({640, 480}, Progressive(), 16);
        QTest::newRow("progressive cut in half")
            << progressive.left(progressive.size() / 2) << dataEnds << dataEnds;
        const QByteArray baseline = Jpeg({640, 480}, JpegOptions{}, 16);
        QTest::newRow("baseline cut at two thirds")
            << baseline.left(baseline.size() * 2 / 3) << dataEnds << dataEnds;
        JpegOptions restarts;
        restarts.restartInterval = 4;
        const QByteArray restarted = Jpeg({640, 480}, restarts, 16);
        QTest::newRow("restart markers, cut in half")
            << restarted.left(restarted.size() / 2) << dataEnds << dataEnds;
        JpegOptions arithmetic;
        arithmetic.arithmetic = true;
        const QByteArray coded = Jpeg({640, 480}, arithmetic, 16);
        const QString fileEnds = QStringLiteral("Premature end of JPEG file");
        QTest::newRow("arithmetic coding, cut in half")
            << coded.left(coded.size() / 2) << fileEnds << fileEnds;

        JpegOptions manyScans;
        manyScans.scanPerBit = true;
        const QString scans = QStringLiteral("too many scans");
        QTest::newRow("640 scans") << Jpeg({64, 64}, manyScans) << scans << scans;
    }
    void hostileFilesFail()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, thumbnailError);
        QFETCH(QString, fullError);
        QVERIFY(!bytes.isEmpty());
        const QString path = Path(QStringLiteral("hostile.jpg"));
        QVERIFY(WriteFile(path, bytes));

        ResetPeak();
        const ThumbnailResult thumbnail = MakeThumbnail(path, CellPx(100, 100));
        QString error;
        const QImage full = DecodePicture(path, &error);
        const qint64 peak = PeakKb();

        QVERIFY(!thumbnail.ok);
        QVERIFY(thumbnail.thumbnail.isNull());
        QVERIFY2(thumbnail.error.contains(thumbnailError), qPrintable(thumbnail.error));
        QVERIFY(full.isNull());
        QVERIFY2(error.contains(fullError), qPrintable(error));
        if (peak < 0)
            QSKIP("no /proc/self/status here to read the peak from");
        QVERIFY2(peak < kPeakLimitKb, qPrintable(QStringLiteral("peak %1 kB").arg(peak)));
    }

    // A picture over the budget is refused before anything is allocated, by
    // the general reader as well; the same picture under a larger budget
    // decodes.
    void budgetIsTheCallers_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::newRow("jpg") << "big.jpg" << QSize(2000, 1500);
        QTest::newRow("bmp") << "big.bmp" << QSize(2000, 1500);
        QTest::newRow("gif") << "big.gif" << QSize(2000, 1500);
    }
    void budgetIsTheCallers()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        const QString path = Path(name);
        QVERIFY(WritePicture(Pattern(size, 50), path));
        DecodeControl tight;
        tight.memoryBudget = qint64(size.width()) * size.height() * 4 - 1; // less than the picture alone
        QString error;
        QVERIFY(DecodePicture(path, &error, tight).isNull());
        QVERIFY2(error.contains(QStringLiteral("MB を超えます")), qPrintable(error));
        DecodeControl roomy;
        roomy.memoryBudget = qint64(size.width()) * size.height() * 16;
        const QImage image = DecodePicture(path, &error, roomy);
        QVERIFY2(!image.isNull(), qPrintable(error));
        QCOMPARE(image.size(), size);
    }

    // Where Qt's reader would say no size or too small a one, the file's
    // own header decides what the budget is checked against: no picture
    // past the budget is ever allocated.
    void qtReadersKeepToTheBudget_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");

        const QString budget = QStringLiteral("MB を超えます");
        // Rows stored from the top: Qt's reader gives a negative height.
        const QString bmp = Path(QStringLiteral("down.bmp"));
        QVERIFY(WritePicture(Pattern(QSize(2000, 1500), 50), bmp));
        QFile file(bmp);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QByteArray topDown = file.readAll();
        const qint32 rows = -1500;
        memcpy(topDown.data() + 22, &rows, 4);
        QTest::newRow("bmp with rows from the top") << "down.bmp" << topDown << budget;
        // A 16 x 16 screen holding a 2000 x 1500 frame: Qt's picture is the frame's size.
        QByteArray gif = EncodeGif(Pattern(QSize(2000, 1500), 50));
        gif[6] = 16;
        gif[7] = 0;
        gif[8] = 16;
        gif[9] = 0;
        QTest::newRow("gif frame far past its screen") << "wide.gif" << gif << budget;
        // Qt's reader goes by the content when the name is wrong.
        QTest::newRow("the same gif named bmp") << "wide.bmp" << gif << budget;
        QTest::newRow("the same gif named ico") << "wide.ico" << gif << budget;
        QTest::newRow("bmp with rows from the top named gif") << "down.gif" << topDown << budget;
        // Found by the fuzzer: 35 bytes of a bmp's header named gif, which
        // Qt's gif reader takes for a frame of 256 MB.
        QTest::newRow("bmp bytes named gif holding a vast frame")
            << "vast.gif" << QByteArray::fromBase64("Qk1NxAAsAAQA/wAANSwAUAAAAP8AAAD///8AAAAoA68AAOI=")
            << budget;
        // Found by the fuzzer: run-length coded rows (no length to check)
        // under a header claiming 2^31 - 1 pixels each way, whose product
        // times 8 bytes wraps around in 64 bits.
        QByteArray vast = topDown.left(54 + 64);
        const qint32 side = 0x7fffffff;
        const qint16 eightBits = 8;
        const qint32 rle8 = 1;
        memcpy(vast.data() + 18, &side, 4);
        memcpy(vast.data() + 22, &side, 4);
        memcpy(vast.data() + 28, &eightBits, 2);
        memcpy(vast.data() + 30, &rle8, 4);
        QTest::newRow("run-length bmp claiming 2^31 - 1 pixels each way") << "vast.bmp" << vast << budget;
        // Found by the fuzzer: rows of 2^32 bytes, 2^31 of them from the top,
        // more bytes than 64 bits count; the file holds 64 of them.
        QByteArray vaster = topDown.left(54 + 64);
        const qint32 wide = 1 << 30, high = qint32(0x80000000);
        const qint16 bits32 = 32;
        memcpy(vaster.data() + 18, &wide, 4);
        memcpy(vaster.data() + 22, &high, 4);
        memcpy(vaster.data() + 28, &bits32, 2);
        QTest::newRow("bmp claiming more bytes than 64 bits count")
            << "vaster.bmp" << vaster << "最後の行より前で終わって";
        // Found by the fuzzer: an unknown header size that Qt reads as 2252 x -23040.
        QTest::newRow("bmp with a header of unknown size")
            << "odd.bmp" << QByteArray::fromBase64("Qk1WvwAANgAIACgAAAAsAQAAzAgApgEAGAD/AAA=")
            << QStringLiteral("大きさを読めません");
        // Cut inside the header it names: Qt reads zeros for the rest.
        QTest::newRow("bmp cut inside its header")
            << "cut.bmp" << topDown.left(30) << "ヘッダーの途中で終わって";
    }
    void qtReadersKeepToTheBudget()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        const QString path = Path(name);
        QVERIFY(WriteFile(path, bytes));
        DecodeControl tight;
        tight.memoryBudget = 8 << 20; // under the picture's 12 MB
        QString text;
        QVERIFY(DecodePicture(path, &text, tight).isNull());
        QVERIFY2(text.contains(error), qPrintable(text));
        const ThumbnailResult thumbnail = MakeThumbnail(path, CellPx(100, 100), tight);
        QVERIFY(!thumbnail.ok);
        QVERIFY2(thumbnail.error.contains(error), qPrintable(thumbnail.error));
    }

    // Files that are whole decode into the right colours, as thumbnails
    // (reduced by the DCT) and at full size.
    void normalJpegsDecode_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("grey");

        const QSize size(640, 480);
        const int cell = 40;
        QTest::newRow("baseline 4:2:0") << Jpeg(size, JpegOptions{}, cell) << false;
        QTest::newRow("progressive 4:2:0") << Jpeg(size, Progressive(), cell) << false;
        JpegOptions o = Progressive();
        o.lumaSampling = {2, 1};
        QTest::newRow("progressive 4:2:2") << Jpeg(size, o, cell) << false;
        o.lumaSampling = {1, 1};
        QTest::newRow("progressive 4:4:4") << Jpeg(size, o, cell) << false;
        o = JpegOptions{};
        o.cmyk = true;
        QTest::newRow("CMYK") << Jpeg(size, o, cell) << false;
        o.progressive = true;
        QTest::newRow("progressive CMYK") << Jpeg(size, o, cell) << false;
        o = JpegOptions{};
        o.restartInterval = 1;
        QTest::newRow("restart every MCU") << Jpeg(size, o, cell) << false;
        o.restartInterval = 7;
        QTest::newRow("restart every 7 MCUs") << Jpeg(size, o, cell) << false;
        o.progressive = true;
        QTest::newRow("progressive, restart every 7 MCUs") << Jpeg(size, o, cell) << false;
        o = Progressive();
        o.grey = true;
        QTest::newRow("progressive grey") << Jpeg(size, o, cell) << true;
        o = Progressive();
        o.arithmetic = true;
        QTest::newRow("progressive arithmetic") << Jpeg(size, o, cell) << false;
        // Only the end marker is missing: the picture is whole.
        const QByteArray whole = Jpeg(size, JpegOptions{}, cell);
        QTest::newRow("no end marker") << whole.left(whole.size() - 2) << false;
    }
    void normalJpegsDecode()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, grey);
        const QSize size(640, 480);
        const int cell = 40;
        const QImage source = Pattern(size, cell);
        const QString path = Path(QStringLiteral("normal.jpg"));
        QVERIFY(WriteFile(path, bytes));

        const ThumbnailResult thumbnail = MakeThumbnail(path, CellPx(100, 100));
        QVERIFY2(thumbnail.ok, qPrintable(thumbnail.error));
        QCOMPARE(thumbnail.pictureSize, size);
        const QSize thumbSize = ThumbnailSize(size, CellPx(100, 100));
        QCOMPARE(thumbnail.thumbnail.size(), thumbSize);
        QString error;
        const QImage full = DecodePicture(path, &error);
        QVERIFY2(!full.isNull(), qPrintable(error));
        QCOMPARE(full.size(), size);

        // The middle of every block of the pattern, where JPEG keeps the
        // colour, in the full picture and where it lands in the thumbnail.
        for (int by = 0; by < size.height() / cell; ++by) {
            for (int bx = 0; bx < size.width() / cell; ++bx) {
                const int x = bx * cell + cell / 2, y = by * cell + cell / 2;
                QRgb want = source.pixel(x, y);
                if (grey)
                    want = qRgb(qGray(want), qGray(want), qGray(want));
                const QRgb atFull = full.pixel(x, y);
                const QRgb atThumb = thumbnail.thumbnail.pixel(x * thumbSize.width() / size.width(),
                                                               y * thumbSize.height() / size.height());
                const QString where = QStringLiteral("block %1,%2: want %3").arg(bx).arg(by).arg(want, 8, 16);
                QVERIFY2(Near(atFull, want, 16),
                         qPrintable(where + QStringLiteral(" got %1").arg(atFull, 8, 16)));
                QVERIFY2(Near(atThumb, want, 16),
                         qPrintable(where + QStringLiteral(" got %1").arg(atThumb, 8, 16)));
            }
        }
    }

    // A file without the tables its scans name is read the same on a thread
    // that has just decoded another file as on a fresh one: never with the
    // other file's tables.
    void aFileIsReadWithItsOwnTables_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QByteArray>("marker"); // the segments taken out
        QTest::newRow("progressive, no Huffman tables") << true << QByteArray("\xFF\xC4", 2);
        QTest::newRow("baseline, no Huffman tables") << false << QByteArray("\xFF\xC4", 2);
        QTest::newRow("progressive, no quantisation tables") << true << QByteArray("\xFF\xDB", 2);
    }
    void aFileIsReadWithItsOwnTables()
    {
        QFETCH(bool, progressive);
        QFETCH(QByteArray, marker);
        JpegOptions o = Progressive(60);
        o.progressive = progressive;
        const QByteArray other = Jpeg({320, 240}, o, 20);
        QByteArray lacking = Jpeg({320, 240}, o, 10);
        for (qsizetype at = lacking.indexOf(marker); at >= 0; at = lacking.indexOf(marker, at)) {
            const int length = (uchar(lacking[at + 2]) << 8) | uchar(lacking[at + 3]);
            lacking.remove(at, 2 + length);
        }
        QVERIFY(!lacking.contains(marker));
        const QString otherPath = Path(QStringLiteral("other.jpg")),
                      path = Path(QStringLiteral("lacking.jpg"));
        QVERIFY(WriteFile(otherPath, other));
        QVERIFY(WriteFile(path, lacking));
        const auto decode = [&](const QString& file) {
            QString error;
            const QImage full = DecodePicture(file, &error);
            const ThumbnailResult thumbnail = MakeThumbnail(file, CellPx(20, 20));
            return std::make_tuple(full, error, thumbnail.thumbnail, thumbnail.error);
        };
        // A thread of its own, whose decoder has read nothing before.
        std::tuple<QImage, QString, QImage, QString> fresh;
        std::thread([&] { fresh = decode(path); }).join();
        QVERIFY(!std::get<0>(decode(otherPath)).isNull());
        const auto afterAnother = decode(path);
        QCOMPARE(std::get<1>(afterAnother), std::get<1>(fresh));
        QCOMPARE(std::get<3>(afterAnother), std::get<3>(fresh));
        QVERIFY(SamePixels(std::get<0>(afterAnother), std::get<0>(fresh)));
        QVERIFY(SamePixels(std::get<2>(afterAnother), std::get<2>(fresh)));
    }

    // A decode asked to stop before it starts fails, for every kind.
    void cancelledBeforeTheStart_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("jpg") << "c.jpg";
        QTest::newRow("bmp") << "c.bmp";
        QTest::newRow("gif") << "c.gif";
        QTest::newRow("ico") << "c.ico";
        QTest::newRow("wmf") << "c.wmf";
    }
    void cancelledBeforeTheStart()
    {
        QFETCH(QString, name);
        const QString path = Path(name);
        if (name.endsWith(QLatin1String("wmf")))
            QVERIFY(WriteFile(path, MakeTestWmf(QSize(120, 90))));
        else
            QVERIFY(WritePicture(Pattern(QSize(48, 48)), path));
        QVERIFY(MakeThumbnail(path, CellPx(100, 100)).ok);

        std::atomic<bool> cancelled{true};
        DecodeControl control;
        control.cancelled = &cancelled;
        const ThumbnailResult r = MakeThumbnail(path, CellPx(100, 100), control);
        QVERIFY(!r.ok);
        QVERIFY(r.thumbnail.isNull());
        QVERIFY(!r.error.isEmpty());
    }

    // A cancel that comes while a large JPEG is being decoded ends it with an
    // error; no partial picture comes back.
    void cancelledInTheMiddle_data()
    {
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("thumbnail");
        QTest::newRow("baseline, full size") << false << false;
        QTest::newRow("progressive, full size") << true << false;
        QTest::newRow("progressive, thumbnail") << true << true;
    }
    void cancelledInTheMiddle()
    {
        QFETCH(bool, progressive);
        QFETCH(bool, thumbnail);
        const QString path =
            Path(progressive ? QStringLiteral("large-p.jpg") : QStringLiteral("large-b.jpg"));
        if (!QFile::exists(path)) {
            JpegOptions o;
            o.progressive = progressive;
            QVERIFY(WriteFile(path, EncodeJpeg(Gradient(QSize(6000, 4000)), o)));
        }

        // Cancelled from inside the decode at one of its steps, past the
        // header and the allocation and far from the end of 24 million
        // pixels, however fast or slow the machine.
        constexpr int kCancelAt = 20;
        std::atomic<bool> cancelled{false};
        int steps = 0;
        DecodeControl control;
        control.cancelled = &cancelled;
        control.step = [&] {
            if (++steps == kCancelAt)
                cancelled = true;
        };
        QFuture<QString> done = QtConcurrent::run([&] {
            if (thumbnail) {
                const ThumbnailResult r = MakeThumbnail(path, CellPx(100, 100), control);
                return r.ok ? QString() : r.error;
            }
            QString error;
            return DecodePicture(path, &error, control).isNull() ? error : QString();
        });
        const QString error = done.result();
        // The step that saw the cancel was the decode's last.
        QCOMPARE(steps, kCancelAt);
        QCOMPARE(error, QStringLiteral("画像の読み込みを中止しました。"));
    }
};

QTEST_MAIN(TestHostileDecode)
#include "tst_hostiledecode.moc"
