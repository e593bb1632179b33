#include "ProgramFixture.h"
#include "StateAnswers.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QtTest>

#include <limits>
#include <utime.h>

namespace {

void Trigger(Program& p, const char* action)
{
    QAction* a = p.window.Menus().Action(QLatin1String(action));
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

void SetMtime(const QString& path, const QDateTime& when)
{
    struct utimbuf t;
    t.actime = t.modtime = when.toSecsSinceEpoch();
    QVERIFY(::utime(QFile::encodeName(path).constData(), &t) == 0);
}

// What a run on opening did, file by file, as the window saw it.
struct RunWatch
{
    QList<int> madeInOrder; // cells in the order they got their pictures
    bool progressShown = false;
    bool stopButtonShown = true;
    QStringList statuses;
};

// Follows the run: the cell each file made, the progress window, the stop
// button and the status text; afterEach runs after every file.
QMetaObject::Connection Watch(Program& p, RunWatch& w, std::function<void()> afterEach = {})
{
    auto seen = std::make_shared<QSet<int>>();
    return QObject::connect(
        p.commands.get(), &ThumbnailCommands::fileDone, [&p, &w, seen, afterEach](int, int) {
            for (int i = 0; i < p.Listing().Count(); ++i)
                if (p.Grid().Cells().HasPicture(i) && !seen->contains(i)) {
                    seen->insert(i);
                    w.madeInOrder << i;
                }
            w.progressShown = w.progressShown || p.commands->MsgForm3()->isVisible();
            w.stopButtonShown = w.stopButtonShown && p.window.State().LongOps().StopButtonRunning();
            w.statuses << p.window.StatusBar1()->Text(2);
            if (afterEach)
                afterEach();
        });
}

} // namespace

// "フォルダを開いたらサムネイルを作成する": opening a folder makes the thumbnails
// it lacks, without the progress window, the cells in view first; the stop
// button or another folder ends it.
class TestThumbnailsOnOpen : public QObject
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

    // Off (the default): opening makes nothing, as it always did.
    void offMakesNothing()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        MakeMixedFolder(folder);
        QSignalSpy ended(p.commands.get(), &ThumbnailCommands::runOnOpenEnded);
        QVERIFY(p.Open(folder));
        // The run would be begun from the event loop's next turn.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(ended.count(), 0);
        QCOMPARE(p.CellsWithPictures(), 0);
        QCOMPARE(p.AllRows(), qint64(0));
    }

    // On: the missing and the stale cells are made, those current are not,
    // and the rows reach the catalog.
    void onMakesMissingAndStale()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("pics") + "/";
        const QStringList names = MakeMixedFolder(folder);
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), names.size());
        // One file changed, one new.
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({200, 400}, 16), folder + "a.bmp"));
        SetMtime(folder + "a.bmp", QDateTime::currentDateTime().addSecs(-3600));
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({50, 50}, 8), folder + "g.bmp"));

        p.window.State().Options().thumbsOnOpen = true;
        QSignalSpy ended(p.commands.get(), &ThumbnailCommands::runOnOpenEnded);
        RunWatch watch;
        Watch(p, watch);
        QVERIFY(p.Open(folder));
        QVERIFY(p.Grid().Cells().IsStale(p.CellOf("a.bmp")));
        QVERIFY(ended.wait(60000));
        QCOMPARE(p.commands->LastRunMade(), 2);
        QCOMPARE(p.CellsWithPictures(), names.size() + 1);
        QCOMPARE(p.AllRows(), qint64(names.size() + 1));
        for (int i = 0; i < p.Listing().Count(); ++i)
            QVERIFY(!p.Grid().Cells().IsStale(i));
        const ListingEntry& a = p.Listing()[p.CellOf("a.bmp")];
        QCOMPARE(QSize(a.picWidth, a.picHeight), QSize(200, 400));
        // No progress window in the way; the toolbar's stop button and the
        // status line show the run.
        QVERIFY(!watch.progressShown);
        QVERIFY(watch.stopButtonShown);
        QCOMPARE(watch.statuses.last(), QStringLiteral("サムネイル作成中．．．  2 / 2"));
        QVERIFY(!p.window.State().LongOps().Running());
        QVERIFY(!p.window.State().LongOps().StopButtonRunning());
        QCOMPARE(p.window.StatusBar1()->Text(2), QString());
        QVERIFY(prompter.shown.isEmpty());
        QVERIFY(p.window.Menus().Action("ThumbSakusei")->isEnabled());
    }

    // The cells in view are made before the others.
    void cellsInViewFirst()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("many") + "/";
        const int count = 80;
        MakeJpegFolder(folder, count, QSize(160, 120));
        p.window.State().Options().thumbsOnOpen = true;
        QSignalSpy ended(p.commands.get(), &ThumbnailCommands::runOnOpenEnded);
        RunWatch watch;
        Watch(p, watch);
        QVERIFY(p.Open(folder));
        // Scrolled to the end before the run begins.
        p.Grid().SetScrollValue(std::numeric_limits<int>::max());
        const int first = p.Grid().FirstVisibleCell();
        const int last = p.Grid().LastVisibleCell();
        QVERIFY2(first > 0 && last == count - 1, qPrintable(QStringLiteral("%1 %2").arg(first).arg(last)));
        QVERIFY(ended.wait(60000));
        QCOMPARE(p.CellsWithPictures(), count);
        QCOMPARE(watch.madeInOrder.size(), count);
        QList<int> expected;
        for (int i = first; i <= last; ++i)
            expected << i;
        for (int i = 0; i < first; ++i)
            expected << i;
        QCOMPARE(watch.madeInOrder, expected);
    }

    // The stop button ends it after the file in work; another folder opened
    // meanwhile ends it too, and that folder then opens (and gets its own run).
    void stoppedByTheButtonOrAnotherFolder_data()
    {
        QTest::addColumn<bool>("byFolder");
        QTest::newRow("stop button") << false;
        QTest::newRow("another folder") << true;
    }
    void stoppedByTheButtonOrAnotherFolder()
    {
        QFETCH(bool, byFolder);
        TestEnv env;
        Program p;
        const QString other = env.Work("other") + "/";
        MakeMixedFolder(other);
        const QString folder = env.Work("many") + "/";
        const int count = 60;
        MakeJpegFolder(folder, count);
        QTreeWidgetItem* otherNode = p.Open(other);
        QVERIFY(otherNode);
        p.window.State().Options().thumbsOnOpen = true;
        QSignalSpy ended(p.commands.get(), &ThumbnailCommands::runOnOpenEnded);
        RunWatch watch;
        int seenWhenStopped = -1;
        QMetaObject::Connection hook;
        hook = Watch(p, watch, [&] {
            if (watch.madeInOrder.size() < 3 || seenWhenStopped >= 0)
                return;
            seenWhenStopped = int(watch.madeInOrder.size());
            if (byFolder) {
                // A click on the tree while the run goes on.
                emit p.window.Tree()->nodeClicked(otherNode);
                QCOMPARE(p.window.State().CurrentFolder(), folder);
            } else {
                p.window.ToolbarClick("btnStopProgress");
            }
        });
        QVERIFY(p.Open(folder));
        QVERIFY(ended.wait(60000));
        QVERIFY(seenWhenStopped >= 3);
        const int made = int(p.Rows(folder, false).size());
        QVERIFY2(made >= seenWhenStopped && made <= seenWhenStopped + 1, qPrintable(QString::number(made)));
        if (!byFolder) {
            QCOMPARE(p.window.State().CurrentFolder(), folder);
            QCOMPARE(p.CellsWithPictures(), made);
            QVERIFY(!p.window.State().LongOps().Running());
            return;
        }
        // The folder clicked opens once the run has given everything back,
        // and its own run makes its thumbnails.
        QTRY_COMPARE(p.window.State().CurrentFolder(), other);
        QVERIFY(ended.count() >= 2 || ended.wait(60000));
        QCOMPARE(p.CellsWithPictures(), p.Listing().Count());
        QCOMPARE(int(p.Rows(other, false).size()), p.Listing().Count());
        QCOMPARE(int(p.Rows(folder, false).size()), made);
        QVERIFY(prompter.shown.isEmpty());
    }
};

QTEST_MAIN(TestThumbnailsOnOpen)
#include "tst_thumbnailsonopen.moc"
