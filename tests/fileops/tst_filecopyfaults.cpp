#include "FileOpsScene.h"
#include "FileSizeLimit.h"
#include "fileops/MsgForm.h"
#include "platform/Error.h"
#include "platform/FileCopy.h"

#include <QLabel>
#include <QListWidget>
#include <QtTest>
#include <cerrno>
#include <unistd.h>

namespace {

QStringList Lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

FileTransfer::Mode ModeOf(bool move)
{
    return move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy;
}

QString Label(bool move)
{
    return move ? QStringLiteral("ﾌｧｲﾙ移動  ") : QStringLiteral("ﾌｧｲﾙｺﾋﾟｰ  ");
}

// A big file among small pictures: the one a nearly full disk cannot take.
void WriteBig(const QString& path, qint64 bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QByteArray block(1 << 16, 'x');
    for (qint64 done = 0; done < bytes; done += block.size())
        f.write(block);
}

} // namespace

// Copies and moves that fail part way, on real file systems: each ends with a
// clear message, loses no file, leaves no half file, and the catalog agrees
// with the files.
class TestFileCopyFaults : public QObject
{
    Q_OBJECT

private slots:
    // The destination is full when the second of three files comes: the first
    // is done, the second is neither half written nor gone from the source,
    // the third untouched; "完了！" is not shown and a move's grid is not
    // rebuilt. On a tmpfs the test mounts (a move there crosses file
    // systems); else on the same disk with a file size limit for the process.
    void fullDestination_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move across file systems") << true;
    }
    void fullDestination()
    {
        QFETCH(bool, move);
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        // A picture of 3 MB, with a thumbnail like the others.
        FileOpsScene::Picture(s.source, "b.bmp", 1024);
        QVERIFY(QFileInfo(s.source + "b.bmp").size() > (2 << 20));
        FileOpsScene::Picture(s.source, "c.bmp");
        s.Open();
        QCOMPARE(s.RowNames(s.source), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        const QByteArray bBytes = FileOpsScene::Bytes(s.source + "b.bmp");
        s.Select({"a.bmp", "b.bmp", "c.bmp"});
        TmpfsMount disk(s.destination, 1 << 20);
        QString expected = SystemErrorText(ENOSPC);
        bool ok = false;
        if (disk.Mounted()) {
            ok = s.files.Transfer().Run(ModeOf(move), s.source, s.destination);
        } else {
            // No mount here: a move would be a rename, so it goes to another
            // disk (/dev/shm) when there is one.
            if (move) {
                const QString shm = QStringLiteral("/dev/shm/tarnivo-test-%1/").arg(getpid());
                QVERIFY(QDir().mkpath(shm));
                s.destination = shm;
            }
            expected = SystemErrorText(EFBIG);
            FileSizeLimit limit(1 << 20);
            ok = s.files.Transfer().Run(ModeOf(move), s.source, s.destination);
        }
        QVERIFY(!ok);
        QCOMPARE(s.f.Prompts().Texts(), QStringList({Label(move) + expected}));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"a.bmp"}));
        QCOMPARE(FileOpsScene::Bytes(s.source + "b.bmp"), bBytes);
        QVERIFY(QFile::exists(s.source + "c.bmp"));
        QCOMPARE(QFile::exists(s.source + "a.bmp"), !move);
        MsgForm* report = s.files.Transfer().Report();
        QVERIFY(report && report->isVisible());
        QVERIFY(!report->Label2()->isVisible());
        QCOMPARE(Lines(report->List2()), QStringList({"a.bmp"}));
        QCOMPARE(s.RowNames(s.destination), QStringList({"a.bmp"}));
        QCOMPARE(s.RowNames(s.source),
                 move ? QStringList({"b.bmp", "c.bmp"}) : QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        // The grid still shows what it showed.
        QCOMPARE(s.w.Grid()->ShownCellCount(), 3);
        if (s.destination.startsWith("/dev/shm/"))
            QDir(s.destination).removeRecursively();
    }

    // A full disk while replacing a file: the old file stays whole.
    void failedReplacementKeepsOldFile()
    {
        FileOpsScene s;
        WriteBig(s.source + "b.bmp", 3 << 20);
        s.Open(false);
        s.Select({"b.bmp"});
        TmpfsMount disk(s.destination, 1 << 20);
        FileOpsScene::Picture(s.destination, "b.bmp", 20);
        const QByteArray old = FileOpsScene::Bytes(s.destination + "b.bmp");
        s.f.Prompts().PlanAnswer(Prompter::Answer::Yes);
        {
            std::optional<FileSizeLimit> limit;
            if (!disk.Mounted())
                limit.emplace(1 << 20);
            QVERIFY(!s.files.Transfer().CopyFiles(s.source, s.destination));
        }
        QCOMPARE(s.f.Prompts().shown.size(), 2);
        QVERIFY(s.f.Prompts().shown[1].text.startsWith(Label(false)));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"b.bmp"}));
        QCOMPARE(FileOpsScene::Bytes(s.destination + "b.bmp"), old);
    }

    // A read-only destination (a read-only mount: root writes anywhere else).
    void readOnlyDestination_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void readOnlyDestination()
    {
        QFETCH(bool, move);
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        FileOpsScene::Picture(s.source, "b.bmp", 50);
        s.Open();
        s.Select({"a.bmp", "b.bmp"});
        TmpfsMount disk(s.destination, 1 << 20);
        if (!disk.MakeReadOnly())
            QSKIP("No read-only mount can be made here");
        QVERIFY(!s.files.Transfer().Run(ModeOf(move), s.source, s.destination));
        QCOMPARE(s.f.Prompts().Texts(), QStringList({Label(move) + SystemErrorText(EROFS)}));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList());
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp", "b.bmp"}));
        QCOMPARE(s.RowNames(s.source), QStringList({"a.bmp", "b.bmp"}));
        QCOMPARE(s.RowNames(s.destination), QStringList());
    }

    // The source file vanished after the folder was listed: the run ends at it.
    void vanishedSource_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void vanishedSource()
    {
        QFETCH(bool, move);
        FileOpsScene s;
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            FileOpsScene::Picture(s.source, n);
        s.Open();
        s.Select({"a.bmp", "b.bmp", "c.bmp"});
        QVERIFY(QFile::remove(s.source + "b.bmp"));
        QVERIFY(!s.files.Transfer().Run(ModeOf(move), s.source, s.destination));
        QCOMPARE(s.f.Prompts().Texts(), QStringList({Label(move) + SystemErrorText(ENOENT)}));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"a.bmp"}));
        QCOMPARE(FileOpsScene::Entries(s.source),
                 move ? QStringList({"c.bmp"}) : QStringList({"a.bmp", "c.bmp"}));
        QCOMPARE(s.RowNames(s.destination), QStringList({"a.bmp"}));
    }

    // The target path names the source file itself (a hard link or a symbolic
    // link to it): refused, both names stay, nothing is lost.
    void sameFileUnderTwoNames_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("hardLink");
        QTest::newRow("copy onto a hard link") << false << true;
        QTest::newRow("copy onto a symbolic link") << false << false;
        QTest::newRow("move onto a hard link") << true << true;
        QTest::newRow("move onto a symbolic link") << true << false;
    }
    void sameFileUnderTwoNames()
    {
        QFETCH(bool, move);
        QFETCH(bool, hardLink);
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        const QByteArray bytes = FileOpsScene::Bytes(s.source + "a.bmp");
        const QByteArray from = QFile::encodeName(s.source + "a.bmp");
        const QByteArray to = QFile::encodeName(s.destination + "a.bmp");
        QCOMPARE(
            hardLink ? link(from.constData(), to.constData()) : symlink(from.constData(), to.constData()), 0);
        s.Open();
        s.Select({"a.bmp"});
        s.f.Prompts().PlanAnswer(Prompter::Answer::Yes);
        QVERIFY(!s.files.Transfer().Run(ModeOf(move), s.source, s.destination));
        QCOMPARE(s.f.Prompts().shown.size(), 2);
        const QString message = s.f.Prompts().shown[1].text;
        QVERIFY2(message.startsWith(Label(move)) && message.contains("同じファイル"), qPrintable(message));
        QCOMPARE(FileOpsScene::Bytes(s.source + "a.bmp"), bytes);
        QCOMPARE(FileOpsScene::Bytes(s.destination + "a.bmp"), bytes);
        QCOMPARE(QFileInfo(s.destination + "a.bmp").isSymLink(), !hardLink);
        QCOMPARE(s.RowNames(s.source), QStringList({"a.bmp"}));
        QCOMPARE(s.RowNames(s.destination), QStringList());
    }

    // A copy or move onto the file itself (the source folder as the
    // destination, by another text, and Yes): refused, the file stays.
    void ontoItselfIsRefused_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void ontoItselfIsRefused()
    {
        QFETCH(bool, move);
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        const QByteArray bytes = FileOpsScene::Bytes(s.source + "a.bmp");
        s.Open();
        s.Select({"a.bmp"});
        s.f.Prompts().PlanAnswer(Prompter::Answer::Yes);
        QVERIFY(!s.files.Transfer().Run(ModeOf(move), s.source, s.source + "./"));
        QCOMPARE(s.f.Prompts().shown.size(), 2);
        QVERIFY(s.f.Prompts().shown[1].text.startsWith(Label(move)));
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp"}));
        QCOMPARE(FileOpsScene::Bytes(s.source + "a.bmp"), bytes);
        QCOMPARE(s.RowNames(s.source), QStringList({"a.bmp"}));
    }

    // The platform copy by itself: a folder at the target is no file to
    // replace, and no temporary file is left by any failure.
    void copyFileToRefusals()
    {
        TestEnv env;
        const QString dir = env.Work("x") + "/";
        FileOpsScene::Picture(dir, "a.bmp");
        QVERIFY(QDir().mkpath(dir + "sub/a.bmp"));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, CopyFileTo(dir + "a.bmp", dir + "sub/a.bmp"));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, CopyFileTo(dir + "sub", dir + "c.bmp"));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, CopyFileTo(dir + "none.bmp", dir + "c.bmp"));
        QCOMPARE(FileOpsScene::Entries(dir), QStringList({"a.bmp", "sub"}));
        QCOMPARE(FileOpsScene::Entries(dir + "sub"), QStringList({"a.bmp"}));
        QCOMPARE(KindAtPath(dir + "sub"), PathKind::Folder);
        QCOMPARE(KindAtPath(dir + "a.bmp"), PathKind::File);
        QCOMPARE(KindAtPath(dir + "b.bmp"), PathKind::Nothing);
    }
};

QTEST_MAIN(TestFileCopyFaults)
#include "tst_filecopyfaults.moc"
