#include "StartUp.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "app/FileSelect.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QDir>
#include <QtTest>

namespace {

QString ConfPath(const TestEnv& env)
{
    return env.ConfigHome() + "/Tarnivo/Tarnivo.conf";
}

// A run of the program up to the shown window, in this process.
struct Run
{
    IniSettingsStore store;
    FileSelect window{&store};
    Run() { RunStartUp(window, store); }
};

QString PictureFolder(TestEnv& env, const char* name)
{
    const QString folder = env.Work(QString::fromLatin1(name)) + QLatin1Char('/');
    TestPictures::WritePicture(TestPictures::Pattern({40, 30}), folder + "a.bmp");
    TestPictures::WritePicture(TestPictures::Pattern({30, 40}), folder + "b.jpg");
    return folder;
}

} // namespace

// "前回のフォルダを開いて起動する": the folder current when the program last
// ended is opened at start, as a click on its node opens it.
class TestStartFolder : public QObject
{
    Q_OBJECT
    ScriptedPrompter prompter;

private slots:
    void init()
    {
        prompter.shown.clear();
        SetPrompter(&prompter);
    }
    void cleanup() { SetPrompter(nullptr); }

    void startsWhereTheLastRunEnded_data()
    {
        QTest::addColumn<bool>("option");
        QTest::addColumn<bool>("closeBox"); // ended by the close box, not 終了
        QTest::addColumn<bool>("opened");
        QTest::newRow("option on, 終了") << true << false << true;
        QTest::newRow("option on, close box") << true << true << true;
        QTest::newRow("option off") << false << false << false;
    }
    void startsWhereTheLastRunEnded()
    {
        QFETCH(bool, option);
        QFETCH(bool, closeBox);
        QFETCH(bool, opened);
        TestEnv env;
        const QString folder = PictureFolder(env, "holiday");
        {
            Run first;
            first.window.show();
            if (option) {
                // The option itself is stored by a 終了 of an earlier run.
                first.window.State().Options().startInLastFolder = true;
                first.window.ExitCommand();
            }
            QVERIFY(first.window.OpenFolderInTree(folder));
            QCOMPARE(first.window.State().CurrentFolder(), folder);
            if (closeBox)
                first.window.close();
            else
                first.window.ExitCommand();
        }
        Run next;
        QCOMPARE(next.window.State().CurrentFolder(), opened ? folder : QString());
        QCOMPARE(next.window.State().Listing().Count(), opened ? 2 : 0);
        QCOMPARE(next.window.Grid()->ShownCellCount(), opened ? 2 : 0);
        if (opened)
            QCOMPARE(next.window.Tree()->FolderOf(next.window.Tree()->currentItem()), folder);
        QVERIFY(prompter.shown.isEmpty());
    }

    // A folder removed since, or a path no volume of the tree holds, starts
    // with no folder and no message.
    void goneFolderIsPassedOver_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::newRow("removed") << "removed";
        QTest::newRow("nowhere") << "/no/such/volume/";
        QTest::newRow("empty") << "";
    }
    void goneFolderIsPassedOver()
    {
        QFETCH(QString, stored);
        TestEnv env;
        QString folder = stored;
        if (stored == QLatin1String("removed")) {
            folder = PictureFolder(env, "gone");
            QVERIFY(QDir(folder).removeRecursively());
        }
        {
            IniSettingsStore store(ConfPath(env));
            store.Write("StartInLastFolder", "True");
            store.Write("LastFolder", folder);
            store.Flush();
        }
        Run run;
        QVERIFY(run.window.State().Options().startInLastFolder);
        QCOMPARE(run.window.State().CurrentFolder(), QString());
        QVERIFY(prompter.shown.isEmpty());
    }
};

QTEST_MAIN(TestStartFolder)
#include "tst_startfolder.moc"
