/*
 * Checks how a folder is read into a FolderListing and how that listing is sorted. The listing
 * tests build real files, links and pipes in temporary folders, read them with ListFolderFiles and
 * compare names, sizes and dates. The sorting tests compare SortListing with simple reference
 * sorts, using picWidth as a mark of the original place, because entries with equal keys must keep
 * their order in both directions. Name order depends on a collator made per thread from the
 * default locale, so the locale-dependent tests set the locale first and then sort on a new
 * thread. The last test joins both halves through ReadFolderFiles.
 */
#include "browse/FolderListing.h"
#include "platform/Error.h"
#include "platform/TextCompare.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <cstring>
#include <iterator>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Writes a file of the given length and, when a valid date is passed, gives it that modification
// time.
void WriteFile(const QString& path, qint64 bytes, const QDateTime& modified = QDateTime())
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(QByteArray(bytes, 'x'));
    f.close();
    if (modified.isValid()) {
        // The time is set after the data has been written and closed, since a later write would
        // renew it. ReadWrite keeps the content; opening with WriteOnly again would truncate the
        // file.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}

// A temporary folder that may hold names which are not UTF-8, which
// QTemporaryDir cannot remove: its files are removed by their bytes first.
struct ByteNamedDir
{
    // Destroyed after the destructor body below has run, so by then the folder is empty and can be
    // removed.
    QTemporaryDir dir;
    ~ByteNamedDir()
    {
        // Works on the raw names from the directory, because a name that is not UTF-8 does not
        // survive the way through QString and back. The flag 0 of unlinkat removes files, not
        // subfolders.
        if (DIR* h = opendir(QFile::encodeName(dir.path()).constData())) {
            while (const dirent* e = readdir(h))
                if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
                    unlinkat(dirfd(h), e->d_name, 0);
            closedir(h);
        }
    }
};

QStringList Names(const FolderListing& listing)
{
    QStringList out;
    for (const ListingEntry& e : listing.entries)
        out << e.fileName;
    return out;
}

// An entry without a file behind it, for the sorting tests; secs counts from 1970 in UTC.
ListingEntry Entry(const QString& name, qint64 size, qint64 secs)
{
    ListingEntry e;
    e.fileName = name;
    e.size = size;
    e.SetDate(QDateTime::fromSecsSinceEpoch(secs));
    return e;
}

// The order a straight insertion sort with one moving slot gives.
std::vector<ListingEntry> InsertionSorted(std::vector<ListingEntry> v, SortKey key, SortOrder order)
{
    // True when the earlier entry has to move behind the taken one. Equal keys give c = 0 and so
    // false in both directions, which keeps ties in their original order.
    auto after = [&](const ListingEntry& earlier, const ListingEntry& taken) {
        int c = 0;
        if (key == SortKey::Name)
            c = CompareNames(earlier.fileName, taken.fileName);
        else if (key == SortKey::Size)
            c = earlier.size < taken.size ? -1 : earlier.size > taken.size ? 1 : 0;
        else
            c = earlier.dateSecs < taken.dateSecs ? -1 : earlier.dateSecs > taken.dateSecs ? 1 : 0;
        return order == SortOrder::Ascending ? c > 0 : c < 0;
    };
    // The part before i is sorted. For 3, 1, 2: taking 1 shifts 3 to give 1, 3, 2; taking 2 shifts
    // 3 again to give 1, 2, 3.
    for (size_t i = 1; i < v.size(); ++i) {
        ListingEntry taken = v[i];
        size_t j = i;
        // The test j >= 1 has to come first, as v[j - 1] would lie outside the vector at j = 0.
        while (j >= 1 && after(v[j - 1], taken)) {
            v[j] = v[j - 1];
            --j;
        }
        v[j] = taken;
    }
    return v;
}

} // namespace

class TestFolderListing : public QObject
{
    Q_OBJECT

private slots:
    void pictureKind_data();
    void pictureKind();
    void listsPictureAndMediaFilesOnly();
    void namesOnDiskListedByTheirKind_data();
    void namesOnDiskListedByTheirKind();
    void listingKeepsFileSystemOrderAndFacts();
    void datesAreLocalWallClockInEverySeason();
    void largeFileKeepsItsSize();
    void danglingLinkListedLinkToFolderNot();
    void onlyRegularFilesAreListed_data();
    void onlyRegularFilesAreListed();
    void unreadableFolderThrowsSystemText();
    void sortExamples_data();
    void sortExamples();
    void sortEqualsInsertionSort_data();
    void sortEqualsInsertionSort();
    void awkwardNamesSortAsTheNameComparison_data();
    void awkwardNamesSortAsTheNameComparison();
    void manyNamesSortAsTheNameComparison_data();
    void manyNamesSortAsTheNameComparison();
    void namesMadeBySortMatchTheirFiles_data();
    void namesMadeBySortMatchTheirFiles();
};

// Expected kinds: 1 for bmp, jpg, gif, wmf and ico, 2 for avi, mpg, wav, mid and mov, 0 for the
// rest.
void TestFolderListing::pictureKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("PHOTO.JPG") << "PHOTO.JPG" << 1;
    QTest::newRow("a.Bmp") << "a.Bmp" << 1;
    QTest::newRow("clip.AVI") << "clip.AVI" << 2;
    // The last three characters decide and no dot is needed: "xbmp" ends in "bmp", while "b.jpeg"
    // in the next row ends in "peg" and gets 0.
    QTest::newRow("xbmp without dot") << "xbmp" << 1;
    QTest::newRow("b.jpeg") << "b.jpeg" << 0;
    QTest::newRow("c.png") << "c.png" << 0;
    QTest::newRow("notes.txt") << "notes.txt" << 0;
    QTest::newRow("gif") << "x.GiF" << 1;
    QTest::newRow("wmf") << "x.wmf" << 1;
    QTest::newRow("ico") << "x.ICO" << 1;
    QTest::newRow("mpg") << "x.mpg" << 2;
    QTest::newRow("wav") << "x.Wav" << 2;
    QTest::newRow("mid") << "x.MID" << 2;
    QTest::newRow("mov") << "x.mov" << 2;
    QTest::newRow("full path") << "/home/u/写真/旅行.jpg" << 1;
    QTest::newRow("bare three") << "mov" << 2;
    QTest::newRow("two chars") << "pg" << 0;
    QTest::newRow("empty") << "" << 0;
    // Full-width letters are not treated as their ASCII counterparts, though upper and lower case
    // are.
    QTest::newRow("fullwidth") << "x.ＪＰＧ" << 0;
}

void TestFolderListing::pictureKind()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QCOMPARE(PictureKindOf(name), kind);
}

void TestFolderListing::listsPictureAndMediaFilesOnly()
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    for (const char* n :
         {"PHOTO.JPG", "a.Bmp", "clip.AVI", "b.jpeg", "c.png", "notes.txt", "xbmp", ".hidden.gif"})
        WriteFile(d + QLatin1String(n), 10);
    WriteFile(d + QStringLiteral("empty.jpg"), 0);
    // A folder with a picture's name, which must not appear among the files.
    QVERIFY(QDir().mkdir(d + QStringLiteral("folder.jpg")));

    FolderListing listing;
    // Left over from an imagined earlier listing; reading a folder must replace the old entries,
    // not add to them.
    listing.entries.push_back(Entry(QStringLiteral("stale.jpg"), 1, 0));
    ListFolderFiles(listing, dir.path()); // no trailing separator: one is added

    QStringList names = Names(listing);
    // The file system gives the names in no promised order, so they are sorted before the
    // comparison.
    names.sort();
    QCOMPARE(names, QStringList({".hidden.gif", "PHOTO.JPG", "a.Bmp", "clip.AVI", "empty.jpg", "xbmp"}));
    QCOMPARE(listing.folder, d);
    QCOMPARE(listing.ListingCount(), 6);
    QCOMPARE(listing.FullPath(0), d + listing[0].fileName);
    for (const ListingEntry& e : listing.entries) {
        QCOMPARE(e.size, e.fileName == QLatin1String("empty.jpg") ? 0 : 10);
        // Listing leaves the picture's dimensions at 0.
        QCOMPARE(e.picWidth, 0);
        QCOMPARE(e.picHeight, 0);
    }

    // The same listing object is used again: an empty folder has to clear the six entries and
    // still set the new folder.
    QTemporaryDir emptyDir;
    ListFolderFiles(listing, emptyDir.path() + QLatin1Char('/'));
    QCOMPARE(listing.Count(), 0);
    QCOMPARE(listing.folder, emptyDir.path() + QLatin1Char('/'));
}

// Names as the file system holds them, bytes that are not UTF-8 included:
// a file is listed exactly when the kind of its name (as the program reads
// the name) is not 0.
void TestFolderListing::namesOnDiskListedByTheirKind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("listed");
    QTest::newRow("upper case") << QByteArray("IMG.JPG") << true;
    QTest::newRow("mixed case media") << QByteArray("clip.mOv") << true;
    QTest::newRow("no dot") << QByteArray("xwmf") << true;
    QTest::newRow("only the kind") << QByteArray("ico") << true;
    QTest::newRow("a dot-file") << QByteArray(".gif") << true;
    QTest::newRow("two characters") << QByteArray("pg") << false;
    // Four letters after the dot, so the last three are "pgg".
    QTest::newRow("one too many") << QByteArray("a.jpgg") << false;
    QTest::newRow("Japanese name") << QByteArray("写真.bmp") << true;
    QTest::newRow("full-width letters") << QByteArray("x.ｊｐｇ") << false;
    QTest::newRow("accented last letter") << QByteArray("x.jp\xc3\xa9") << false;
    // The unreadable bytes stand before the last three characters, so they do not affect the kind.
    QTest::newRow("not UTF-8 before the kind") << QByteArray("b\xff\xfejpg") << true;
    QTest::newRow("not UTF-8 in the kind") << QByteArray("b.jp\xff") << false;
    // The byte e3 announces a sequence of three bytes. The letters after it must still count as
    // letters and not be swallowed by the broken sequence.
    QTest::newRow("a lone lead byte before the kind") << QByteArray("b\xe3wav") << true;
    QTest::newRow("upper-case kind of another") << QByteArray("x.PNG") << false;
}

void TestFolderListing::namesOnDiskListedByTheirKind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, listed);
    ByteNamedDir named;
    const QTemporaryDir& dir = named.dir;
    // Joined as bytes, because encoding a decoded name again would not give back bytes that are
    // not UTF-8.
    const QByteArray path = QFile::encodeName(dir.path()) + '/' + bytes;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY2(fd >= 0, path.constData());
    QCOMPARE(::write(fd, "abc", 3), ssize_t(3));
    ::close(fd);

    FolderListing listing;
    ListFolderFiles(listing, dir.path() + QLatin1Char('/'));
    QCOMPARE(listing.Count(), listed ? 1 : 0);
    // The name as the program sees it. The listing must agree with PictureKindOf on this text,
    // although the file was created from the raw bytes.
    const QString name = QFile::decodeName(bytes);
    QCOMPARE(PictureKindOf(name) != 0, listed);
    if (listed) {
        QCOMPARE(listing[0].fileName, name);
        QCOMPARE(listing[0].size, 3);
    }
}

void TestFolderListing::listingKeepsFileSystemOrderAndFacts()
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    QStringList made;
    for (int k = 0; k < 40; ++k) {
        // 17 and 40 have no common factor, so the 40 names differ, and they are created out of
        // number order: f0, f17, f34, f11 and so on.
        const QString name = QStringLiteral("f%1.jpg").arg((k * 17) % 40);
        // Half a second on top: the listing keeps whole seconds.
        const QDateTime when = QDateTime(QDate(2021, 6, 1 + k % 28), QTime(10, k, 30, 500));
        WriteFile(d + name, k * 3, when);
        made << name;
    }
    QStringList expectedOrder;
    // An unsorted iteration over the same folder gives the reference order. Hidden and System are
    // included so that the filter does not hide names the listing would have.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        expectedOrder << it.fileName();
    }

    FolderListing listing;
    ListFolderFiles(listing, d);
    QCOMPARE(Names(listing), expectedOrder);
    for (const ListingEntry& e : listing.entries) {
        // The place in made is the k the file was created with, from which its size and date
        // follow.
        const int k = int(made.indexOf(e.fileName));
        QVERIFY(k >= 0);
        QCOMPARE(e.size, qint64(k * 3));
        // The file was given 30.5 seconds; the listing is expected to hold 30.
        QCOMPARE(e.Date(), QDateTime(QDate(2021, 6, 1 + k % 28), QTime(10, k, 30)));
        const QDateTime local = e.Date().toLocalTime();
        QCOMPARE(e.Date().date(), local.date());
        QCOMPARE(e.Date().time(), local.time());
    }
}

void TestFolderListing::datesAreLocalWallClockInEverySeason()
{
    // A null array means that TZ was not set at all, which is kept apart from an empty value when
    // it is restored.
    const QByteArray savedTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    // Makes the C library read the changed TZ.
    tzset();
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    // Both times lie close to midnight, so a wrong offset changes the date as well. 23:30 in
    // winter would become 00:30 the next day with the summer offset, and 00:30 in summer is still
    // 22:30 of the day before in UTC.
    const QDateTime winter(QDate(2022, 1, 15), QTime(23, 30, 5));
    const QDateTime summer(QDate(2022, 7, 15), QTime(0, 30, 7));
    WriteFile(d + QStringLiteral("winter.jpg"), 1, winter);
    WriteFile(d + QStringLiteral("summer.jpg"), 1, summer);
    FolderListing listing;
    ListFolderFiles(listing, d);
    // Restored before the checks, because a failed check returns from the function at once and
    // would leave the other tests in the wrong zone.
    if (savedTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", savedTz);
    tzset();
    QCOMPARE(listing.Count(), 2);
    for (const ListingEntry& e : listing.entries) {
        const bool isWinter = e.fileName == QLatin1String("winter.jpg");
        QCOMPARE(e.Date().date(), (isWinter ? winter : summer).date());
        QCOMPARE(e.Date().time(), (isWinter ? winter : summer).time());
        // The zone is back to the old one by now, so the offset has to come from the entry itself:
        // 3600 seconds in winter, 7200 in summer.
        QCOMPARE(e.Date().offsetFromUtc(), isWinter ? 3600 : 7200);
    }
}

void TestFolderListing::largeFileKeepsItsSize()
{
    QTemporaryDir dir;
    QFile f(dir.path() + QStringLiteral("/big.bmp"));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // 5368709127 bytes; cut to 32 bits this would read 1073741831.
    const qint64 big = Q_INT64_C(5) * 1024 * 1024 * 1024 + 7; // sparse
    // Extends the file without writing data. A file system that refuses the size skips the test
    // instead of failing it.
    if (!f.resize(big))
        QSKIP("file system cannot hold a sparse 5 GB file");
    f.close();
    FolderListing listing;
    ListFolderFiles(listing, dir.path() + QLatin1Char('/'));
    QCOMPARE(listing.Count(), 1);
    QCOMPARE(listing[0].size, big);
}

void TestFolderListing::danglingLinkListedLinkToFolderNot()
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    QVERIFY(QDir().mkdir(d + QStringLiteral("sub")));
    // The link has a picture's name but leads to a folder, so it must be left out.
    QVERIFY(QFile::link(d + QStringLiteral("sub"), d + QStringLiteral("folderlink.jpg")));
    // The target does not exist, yet the link itself is expected in the listing.
    QVERIFY(QFile::link(d + QStringLiteral("missing"), d + QStringLiteral("gone.jpg")));
    WriteFile(d + QStringLiteral("real.gif"), 5);
    // The link's own name decides its kind; the size is taken from the file it leads to.
    QVERIFY(QFile::link(d + QStringLiteral("real.gif"), d + QStringLiteral("alias.ico")));

    FolderListing listing;
    ListFolderFiles(listing, d);
    QStringList names = Names(listing);
    names.sort();
    QCOMPARE(names, QStringList({"alias.ico", "gone.jpg", "real.gif"}));
    for (const ListingEntry& e : listing.entries)
        if (e.fileName == QLatin1String("alias.ico"))
            QCOMPARE(e.size, 5); // the linked file's length
}

void TestFolderListing::onlyRegularFilesAreListed_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<bool>("listed");
    QTest::newRow("regular file") << "file" << true;
    QTest::newRow("link to a regular file") << "link to file" << true;
    QTest::newRow("FIFO") << "fifo" << false;
    QTest::newRow("link to a FIFO") << "link to fifo" << false;
    QTest::newRow("link to a device") << "device" << false;
}

void TestFolderListing::onlyRegularFilesAreListed()
{
    QFETCH(QString, entry);
    QFETCH(bool, listed);
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    const QString name = QStringLiteral("x.jpg");
    if (entry == QLatin1String("file")) {
        WriteFile(d + name, 4);
    } else if (entry == QLatin1String("link to file")) {
        // The target has a name that is not a picture's, so one listed entry can only be the link.
        // The pipe below is named with the same care.
        WriteFile(d + QStringLiteral("real.txt"), 4);
        QVERIFY(QFile::link(d + QStringLiteral("real.txt"), d + name));
    } else if (entry == QLatin1String("fifo")) {
        // A decode that opened it would wait for a writer for ever.
        QCOMPARE(mkfifo(QFile::encodeName(d + name).constData(), 0600), 0);
    } else if (entry == QLatin1String("link to fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(d + QStringLiteral("pipe")).constData(), 0600), 0);
        QVERIFY(QFile::link(d + QStringLiteral("pipe"), d + name));
    } else {
        // A character device that exists on the system; the name x.jpg alone must not get it
        // listed.
        QVERIFY(QFile::link(QStringLiteral("/dev/zero"), d + name));
    }
    FolderListing listing;
    ListFolderFiles(listing, d);
    // The name is x.jpg in each row, so the difference in the result comes from the type of the
    // entry.
    QCOMPARE(Names(listing), listed ? QStringList(name) : QStringList());
    if (listed)
        QCOMPARE(listing[0].size, 4);
}

void TestFolderListing::unreadableFolderThrowsSystemText()
{
    QTemporaryDir dir;
    FolderListing listing;
    try {
        ListFolderFiles(listing, dir.path() + QStringLiteral("/nothing/"));
        QFAIL("no error for a missing folder");
    } catch (const TarnivoError& e) {
        // The error carries the system's own text for a missing folder, in the language of the
        // running process.
        QCOMPARE(e.Description(), QString::fromLocal8Bit(strerror(ENOENT)));
    }
    QCOMPARE(listing.Count(), 0);

    WriteFile(dir.path() + QStringLiteral("/file.jpg"), 1);
    // A regular file used as a folder has to throw too, rather than give an empty listing.
    QVERIFY_THROWS_EXCEPTION(TarnivoError,
                             ListFolderFiles(listing, dir.path() + QStringLiteral("/file.jpg/")));
}

void TestFolderListing::sortExamples_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<qint64>>("sizes");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("expected");

    // Sizes play no part in the rows sorted by name, so they are the same for each entry.
    const QList<qint64> none{0, 0, 0};
    QTest::newRow("name ascending, case-blind")
        << QStringList{"c.jpg", "B.jpg", "a.jpg"} << none << int(SortKey::Name) << int(SortOrder::Ascending)
        << QStringList{"a.jpg", "B.jpg", "c.jpg"};
    QTest::newRow("name descending") << QStringList{"B.jpg", "a.jpg", "c.jpg"} << none << int(SortKey::Name)
                                     << int(SortOrder::Descending) << QStringList{"c.jpg", "B.jpg", "a.jpg"};
    // "X.jpg" and "x.JPG" compare as equal, so the one listed first stays first.
    QTest::newRow("names equal but for case keep order")
        << QStringList{"X.jpg", "a.jpg", "x.JPG"} << none << int(SortKey::Name) << int(SortOrder::Ascending)
        << QStringList{"a.jpg", "X.jpg", "x.JPG"};
    // Descending is not the ascending result turned round: that would give three, two, one for the
    // equal sizes.
    QTest::newRow("equal sizes descending keep listing order")
        << QStringList{"one.jpg", "two.jpg", "small.jpg", "three.jpg"} << QList<qint64>{500, 500, 10, 500}
        << int(SortKey::Size) << int(SortOrder::Descending)
        << QStringList{"one.jpg", "two.jpg", "three.jpg", "small.jpg"};
    // As a signed 32-bit value 3000000000 would be -1294967296 and would wrongly sort first.
    QTest::newRow("sizes beyond 32 bits")
        << QStringList{"huge.jpg", "mid.jpg", "tiny.jpg"}
        << QList<qint64>{Q_INT64_C(3000000000), Q_INT64_C(2147483647), 1} << int(SortKey::Size)
        << int(SortOrder::Ascending) << QStringList{"tiny.jpg", "mid.jpg", "huge.jpg"};
}

void TestFolderListing::sortExamples()
{
    QFETCH(QStringList, names);
    QFETCH(QList<qint64>, sizes);
    QFETCH(int, key);
    QFETCH(int, order);
    QFETCH(QStringList, expected);
    FolderListing listing;
    for (int i = 0; i < names.size(); ++i)
        listing.entries.push_back(Entry(names[i], sizes.value(i), 1000));
    SortListing(listing, SortKey(key), SortOrder(order));
    QCOMPARE(Names(listing), expected);
    for (const ListingEntry& e : listing.entries) // whole entries move
        QCOMPARE(e.size, sizes.value(int(names.indexOf(e.fileName))));
}

void TestFolderListing::sortEqualsInsertionSort_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("order");
    QTest::addColumn<quint32>("seed");
    // Sizes and dates are drawn from these, when there are any.
    QTest::addColumn<QList<qint64>>("values");
    // Three keys, two orders and two seeds make twelve rows. The empty list tells the test to keep
    // its small built-in ranges.
    for (int k = 0; k < 3; ++k)
        for (int o = 0; o < 2; ++o)
            for (quint32 seed : {1u, 77u}) {
                const QByteArray name = QByteArray("key ") + QByteArray::number(k) + " order " +
                                        QByteArray::number(o) + " seed " + QByteArray::number(seed);
                QTest::newRow(name.constData()) << k << o << seed << QList<qint64>{};
            }
    // Values that differ in few bits or many, wherever they differ: dates
    // over years, values that differ in exactly their low 32 bits or 33,
    // or in one high bit alone; the whole range of the type (dates before
    // 1970, sizes past 32 bits, the extremes).
    QList<qint64> years;
    // A fixed seed, so the drawn dates are the same in each run.
    QRandomGenerator spread(9);
    for (int i = 0; i < 24; ++i)
        years << 1300000000 + qint64(spread.bounded(1 << 28));
    // The low 32 bits are zero here, so the values made from it below share their high half. A
    // sort that looked at the high half alone would take them as equal, and 0x80000000 would turn
    // negative if the low half were read as signed.
    const qint64 low32 = Q_INT64_C(5) << 32;
    // The same idea one bit further: 0x100000000 sets bit 32, which a sort limited to the low 32
    // bits would miss.
    const qint64 low33 = Q_INT64_C(5) << 33;
    const QList<QPair<const char*, QList<qint64>>> pools{
        {"dates over years", years},
        {"differ in 32 bits", {low32, low32 | 0xffffffffLL, low32 | 0x12345678LL, low32 | 0x80000000LL}},
        {"differ in 33 bits", {low33, low33 | 0x1ffffffffLL, low33 | 0x12345678LL, low33 | 0x100000000LL}},
        {"one high bit", {7, 7 + (Q_INT64_C(1) << 40)}},
        {"wide values",
         {std::numeric_limits<qint64>::min(), Q_INT64_C(-2208988800), -1, 0, 1, Q_INT64_C(2147483648),
          Q_INT64_C(4294967301), Q_INT64_C(1) << 40, std::numeric_limits<qint64>::max()}}};
    // Five pools, two keys and two orders make twenty rows; names are left out, since the pools
    // hold numbers.
    for (const auto& [what, pool] : pools)
        for (const SortKey k : {SortKey::Size, SortKey::Date})
            for (int o = 0; o < 2; ++o) {
                const QByteArray name = QByteArray(what) + ", key " + QByteArray::number(int(k)) + " order " +
                                        QByteArray::number(o);
                QTest::newRow(name.constData()) << int(k) << o << 5u << pool;
            }
}

void TestFolderListing::sortEqualsInsertionSort()
{
    QFETCH(int, key);
    QFETCH(int, order);
    QFETCH(quint32, seed);
    QFETCH(QList<qint64>, values);
    QRandomGenerator rng(seed);
    // Few distinct keys, so that ties and case variants are common.
    const QStringList stems{"a", "B", "b", "ä", "Z", "z", "10", "9", "ab", "Ab", "写真", "ｱ"};
    std::vector<ListingEntry> entries;
    for (int i = 0; i < 400; ++i) {
        // Twelve stems, six sizes and five dates are spread over 400 entries, so ties are certain
        // for each key.
        ListingEntry e = Entry(stems[rng.bounded(int(stems.size()))] + QStringLiteral(".jpg"), rng.bounded(6),
                               1600000000 + rng.bounded(5) * 60);
        // Both fields are drawn from the pool, so the field that is not the key varies too and
        // must not influence the order.
        if (!values.isEmpty()) {
            e.size = values[rng.bounded(int(values.size()))];
            e.dateSecs = values[rng.bounded(int(values.size()))];
        }
        e.picWidth = i; // tells entries with equal keys apart
        entries.push_back(e);
    }
    FolderListing listing;
    listing.entries = entries;
    SortListing(listing, SortKey(key), SortOrder(order));
    // Sorted from the untouched copy, so both sorts start with the same order of ties.
    const std::vector<ListingEntry> expected = InsertionSorted(entries, SortKey(key), SortOrder(order));
    QCOMPARE(listing.entries.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        QCOMPARE(listing.entries[i].picWidth, expected[i].picWidth);
    // Sorted again, from the order the first sort left: the entries moved
    // then are whole, and so are those moved now.
    SortListing(listing, SortKey(key), SortOrder(order == 0 ? 1 : 0));
    // Starts from the first expected result, not from the original entries: a stable sort in the
    // other direction keeps ties as the first sort left them.
    const std::vector<ListingEntry> again =
        InsertionSorted(expected, SortKey(key), SortOrder(order == 0 ? 1 : 0));
    for (size_t i = 0; i < again.size(); ++i) {
        QCOMPARE(listing.entries[i].picWidth, again[i].picWidth);
        // The mark alone would not show an entry whose other fields were left behind, so the
        // contents are compared as well.
        QCOMPARE(listing.entries[i].fileName, again[i].fileName);
        QCOMPARE(listing.entries[i].size, again[i].size);
        QCOMPARE(listing.entries[i].dateSecs, again[i].dateSecs);
    }
}

// Names that fold, compose, collate or encode in unusual ways, sorted under
// several locales: the listing's order is the one the program's name
// comparison gives, in both directions. The comparison's collator belongs to
// its thread and takes the default locale when first used there, so each
// locale is tried on a thread of its own.
void TestFolderListing::awkwardNamesSortAsTheNameComparison_data()
{
    QTest::addColumn<QString>("locale");
    // Languages differ in their letter order: Turkish tells dotted i from dotless ı, Swedish puts
    // å, ä and ö after z, and Danish sorts aa like å.
    for (const char* locale : {"C", "ja_JP", "de_DE", "sv_SE", "tr_TR", "da_DK"})
        QTest::newRow(locale) << QString::fromLatin1(locale);
}

void TestFolderListing::awkwardNamesSortAsTheNameComparison()
{
    QFETCH(QString, locale);
    // Several entries look alike but are encoded differently, such as ä as one character and as a
    // with a combining mark, or Å as a letter and as the ångström sign.
    const QStringList names{
        "a.jpg", "A.jpg", "ä.jpg", "Ä.jpg", "a\u0308.jpg", "z.jpg", "Z.JPG", "aa.jpg", "Aa.jpg", "å.jpg",
        "ö.jpg", "o\u0308.jpg", "i.jpg", "I.jpg", "\u0131.jpg", "\u0130.jpg", "stra\u00dfe.jpg",
        "STRASSE.jpg", "strasse.jpg", "\u1e9e.jpg", "\u03c3.jpg", "\u03c2.jpg", "\u03a3.jpg", "\uff21.jpg",
        "\uff41.jpg", "\U00010400.jpg", "\U00010428.jpg", "\U0001f600.jpg", "\ufb01.jpg", "fi.jpg", "10.jpg",
        "9.jpg", "_.jpg", "-.jpg", " .jpg", "~.jpg", ".jpg", "写真.jpg", "ｱ.jpg", "ア.jpg", "あ.jpg",
        "\u00c5.jpg", "A\u030a.jpg", "\u212b.jpg", "k.jpg", "\u212a.jpg", "IMG_0001.JPG", "img_0001.jpg",
        "IMG_0001.jpg",
        // Long names alike in their first ten, eleven, twelve or thirteen characters.
        "abcdefghij", "abcdefghijk", "abcdefghijK", "abcdefghijkl", "abcdefghijkL", "abcdefghijkl-",
        "abcdefghijkla", "abcdefghijklm", "abcdefghijklM", "abcdefghijk\u00e9", "abcdefghij\U0001f600x",
        "abcdefghij\U0001f600", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9x",
        "\u00c9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "photo_000012.jpg",
        "Photo_000012.JPG", "photo_000120.jpg", "photo_000102.jpg", "photo_0001.jpg"};
    std::vector<ListingEntry> entries;
    for (int i = 0; i < names.size(); ++i) {
        ListingEntry e = Entry(QString::fromUtf8(names[i].toUtf8()), 1, 1000);
        e.picWidth = i;
        entries.push_back(e);
    }
    const QLocale saved;
    // Has to be set before the worker starts, since the collator takes the locale at its first use
    // there.
    QLocale::setDefault(QLocale(locale));
    QStringList got[2], expected[2];
    // The reference sort runs on the same thread as SortListing, because it calls CompareNames as
    // well and has to use the same collator.
    QThread* worker = QThread::create([&] {
        for (int o = 0; o < 2; ++o) {
            FolderListing listing;
            listing.entries = entries;
            SortListing(listing, SortKey::Name, SortOrder(o));
            for (const ListingEntry& e : listing.entries)
                got[o] << e.fileName;
            for (const ListingEntry& e : InsertionSorted(entries, SortKey::Name, SortOrder(o)))
                expected[o] << e.fileName;
        }
    });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    // Put back before the comparisons, which return from the function when they fail.
    QLocale::setDefault(saved);
    QCOMPARE(got[0], expected[0]);
    QCOMPARE(got[1], expected[1]);
    // Together with the equality above, this shows that no name was lost or doubled.
    QCOMPARE(got[0].size(), names.size());
}

// Folders of thousands of names, most sharing a long beginning: the order
// is the program's name comparison (a plain stable sort on it here), equal
// names keep their listed order, in both directions. The tails vary in the
// first units after the shared part, only after eight of them, or carry
// units wider than a byte there.
void TestFolderListing::manyNamesSortAsTheNameComparison_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<QStringList>("pieces");
    // Holds é in both cases, and endings that differ in case, so folded comparison matters in the
    // tails too.
    const QStringList latin{"0", "1", "9", "a", "B", "b", "\u00e9", "\u00c9", "_", " ", ".jpg", "x.JPG"};
    QStringList wide = latin;
    // These need units above one byte, and the last piece is a surrogate pair, two units for one
    // character.
    wide << QStringLiteral("写") << QStringLiteral("ｱ") << QStringLiteral("\U0001f600");
    QStringList late = latin;
    // Runs of eight equal letters in both cases push the first difference beyond the eighth unit;
    // the run of seven ends just short of it.
    late << QStringLiteral("aaaaaaaa") << QStringLiteral("AAAAAAAA") << QStringLiteral("aaaaaaa");
    QTest::newRow("tails of bytes") << QStringLiteral("IMG_") << latin;
    QTest::newRow("tails wider than a byte") << QStringLiteral("Holiday 2024 - ") << wide;
    QTest::newRow("tails alike for eight units") << QStringLiteral("DSC") << late;
    QTest::newRow("no shared beginning") << QString() << wide;
}

void TestFolderListing::manyNamesSortAsTheNameComparison()
{
    QFETCH(QString, head);
    QFETCH(QStringList, pieces);
    QRandomGenerator rng(7);
    std::vector<ListingEntry> entries;
    for (int i = 0; i < 3000; ++i) {
        QString name = head;
        // Zero to four pieces are added. With none, the name is the head alone, so a folder of
        // 3000 names holds many equal ones.
        for (int k = rng.bounded(5); k > 0; --k)
            name += pieces[rng.bounded(int(pieces.size()))];
        // Happens only in the row without a head, when no piece was drawn; it keeps empty names
        // out of the listing.
        if (name.isEmpty())
            name = QStringLiteral("e");
        // Case variants of the same head, so that the shared part is what
        // the folding leaves alike.
        if (rng.bounded(3) == 0)
            name = name.toUpper();
        ListingEntry e = Entry(name, 1, 1000);
        e.picWidth = i; // tells equal names apart
        entries.push_back(e);
    }
    // Under the C locale, where names are ordered by their folded units;
    // the collator is made per thread, so on a thread of its own.
    std::vector<ListingEntry> got[2], want[2];
    const QLocale saved;
    QLocale::setDefault(QLocale::c());
    QThread* worker = QThread::create([&] {
        for (int o = 0; o < 2; ++o) {
            FolderListing listing;
            listing.entries = entries;
            SortListing(listing, SortKey::Name, SortOrder(o));
            got[o] = std::move(listing.entries);
            // The reference starts from the same unsorted entries for each direction.
            want[o] = entries;
            std::stable_sort(want[o].begin(), want[o].end(), [o](const ListingEntry& a, const ListingEntry& b) {
                const int c = CompareNames(a.fileName, b.fileName);
                // Descending asks for c > 0 instead of negating the ascending test: equal names
                // must give false both ways, or the ordering would be invalid for
                // std::stable_sort.
                return o == 0 ? c < 0 : c > 0;
            });
        }
    });
    worker->start();
    QVERIFY(worker->wait(60000));
    delete worker;
    QLocale::setDefault(saved);
    for (int o = 0; o < 2; ++o) {
        const std::vector<ListingEntry>& sorted = got[o];
        const std::vector<ListingEntry>& expected = want[o];
        QCOMPARE(sorted.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i) {
            // The mark is the original place, so two equal names in swapped order are also caught,
            // which a comparison of the texts would miss.
            if (sorted[i].picWidth != expected[i].picWidth)
                QFAIL(qPrintable(QStringLiteral("order %1, place %2: %3 (%4) where %5 (%6) belongs")
                                     .arg(o)
                                     .arg(i)
                                     .arg(sorted[i].fileName)
                                     .arg(sorted[i].picWidth)
                                     .arg(expected[i].fileName)
                                     .arg(expected[i].picWidth)));
        }
    }
}


// A folder read into one block of records and then sorted lists the same
// files in the same order, each with its own size and date, as one whose
// entries were made while reading; the block is empty afterwards.
void TestFolderListing::namesMadeBySortMatchTheirFiles_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("some") << 40;
    QTest::newRow("thousands") << 2500;
}

void TestFolderListing::namesMadeBySortMatchTheirFiles()
{
    QFETCH(int, count);
    // One of the four name patterns holds the byte ff, which QTemporaryDir could not remove by
    // itself.
    ByteNamedDir named;
    const QTemporaryDir& dir = named.dir;
    const QByteArray d = QFile::encodeName(dir.path()) + '/';
    // Plain names in several cases, names that are not ASCII, and bytes that
    // are not UTF-8; sizes and dates that tie and that differ.
    const QByteArray kinds[] = {"IMG_%1.JPG", "img_%1.jpg", "\xe5\x86\x99\xe7\x9c\x9f%1.bmp", "b\xff%1.gif"};
    QRandomGenerator rng(11);
    for (int i = 0; i < count; ++i) {
        // The random number comes first so that name order differs from the order of creation, and
        // i at the end keeps the names unique, as O_EXCL requires. With i = 5 and a draw of 12 the
        // name is img_12_5.jpg.
        const QByteArray name = QByteArray(kinds[i % 4]).replace("%1", QByteArray::number(rng.bounded(count)) + '_' + QByteArray::number(i));
        const int fd = ::open((d + name).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY2(fd >= 0, name.constData());
        // Zero to three bytes, so many files tie in size.
        const QByteArray body(rng.bounded(4), 'x');
        QCOMPARE(::write(fd, body.constData(), size_t(body.size())), ssize_t(body.size()));
        // The access time is left alone, and the modification time falls on one of three
        // successive days, so dates tie often as well.
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1600000000 + rng.bounded(3) * 86400, 0}};
        QCOMPARE(::futimens(fd, times), 0);
        ::close(fd);
    }
    for (const SortKey key : {SortKey::Name, SortKey::Size, SortKey::Date}) {
        for (const SortOrder order : {SortOrder::Ascending, SortOrder::Descending}) {
            // Fresh listings for each of the six combinations: sorting empties the block of
            // records, and ties must start from the folder's own order.
            FolderListing made, read;
            ListFolderFiles(made, dir.path());
            SortListing(made, key, order);
            ReadFolderFiles(read, dir.path());
            // Before the sort the files are counted in the block; their names are compared only
            // after the sort has made the entries.
            QCOMPARE(int(read.readFiles.Count()), count);
            SortListing(read, key, order);
            QVERIFY(read.readFiles.IsEmpty());
            // Ties fall back on the order in which the folder was read, which is the same for both
            // listings because the folder does not change between the two reads.
            QCOMPARE(Names(read), Names(made));
            for (int i = 0; i < count; ++i) {
                // Names alone would not reveal a size or date attached to the wrong file, so the
                // facts are compared place by place.
                QCOMPARE(read[i].size, made[i].size);
                QCOMPARE(read[i].dateSecs, made[i].dateSecs);
                QCOMPARE(read[i].dateOffset, made[i].dateOffset);
            }
        }
    }
}

QTEST_GUILESS_MAIN(TestFolderListing)
#include "tst_folderlisting.moc"
