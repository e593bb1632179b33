#include "MainWindowFixture.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/OpenPaths.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/InstanceChannel.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QtTest>

// What the desktop hands the program: folders and files on its command line
// or from a second start, opened in the real main window.
class TestOpenPaths : public QObject
{
    Q_OBJECT

private slots:
    void absolutePaths()
    {
        QCOMPARE(AbsolutePaths({"a.bmp", "../b/c.jpg", "/x//y/", "file:///p/q%20r.bmp", ""}, "/w/v"),
                 (QStringList{"/w/v/a.bmp", "/w/b/c.jpg", "/x/y", "/p/q r.bmp"}));
    }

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
        QTest::newRow("several files") << QStringList{"trip/day2/c.bmp", "trip/day2/a.bmp"} << "trip/day2/"
                                       << QStringList{"a.bmp", "c.bmp"} << "c.bmp" << false << "";
        QTest::newRow("file of no listed kind")
            << QStringList{"trip/day2/notes.txt"} << "trip/day2/" << QStringList{} << "" << false << "";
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
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            WritePictureFile(base + "trip/day2/" + n);
        QFile notes(base + "trip/day2/notes.txt");
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.close();
        QVERIFY(QDir(base).mkpath("trip/day1"));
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
            for (QTreeWidgetItem* p = node->parent(); p; p = p->parent())
                QVERIFY(p->isExpanded());
        }
        QStringList shownSelected;
        for (const int i : w.Grid()->Cells().SelectedIndices())
            shownSelected.append(w.State().Listing()[i].fileName);
        QCOMPARE(shownSelected, selected);
        const int cur = w.Grid()->Label25() - 1;
        QCOMPARE(cur >= 0 ? w.State().Listing()[cur].fileName : QString(), current);
        QCOMPARE(activated.count(), viewer ? 1 : 0);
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
        QCOMPARE(socket.permissions() &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QSignalSpy received(&channel, &InstanceChannel::argumentsReceived);
        QStringList many;
        for (int i = 0; i < 5000; ++i)
            many.append(QStringLiteral("/写真/旅行 %1/画像.jpg").arg(i));
        QFuture<bool> sent = QtConcurrent::run([many] { return InstanceChannel::Send(many); });
        QVERIFY(received.wait(20000));
        QCOMPARE(received.first().first().toStringList(), many);
        QTRY_VERIFY(sent.isFinished());
        QVERIFY(sent.result());
    }

    void sendWithoutARunningProgramFails()
    {
        TestEnv env;
        QVERIFY(!InstanceChannel::Send({"/x"}, 2000));
    }
};

QTEST_MAIN(TestOpenPaths)
#include "tst_openpaths.moc"
