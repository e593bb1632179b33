/*
 * Follows paths from the desktop into the window: relative names and file URLs become absolute
 * paths, OpenPaths turns them into a shown folder, a selection and perhaps an opened picture, and
 * OpenPathsWhenIdle holds them back during a long operation. The channel tests cover the step
 * before that, in which a second start sends its arguments over a local socket to the running
 * program. There the sender always works on another thread or in another process, because the
 * receiver needs this thread's event loop.
 */
#include "MainWindowFixture.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/OpenPaths.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtConcurrent>
#include <QtTest>
#include <unistd.h>

// What the desktop hands the program: folders and files on its command line
// or from a second start, opened in the real main window.
class TestOpenPaths : public QObject
{
    Q_OBJECT

private slots:
    void absolutePaths()
    {
        // Five entries give four paths: the first two are resolved against /w/v, the third loses
        // its doubled and trailing slashes, the URL has its %20 decoded to a space, and the empty
        // entry is dropped.
        QCOMPARE(AbsolutePaths({"a.bmp", "../b/c.jpg", "/x//y/", "file:///p/q%20r.bmp", ""}, "/w/v"),
                 (QStringList{"/w/v/a.bmp", "/w/b/c.jpg", "/x/y", "/p/q r.bmp"}));
    }

    // A single picture is the only case that opens the viewer. A folder selects nothing, and
    // several files are selected without one being opened.
    void opens_data()
    {
        QTest::addColumn<QStringList>("given"); // relative to the test's folder
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("viewer");
        QTest::addColumn<QString>("message");
        QTest::newRow("folder") << QStringList{"trip/day2"} << "trip/day2/" << QStringList{} << "" << false
                                << "";
        QTest::newRow("folder with slash")
            << QStringList{"trip/day2/"} << "trip/day2/" << QStringList{} << "" << false << "";
        QTest::newRow("picture") << QStringList{"trip/day2/c.bmp"} << "trip/day2/" << QStringList{"c.bmp"}
                                 << "c.bmp" << true << "";
        // The selection reads in listing order, a before c, while the current cell is the file
        // given first, c.bmp.
        QTest::newRow("several files") << QStringList{"trip/day2/c.bmp", "trip/day2/a.bmp"} << "trip/day2/"
                                       << QStringList{"a.bmp", "c.bmp"} << "c.bmp" << false << "";
        // The file's folder is still shown, but the listing does not hold the file, so there is
        // nothing to select.
        QTest::newRow("file of no listed kind")
            << QStringList{"trip/day2/notes.txt"} << "trip/day2/" << QStringList{} << "" << false << "";
        // The parent folder trip exists, yet it is not shown in place of the missing file: the
        // current folder stays empty and one message appears.
        QTest::newRow("missing") << QStringList{"trip/nowhere.bmp"} << "" << QStringList{} << "" << false
                                 << "ﾌｫﾙﾀﾞが存在しません。";
    }
    void opens()
    {
        QFETCH(QStringList, given);
        QFETCH(QString, folder);
        QFETCH(QStringList, selected);
        QFETCH(QString, current);
        QFETCH(bool, viewer);
        QFETCH(QString, message);
        MainWindowFixture f;
        const QString base = f.Env().Work(QStringLiteral("root")) + QLatin1Char('/');
        // Written before notes.txt, which needs trip/day2 to exist already; no other step here
        // makes that folder.
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            WritePictureFile(base + "trip/day2/" + n);
        QFile notes(base + "trip/day2/notes.txt");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QVERIFY(QDir(base).mkpath("trip/day1"));
        // Makes the test's folder the tree's only volume, so that OpenPaths can find a way down to
        // the given folder from a known root.
        f.UseSingleVolume(base);
        FileSelect& w = f.Window();
        QSignalSpy activated(&w.State(), &BrowserState::pictureActivated);

        QStringList paths;
        for (const QString& g : given)
            paths.append(base + g);
        OpenPaths(w, paths);

        QCOMPARE(f.Prompts().Texts(), message.isEmpty() ? QStringList{} : QStringList{message});
        QCOMPARE(w.State().CurrentFolder(), folder.isEmpty() ? QString() : base + folder);
        if (!folder.isEmpty()) {
            QTreeWidgetItem* node = w.Tree()->currentItem();
            QVERIFY(node);
            QCOMPARE(w.Tree()->FolderOf(node), base + folder);
            // Each ancestor has to be open, or the current node would lie inside a folded branch
            // where the user cannot see it.
            for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
                QVERIFY(p->isExpanded());
        }
        QStringList shownSelected;
        for (const int i : w.Grid()->Cells().SelectedIndices())
            shownSelected.append(w.State().Listing()[i].fileName);
        QCOMPARE(shownSelected, selected);
        // Label25 counts from 1 and is 0 without a current cell, so -1 stands for none and gives
        // the empty name the rows expect.
        const int cur = w.Grid()->Label25() - 1;
        QCOMPARE(cur >= 0 ? w.State().Listing()[cur].fileName : QString(), current);
        QCOMPARE(activated.count(), viewer ? 1 : 0);
        // The signal must carry the index of the current cell, not just arrive.
        if (viewer)
            QCOMPARE(activated.first().first().toInt(), cur);
    }

    // Handed over while a long operation runs: opened when it has ended.
    void waitsForALongOperation()
    {
        MainWindowFixture f;
        const QString base = f.Env().Work(QStringLiteral("root")) + QLatin1Char('/');
        WritePictureFile(base + "trip/a.bmp");
        f.UseSingleVolume(base);
        FileSelect& w = f.Window();
        {
            // The block sets the operation's life. Its destructor at the closing brace lets the
            // waiting paths through, and they are opened before the next line: the checks after
            // the block run no event loop.
            LongOperation op(w.State().LongOps(), {});
            QVERIFY(op.Started());
            OpenPathsWhenIdle(w, {base + "trip"});
            QCOMPARE(w.State().CurrentFolder(), QString());
        }
        QCOMPARE(w.State().CurrentFolder(), base + "trip/");
        QCOMPARE(w.State().Listing().Count(), 1);
    }

    // The running program's end of the channel: what a second start sends
    // arrives whole, on a socket only the user may reach.
    void channelHandsOverArguments()
    {
        TestEnv env;
        InstanceChannel channel;
        QVERIFY(channel.Listen());
        const QFileInfo socket(InstanceChannel::SocketPath());
        QVERIFY(socket.exists());
        // Masks out all but the group's and others' read and write bits; none of these may be set.
        QCOMPARE(socket.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QSignalSpy received(&channel, &InstanceChannel::argumentsReceived);
        // 5000 paths outside ASCII make about 198,000 bytes with two bytes a character and a
        // four-byte length each. That is more than one read is likely to bring, so the receiver
        // has to join the parts before it reports them.
        QStringList many;
        for (int i = 0; i < 5000; ++i)
            many.append(QStringLiteral("/写真/旅行 %1/画像.jpg").arg(i));
        // Send waits for the receiver's answer, and the receiver works in this thread's event
        // loop, which received.wait() runs. Sending from this thread would stop that loop, and
        // neither side could go on. The list is captured by value, so the other thread has its
        // own.
        QFuture<bool> sent = QtConcurrent::run([many] { return InstanceChannel::Send(many); });
        QVERIFY(received.wait(20000));
        QCOMPARE(received.first().first().toStringList(), many);
        // The signal may come before the sender has read its answer, so the result is waited for
        // and not read at once.
        QTRY_VERIFY(sent.isFinished());
        QVERIFY(sent.result());
    }

    // A program of another user that reaches the socket (here the folder is
    // opened to it on purpose) is refused before anything it sent is read.
    void anotherUsersPeerIsRefused()
    {
        // Only root can start a process under another user id, so the test is skipped elsewhere
        // and does not fail.
        if (getuid() != 0 || QStandardPaths::findExecutable("setpriv").isEmpty() ||
            !QFile::exists("/usr/bin/python3"))
            QSKIP("needs root and setpriv to run a peer as another user");
        TestEnv env;
        InstanceChannel channel;
        QVERIFY(channel.Listen());
        const QString path = InstanceChannel::SocketPath();
        // The value is hexadecimal on purpose: Qt keeps owner, user, group and other in one hex
        // digit each, so 0x7777 sets them all. An octal mode would set other flags.
        QVERIFY(QFile::setPermissions(QFileInfo(path).absolutePath(), QFile::Permissions(0x7777)));
        QVERIFY(QFile::setPermissions(path, QFile::Permissions(0x7777)));
        // Reaching a socket needs the execute right on each folder above it, so it is added for
        // others all the way up, stopping before the root.
        for (QString up = QFileInfo(path).absolutePath(); up != "/"; up = QFileInfo(up).absolutePath())
            QFile::setPermissions(up, QFile::permissions(up) | QFile::ExeOther);
        QSignalSpy received(&channel, &InstanceChannel::argumentsReceived);
        // A well-formed request: the magic, then one path. Exit 0: refused
        // (the socket closed unanswered), 1: taken.
        const QString client = QStringLiteral(R"(
import socket, struct, sys
def qstr(s):
    b = s.encode("utf-16-be")
    return struct.pack(">I", len(b)) + b
magic = b"TARNIVO-OPEN-1"
body = struct.pack(">I", len(magic)) + magic + struct.pack(">I", 1) + qstr("/x.bmp")
s = socket.socket(socket.AF_UNIX)
s.connect(sys.argv[1])
try:
    s.sendall(struct.pack(">I", len(body)) + body)
    sys.exit(1 if s.recv(1) == b"1" else 0)
except OSError:
    sys.exit(0)
)");
        // The script writes what QDataStream would read: for /x.bmp the body is 4 + 14 bytes of
        // magic, 4 of count and 4 + 12 of path, 38 in all, after its own length. Its connect
        // stands outside the try, so a peer that cannot reach the socket ends with 1 and is not
        // taken for a refused one.
        QProcess peer;
        peer.start("setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", "/usr/bin/python3", "-c",
                               client, path});
        QVERIFY(peer.waitForStarted());
        // Retrying keeps the event loop running, which the channel needs to accept and close the
        // connection. QProcess's own waitForFinished would block it.
        QTRY_VERIFY_WITH_TIMEOUT(peer.state() == QProcess::NotRunning, 20000);
        QCOMPARE(peer.exitStatus(), QProcess::NormalExit);
        QCOMPARE(peer.exitCode(), 0);
        QCOMPARE(received.count(), 0);

        // The same request from this user is taken.
        QProcess own;
        // Shows that the refusal came from the user and not from a malformed request: script, path
        // and bytes are the same, and only the user id differs.
        own.start("/usr/bin/python3", {"-c", client, path});
        QVERIFY(received.wait(20000));
        QCOMPARE(received.first().first().toStringList(), QStringList{"/x.bmp"});
        QTRY_VERIFY_WITH_TIMEOUT(own.state() == QProcess::NotRunning, 20000);
        QCOMPARE(own.exitCode(), 1);
    }

    // No channel listens in this test, so Send has to come back with false, which tells a starting
    // program that there is nobody to hand its arguments to.
    void sendWithoutARunningProgramFails()
    {
        TestEnv env;
        QVERIFY(!InstanceChannel::Send({"/x"}, 2000));
    }
};

QTEST_MAIN(TestOpenPaths)
#include "tst_openpaths.moc"
