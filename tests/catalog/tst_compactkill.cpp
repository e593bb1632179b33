// A compaction killed at any moment leaves a whole catalog and nothing that
// blocks the next one: what it left carries names the program knows, and
// the next compaction or the next start removes it. The child that is
// killed is this executable in its compact mode.
#include "ProgramFixture.h"
#include "catalog/CatalogMaintenance.h"
#include "platform/Error.h"
#include "platform/FileLock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStorageInfo>
#include <QThread>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

// About 20 MB of rows, every second one deleted again, so the compaction
// has pages to give back and takes a while.
void Fill(const QString& catalogPath, int rows)
{
    // The whole fill is one transaction, committed at the end. A second call on the same catalog
    // finds "/pics/" again and inserts the same names once more; the kill test counts on that
    // adding rows, not replacing them.
    auto db = CatalogDb::Open(catalogPath);
    DbTransaction tx(*db);
    const qint64 dir = CatalogRows::FindOrAddDir(*db, QStringLiteral("/pics/"));
    QRandomGenerator rng(5);
    for (int i = 0; i < rows; ++i) {
        CatalogRow row;
        row.dirId = dir;
        row.fileName = QStringLiteral("f%1.jpg").arg(i);
        row.size = i;
        // i % 60 keeps the seconds in QTime's range of 0 to 59; row 60 would otherwise get an
        // invalid time.
        row.date = QDateTime(QDate(2022, 3, 1), QTime(12, 0, i % 60));
        // Left uninitialized because the next line overwrites all of it: 8000 / 4 is 2000 quint32
        // values with no remainder.
        row.picture = QByteArray(8000, Qt::Uninitialized);
        rng.fillRange(reinterpret_cast<quint32*>(row.picture.data()), row.picture.size() / 4);
        row.width = 640;
        row.height = 480;
        const qint64 id = CatalogRows::Insert(*db, row);
        // Odd rows go again: a fill of 40 adds 20 rows in the end, a fill of 2500 adds 1250.
        if (i % 2 == 1)
            CatalogRows::DeleteRow(*db, id);
    }
    tx.Commit();
}

// A failure to open or read becomes text too, so a QCOMPARE with "ok" prints the reason. Only the
// first row of the answer is read; for a sound database SQLite gives the single row "ok".
QString IntegrityOf(const QString& catalogPath)
{
    try {
        auto db = CatalogDb::Open(catalogPath);
        auto st = db->Prepare("PRAGMA integrity_check");
        return st.Step() ? st.Text(0) : QStringLiteral("no answer");
    } catch (const TarnivoError& e) {
        return e.Description();
    }
}

qint64 RowsOf(const QString& catalogPath)
{
    return CatalogMaintenance::CountThumbnails(catalogPath);
}

// Sorted by name, so two listings of an unchanged folder compare equal. QDir::Hidden is not given,
// so names that begin with a dot do not show.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    // An existing file is truncated. The bytes are flushed when f closes on return, so callers can
    // use the file at once.
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A mark as a compaction writes it.
QByteArray WholeMark(const QString& catalogPath, const QString& tempPath)
{
    // The mark is a heading line, then one encoded path per line, then "end". A mark that was cut
    // short lacks that last line.
    QByteArray mark = "Tarnivo compaction\n";
    for (const QString& f : {tempPath, tempPath + "-journal", tempPath + "-wal", tempPath + "-shm",
                             CatalogMaintenance::CompactedCopyPath(catalogPath)})
        mark += QFile::encodeName(f) + '\n';
    return mark + "end\n";
}

} // namespace

// The first three tests set up a state by hand, the last one kills a real child. Each starts and
// closes a Program first to learn the catalog's path, then works on the files directly.
class TestCompactKill : public QObject
{
    Q_OBJECT

private slots:
    // Left-overs made by hand for each state a kill can leave.
    void leftoversAreRemoved_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("byStartUp"); // else by the next compaction
        // Four states, each with two ways of removal, make eight rows.
        for (const bool startUp : {false, true}) {
            const char* by = startUp ? ", removed by the start-up" : ", removed by the next compaction";
            QTest::newRow(qPrintable(QStringLiteral("mark only%1").arg(by))) << "mark" << startUp;
            QTest::newRow(qPrintable(QStringLiteral("mark cut short%1").arg(by))) << "cut mark" << startUp;
            QTest::newRow(qPrintable(QStringLiteral("zeroed temp.mdb and its journal%1").arg(by)))
                << "zeroed" << startUp;
            QTest::newRow(qPrintable(QStringLiteral("half a copy beside the catalog%1").arg(by)))
                << "copy" << startUp;
        }
    }
    void leftoversAreRemoved()
    {
        QFETCH(QString, state);
        QFETCH(bool, byStartUp);
        TestEnv env;
        QString catalog;
        {
            Program p;
            catalog = p.paths.catalogPath;
        }
        Fill(catalog, 40);
        const qint64 rows = RowsOf(catalog);
        const QString tempFolder = env.Work("compact");
        const QString temp = tempFolder + "/temp.mdb";
        const QString mark = CatalogMaintenance::CompactionMarkPath(catalog);
        const QString catalogFolder = QFileInfo(catalog).absolutePath();
        // Listed before any left-over is made, so the comparison at the end fails if the mark or
        // the copy stays.
        const QStringList catalogFolderBefore = Entries(catalogFolder);
        if (state == "cut mark") {
            // The heading takes 19 bytes with its newline, so 25 bytes end six bytes into the
            // first path.
            QVERIFY(WriteBytes(mark, WholeMark(catalog, temp).left(25)));
        } else {
            // All five paths are named whatever the state, so the removal has to cope with named
            // files that do not exist.
            QVERIFY(WriteBytes(mark, WholeMark(catalog, temp)));
            if (state == "zeroed") {
                // As the engine leaves a copy killed early: header not yet written.
                QVERIFY(WriteBytes(temp, QByteArray(8192, '\0')));
                QVERIFY(WriteBytes(temp + "-journal", QByteArray(512, '\0')));
            } else if (state == "copy") {
                QFile in(catalog);
                QVERIFY(in.open(QIODevice::ReadOnly));
                // Half the catalog's bytes under the name the mark lists last. The catalog itself
                // is only read.
                QVERIFY(WriteBytes(CatalogMaintenance::CompactedCopyPath(catalog), in.read(in.size() / 2)));
            }
        }

        if (byStartUp) {
            // Starting the program is the whole action here. Comparing the path shows that this
            // start used the very catalog whose left-overs are checked below.
            Program p;
            QCOMPARE(p.paths.catalogPath, catalog);
        } else {
            // In the "zeroed" state a temp.mdb already stands at the path. The mark that names it
            // sets it apart from the file in aFileOfTheUsersIsKept, for which the same call has to
            // throw.
            CatalogMaintenance::CompactCatalog(catalog, temp);
        }

        QCOMPARE(Entries(catalogFolder), catalogFolderBefore);
        QCOMPARE(Entries(tempFolder), QStringList());
        QCOMPARE(IntegrityOf(catalog), QString("ok"));
        QCOMPARE(RowsOf(catalog), rows);
    }

    // While a compaction holds its mark, nothing it made is touched, and
    // a second one is refused.
    void aCompactionUnderWayIsLeftAlone()
    {
        TestEnv env;
        QString catalog;
        {
            Program p;
            catalog = p.paths.catalogPath;
        }
        const QString temp = env.Work("compact") + "/temp.mdb";
        const QString mark = CatalogMaintenance::CompactionMarkPath(catalog);
        QVERIFY(WriteBytes(mark, WholeMark(catalog, temp)));
        QVERIFY(WriteBytes(temp, QByteArray(4096, '\0')));
        // The test plays the running compaction itself. The mark has to be written before this
        // line, which opens an existing file, and the lock lasts to the end of the function,
        // across both calls below.
        FileLock running(mark, FileLock::Open::Existing);
        QVERIFY(running.Held());

        CatalogMaintenance::RemoveCompactionLeftovers(catalog);
        QVERIFY(QFileInfo::exists(mark));
        QVERIFY(QFileInfo::exists(temp));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, CatalogMaintenance::CompactCatalog(catalog, temp));
        QVERIFY(QFileInfo::exists(temp));
    }

    // A mark names only what the compaction makes: a file of the user's at
    // the temporary path, found before the compaction starts, is kept.
    void aFileOfTheUsersIsKept()
    {
        TestEnv env;
        QString catalog;
        {
            Program p;
            catalog = p.paths.catalogPath;
        }
        const QString temp = env.Work("compact") + "/temp.mdb";
        QVERIFY(WriteBytes(temp, "the user's notes"));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, CatalogMaintenance::CompactCatalog(catalog, temp));
        QFile f(temp);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("the user's notes"));
        // A mark left by the refused call would name the user's temp.mdb, and a later removal
        // could take that file for the compaction's own.
        QVERIFY(!QFileInfo::exists(CatalogMaintenance::CompactionMarkPath(catalog)));
    }

    void killedAtRandomMoments_data()
    {
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("temporary folder beside the catalog") << false;
        // A rename cannot cross file systems, so here the result has to be copied over to the
        // catalog's side.
        QTest::newRow("temporary folder on another file system") << true;
    }
    // Times one whole compaction, fills the catalog again, then runs eight rounds of start, kill,
    // check and clean up. A round has to end with clean folders, because the next one judges its
    // findings against the same first listing.
    void killedAtRandomMoments()
    {
        QFETCH(bool, otherFileSystem);
        TestEnv env;
        QString catalog;
        {
            Program p;
            catalog = p.paths.catalogPath;
        }
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-XXXXXX"));
        QString tempFolder = env.Work("compact");
        if (otherFileSystem) {
            if (!shm.isValid() || QStorageInfo(shm.path()).device() == QStorageInfo(catalog).device())
                QSKIP("no second file system to compact across");
            tempFolder = shm.path();
        }
        const QString temp = tempFolder + "/temp.mdb";
        const QString catalogFolder = QFileInfo(catalog).absolutePath();
        const QStringList catalogFolderBefore = Entries(catalogFolder);
        Fill(catalog, 2500);
        const qint64 rows = RowsOf(catalog);

        // The kills spread over the time one whole compaction takes here.
        QElapsedTimer timer;
        timer.start();
        CatalogMaintenance::CompactCatalog(catalog, temp);
        // Half as long again as the measured run, but at least 20 ms: 200 ms gives 300, and 10 ms
        // gives 20 instead of 15. A kill can thus also come after the compaction is done.
        const qint64 span = std::max<qint64>(20, timer.elapsed() * 3 / 2);
        Fill(catalog, 2500);
        const qint64 rowsNow = RowsOf(catalog);
        QVERIFY(rowsNow > rows);

        const QStringList mayStayInCatalogFolder =
            catalogFolderBefore +
            QStringList{QFileInfo(CatalogMaintenance::CompactionMarkPath(catalog)).fileName(),
                        QFileInfo(CatalogMaintenance::CompactedCopyPath(catalog)).fileName()};
        const QStringList mayStayInTempFolder{"temp.mdb", "temp.mdb-journal", "temp.mdb-shm", "temp.mdb-wal"};
        // Seeded afresh, so each run of the test picks other moments, unlike the fixed seed in
        // Fill.
        QRandomGenerator rng(QRandomGenerator::global()->generate());
        int leftSomething = 0;
        for (int round = 0; round < 8; ++round) {
            QProcess child;
            // The child's error text goes to the test's own stderr, while its stdout stays
            // readable for the wait below.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"--compact", catalog, temp});
            QVERIFY(child.waitForStarted());
            // Waits for the child's "compacting" line, so the delay counts from just before the
            // compaction and not from the start of the process.
            QVERIFY(child.waitForReadyRead(60000));
            // span is in milliseconds, usleep takes microseconds: a span of 300 gives a delay from
            // 0 to 299,999.
            QThread::usleep(rng.bounded(quint32(span * 1000)));
            ::kill(pid_t(child.processId()), SIGKILL);
            // The child has to be gone before the checks, or the files could still change under
            // them.
            QVERIFY(child.waitForFinished());

            // The catalog is whole, compacted or not.
            QCOMPARE(IntegrityOf(catalog), QString("ok"));
            QCOMPARE(RowsOf(catalog), rowsNow);
            // Whatever was left has a name of the compaction's, and the mark
            // that names it is there too.
            const QStringList leftHere = Entries(catalogFolder), leftThere = Entries(tempFolder);
            for (const QString& name : leftHere)
                QVERIFY2(mayStayInCatalogFolder.contains(name), qPrintable(name));
            for (const QString& name : leftThere)
                QVERIFY2(mayStayInTempFolder.contains(name), qPrintable(name));
            const bool marked = QFileInfo::exists(CatalogMaintenance::CompactionMarkPath(catalog));
            if (leftHere != catalogFolderBefore || !leftThere.isEmpty()) {
                ++leftSomething;
                QVERIFY(marked);
            }

            // The next compaction runs, or the next start cleans up.
            if (round % 2 == 0) {
                // Rounds 0, 2, 4 and 6 compact, the odd ones start the program; both have to leave
                // the same clean folders.
                CatalogMaintenance::CompactCatalog(catalog, temp);
            } else {
                Program p;
                QCOMPARE(p.paths.catalogPath, catalog);
            }
            QCOMPARE(Entries(catalogFolder), catalogFolderBefore);
            QCOMPARE(Entries(tempFolder), QStringList());
            QCOMPARE(IntegrityOf(catalog), QString("ok"));
            QCOMPARE(RowsOf(catalog), rowsNow);
        }
        // Only reported: how many kills catch files lying about depends on timing, so no number is
        // required.
        qInfo("%d of 8 kills left files behind", leftSomething);
    }
};

// Child mode: says it is starting, then compacts until it is killed or done.
static int CompactAndExit(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::fputs("compacting\n", stdout);
    // Stdout is a pipe here and therefore buffered. Without the flush the parent would not see the
    // line until the child ended, too late to kill it at work.
    std::fflush(stdout);
    try {
        CatalogMaintenance::CompactCatalog(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    } catch (const TarnivoError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Description()));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    // Decided before QApplication is made, because the child makes its own QCoreApplication and a
    // process may have only one. Four arguments are needed since CompactAndExit reads argv[2] and
    // argv[3].
    if (argc >= 4 && qstrcmp(argv[1], "--compact") == 0)
        return CompactAndExit(argc, argv);
    QApplication app(argc, argv);
    TestCompactKill test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_compactkill.moc"
