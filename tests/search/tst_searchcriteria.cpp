/*
 * Checks the plain functions that turn the texts of the search boxes into numbers, byte limits,
 * dates and finally a set of search conditions. The early tests pin down each conversion alone;
 * criteria() then feeds MakeCriteria with texts made by MonthsBack, DaysBack and DateText, the way
 * the pieces are chained in use. Today's date is always passed in, so no result depends on the
 * clock. The default locale is shared state: tests that change it put US English back for those
 * that follow.
 */
#include "search/SearchCriteria.h"

#include <QtTest>

// The dialog's reading of its boxes: numbers, size bounds, typed dates, the
// periods back from today and the conditions each search makes of them.
class TestSearchCriteria : public QObject
{
    Q_OBJECT

    static QDateTime Wall(const QString& iso) { return QDateTime::fromString(iso, Qt::ISODate); }

private slots:
    // Short dates are read and written by the default locale, and the tables assume the US order
    // of month, day and year.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void leadingNumber_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("whole") << "10" << 10.0;
        // Blanks in front are skipped and reading stops at the first character that cannot
        // continue the number, so a unit may follow. The row below shows that text in front of the
        // number is not skipped.
        QTest::newRow("blanks and unit") << "  1.5KB" << 1.5;
        QTest::newRow("no number") << "KB10" << 0.0;
        QTest::newRow("sign") << "-3x" << -3.0;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("exponent") << "1e3" << 1000.0;
        // An 'e' without digits after it belongs to the rest of the text, so the 2 before it still
        // counts.
        QTest::newRow("exponent without digits") << "2e" << 2.0;
        QTest::newRow("full-width digits are no number") << "１０" << 0.0;
    }
    void leadingNumber()
    {
        QFETCH(QString, text);
        QFETCH(double, number);
        QCOMPARE(LeadingNumber(text), number);
    }

    // The boxes hold kilobytes of 1024 bytes. The lower bound keeps its fraction (1.5 gives 1536),
    // while the upper one is rounded to whole kilobytes before it is multiplied.
    void sizeBounds_data()
    {
        QTest::addColumn<QString>("lowerText");
        QTest::addColumn<QString>("upperText");
        QTest::addColumn<double>("lower");
        QTest::addColumn<qint64>("upper");
        // An upper bound that is absent is the largest qint64, so a size can be compared with it
        // without a special case.
        const qint64 none = std::numeric_limits<qint64>::max();
        QTest::newRow("10 to 20") << "10"
                                  << "20" << 10240.0 << qint64(20480);
        QTest::newRow("fraction below, empty above") << "1.5"
                                                     << "" << 1536.0 << none;
        QTest::newRow("zero above is no limit") << ""
                                                << "0" << 0.0 << none;
        // An upper bound halfway between two numbers goes to the even one: 2.5 becomes 2, so 2048
        // bytes, and 3.5 in the next row becomes 4, so 4096.
        QTest::newRow("half rounds to even down") << "0"
                                                  << "2.5" << 0.0 << qint64(2048);
        QTest::newRow("half rounds to even up") << "0"
                                                << "3.5" << 0.0 << qint64(4096);
        QTest::newRow("fraction above rounds") << "0"
                                               << "1.4" << 0.0 << qint64(1024);
        // 2097152 KB is 2^31 bytes and 4194304 KB is 2^32, so a 32-bit product anywhere in the
        // calculation would overflow here.
        QTest::newRow("beyond 32 bits") << "2097152"
                                        << "4194304" << 2147483648.0 << qint64(4294967296LL);
        // Rounding comes before the test for zero: 0.4 becomes 0, and 0 above means no limit, not
        // a limit of no bytes.
        QTest::newRow("below a half rounds to no limit") << "0"
                                                         << "0.4" << 0.0 << none;
    }
    void sizeBounds()
    {
        QFETCH(QString, lowerText);
        QFETCH(QString, upperText);
        QFETCH(double, lower);
        QFETCH(qint64, upper);
        QCOMPARE(LowerBoundBytes(lowerText), lower);
        QCOMPARE(UpperBoundBytes(upperText), upper);
    }

    void parseDate_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // An invalid QDateTime in this column stands for an empty optional from ParseDateText.
        QTest::addColumn<QDateTime>("expected"); // invalid: no date
        QTest::newRow("slashes") << "en_US"
                                 << "1998/5/1" << Wall("1998-05-01T00:00:00");
        QTest::newRow("dashes, padded") << "en_US"
                                        << "1998-05-01" << Wall("1998-05-01T00:00:00");
        QTest::newRow("with seconds") << "en_US"
                                      << "1998/5/1 23:59:59" << Wall("1998-05-01T23:59:59");
        QTest::newRow("with minutes") << "en_US"
                                      << "1998-5-1 7:05" << Wall("1998-05-01T07:05:00");
        QTest::newRow("blanks around") << "en_US"
                                       << "  1998/5/1  " << Wall("1998-05-01T00:00:00");
        // A two-digit year must land in the right century: 98 is read as 1998, while 26 in the
        // next row is 2026.
        QTest::newRow("locale short, last century") << "en_US"
                                                    << "5/1/98" << Wall("1998-05-01T00:00:00");
        QTest::newRow("locale short, this century") << "en_US"
                                                    << "12/16/26" << Wall("2026-12-16T00:00:00");
        QTest::newRow("locale short with time") << "en_US"
                                                << "5/1/98 11:30 PM" << Wall("1998-05-01T23:30:00");
        QTest::newRow("japanese short") << "ja_JP"
                                        << "1998/05/01" << Wall("1998-05-01T00:00:00");
        // The day comes first here: 01.05.98 is 1 May. Read in the US order it would be 5 January.
        QTest::newRow("german short") << "de_DE"
                                      << "01.05.98" << Wall("1998-05-01T00:00:00");
        QTest::newRow("no month 13") << "en_US"
                                     << "1998/13/1" << QDateTime();
        QTest::newRow("words") << "en_US"
                               << "yesterday" << QDateTime();
        QTest::newRow("empty") << "en_US"
                               << "" << QDateTime();
        // A time needs a date in front of it; it is not taken as a time of today.
        QTest::newRow("time alone") << "en_US"
                                    << "12:00" << QDateTime();
    }
    void parseDate()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QFETCH(QDateTime, expected);
        QLocale::setDefault(QLocale(locale));
        const std::optional<QDateTime> got = ParseDateText(text);
        // The locale is put back before the comparisons, because a failing QCOMPARE leaves the
        // function at once and the next row would then run in the wrong locale.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QCOMPARE(got.has_value(), expected.isValid());
        if (got) {
            // Date and time are compared apart, so the time zone attached to the result plays no
            // part.
            QCOMPARE(got->date(), expected.date());
            QCOMPARE(got->time(), expected.time());
        }
    }

    void shownDatesReadBack()
    {
        // What the dialog writes into its date boxes it must read again, in every locale.
        const QDate days[] = {QDate(1998, 5, 1), QDate(2026, 12, 16), QDate(2029, 1, 31)};
        // Each locale orders and separates a short date in its own way, so the writer and the
        // reader must agree on one format. The three dates include days above 12, where swapped
        // day and month would fail, and years of two centuries.
        for (const char* name : {"en_US", "ja_JP", "de_DE", "C", "fr_FR"}) {
            QLocale::setDefault(QLocale(QString::fromLatin1(name)));
            for (const QDate& d : days) {
                const auto back = ParseDateText(DateText(d));
                QVERIFY2(back && back->date() == d,
                         qPrintable(QString::fromLatin1(name) + u' ' + DateText(d)));
            }
        }
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    void periodsBack_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("months");
        QTest::addColumn<QString>("days");
        QTest::addColumn<QDate>("monthsStart");
        QTest::addColumn<QDate>("daysStart");
        // There is no 31 February, so the month step ends on the last day that exists. The day
        // step is plain counting: one back from 31 March is the 30th.
        QTest::newRow("31 March, one month") << QDate(2027, 3, 31) << "1"
                                             << "1" << QDate(2027, 2, 28) << QDate(2027, 3, 30);
        // Both columns meet on 29 February: one month back is cut to the last day of a leap
        // February, and 31 days back from 31 March arrives there by counting.
        QTest::newRow("leap year") << QDate(2028, 3, 31) << "1"
                                   << "31" << QDate(2028, 2, 29) << QDate(2028, 2, 29);
        QTest::newRow("across the year") << QDate(2027, 1, 15) << "2"
                                         << "15" << QDate(2026, 11, 15) << QDate(2026, 12, 31);
        QTest::newRow("no number is none back") << QDate(2027, 1, 15) << "x"
                                                << "" << QDate(2027, 1, 15) << QDate(2027, 1, 15);
        // The same rounding to even as in the size boxes: 1.5 months become 2, giving 15 November,
        // and 2.5 days become 2, giving 13 January.
        QTest::newRow("rounded as an integer") << QDate(2027, 1, 15) << "1.5"
                                               << "2.5" << QDate(2026, 11, 15) << QDate(2027, 1, 13);
    }
    void periodsBack()
    {
        QFETCH(QDate, today);
        QFETCH(QString, months);
        QFETCH(QString, days);
        QFETCH(QDate, monthsStart);
        QFETCH(QDate, daysStart);
        QCOMPARE(MonthsBack(today, months), monthsStart);
        QCOMPARE(DaysBack(today, days), daysStart);
    }

    void criteria_data()
    {
        QTest::addColumn<bool>("disk");
        QTest::addColumn<bool>("byName");
        QTest::addColumn<bool>("byDate");
        // 0 takes the typed dates, 1 the start by months and 2 the start by days.
        QTest::addColumn<int>("period");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("madeName");
        QTest::addColumn<QDateTime>("start");
        QTest::addColumn<QDateTime>("end");
        const QDateTime none;
        // A catalog search always gets a name condition, even with the option off; a disk search
        // in the next row goes without one.
        QTest::newRow("catalog, nothing ticked: the name anyway") << false << false << false << 0 << ""
                                                                  << "" << true << none << none;
        QTest::newRow("disk, nothing ticked: no condition") << true << false << false << 0 << ""
                                                            << "" << false << none << none;
        // The end lies one day after the typed date, so the whole of 1 May comes before it. The
        // typed start time of 12:00 is kept.
        QTest::newRow("catalog keeps a typed start time")
            << false << true << true << 0 << "1998/5/1 12:00"
            << "1998/5/1" << true << Wall("1998-05-01T12:00:00") << Wall("1998-05-02T00:00:00");
        // The disk search moves the start back to midnight but adds its one day to the end with
        // the time included: 1 May 06:30 becomes 2 May 06:30.
        QTest::newRow("disk drops the start time, keeps the end time")
            << true << true << true << 0 << "1998/5/1 12:00"
            << "1998/5/1 06:30" << true << Wall("1998-05-01T00:00:00") << Wall("1998-05-02T06:30:00");
        // The empty date boxes are not an error here, since a counted period takes its start from
        // monthsStart and its end from today: 31 March plus one day.
        QTest::newRow("months back to tomorrow")
            << false << true << true << 1 << ""
            << "" << true << Wall("2027-02-28T00:00:00") << Wall("2027-04-01T00:00:00");
        QTest::newRow("days back to tomorrow")
            << true << true << true << 2 << ""
            << "" << true << Wall("2027-03-30T00:00:00") << Wall("2027-04-01T00:00:00");
    }
    void criteria()
    {
        QFETCH(bool, disk);
        QFETCH(bool, byName);
        QFETCH(bool, byDate);
        QFETCH(int, period);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(bool, madeName);
        QFETCH(QDateTime, start);
        QFETCH(QDateTime, end);
        const QDate today(2027, 3, 31);
        SearchInputs in;
        in.name = QStringLiteral("a?c");
        in.byName = byName;
        in.byDate = byDate;
        in.period = period;
        in.from = from;
        in.to = to;
        // Both starts are filled in for each row, so a row also fails if MakeCriteria reads the
        // start of a period that was not chosen.
        in.monthsStart = DateText(MonthsBack(today, QStringLiteral("1")));
        in.daysStart = DateText(DaysBack(today, QStringLiteral("1")));
        const auto c = MakeCriteria(in, disk ? SearchKind::Disk : SearchKind::Catalog, today);
        QVERIFY(c);
        QCOMPARE(c->byName, madeName);
        // The typed name is found anywhere in a file name: a '*' is put on both sides and the
        // typed '?' stays a wildcard.
        if (madeName)
            QCOMPARE(c->pattern, QStringLiteral("*a?c*"));
        QCOMPARE(c->byDate, start.isValid());
        if (start.isValid()) {
            // The seconds hold the wall clock reading as if it were UTC, hence the added 'Z'. Noon
            // stays 12:00:00Z whatever the machine's time zone, with no shift for summer time.
            QCOMPARE(FromWallSeconds(c->start).toString(Qt::ISODate), start.toString(Qt::ISODate) + u'Z');
            QCOMPARE(FromWallSeconds(c->end).toString(Qt::ISODate), end.toString(Qt::ISODate) + u'Z');
        }
    }

    void badDatesMakeNoCriteria_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("bad start") << "1998/5/x"
                                   << "1998/5/1";
        // An empty end date is refused like an unreadable one; it does not mean an open end.
        QTest::newRow("bad end") << "1998/5/1"
                                 << "";
    }
    void badDatesMakeNoCriteria()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        SearchInputs in;
        in.byDate = true;
        in.from = from;
        in.to = to;
        QVERIFY(!MakeCriteria(in, SearchKind::Catalog, QDate(2027, 1, 1)));
        QVERIFY(!MakeCriteria(in, SearchKind::Disk, QDate(2027, 1, 1)));
        // Without the date option the boxes are not read.
        in.byDate = false;
        // The end box still holds a text that cannot serve as a date in one row and an unreadable
        // start in the other, so a result proves they were ignored.
        QVERIFY(MakeCriteria(in, SearchKind::Disk, QDate(2027, 1, 1)));
    }
};

// Nothing here makes a widget, so the program runs without a display.
QTEST_GUILESS_MAIN(TestSearchCriteria)
#include "tst_searchcriteria.moc"
