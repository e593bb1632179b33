#include "TestEnv.h"
#include "fileops/FolderTransfer.h"
#include "platform/Error.h"
#include "platform/FolderCopy.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {

const QDateTime kStamp(QDate(2021, 3, 4), QTime(5, 6, 7));

void WriteFile(const QString& path, const QByteArray& content, const QDateTime& modified = kStamp)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.flush();
    QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    f.close();
}

QByteArray Read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// "relative path|what" of everything under folder, sorted: a file gives its
// content digest and modification time, a link its text, a folder "dir".
QStringList Snapshot(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString rel = path.mid(folder.size());
        if (info.isSymLink())
            out << rel + QStringLiteral("|link>") + LinkText(path);
        else if (info.isDir())
            out << rel + QStringLiteral("|dir");
        else
            out << rel + QLatin1Char('|') +
                       QString::fromLatin1(
                           QCryptographicHash::hash(Read(path), QCryptographicHash::Md5).toHex()) +
                       QLatin1Char('|') + info.lastModified().toString(Qt::ISODate);
    }
    out.sort();
    return out;
}

// A small tree: two files, a nested folder, a link to a folder outside it.
void MakeTree(const QString& root, const QString& outside)
{
    WriteFile(root + QStringLiteral("/a.jpg"), QByteArray(3000, 'a'));
    WriteFile(root + QStringLiteral("/.hidden"), "h");
    WriteFile(root + QStringLiteral("/sub/deep/b.bmp"), QByteArray(70000, 'b'));
    WriteFile(outside + QStringLiteral("/big.bin"), QByteArray(100000, 'x'));
    QVERIFY(QFile::link(outside, root + QStringLiteral("/sub/linked")));
}

// A tmpfs of the given size (and read-only when asked) mounted for the life
// of the object; the tests run as root. Empty Path() when mounting is not
// allowed here.
class Mount
{
public:
    Mount(const QString& at, const QString& options)
    {
        QDir().mkpath(at);
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", options, "tmpfs", at}) == 0)
            path_ = at;
    }
    ~Mount()
    {
        if (!path_.isEmpty())
            QProcess::execute(QStringLiteral("umount"), {path_});
    }
    const QString& Path() const { return path_; }

private:
    QString path_;
};

// Temporary names of copies in the making left anywhere under folder.
QStringList LeftTemporaries(const QString& folder)
{
    QStringList out;
    for (const QString& entry : Snapshot(folder))
        if (entry.contains(QStringLiteral(".tarnivo-")))
            out << entry;
    return out;
}

// Gives the folder at path the stamp's modification (and access) time.
bool SetFolderTime(const QString& path, const QDateTime& when)
{
    const timespec t{time_t(when.toSecsSinceEpoch()), 0};
    const timespec times[2] = {t, t};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// "relative path|mode|modified" of every folder under folder (and of folder).
QStringList FolderFacts(const QString& folder)
{
    QStringList out;
    QStringList folders{folder};
    QDirIterator it(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        folders << it.next();
    for (const QString& path : folders) {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        out << path.mid(folder.size()) + QLatin1Char('|') + QString::number(st.st_mode & 07777, 8) +
                   QLatin1Char('|') + QString::number(qint64(st.st_mtim.tv_sec));
    }
    out.sort();
    return out;
}

// A bind mount of from at at (the tests run as root) for the life of the
// object: one file system under two mounts, where rename says EXDEV.
class BindMount
{
public:
    BindMount(const QString& from, const QString& at) : at_(QFile::encodeName(at))
    {
        QDir().mkpath(from);
        QDir().mkpath(at);
        mounted_ =
            ::mount(QFile::encodeName(from).constData(), at_.constData(), nullptr, MS_BIND, nullptr) == 0;
    }
    ~BindMount()
    {
        if (mounted_)
            ::umount2(at_.constData(), MNT_DETACH);
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    bool Mounted() const { return mounted_; }

private:
    QByteArray at_;
    bool mounted_ = false;
};

FolderTransfer::Request RequestFor(const QString& source, const QString& destination, bool move)
{
    FolderTransfer::Request r;
    r.source = source + QLatin1Char('/');
    r.destination = destination + QLatin1Char('/');
    r.move = move;
    return r;
}

// The kinds of transfer a tree is checked under: a copy on one file system,
// and a copy and a move to another.
void TransferRows()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("otherFileSystem");
    QTest::newRow("copy, same file system") << false << false;
    QTest::newRow("copy, to tmpfs") << false << true;
    QTest::newRow("move, to tmpfs") << true << true;
}

} // namespace

class TestFolderTransfer : public QObject
{
    Q_OBJECT

    ScriptedPrompter prompter;

private slots:
    void init()
    {
        prompter = ScriptedPrompter();
        SetPrompter(&prompter);
    }
    void cleanup() { SetPrompter(nullptr); }

    // A move on one file system is one rename: the folder keeps its inode
    // and every file its content; links are moved as links.
    void moveWithinOneFileSystemIsOneRename()
    {
        TestEnv env;
        const QString source = env.Work() + QStringLiteral("/pics");
        MakeTree(source, env.Work(QStringLiteral("outside")));
        const QString into = env.Work(QStringLiteral("into"));
        const QStringList before = Snapshot(source);
        QVERIFY(before.filter(QStringLiteral("2021-03-04T05:06:07")).size() == 3);
        const FileIdentity id = IdentityOfFile(source);

        const auto outcome = FolderTransfer::Run(RequestFor(source, into, true), {});
        QVERIFY(outcome.oneRename);
        QCOMPARE(outcome.target, into + QStringLiteral("/pics/"));
        QVERIFY(!QFileInfo::exists(source));
        QCOMPARE(IdentityOfFile(into + QStringLiteral("/pics")), id);
        QCOMPARE(Snapshot(into + QStringLiteral("/pics")), before);
        QVERIFY(prompter.shown.isEmpty());
    }

    // Copy and move across file systems give the same tree at the target
    // (times kept, links as links, the linked folder not copied); a move
    // leaves nothing at the source.
    void copyAndMoveAcrossFileSystems_data() { TransferRows(); }
    void copyAndMoveAcrossFileSystems()
    {
        QFETCH(bool, move);
        QFETCH(bool, otherFileSystem);
        TestEnv env;
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-test-XXXXXX"));
        QVERIFY(shm.isValid());
        const QString source = env.Work() + QStringLiteral("/pics");
        MakeTree(source, env.Work(QStringLiteral("outside")));
        const QString into = otherFileSystem ? shm.path() : env.Work(QStringLiteral("into"));
        if (otherFileSystem)
            QVERIFY(FolderDevice(into) != FolderDevice(source));
        const QStringList before = Snapshot(source);

        int progressCalls = 0;
        FolderTransfer::Hooks hooks;
        hooks.work.progress = [&](qint64, qint64 total) {
            ++progressCalls;
            QCOMPARE(total, 4);
        };
        const auto outcome = FolderTransfer::Run(RequestFor(source, into, move), hooks);
        QVERIFY(!outcome.oneRename);
        QCOMPARE(outcome.files, 4);
        QCOMPARE(progressCalls, 4);
        QCOMPARE(Snapshot(into + QStringLiteral("/pics")), before);
        QVERIFY(!QFileInfo::exists(into + QStringLiteral("/pics/sub/linked/big.bin")) ||
                QFileInfo(into + QStringLiteral("/pics/sub/linked")).isSymLink());
        QCOMPARE(QFileInfo::exists(source), !move);
        if (!move)
            QCOMPARE(Snapshot(source), before);
        QVERIFY(LeftTemporaries(into).isEmpty());
    }

    // A file already at a target path is replaced only after "Yes"; "No"
    // keeps it (and, in a move, the original too). The question names the
    // file and the kind of run.
    void clashesAskBeforeReplacing_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("otherFileSystem");
        QTest::newRow("copy") << false << false;
        QTest::newRow("move, one file system") << true << false;
        QTest::newRow("move, to tmpfs") << true << true;
    }
    void clashesAskBeforeReplacing()
    {
        QFETCH(bool, move);
        QFETCH(bool, otherFileSystem);
        TestEnv env;
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-test-XXXXXX"));
        const QString source = env.Work() + QStringLiteral("/pics");
        WriteFile(source + QStringLiteral("/keep.jpg"), "new keep");
        WriteFile(source + QStringLiteral("/sub/swap.jpg"), "new swap");
        WriteFile(source + QStringLiteral("/plain.jpg"), "plain");
        const QString into = otherFileSystem ? shm.path() : env.Work(QStringLiteral("into"));
        WriteFile(into + QStringLiteral("/pics/keep.jpg"), "old keep");
        WriteFile(into + QStringLiteral("/pics/sub/swap.jpg"), "old swap");
        // On ext4 and tmpfs another letter case is another file: no question.
        WriteFile(into + QStringLiteral("/pics/PLAIN.jpg"), "other case");
        prompter.PlanAnswer(Prompter::Answer::No);
        prompter.PlanAnswer(Prompter::Answer::Yes);

        const auto outcome = FolderTransfer::Run(RequestFor(source, into, move), {});
        QCOMPARE(prompter.shown.size(), 2);
        const QString place = move ? QStringLiteral("が移動先ディレクトリに存在します。")
                                   : QStringLiteral("がコピー先ディレクトリに存在します。");
        QCOMPARE(prompter.shown[0].text,
                 QStringLiteral("keep.jpg\r") + place + QStringLiteral("\r上書きしますか？"));
        QCOMPARE(prompter.shown[0].icon, Prompter::Icon::Exclamation);
        QVERIFY(prompter.shown[1].text.startsWith(QStringLiteral("swap.jpg\r")));
        QCOMPARE(outcome.declined, 1);
        QCOMPARE(Read(into + QStringLiteral("/pics/keep.jpg")), QByteArray("old keep"));
        QCOMPARE(Read(into + QStringLiteral("/pics/sub/swap.jpg")), QByteArray("new swap"));
        QCOMPARE(Read(into + QStringLiteral("/pics/plain.jpg")), QByteArray("plain"));
        QCOMPARE(Read(into + QStringLiteral("/pics/PLAIN.jpg")), QByteArray("other case"));
        // The declined file stays where it was; in a move nothing else does.
        QCOMPARE(Read(source + QStringLiteral("/keep.jpg")), QByteArray("new keep"));
        QCOMPARE(QFileInfo::exists(source + QStringLiteral("/sub/swap.jpg")), !move);
        QCOMPARE(QFileInfo::exists(source + QStringLiteral("/sub")), !move);
    }

    // A folder never goes into itself or onto itself, whatever the path text.
    void refusesItsOwnInside_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<QString>("destination"); // relative to the work folder
        QTest::addColumn<QString>("text");
        QTest::newRow("copy into itself") << false << "pics/sub"
                                          << "コピー先のフォルダはコピー元のフォルダの中にあります。";
        QTest::newRow("move into itself, through a link")
            << true << "alias/sub"
            << "移動先のフォルダは移動元のフォルダの中にあります。";
        QTest::newRow("copy into itself, through a link into it")
            << false << "inlink"
            << "コピー先のフォルダはコピー元のフォルダの中にあります。";
        QTest::newRow("move into itself, through a link into it")
            << true << "inlink/"
            << "移動先のフォルダは移動元のフォルダの中にあります。";
        QTest::newRow("copy onto itself") << false << "."
                                          << "コピー先がコピー元と同じフォルダです。";
        QTest::newRow("move onto itself, dotted path") << true << "pics/.."
                                                       << "移動先が移動元と同じフォルダです。";
    }
    void refusesItsOwnInside()
    {
        QFETCH(bool, move);
        QFETCH(QString, destination);
        QFETCH(QString, text);
        TestEnv env;
        const QString source = env.Work() + QStringLiteral("/pics");
        WriteFile(source + QStringLiteral("/sub/a.jpg"), "a");
        QVERIFY(QFile::link(source, env.Work() + QStringLiteral("/alias")));
        QVERIFY(QFile::link(source + QStringLiteral("/sub"), env.Work() + QStringLiteral("/inlink")));
        const QStringList before = Snapshot(env.Work());
        try {
            FolderTransfer::Run(RequestFor(source, env.Work() + QLatin1Char('/') + destination, move), {});
            QFAIL("the run went through");
        } catch (const TarnivoError& e) {
            QCOMPARE(e.Description(), text);
        }
        QCOMPARE(Snapshot(env.Work()), before);
    }

    // Stopping between files: what is done stays, the rest is untouched,
    // and a move across file systems removes no original at all.
    void stopBetweenFiles()
    {
        TestEnv env;
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-test-XXXXXX"));
        const QString source = env.Work() + QStringLiteral("/pics");
        for (int i = 0; i < 5; ++i)
            WriteFile(source + QStringLiteral("/f%1.jpg").arg(i), QByteArray::number(i));
        const QStringList before = Snapshot(source);
        int allowed = 2;
        FolderTransfer::Hooks hooks;
        hooks.work.keepGoing = [&] { return allowed-- > 0; };
        const auto outcome = FolderTransfer::Run(RequestFor(source, shm.path(), true), hooks);
        QVERIFY(outcome.stopped);
        QCOMPARE(outcome.files, 2);
        QCOMPARE(Snapshot(source), before);
        QCOMPARE(Snapshot(shm.path() + QStringLiteral("/pics")).size(), 2);
    }

    // Every folder a copy or a move across file systems makes has its source
    // folder's mode and modification time: a private folder stays private,
    // a read-only one is read-only once its contents are in.
    void foldersKeepModesAndTimes_data() { TransferRows(); }
    void foldersKeepModesAndTimes()
    {
        QFETCH(bool, move);
        QFETCH(bool, otherFileSystem);
        TestEnv env;
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-test-XXXXXX"));
        QVERIFY(shm.isValid());
        const QString source = env.Work() + QStringLiteral("/pics");
        WriteFile(source + QStringLiteral("/a.jpg"), "a");
        WriteFile(source + QStringLiteral("/private/b.jpg"), "b");
        WriteFile(source + QStringLiteral("/readonly/inner/c.jpg"), "c");
        WriteFile(source + QStringLiteral("/open/d.jpg"), "d");
        const mode_t savedMask = ::umask(022);
        const QList<QPair<QString, int>> modes = {{source + QStringLiteral("/readonly/inner"), 0750},
                                                  {source + QStringLiteral("/readonly"), 0555},
                                                  {source + QStringLiteral("/private"), 0700},
                                                  {source + QStringLiteral("/open"), 0775},
                                                  {source, 0700}};
        for (const auto& [path, mode] : modes) {
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
            QVERIFY(SetFolderTime(path, kStamp.addDays(mode % 7)));
        }
        const QStringList before = FolderFacts(source);
        QCOMPARE(before.size(), 5);
        QVERIFY(before.contains(QStringLiteral("|700|") +
                                QString::number(kStamp.addDays(0700 % 7).toSecsSinceEpoch())));

        const QString into = otherFileSystem ? shm.path() : env.Work(QStringLiteral("into"));
        const auto outcome = FolderTransfer::Run(RequestFor(source, into, move), {});
        ::umask(savedMask);
        QCOMPARE(outcome.files, 4);
        QCOMPARE(FolderFacts(into + QStringLiteral("/pics")), before);
        QCOMPARE(QFileInfo::exists(source), !move);
        // The read-only folder's contents came in all the same.
        QCOMPARE(Read(into + QStringLiteral("/pics/readonly/inner/c.jpg")), QByteArray("c"));
        for (const auto& [path, mode] : modes)
            ::chmod(QFile::encodeName(into + QStringLiteral("/pics") + path.mid(source.size())).constData(),
                    0700);
    }

    // Between two mounts of one file system the folder's device is the same
    // but rename says EXDEV: the move copies and then deletes, as across
    // file systems, into a new folder or into one of that name already there.
    void moveBetweenBindMountsCopiesThenDeletes_data()
    {
        QTest::addColumn<bool>("targetThere");
        QTest::newRow("into a new folder") << false;
        QTest::newRow("into a folder of that name") << true;
    }
    void moveBetweenBindMountsCopiesThenDeletes()
    {
        QFETCH(bool, targetThere);
        TestEnv env;
        const QString source = env.Work() + QStringLiteral("/pics");
        MakeTree(source, env.Work(QStringLiteral("outside")));
        BindMount bind(env.Work(QStringLiteral("store")), env.Work(QStringLiteral("bound")));
        if (!bind.Mounted())
            QSKIP("no bind mount can be made here");
        const QString into = env.Work(QStringLiteral("bound"));
        QCOMPARE(FolderDevice(into), FolderDevice(source));
        if (targetThere)
            QVERIFY(QDir().mkpath(into + QStringLiteral("/pics/sub")));
        const QStringList before = Snapshot(source);

        const auto outcome = FolderTransfer::Run(RequestFor(source, into, true), {});
        QVERIFY(!outcome.oneRename);
        QCOMPARE(outcome.files, 4);
        QCOMPARE(outcome.moved, 4);
        QVERIFY(!outcome.stopped);
        QCOMPARE(Snapshot(into + QStringLiteral("/pics")), before);
        QVERIFY(!QFileInfo::exists(source));
        QVERIFY(LeftTemporaries(into).isEmpty());
        QVERIFY(prompter.shown.isEmpty());
        // What went through the bind mount is in the mounted folder.
        QCOMPARE(Snapshot(env.Work(QStringLiteral("store")) + QStringLiteral("/pics")), before);
    }

    // What a run that stopped or left items where they were tells the user.
    void endNote_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("declined");
        QTest::addColumn<int>("passedBy");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole copy") << false << false << 5 << 0 << 0 << 0 << QString();
        QTest::newRow("whole move") << true << false << 5 << 5 << 0 << 0 << QString();
        QTest::newRow("copy stopped")
            << false << true << 3 << 0 << 0 << 0
            << QStringLiteral(
                   "フォルダのコピーを中止しました。\r3 個のファイルを /d/pics/ へコピーしました。");
        QTest::newRow("move across file systems stopped")
            << true << true << 525 << 0 << 0 << 0
            << QStringLiteral("フォルダの移動を中止しました。\r525 個のファイルを /d/pics/ "
                              "へコピーしました。元のファイルはすべて /s/pics/ に残っています。");
        QTest::newRow("move on one file system stopped")
            << true << true << 2 << 2 << 0 << 0
            << QStringLiteral("フォルダの移動を中止しました。\r2 個のファイルを /d/pics/ へ移動しました。\r"
                              "まだ移動していないファイルは /s/pics/ に残っています。");
        QTest::newRow("move, one declined")
            << true << false << 4 << 4 << 1 << 0
            << QStringLiteral("フォルダの移動を終えました。\r4 個のファイルを /d/pics/ へ移動しました。\r"
                              "1 個のファイルは上書きせず、/s/pics/ に残しました。");
        QTest::newRow("copy, one declined, two passed by")
            << false << false << 4 << 0 << 1 << 2
            << QStringLiteral(
                   "フォルダのコピーを終えました。\r4 個のファイルを /d/pics/ へコピーしました。\r"
                   "1 個のファイルは上書きしませんでした。\r"
                   "2 個の項目 (特殊なファイル、別のファイルシステムのフォルダ) はコピーできませんでした。");
    }
    void endNote()
    {
        QFETCH(bool, move);
        QFETCH(bool, stopped);
        QFETCH(int, files);
        QFETCH(int, moved);
        QFETCH(int, declined);
        QFETCH(int, passedBy);
        QFETCH(QString, text);
        FolderTransfer::Outcome o;
        o.stopped = stopped;
        o.files = files;
        o.moved = moved;
        o.declined = declined;
        o.passedBy = passedBy;
        o.target = QStringLiteral("/d/pics/");
        QCOMPARE(FolderTransfer::EndNote(o, move, QStringLiteral("/s/pics/")), text);
        o.oneRename = true;
        QCOMPARE(FolderTransfer::EndNote(o, move, QStringLiteral("/s/pics/")), QString());
    }

    // Fault cases on real file systems: a destination that fills up half
    // way, a read-only destination, a source file that vanished after the
    // listing. Each gives the system's description; no original is lost
    // and no half file is left.
    void faultsLoseNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("move");
        QTest::newRow("full, copy") << "full" << false;
        QTest::newRow("full, move") << "full" << true;
        QTest::newRow("read-only, move") << "readonly" << true;
        QTest::newRow("vanished source, move") << "vanished" << true;
    }
    void faultsLoseNothing()
    {
        QFETCH(QString, fault);
        QFETCH(bool, move);
        TestEnv env;
        const QString source = env.Work() + QStringLiteral("/pics");
        for (int i = 0; i < 6; ++i)
            WriteFile(source + QStringLiteral("/f%1.bin").arg(i), QByteArray(300 * 1024, char('a' + i)));
        const QString at = env.Work(QStringLiteral("mnt"));
        QString options = QStringLiteral("size=1m");
        if (fault == QLatin1String("readonly"))
            options = QStringLiteral("size=8m,ro");
        std::unique_ptr<Mount> mount;
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-test-XXXXXX"));
        QString into;
        if (fault == QLatin1String("vanished")) {
            into = shm.path();
        } else {
            mount = std::make_unique<Mount>(at, options);
            if (mount->Path().isEmpty())
                QSKIP("no tmpfs can be mounted here");
            into = at;
        }
        const QStringList before = Snapshot(source);
        FolderTransfer::Hooks hooks;
        QString vanished;
        QString next;
        if (fault == QLatin1String("vanished")) {
            hooks.work.status = [&](const QString& path) { next = path; };
            hooks.work.progress = [&](qint64 done, qint64) {
                if (done == 3) {
                    vanished = QFileInfo(next).fileName();
                    QFile::remove(next);
                }
            };
        }
        try {
            FolderTransfer::Run(RequestFor(source, into, move), hooks);
            QFAIL("the run went through");
        } catch (const TarnivoError& e) {
            const QString wanted = fault == QLatin1String("full")       ? SystemErrorText(ENOSPC)
                                   : fault == QLatin1String("readonly") ? SystemErrorText(EROFS)
                                                                        : SystemErrorText(ENOENT);
            QCOMPARE(e.Description(), wanted);
        }
        QStringList expected = before;
        if (!vanished.isEmpty())
            expected.removeIf([&](const QString& e) {
                return e.startsWith(QLatin1Char('/') + vanished + QLatin1Char('|'));
            });
        QCOMPARE(expected.size(), before.size() - (vanished.isEmpty() ? 0 : 1));
        QCOMPARE(Snapshot(source), expected);
        QVERIFY(LeftTemporaries(into).isEmpty());
        // Whatever reached the destination is whole.
        for (const QString& entry : Snapshot(into))
            if (!entry.endsWith(QStringLiteral("|dir")))
                QVERIFY2(expected.contains(entry.mid(QStringLiteral("/pics").size())), qPrintable(entry));
    }
};

QTEST_MAIN(TestFolderTransfer)
#include "tst_folderops_transfer.moc"
