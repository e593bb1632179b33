/*
 * Checks that camera metadata is read into headed lines of Japanese text, and that the time a
 * picture was taken is worked out. A single JPEG carrying the full set of fields is written once,
 * before the tests run, and its path is shared. Later tests read it as it is, strip or damage a
 * copy, or carry its record over into other kinds of file, so they depend on that first step and
 * must leave the shared file unchanged. PNG text and ICC profile names are checked from bytes
 * built in memory.
 */
#include "TestCameraRecord.h"
#include "TestModernFiles.h"
#include "TestPictures.h"
#include "codecs/CameraRecord.h"
#include "codecs/ProfileName.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file that can't be opened gives an empty array; ExifSegment answers that with {-1, 0}, which
// damagedBlock then fails on.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Joins the whole record for failure messages, so a mismatch shows what was read instead of the
// expected line.
QString Lines(const CameraRecord& r)
{
    QStringList out;
    for (const auto& line : r.lines)
        out << line.heading + QStringLiteral(": ") + line.value;
    return out.join(QLatin1Char('\n'));
}

// Where the JPEG's EXIF segment (APP1 "Exif") starts and how long it is.
std::pair<int, int> ExifSegment(const QByteArray& jpeg)
{
    // Starts after the two-byte SOI marker. The bound keeps the marker and the length field inside
    // the array before they are read.
    for (int at = 2; at + 4 <= jpeg.size();) {
        // The length is big-endian and counts its own two bytes but not the marker: 0x01 0x20 is
        // 288, so the segment takes 290 bytes in the file.
        const int length = (uchar(jpeg[at + 2]) << 8) | uchar(jpeg[at + 3]);
        // APP1 also carries XMP, so the identifier must match too. The explicit 6 keeps the two
        // zero bytes, where a plain literal would end at the first.
        if (uchar(jpeg[at + 1]) == 0xE1 && jpeg.mid(at + 4, 6) == QByteArray("Exif\0\0", 6))
            return {at, length + 2};
        at += 2 + length;
    }
    return {-1, 0};
}

} // namespace

class TestCameraRecordRead : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    QString full_;

private slots:
    void initTestCase()
    {
        // Set before any record is read, so that text made through the default QLocale doesn't
        // vary with the machine.
        QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
        QVERIFY(dir_.isValid());
        full_ = dir_.filePath(QStringLiteral("full.jpg"));
        const QString error = TestCameraRecord::WriteFullJpeg(full_);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    void fullBlock_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<QString>("value");
        // QTestData turns a plain literal into a QString from UTF-8, which is why these fit the
        // QString columns.
        QTest::newRow("maker") << "メーカー"
                               << "Canon";
        QTest::newRow("model") << "機種"
                               << "EOS R5";
        QTest::newRow("lens") << "レンズ"
                              << "RF24-105mm F4 L IS USM";
        QTest::newRow("exposure") << "露出時間"
                                  << "1/250 秒";
        QTest::newRow("aperture") << "絞り値"
                                  << "F5.6";
        QTest::newRow("iso") << "ISO 感度"
                             << "400";
        QTest::newRow("focal length") << "焦点距離"
                                      << "50 mm";
        QTest::newRow("35 mm") << "35mm 換算焦点距離"
                               << "80 mm";
        QTest::newRow("flash") << "フラッシュ"
                               << "発光 (自動)";
        QTest::newRow("taken") << "撮影日時"
                               << "2026/05/01 12:34:56 +09:00";
        QTest::newRow("size") << "画像サイズ"
                              << "64 x 48 ﾋﾟｸｾﾙ";
        QTest::newRow("orientation") << "向き"
                                     << "6 (右 90° 回転)";
        QTest::newRow("profile") << "カラープロファイル"
                                 << "Test RGB";
        // The decimal value is 35 + 39/60 + 30.89/3600 = 35.658581.
        QTest::newRow("latitude") << "緯度"
                                  << "35° 39′ 30.89″ N (35.658581)";
        // West turns the sign of the decimal value only: 139 + 44/60 + 43.56/3600 = 139.745433,
        // shown negative, while the degrees keep the letter W.
        QTest::newRow("longitude west") << "経度"
                                        << "139° 44′ 43.56″ W (-139.745433)";
        QTest::newRow("altitude below sea") << "高度"
                                            << "海面下 12.5 m";
        QTest::newRow("program") << "ソフトウェア"
                                 << "写真ソフト 1.0";
        QTest::newRow("copyright") << "著作権"
                                   << "(c) 山田";
    }
    void fullBlock()
    {
        QFETCH(QString, heading);
        QFETCH(QString, value);
        const CameraRecord r = CameraRecordOfFile(full_);
        QVERIFY2(r.Value(heading) == value, qPrintable(Lines(r)));
    }

    void fullBlockOrderAndDate()
    {
        const CameraRecord r = CameraRecordOfFile(full_);
        // QVERIFY returns on failure, so front() and back() aren't reached for an empty record.
        QVERIFY(!r.IsEmpty());
        QCOMPARE(r.lines.front().heading, QStringLiteral("メーカー"));
        QCOMPARE(r.lines.back().heading, QStringLiteral("著作権"));
        QVERIFY(r.taken);
        // QDateTime compares instants, so the next check would pass with any offset; the offset of
        // 32400 seconds needs its own. 12:34:56 at +09:00 is 03:34:56 UTC.
        QCOMPARE(r.taken->offsetFromUtc(), 9 * 3600);
        QCOMPARE(r.taken->toUTC(), QDateTime(QDate(2026, 5, 1), QTime(3, 34, 56), Qt::UTC));
        const auto taken = DateTakenOfFile(full_);
        QVERIFY(taken);
        QCOMPARE(*taken, *r.taken);
    }

    void takenWithoutOffsetIsLocal()
    {
        const QString path = dir_.filePath(QStringLiteral("local.jpg"));
        QFile::copy(full_, path);
        // Exiftool deletes a tag that is assigned nothing, which leaves the date and time without
        // an offset.
        const QString error = TestCameraRecord::RunExiftool(path, {QStringLiteral("OffsetTimeOriginal=")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const auto taken = DateTakenOfFile(path);
        QVERIFY(taken);
        QCOMPARE(taken->timeSpec(), Qt::LocalTime);
        // Built without a time spec and so local as well, which makes the comparison hold in
        // whatever time zone the test runs.
        QCOMPARE(*taken, QDateTime(QDate(2026, 5, 1), QTime(12, 34, 56)));
        QCOMPARE(CameraRecordOfFile(path).Value(QStringLiteral("撮影日時")),
                 QStringLiteral("2026/05/01 12:34:56"));
    }

    void withoutBlock()
    {
        const QString path = dir_.filePath(QStringLiteral("plain.jpg"));
        TestPictures::WriteFile(path, TestPictures::EncodeJpeg(TestPictures::Pattern({32, 24})));
        const CameraRecord r = CameraRecordOfFile(path);
        // A plain JPEG has a size too, yet the record must stay empty: the size alone doesn't make
        // one.
        QVERIFY2(r.IsEmpty(), qPrintable(Lines(r)));
        QVERIFY(!r.taken);
        QVERIFY(!DateTakenOfFile(path));
        QVERIFY(CameraRecordOfFile(dir_.filePath(QStringLiteral("missing.jpg"))).IsEmpty());
    }

    // Every byte of the block's second half overwritten, the block cut
    // short, its length past the file: nothing crashes, and what lies in
    // the undamaged part is still shown.
    void damagedBlock_data()
    {
        QTest::addColumn<int>("damage");
        QTest::newRow("second half garbage") << 0;
        QTest::newRow("cut in the middle") << 1;
        QTest::newRow("length past the file") << 2;
        QTest::newRow("offsets all ones") << 3;
    }
    void damagedBlock()
    {
        QFETCH(int, damage);
        QByteArray jpeg = ReadAll(full_);
        const auto [at, length] = ExifSegment(jpeg);
        QVERIFY(at > 0);
        // The marker, the length and "Exif\0\0" take 10 bytes, so the TIFF data starts at at + 10.
        // With at = 20 and length = 410, half is 20 + 10 + 200 = 230.
        const int half = at + 10 + (length - 10) / 2;
        switch (damage) {
        case 0:
            for (int i = half; i < at + length; ++i)
                jpeg[i] = char(0xEE);
            break;
        case 1:
            // The length field still states the full segment, of which the file now holds only the
            // first part.
            jpeg.truncate(half);
            break;
        case 2:
            // 65535 is the largest length the field can state; cutting the file at the segment's
            // old end leaves nothing there to cover it.
            jpeg[at + 2] = char(0xFF);
            jpeg[at + 3] = char(0xFF);
            jpeg.truncate(at + length);
            break;
        // Only bytes 4 to 7 of the TIFF header change, so the offset reads as 0xFFFFFFFF in either
        // byte order.
        case 3:
            // The TIFF header's first IFD offset and everything after the
            // IFD0 count.
            for (int i = at + 10 + 4; i < at + 10 + 8; ++i)
                jpeg[i] = char(0xFF);
            break;
        }
        const QString path = dir_.filePath(QStringLiteral("damaged%1.jpg").arg(damage));
        TestPictures::WriteFile(path, jpeg);
        const CameraRecord r = CameraRecordOfFile(path);
        (void)DateTakenOfFile(path);
        if (damage == 0 || damage == 1) {
            // The first entries of IFD 0 and their values come first.
            QVERIFY2(r.Value(QStringLiteral("メーカー")) == QStringLiteral("Canon"), qPrintable(Lines(r)));
        }
        // Holds for every kind of damage; a record with no lines passes.
        for (const auto& line : r.lines)
            QVERIFY2(!line.heading.isEmpty() && !line.value.isEmpty(), qPrintable(Lines(r)));
    }

    // The same record where each kind keeps it.
    void otherKinds_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::newRow("PNG eXIf") << "png";
        QTest::newRow("WebP EXIF") << "webp";
        QTest::newRow("TIFF") << "tif";
        QTest::newRow("HEIF Exif item") << "heic";
    }
    void otherKinds()
    {
        QFETCH(QString, suffix);
        const QString path = dir_.filePath(QStringLiteral("other.") + suffix);
        const QImage picture = TestPictures::Pattern({24, 16});
        if (suffix == QLatin1String("heic")) {
            const QString error = TestModernFiles::WriteHeif(picture, path, {});
            QVERIFY2(error.isEmpty(), qPrintable(error));
        } else {
            // The suffix doubles as Qt's format name. The pixels are written first, and CopyRecord
            // then adds the record to the finished file.
            QVERIFY(QImageWriter(path, suffix.toLatin1()).write(picture));
        }
        const QString error = TestCameraRecord::CopyRecord(full_, path);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const CameraRecord r = CameraRecordOfFile(path);
        QVERIFY2(r.Value(QStringLiteral("機種")) == QStringLiteral("EOS R5"), qPrintable(Lines(r)));
        QCOMPARE(r.Value(QStringLiteral("絞り値")), QStringLiteral("F5.6"));
        QCOMPARE(r.Value(QStringLiteral("経度")), QStringLiteral("139° 44′ 43.56″ W (-139.745433)"));
        QVERIFY(r.taken);
        QCOMPARE(r.taken->toUTC(), QDateTime(QDate(2026, 5, 1), QTime(3, 34, 56), Qt::UTC));
        QCOMPARE(DateTakenOfFile(path), r.taken);
    }

    void pngText()
    {
        QImage image = TestPictures::Pattern({20, 10});
        image.setText(QStringLiteral("Title"), QStringLiteral("Harbour"));
        // Long enough to show that a value comes back whole, not shortened.
        image.setText(QStringLiteral("Description"), QString(300, QLatin1Char('x')));
        // Outside Latin-1, to which PNG's tEXt and zTXt chunks are limited, so this text needs an
        // iTXt chunk.
        image.setText(QStringLiteral("Author"), QStringLiteral("山田 太郎"));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        QVERIFY(writer.write(image));
        const CameraRecord r = CameraRecordOf(png);
        QVERIFY2(r.Value(QStringLiteral("Title")) == QStringLiteral("Harbour"), qPrintable(Lines(r)));
        QCOMPARE(r.Value(QStringLiteral("Description")), QString(300, QLatin1Char('x')));
        QCOMPARE(r.Value(QStringLiteral("Author")), QStringLiteral("山田 太郎"));
        QCOMPARE(r.Value(QStringLiteral("画像サイズ")), QStringLiteral("20 x 10 ﾋﾟｸｾﾙ"));
        QVERIFY(!r.taken);
    }

    void profileNames_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("name");
        QTest::newRow("v2 desc") << TestCameraRecord::ProfileNamed(QStringLiteral("Adobe RGB (1998)"))
                                 << "Adobe RGB (1998)";
        // The German name stands first in the list, so the order of the entries doesn't decide.
        QTest::newRow("v4 mluc, Japanese first choice")
            << TestCameraRecord::ProfileNamedV4({{"de", QStringLiteral("Farbe")},
                                                 {"ja", QStringLiteral("色空間")},
                                                 {"en", QStringLiteral("Colour")}})
            << "色空間";
        QTest::newRow("v4 mluc, English next")
            << TestCameraRecord::ProfileNamedV4(
                   {{"de", QStringLiteral("Farbe")}, {"en", QStringLiteral("Colour")}})
            << "Colour";
        // Shorter than the 128-byte header every ICC profile starts with.
        QTest::newRow("too short") << QByteArray(100, 'a') << "";
        // The tag count follows the header at byte 128, and the first entry at 132 holds a
        // signature, then its big-endian offset at 136. 0x7F in the top byte puts the offset above
        // two billion.
        QByteArray bad = TestCameraRecord::ProfileNamed(QStringLiteral("Name"));
        bad[136] = char(0x7F); // the tag's offset far past the end
        QTest::newRow("tag past the end") << bad << "";
        // The first entry is still intact, so the name must be found although the count claims
        // over four billion tags.
        QByteArray count = TestCameraRecord::ProfileNamed(QStringLiteral("Name"));
        count[128] = char(0xFF); // a tag count no profile has
        QTest::newRow("huge tag count") << count << "Name";
    }
    void profileNames()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, name);
        QCOMPARE(ProfileDescription(profile), name);
    }
};

// Needs no display: QImage and its readers work without a QGuiApplication.
QTEST_GUILESS_MAIN(TestCameraRecordRead)
#include "tst_camerarecord.moc"
