/*
 * Builds a folder of four JPEGs whose dates taken and modification times run in different orders,
 * then checks how a FolderNavigation lists them. The set-up runs once and the tests only read the
 * folder, so they can run in either order. One test sorts by date taken, both ways; the other
 * sorts by modification and looks at when the dates taken are read and how CellCaption prints
 * them. Sort settings go into the navigation before Open, and a later change of what is needed
 * takes effect through Reread.
 */
#include "TestCameraRecord.h"
#include "TestPictures.h"
#include "browse/CellCaption.h"
#include "browse/FolderListing.h"
#include "browse/FolderNavigation.h"
#include "platform/LocaleFormat.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

void SetModified(const QString& path, const QDateTime& when)
{
    QFile f(path);
    // The file must be open for setFileTime. ReadWrite keeps the content, where WriteOnly alone
    // would truncate the picture and its record.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

QStringList Names(const FolderListing& l)
{
    QStringList out;
    for (const ListingEntry& e : l.entries)
        out << e.fileName;
    return out;
}

} // namespace

// The date-taken sort key and caption on real photographs: dates written by
// exiftool, modification times in another order.
class TestTakenDate : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    QString folder_;

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QVERIFY(dir_.isValid());
        folder_ = dir_.path() + QLatin1Char('/');
        // taken: a 2026 (+09:00, so 03:34 UTC), b 2010, c none (modified
        // 2015), d 2026 05:00 UTC local-free (+00:00); modified the other way round.
        const QString full = folder_ + QStringLiteral("a.jpg");
        QString error = TestCameraRecord::WriteFullJpeg(full);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QFile::copy(full, folder_ + QStringLiteral("b.jpg")));
        // Only the date is rewritten here; the other tags stay as they were copied from a.jpg.
        error = TestCameraRecord::RunExiftool(folder_ + QStringLiteral("b.jpg"),
                                              {QStringLiteral("DateTimeOriginal=2010:01:02 03:04:05")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(QFile::copy(full, folder_ + QStringLiteral("d.jpg")));
        // On the clock d's 05:00 is earlier than a's 12:34, but in UTC it is later than a's 03:34.
        // The order a, d therefore comes out only if the offsets are taken into account.
        error = TestCameraRecord::RunExiftool(folder_ + QStringLiteral("d.jpg"),
                                              {QStringLiteral("DateTimeOriginal=2026:05:01 05:00:00"),
                                               QStringLiteral("OffsetTimeOriginal=+00:00")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TestPictures::WriteFile(folder_ + QStringLiteral("c.jpg"),
                                TestPictures::EncodeJpeg(TestPictures::Pattern({16, 16})));
        // The times are set last, since copying and exiftool's rewriting would change them again.
        // By modification the order is d (2000), a (2001), c (2015), b (2024), which differs from
        // the order by date taken in both directions.
        SetModified(folder_ + QStringLiteral("a.jpg"), QDateTime(QDate(2001, 1, 1), QTime(0, 0)));
        SetModified(folder_ + QStringLiteral("b.jpg"), QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        SetModified(folder_ + QStringLiteral("c.jpg"), QDateTime(QDate(2015, 6, 1), QTime(0, 0)));
        SetModified(folder_ + QStringLiteral("d.jpg"), QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
    }

    void sortByTaken_data()
    {
        QTest::addColumn<int>("order");
        QTest::addColumn<QStringList>("names");
        // c.jpg has no date taken, so its modification in 2015 places it between b (2010) and a
        // (2026).
        QTest::newRow("ascending") << int(SortOrder::Ascending)
                                   << QStringList({"b.jpg", "c.jpg", "a.jpg", "d.jpg"});
        QTest::newRow("descending") << int(SortOrder::Descending)
                                    << QStringList({"d.jpg", "a.jpg", "c.jpg", "b.jpg"});
    }
    void sortByTaken()
    {
        QFETCH(int, order);
        QFETCH(QStringList, names);
        FolderNavigation nav;
        nav.SetSort(SortKey::Taken, SortOrder(order));
        nav.Open(folder_);
        QCOMPARE(Names(nav.Listing()), names);
        // The file without a record keeps its modification as its date.
        for (const ListingEntry& e : nav.Listing().entries)
            if (e.fileName == QLatin1String("c.jpg"))
                QCOMPARE(e.Taken(), e.Date());
        // The same listing sorted again by name and back keeps what was read.
        SortListing(nav.Listing(), SortKey::Name, SortOrder::Ascending);
        QCOMPARE(Names(nav.Listing()), QStringList({"a.jpg", "b.jpg", "c.jpg", "d.jpg"}));
        SortListing(nav.Listing(), SortKey::Taken, SortOrder(order));
        QCOMPARE(Names(nav.Listing()), names);
    }

    // Another key reads no file unless the caption shows the date.
    void datesReadOnlyWhenShown()
    {
        FolderNavigation nav;
        // Sorting by modification can be done without opening a picture, so each entry must still
        // hold the unread mark after Open.
        nav.SetSort(SortKey::Date, SortOrder::Ascending);
        nav.Open(folder_);
        QCOMPARE(Names(nav.Listing()), QStringList({"d.jpg", "a.jpg", "c.jpg", "b.jpg"}));
        for (const ListingEntry& e : nav.Listing().entries)
            QCOMPARE(e.takenSecs, ListingEntry::kTakenUnread);

        nav.SetTakenDatesNeeded(true);
        nav.Reread();
        CaptionItems items;
        items.fileName = true;
        items.takenDate = true;
        const FolderListing& l = nav.Listing();
        QCOMPARE(l[1].fileName, QStringLiteral("a.jpg"));
        // The caption shows the camera's own clock, 12:34:56 at +09:00, not the time converted to
        // UTC or to the local zone. The items are joined by a carriage return. Index 1 is a.jpg
        // because the sort by modification is still in force after Reread.
        QCOMPARE(CellCaption(l[1], items),
                 QStringLiteral("a.jpg\r") + FormatDateTime(QDateTime(QDate(2026, 5, 1), QTime(12, 34, 56),
                                                                      Qt::OffsetFromUTC, 9 * 3600)));
        QCOMPARE(l[2].fileName, QStringLiteral("c.jpg"));
        QCOMPARE(CellCaption(l[2], items), QStringLiteral("c.jpg\r") + FormatDateTime(l[2].Date()));
        // The date taken comes after the other items.
        items.fileSize = true;
        QVERIFY(CellCaption(l[1], items).endsWith(QStringLiteral(" ﾊﾞｲﾄ\r") + FormatDateTime(l[1].Taken())));
    }
};

QTEST_GUILESS_MAIN(TestTakenDate)
#include "tst_takendate.moc"
