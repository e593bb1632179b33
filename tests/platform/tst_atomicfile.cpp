/*
 * Tests that writing or moving a file into place is all or nothing: the target ends with the
 * complete new content or keeps the old, and no temporary file is left beside it. Each test works
 * in its own temporary folder, usually puts an old file there with Write, runs WriteFileAtomically
 * or MoveFileIntoPlace, then checks the content with Read and the folder with FilesIn. Failures
 * are expected as TarnivoError.
 */
#include "platform/AtomicFile.h"
#include "platform/Error.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>

namespace {

// A file that cannot be opened reads as empty, so Read alone cannot tell a missing file from an
// empty one; the FilesIn check settles that for the "empty content" row.
QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Includes hidden files, since a leftover temporary file may have a name starting with a dot.
// Sorted by name so the lists compare reliably.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT

private slots:
    void writesNewAndReplacedFiles_data();
    void writesNewAndReplacedFiles();
    void replacedFileKeepsItsPermissions();
    void failedWriteKeepsTheOldFile_data();
    void failedWriteKeepsTheOldFile();
    void folderThatIsNotThereIsReported();
    void moveIntoPlace_data();
    void moveIntoPlace();
    void moveOfAMissingFileChangesNothing();
};

void TestAtomicFile::writesNewAndReplacedFiles_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("new file") << false << QByteArray("C:\\a.jpg\r\n");
    // Five bytes over 10000: any tail left of the old file would show up in the comparison.
    QTest::newRow("replaces a longer file") << true << QByteArray("short");
    QTest::newRow("empty content") << true << QByteArray();
    // 5 << 20 is 5,242,880 bytes, enough to need more than one buffer.
    QTest::newRow("several megabytes") << true << QByteArray(5 << 20, 'p');
}

void TestAtomicFile::writesNewAndReplacedFiles()
{
    QFETCH(bool, existing);
    QFETCH(QByteArray, content);
    QTemporaryDir dir;
    const QString path = dir.path() + "/File.txt";
    if (existing)
        Write(path, QByteArray(10000, 'o'));
    WriteFileAtomically(path, content);
    QCOMPARE(Read(path), content);
    // No temporary file stays beside it.
    QCOMPARE(FilesIn(dir.path()), QStringList("File.txt"));
}

void TestAtomicFile::replacedFileKeepsItsPermissions()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Wallpaper.bmp";
    Write(path, "old");
    // Mode 0640, so permissions freshly chosen for the new file would most likely differ from it.
    const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    QVERIFY(QFile::setPermissions(path, perms));
    // The writer reports success through its return value, here that all 3 bytes were taken.
    WriteFileAtomically(path, [](QIODevice& out) { return out.write("new") == 3; });
    QCOMPARE(Read(path), QByteArray("new"));
    // Owner, group and others; the "user" bits depend on who runs the test.
    const int mask = 0x7077;
    // QFile::Permissions holds one hex digit per class: perms is 0x6040, and the mask leaves out
    // the 0x0700 digit.
    QCOMPARE(int(QFile::permissions(path) & mask), int(perms & mask));
}

void TestAtomicFile::failedWriteKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("throws");
    QTest::newRow("writer gives up") << false;
    QTest::newRow("writer throws") << true;
}

// A writer can fail in two ways. Returning false must raise an error that names the path; an
// exception of its own must come through with its text unchanged. The old file survives both.
void TestAtomicFile::failedWriteKeepsTheOldFile()
{
    QFETCH(bool, throws);
    QTemporaryDir dir;
    const QString path = dir.path() + "/File.txt";
    Write(path, "old content");
    bool failed = false;
    try {
        WriteFileAtomically(path, [&](QIODevice& out) {
            // Some output goes out before the failure, so the test covers a half-written file and
            // not just an unused one.
            out.write("half of the new");
            if (throws)
                throw TarnivoError(QStringLiteral("stopped"));
            return false;
        });
    } catch (const TarnivoError& e) {
        failed = true;
        QVERIFY2(throws ? e.Description() == QLatin1String("stopped") : e.Description().contains(path),
                 qPrintable(e.Description()));
    }
    // Without this flag a call that raised nothing would skip the catch block and its checks
    // unnoticed.
    QVERIFY(failed);
    QCOMPARE(Read(path), QByteArray("old content"));
    QCOMPARE(FilesIn(dir.path()), QStringList("File.txt"));
}

// The error must name the target path and give the system's reason, and the missing parent folder
// must not be created on the way.
void TestAtomicFile::folderThatIsNotThereIsReported()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/none/File.txt";
    try {
        WriteFileAtomically(path, QByteArray("x"));
        QFAIL("no error");
    } catch (const TarnivoError& e) {
        QVERIFY2(e.Description().contains(path), qPrintable(e.Description()));
        QVERIFY2(e.Description().contains(SystemErrorText(ENOENT)), qPrintable(e.Description()));
    }
    QVERIFY(!QFileInfo::exists(dir.path() + "/none"));
}

void TestAtomicFile::moveIntoPlace_data()
{
    QTest::addColumn<bool>("otherFileSystem");
    QTest::newRow("same file system") << false;
    QTest::newRow("across file systems") << true;
}

void TestAtomicFile::moveIntoPlace()
{
    QFETCH(bool, otherFileSystem);
    QTemporaryDir target;
    QTemporaryDir source((otherFileSystem ? QStringLiteral("/dev/shm") : QDir::tempPath()) +
                         QStringLiteral("/tarnivo-XXXXXX"));
    // Skips where /dev/shm does not exist or lies on the same device as the target, since the
    // second row would then test the same case as the first.
    if (!source.isValid() ||
        (otherFileSystem && QStorageInfo(source.path()).device() == QStorageInfo(target.path()).device()))
        QSKIP("no second file system here");
    const QString from = source.path() + "/temp.mdb";
    const QString to = target.path() + "/PicFile.mdb";
    const QByteArray content(300000, 'c');
    Write(from, content);
    Write(to, "old catalog");

    // A plain rename cannot cross file systems, so the second row needs the content carried over;
    // the result must look the same in both rows.
    MoveFileIntoPlace(from, to);

    QCOMPARE(Read(to), content);
    QVERIFY(!QFileInfo::exists(from));
    QCOMPARE(FilesIn(target.path()), QStringList("PicFile.mdb"));
}

// The error has to come before the target is touched: with no source, the old catalog must remain
// as it was.
void TestAtomicFile::moveOfAMissingFileChangesNothing()
{
    QTemporaryDir dir;
    const QString to = dir.path() + "/PicFile.mdb";
    Write(to, "old catalog");
    QVERIFY_THROWS_EXCEPTION(TarnivoError, MoveFileIntoPlace(dir.path() + "/temp.mdb", to));
    QCOMPARE(Read(to), QByteArray("old catalog"));
    QCOMPARE(FilesIn(dir.path()), QStringList("PicFile.mdb"));
}

// No widgets are used, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
