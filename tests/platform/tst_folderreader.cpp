/*
 * Checks ReadFolder, MeasureEntry and FolderDevice against real files, links, FIFOs and sockets
 * made in a temporary folder. Each test builds its own folder, reads it and compares the entries
 * with what it put there, so no test depends on another. Failure has two forms here: ReadFolder
 * throws a SystemError carrying the errno, while MeasureEntry and FolderDevice give an empty
 * optional.
 */
#include "platform/Error.h"
#include "platform/FolderReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

void WriteFile(const QString& path, qint64 bytes)
{
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(path));
    f.write(QByteArray(bytes, 'x'));
}

// A listening Unix socket at path, closed with the object.
struct SocketFile
{
    // Stays -1 when no socket could be made; the test checks this before relying on the file.
    int fd = -1;
    explicit SocketFile(const QString& path)
    {
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        const QByteArray p = QFile::encodeName(path);
        // A path that fills sun_path is refused too, which keeps a zero byte after it from the
        // cleared addr. With the 108 bytes of Linux, 107 fit and 108 do not.
        if (size_t(p.size()) >= sizeof addr.sun_path)
            return;
        std::memcpy(addr.sun_path, p.constData(), size_t(p.size()));
        fd = socket(AF_UNIX, SOCK_STREAM, 0);
        // bind is what creates the entry in the folder. If it fails, the descriptor is closed here
        // and reset, so the destructor does not close it again.
        if (fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~SocketFile()
    {
        if (fd >= 0)
            close(fd);
    }
};

// The result points into entries, so it holds only while that vector lives and is not changed;
// null when no entry has the name.
const FolderEntry* Find(const std::vector<FolderEntry>& entries, const QString& name)
{
    for (const FolderEntry& e : entries)
        if (e.name == name)
            return &e;
    return nullptr;
}

// A folder is listed in no particular order, so names are sorted before comparing. The sort goes
// by character code, which puts ".hidden" ahead of the letters in the expected lists.
QStringList SortedNames(const std::vector<FolderEntry>& entries)
{
    QStringList names;
    for (const FolderEntry& e : entries)
        names << e.name;
    names.sort();
    return names;
}

} // namespace

// Qt Test calls each X_data slot first and then runs X once for each row it added.
class TestFolderReader : public QObject
{
    Q_OBJECT

private slots:
    void kinds_data();
    void kinds();
    void factsOfAFile();
    void filtersLeaveEntriesUnmeasured();
    void vanishedEntry_data();
    void vanishedEntry();
    void unreadableFolderGivesTheSystemText_data();
    void unreadableFolderGivesTheSystemText();
    void measureEntryLooksAtTheLinkItself();
};

void TestFolderReader::kinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("link");
    // -1 means the size is not compared, as for a folder, whose size depends on the file system.
    QTest::addColumn<qint64>("size");

    QTest::newRow("regular file") << "file.jpg" << int(EntryKind::File) << false << qint64(7);
    QTest::newRow("hidden file") << ".hidden" << int(EntryKind::File) << false << qint64(3);
    QTest::newRow("folder") << "folder" << int(EntryKind::Folder) << false << qint64(-1);
    QTest::newRow("link to a file: the file's size")
        << "alias.jpg" << int(EntryKind::File) << true << qint64(7);
    // A link to a folder has a kind of its own, whereas a link to a file is a File with link set.
    QTest::newRow("link to a folder") << "folderlink" << int(EntryKind::LinkToFolder) << true << qint64(-1);
    QTest::newRow("link to nothing") << "dangling.jpg" << int(EntryKind::BrokenLink) << true << qint64(-1);
    QTest::newRow("link to itself") << "loop.jpg" << int(EntryKind::BrokenLink) << true << qint64(-1);
    QTest::newRow("FIFO") << "fifo.jpg" << int(EntryKind::Special) << false << qint64(0);
    QTest::newRow("socket") << "socket.jpg" << int(EntryKind::Special) << false << qint64(0);
    QTest::newRow("link to a device") << "null.jpg" << int(EntryKind::Special) << true << qint64(0);
}

// Each row builds the whole folder again but examines one name, first as ReadFolder lists it and
// then as MeasureEntry sees it alone. The ".jpg" on the FIFO, socket and device link shows that
// the kind does not come from the name.
void TestFolderReader::kinds()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(bool, link);
    QFETCH(qint64, size);

    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    WriteFile(d + "file.jpg", 7);
    WriteFile(d + ".hidden", 3);
    QVERIFY(QDir().mkdir(d + "folder"));
    QVERIFY(QFile::link(d + "file.jpg", d + "alias.jpg"));
    QVERIFY(QFile::link(d + "folder", d + "folderlink"));
    QVERIFY(QFile::link(d + "missing", d + "dangling.jpg"));
    // A link's target need not exist when it is made. Following this one never ends, so the system
    // reports an error, and the row expects the same kind as for a missing target.
    QVERIFY(QFile::link(d + "loop.jpg", d + "loop.jpg"));
    QCOMPARE(mkfifo(QFile::encodeName(d + "fifo.jpg").constData(), 0600), 0);
    // Declared after dir, so the descriptor is closed before the folder is removed.
    const SocketFile socketFile(d + "socket.jpg");
    QVERIFY(socketFile.fd >= 0);
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), d + "null.jpg"));

    const std::vector<FolderEntry> entries = ReadFolder(dir.path());
    QCOMPARE(SortedNames(entries),
             QStringList({".hidden", "alias.jpg", "dangling.jpg", "fifo.jpg", "file.jpg", "folder",
                          "folderlink", "loop.jpg", "null.jpg", "socket.jpg"}));
    const FolderEntry* e = Find(entries, name);
    QVERIFY(e);
    QCOMPARE(int(e->kind), kind);
    QCOMPARE(e->link, link);
    if (size >= 0)
        QCOMPARE(e->size, size);

    const std::optional<FolderEntry> alone = MeasureEntry(d + name);
    QVERIFY(alone);
    QCOMPARE(alone->name, name);
    QCOMPARE(int(alone->kind), kind);
    QCOMPARE(alone->link, link);
}

void TestFolderReader::factsOfAFile()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/photo.jpg";
    WriteFile(path, 1234);
    // The 800 ms tell cutting off from rounding: 5:06:07.800 must come back as second 7, not 8.
    const QDateTime when(QDate(2019, 3, 4), QTime(5, 6, 7, 800));
    {
        // The time is set after the content is written, since a later write would move it. The
        // block closes the file before the folder is read.
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    const std::vector<FolderEntry> entries = ReadFolder(dir.path() + "/");
    QCOMPARE(int(entries.size()), 1);
    QCOMPARE(entries[0].size, qint64(1234));
    QCOMPARE(entries[0].modifiedSecs, when.toSecsSinceEpoch()); // whole seconds
    // Comparing optionals makes an empty FolderDevice result a plain mismatch, with nothing
    // dereferenced.
    QCOMPARE(std::optional<quint64>(entries[0].device), FolderDevice(dir.path()));
}

void TestFolderReader::filtersLeaveEntriesUnmeasured()
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    WriteFile(d + "a.jpg", 1);
    WriteFile(d + "b.txt", 1);
    QVERIFY(QDir().mkdir(d + "sub"));
    QVERIFY(QFile::link(d + "sub", d + "sublink"));
    QCOMPARE(mkfifo(QFile::encodeName(d + "pipe").constData(), 0600), 0);

    FolderReadOptions byName;
    QStringList asked;
    // Records each name offered as well as judging it, so the test can see that rejected names
    // were asked about too.
    byName.acceptName = [&](const QString& n) {
        asked << n;
        return n.endsWith(QLatin1String(".jpg"));
    };
    QCOMPARE(SortedNames(ReadFolder(d, byName)), QStringList("a.jpg"));
    asked.sort();
    // "." and ".." are never offered.
    QCOMPARE(asked, QStringList({"a.jpg", "b.txt", "pipe", "sub", "sublink"}));

    FolderReadOptions folders;
    folders.foldersOnly = true;
    // A link to a folder counts as a folder here; the two files and the FIFO drop out.
    QCOMPARE(SortedNames(ReadFolder(d, folders)), QStringList({"sub", "sublink"}));
}

void TestFolderReader::vanishedEntry_data()
{
    QTest::addColumn<bool>("vanishedIsError");
    QTest::newRow("passed by") << false;
    QTest::newRow("an error") << true;
}

void TestFolderReader::vanishedEntry()
{
    QFETCH(bool, vanishedIsError);
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    WriteFile(d + "stays.jpg", 1);
    WriteFile(d + "goes.jpg", 1);
    FolderReadOptions options;
    options.vanishedIsError = vanishedIsError;
    // Removed between the folder's listing and its measuring.
    options.acceptName = [&](const QString& n) {
        // The filter serves as a hook: it deletes the file once its name has been listed, then
        // accepts it, so the measuring that follows finds nothing.
        if (n == QLatin1String("goes.jpg"))
            QFile::remove(d + n);
        return true;
    };
    if (vanishedIsError) {
        try {
            ReadFolder(d, options);
            QFAIL("no error for a vanished file");
        } catch (const SystemError& e) {
            QCOMPARE(e.ErrorNumber(), ENOENT);
        }
    } else {
        QCOMPARE(SortedNames(ReadFolder(d, options)), QStringList("stays.jpg"));
    }
}

void TestFolderReader::unreadableFolderGivesTheSystemText_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<int>("error");
    QTest::newRow("missing folder") << "nothing/" << ENOENT;
    QTest::newRow("a file, not a folder") << "file.jpg/" << ENOTDIR;
    QTest::newRow("a file without the slash") << "file.jpg" << ENOTDIR;
}

void TestFolderReader::unreadableFolderGivesTheSystemText()
{
    QFETCH(QString, relative);
    QFETCH(int, error);
    QTemporaryDir dir;
    WriteFile(dir.path() + "/file.jpg", 1);
    try {
        ReadFolder(dir.path() + QLatin1Char('/') + relative);
        QFAIL("no error");
    } catch (const SystemError& e) {
        QCOMPARE(e.ErrorNumber(), error);
        // Holds for both errors in the table, ENOENT and ENOTDIR.
        QVERIFY(e.NothingThere());
        // Compared with strerror rather than a fixed text, so the test passes in any system
        // language.
        QCOMPARE(e.Description(), QString::fromLocal8Bit(strerror(error)));
        QCOMPARE(SystemErrorText(error), e.Description());
    }
}

void TestFolderReader::measureEntryLooksAtTheLinkItself()
{
    QTemporaryDir dir;
    const QString d = dir.path() + QLatin1Char('/');
    QVERIFY(QDir().mkdir(d + "real"));
    QVERIFY(QFile::link(d + "real", d + "link"));
    // A trailing slash normally makes the system follow a link, so "link/" would describe the
    // folder "real". All three spellings must still report the link.
    for (const QString& path : {d + "link", d + "link/", d + "link//"}) {
        const auto e = MeasureEntry(path);
        QVERIFY(e);
        QVERIFY2(e->link, qPrintable(path));
        QCOMPARE(int(e->kind), int(EntryKind::LinkToFolder));
    }
    const auto real = MeasureEntry(d + "real/");
    // The slash must not turn a real folder into a link either.
    QVERIFY(real && !real->link && real->kind == EntryKind::Folder);
    QVERIFY(!MeasureEntry(d + "none"));
    QVERIFY(!FolderDevice(d + "none"));
}

QTEST_GUILESS_MAIN(TestFolderReader)
#include "tst_folderreader.moc"
