/*
 * Checks the texts shown for a file: grouped numbers, dates, the caption of a grid cell and the
 * line in the status bar. The formatting functions take no locale argument and read Qt's default
 * locale, so the tests steer them by setting that. Captions and status lines are built from one
 * sample entry whose size, date and width vary, and are compared as whole strings, separators and
 * half-width units included.
 */
#include "browse/CellCaption.h"
#include "platform/LocaleFormat.h"

#include <QLocale>
#include <QtTest>

namespace {

ListingEntry Sample(qint64 size, const QDateTime& date, int w = 640, int h = 480)
{
    ListingEntry e;
    e.fileName = QStringLiteral("旅行 01.jpg");
    e.size = size;
    e.SetDate(date);
    e.picWidth = w;
    e.picHeight = h;
    return e;
}

// The parts are chosen to expose the format: hour 14 tells a 12-hour clock from a 24-hour one, the
// one-digit minutes and seconds show zero padding, and month 3 with day 5 shows the order of the
// date.
const QDateTime kAfternoon(QDate(2024, 3, 5), QTime(14, 7, 9));

} // namespace

class TestCellCaption : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each row, so the caption and status tests get US formats even after the grouped
    // and dateTime rows have set other locales.
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void cleanupTestCase() { QLocale::setDefault(QLocale::system()); }
    void grouped_data();
    void grouped();
    void dateTime_data();
    void dateTime();
    void captionItems_data();
    void captionItems();
    void statusLine_data();
    void statusLine();
};

void TestCellCaption::grouped_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<qint64>("n");
    QTest::addColumn<bool>("zeroAsEmpty");
    QTest::addColumn<QString>("text");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("1,200,000") << us << qint64(1200000) << true << "1,200,000";
    QTest::newRow("German separator") << de << qint64(1200000) << true << "1.200.000";
    // Qt's C locale leaves out group separators by default; the formatter is expected to put them
    // in all the same.
    QTest::newRow("C locale still groups") << QLocale::c() << qint64(1200000) << true << "1,200,000";
    QTest::newRow("under a thousand") << us << qint64(999) << true << "999";
    QTest::newRow("zero empty") << us << qint64(0) << true << "";
    QTest::newRow("zero shown") << us << qint64(0) << false << "0";
    // Above 4294967295, so passing through a 32-bit integer would change the number.
    QTest::newRow("beyond 32 bits") << us << Q_INT64_C(5368709127) << true << "5,368,709,127";
}

void TestCellCaption::grouped()
{
    QFETCH(QLocale, locale);
    QFETCH(qint64, n);
    QFETCH(bool, zeroAsEmpty);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    QCOMPARE(FormatGrouped(n, zeroAsEmpty), text);
}

void TestCellCaption::dateTime_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("text");
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QLocale ja(QLocale::Japanese, QLocale::Japan);
    QTest::newRow("US, no time zone") << us << kAfternoon << "3/5/24 2:07:09 PM";
    QTest::newRow("German") << de << kAfternoon << "05.03.24 14:07:09";
    QTest::newRow("Japanese") << ja << kAfternoon << "2024/03/05 14時07分09秒";
    // A time of exactly 00:00:00 is dropped together with the space before it; the next row shows
    // that a single second brings the full time back.
    QTest::newRow("midnight: date alone") << us << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "3/5/24";
    QTest::newRow("one second past midnight")
        << de << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)) << "05.03.24 00:00:01";
}

void TestCellCaption::dateTime()
{
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, when);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    QCOMPARE(FormatDateTime(when), text);
}

void TestCellCaption::captionItems_data()
{
    QTest::addColumn<bool>("name");
    QTest::addColumn<bool>("date");
    QTest::addColumn<bool>("size");
    QTest::addColumn<bool>("pic");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("caption");
    const QString cr(QChar(13));
    QTest::newRow("name only") << true << false << false << false << qint64(1200000) << "旅行 01.jpg";
    QTest::newRow("size only") << false << false << true << false << qint64(1200000) << "1,200,000 ﾊﾞｲﾄ";
    // A zero size leaves the number empty, while the space and the unit stay.
    QTest::newRow("zero bytes: empty number") << false << false << true << false << qint64(0) << " ﾊﾞｲﾄ";
    QTest::newRow("date only") << false << true << false << false << qint64(5) << "3/5/24 2:07:09 PM";
    QTest::newRow("picture size only") << false << false << false << true << qint64(5) << "640 w x 480 h";
    // The order is name, date, size, picture size, joined by a carriage return.
    QTest::newRow("all four") << true << true << true << true << qint64(1200000)
                              << "旅行 01.jpg" + cr + "3/5/24 2:07:09 PM" + cr + "1,200,000 ﾊﾞｲﾄ" + cr +
                                     "640 w x 480 h";
    // The separator stands between shown parts only, so parts that are switched off leave no blank
    // line.
    QTest::newRow("date and picture size")
        << false << true << false << true << qint64(5) << "3/5/24 2:07:09 PM" + cr + "640 w x 480 h";
    QTest::newRow("none") << false << false << false << false << qint64(5) << "";
}

void TestCellCaption::captionItems()
{
    QFETCH(bool, name);
    QFETCH(bool, date);
    QFETCH(bool, size);
    QFETCH(bool, pic);
    QFETCH(qint64, bytes);
    QFETCH(QString, caption);
    // Filled by position, so the order here has to match the order of the fields in CaptionItems.
    const CaptionItems items{name, date, size, pic};
    const QString text = CellCaption(Sample(bytes, kAfternoon), items);
    QCOMPARE(text, caption);
    // The lines are split by a carriage return alone; a line feed would be a different text.
    QVERIFY(!text.contains(QLatin1Char('\n')));
}

// The status line has its own order, with the size before the date, a bar between the parts and a
// pixel unit at the end. Width 40000 exceeds 32767, so a signed 16-bit value could not hold it.
void TestCellCaption::statusLine_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("text");
    QTest::newRow("sized") << qint64(1234567) << 40000
                           << "旅行 01.jpg│1,234,567 ﾊﾞｲﾄ│3/5/24 2:07:09 PM│40000 w x 480 h ﾋﾟｸｾﾙ";
    QTest::newRow("zero bytes") << qint64(0) << 0 << "旅行 01.jpg│ ﾊﾞｲﾄ│3/5/24 2:07:09 PM│0 w x 480 h ﾋﾟｸｾﾙ";
}

void TestCellCaption::statusLine()
{
    QFETCH(qint64, bytes);
    QFETCH(int, width);
    QFETCH(QString, text);
    QCOMPARE(CellStatusText(Sample(bytes, kAfternoon, width)), text);
}

// No application object is created; the locale and string functions used here work without one.
QTEST_APPLESS_MAIN(TestCellCaption)
#include "tst_cellcaption.moc"
