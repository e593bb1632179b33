/*
 * Tests the list of registered pictures behind the slideshow panel: its sorted order, its
 * File.txt, and the commands that fill, empty and save it. Simple cases drive a bare
 * RegisteredList; the others build a Program, click the panel's buttons and read back the entries,
 * the count label and the prompts. Cases about stopping and guarding queue a zero timer before the
 * click, so that its code runs in the middle of the gathering. The kill test starts this same
 * executable as a child, which is why main() chooses between saving forever and running the tests.
 */
#include "MainWindowFixture.h"
#include "TestEnv.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "app/ThumbnailCommands.h"
#include "browse/ThumbnailGrid.h"
#include "show/RecordingRunner.h"
#include "show/RegisteredCommands.h"
#include "show/ShowCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include "FileSizeLimit.h"

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// The main window with the show's commands, its desktop commands recorded.
struct Program
{
    // Must stay declared before commands: members are built in order and destroyed in reverse, and
    // commands is built from this fixture's window and state.
    MainWindowFixture fixture;
    // The runner is made here and not kept, since these tests look at the list, the panel and the
    // prompts, not at desktop commands.
    ShowCommands commands{fixture.Window().State(), fixture.Window(), std::make_shared<RecordingRunner>(),
                          Desktop::Gnome};

    FileSelect& Window() { return fixture.Window(); }
    RegisteredList& List() { return *Window().State().Registered(); }
    RegisteredPanel& Panel() { return *Window().Panel3(); }
    RegisteredCommands& Commands() { return commands.Registered(); }
    ScriptedPrompter& Prompts() { return fixture.Prompts(); }
    QString FileTxt() { return commands.Registered().FilePath(); }
    // Takes two steps: the folder is first listed into the state, then that listing is put in the
    // grid. Tests that select cells or use 一括登録↓ call this first.
    void Open(const QString& folder)
    {
        Window().State().ListFolder(folder);
        Window().ShowListingInGrid();
    }
};

// A file that cannot be opened gives the same empty result as an empty one, so a missing file
// fails a comparison with expected content instead of stopping the test here.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRegisteredList : public QObject
{
    Q_OBJECT

private slots:
    // A long File.txt is taken in one go: one change, the list box filled
    // once, in the order adding the lines one by one gives.
    void readFileTellsOnce()
    {
        TestEnv env;
        const QString path = env.Root() + "/File.txt";
        QStringList lines;
        // Scrambles the order without repeating a number: 7919 and 20011 share no factor and i
        // stays below 20011. i = 1 gives /p/7919/A.jpg, i = 3 gives 23757 - 20011 = 3746, so
        // /p/3746/a.jpg. The product stays below 160 million and fits an int.
        for (int i = 0; i < 20000; ++i)
            lines << QStringLiteral("/p/%1/%2.jpg").arg((i * 7919) % 20011).arg(i % 3 ? "A" : "a");
        // Three paths that differ in case alone tie in the sort, so their order shows whether
        // reading in one go keeps ties as adding one by one does.
        lines << QStringLiteral("/p/Same.jpg") << QStringLiteral("/p/same.jpg")
              << QStringLiteral("/p/SAME.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        f.close();

        RegisteredList list;
        // The list starts with an entry, so the read has to merge into existing content and not
        // just fill an empty list.
        list.Add(QStringLiteral("/p/5000/a.jpg"));
        // The panel is attached before the read, so its box is filled through the list's change
        // and not by its own construction.
        RegisteredPanel panel(&list, 15);
        QSignalSpy changes(&list, &RegisteredList::changed);
        QVERIFY(list.ReadFile(path));
        QCOMPARE(changes.count(), 1);

        RegisteredList oneByOne;
        oneByOne.Add(QStringLiteral("/p/5000/a.jpg"));
        for (const QString& l : lines)
            oneByOne.Add(l);
        QCOMPARE(list.Entries(), oneByOne.Entries());
        // 20000 numbered lines, the three spellings of Same and the entry added beforehand make
        // 20004 rows. The CR LF that ends the file adds no empty entry.
        QCOMPARE(panel.List1()->count(), lines.size() + 1);
        QCOMPARE(panel.List1()->item(0)->text(), list.Entries().first());
    }

    void missingFileAddsNothing()
    {
        TestEnv env;
        RegisteredList list;
        QSignalSpy changes(&list, &RegisteredList::changed);
        // Failure shows in the return value alone: the list stays as it was and no change is
        // signalled, so views are not refilled for nothing.
        QVERIFY(!list.ReadFile(env.Root() + "/none.txt"));
        QCOMPARE(list.Count(), 0);
        QCOMPARE(changes.count(), 0);
    }

    // Equal entries stand side by side; 削除 drops exactly the selected one.
    void equalEntriesAndRemovingOne()
    {
        Program p;
        p.Commands().TourokuPath("/pics/b.jpg");
        p.Commands().TourokuPath("/pics/B.jpg");
        p.Commands().TourokuPath("/pics/a.jpg");
        p.Commands().TourokuPath("/pics/b.jpg");
        // Case is ignored in sorting, and a new entry goes after those equal to it: b, then B
        // behind it, a in front of both, and the second b behind B.
        QCOMPARE(p.List().Entries(),
                 QStringList({"/pics/a.jpg", "/pics/b.jpg", "/pics/B.jpg", "/pics/b.jpg"}));
        QCOMPARE(p.Panel().Label21()->text(), QString("4"));
        // Row 3 is the second /pics/b.jpg and has the same text as row 1. Removal must go by row:
        // going by text would drop row 1 and leave B before b, which the next comparison tells
        // apart.
        p.Panel().List1()->item(3)->setSelected(true);
        p.Panel().List1()->item(0)->setSelected(true);
        p.Panel().SSCommand13()->click();
        QCOMPARE(p.List().Entries(), QStringList({"/pics/b.jpg", "/pics/B.jpg"}));
        QCOMPARE(p.Panel().Label21()->text(), QString("2"));
    }

    // 保存 then 読込 gives the same list; the file is UTF-8 with CR LF, in
    // the list's order; an unsorted file loads sorted; an empty line is an
    // entry.
    void saveAndLoad()
    {
        Program p;
        for (const char* path : {"/写真/z.jpg", "/写真/A.bmp", "/x/m.gif", "/x/m.gif"})
            p.Commands().TourokuPath(QString::fromUtf8(path));
        // Taken from the list itself, so the later comparison covers the order of the entries as
        // well as their number.
        const QStringList before = p.List().Entries();
        p.Panel().SSCommand1()->click();
        QCOMPARE(ReadAll(p.FileTxt()),
                 QString("/x/m.gif\r\n/x/m.gif\r\n/写真/A.bmp\r\n/写真/z.jpg\r\n").toUtf8());
        // Emptied before loading, so the entries compared below can come from the file alone.
        p.Panel().SSCommand2()->click();
        p.Panel().SSCommand5()->click();
        QCOMPARE(p.List().Entries(), before);
        QCOMPARE(p.Panel().Label21()->text(), QString("4"));

        QFile f(p.FileTxt());
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Mixes line ends on purpose: the bare LF after 1.jpg ends a line too, the CR LF directly
        // behind it makes the empty entry, and the last CR LF adds none.
        f.write("/c/3.jpg\r\n/A/1.jpg\n\r\n/b/2.jpg\r\n");
        f.close();
        // The list still holds four entries from the load before, yet just the file's four remain
        // afterwards: loading replaces the list and does not append to it.
        p.Panel().SSCommand5()->click();
        QCOMPARE(p.List().Entries(), QStringList({"", "/A/1.jpg", "/b/2.jpg", "/c/3.jpg"}));
        QVERIFY(p.Prompts().shown.isEmpty());

        // An empty list gives an empty file.
        p.Panel().SSCommand2()->click();
        p.Panel().SSCommand1()->click();
        QCOMPARE(QFileInfo(p.FileTxt()).size(), 0);
    }

    void loadWithoutFileSaysSoAndLeavesTheListEmpty()
    {
        Program p;
        p.Commands().TourokuPath("/a.jpg");
        // Makes sure no File.txt is there. The entry registered above shows that the list is
        // emptied even when the load then fails.
        QFile::remove(p.FileTxt());
        p.Panel().SSCommand5()->click();
        QCOMPARE(p.Prompts().Texts(), QStringList({"File.txt  No such file or directory"}));
        QCOMPARE(p.List().Count(), 0);
        QCOMPARE(p.Panel().Label21()->text(), QString("0"));
    }

    // A full disk while saving: the message, and the old file whole.
    void saveFailureLeavesTheOldFile()
    {
        Program p;
        p.Commands().TourokuPath("/old.jpg");
        p.Commands().SaveRegisteredList();
        // With the old entry these come to about 28,900 bytes, far above the 4096 given to
        // FileSizeLimit, so the save cannot fit.
        for (int i = 0; i < 2000; ++i)
            p.Commands().TourokuPath(QStringLiteral("/new/%1.jpg").arg(i));
        {
            // The block ends the limit's life right after the save, before the checks below.
            FileSizeLimit full(4096);
            p.Commands().SaveRegisteredList();
        }
        QCOMPARE(p.Prompts().shown.size(), 1);
        QVERIFY(p.Prompts().shown[0].text.startsWith("File.txt  "));
        // Some reason must follow the file name, but its wording is left open.
        QVERIFY(p.Prompts().shown[0].text.size() > QString("File.txt  ").size());
        QCOMPARE(ReadAll(p.FileTxt()), QByteArray("/old.jpg\r\n"));
        // The pattern asks for at least one character after File.txt, so the file itself does not
        // match but a leftover such as File.txt.abc would. Hidden files are looked at too.
        QCOMPARE(
            QDir(QFileInfo(p.FileTxt()).absolutePath()).entryList({"File.txt?*"}, QDir::Files | QDir::Hidden),
            QStringList());
    }

    // Killed while saving, over and over: File.txt is always one whole
    // version. The child is this executable in its save-forever mode.
    void killedWhileSavingLeavesAWholeFile()
    {
        TestEnv env;
        const QString path = env.Root() + "/File.txt";
        for (int round = 0; round < 5; ++round) {
            QProcess child;
            // The child's errors go straight to the test's own error output, while its standard
            // output stays readable here for the ready line.
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"--save-forever", path});
            QVERIFY(child.waitForStarted());
            // Killing earlier could find no File.txt at all in the first round, and the check
            // below would fail for the wrong reason.
            QVERIFY(child.waitForReadyRead(60000)); // the first version is written
            // Waits 30, 67, 104, 141 and 178 ms over the five rounds, so that the kill falls at
            // different points of the endless saving.
            QTest::qWait(30 + 37 * round);
            ::kill(pid_t(child.processId()), SIGKILL);
            // The child must be gone before the file is read; otherwise it could still be writing
            // while the content is checked.
            QVERIFY(child.waitForFinished());
            const QByteArray content = ReadAll(path);
            QVERIFY(content == Version(0) || content == Version(1));
        }
    }

    // 全削除 blanks the count; 一括登録↓ on a folder without pictures adds
    // nothing, and the count shows the number of entries again.
    void clearAllBlanksTheCount()
    {
        Program p;
        const QString empty = p.fixture.Env().Work("nopics") + "/";
        QFile txt(empty + "readme.txt");
        QVERIFY(txt.open(QIODevice::WriteOnly));
        txt.close();
        p.Commands().TourokuPath("/a.jpg");
        p.Panel().SSCommand2()->click();
        QCOMPARE(p.List().Count(), 0);
        // Blank and not "0": 全削除 clears the label, whereas a failed load or an 一括登録↓ that finds
        // nothing shows the number 0.
        QCOMPARE(p.Panel().Label21()->text(), QString());
        p.Open(empty);
        QCOMPARE(p.Panel().Label19()->text(), empty);
        p.Panel().SSCommand3()->click();
        QCOMPARE(p.List().Count(), 0);
        QCOMPARE(p.Panel().Label21()->text(), QString("0"));
    }

    void registerAll_data()
    {
        QTest::addColumn<int>("option");
        // Paths relative to the test folder, in no particular order; the test adds the folder and
        // sorts them.
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("展開しない") << 0
                                    << QStringList({"a.JPG", "b.bmp", "c.gif", "d.ico", "e.wmf", ".h.bmp"});
        QTest::newRow("展開する") << 1
                                  << QStringList({"a.JPG", "b.bmp", "c.gif", "d.ico", "e.wmf", ".h.bmp",
                                                  "sub/x.bmp", "sub/deeper/y.jpg"});
    }
    // The folder's own pictures (hidden ones too) and, with 展開する, those of
    // every subfolder: a bmp, not a txt; never through a link to a folder.
    void registerAll()
    {
        QFETCH(int, option);
        QFETCH(QStringList, expected);
        Program p;
        const QString root = p.fixture.Env().Work("reg") + "/";
        const QString outside = p.fixture.Env().Work("outside") + "/";
        for (const char* name :
             {"a.JPG", "b.bmp", "c.gif", "d.ico", "e.wmf", ".h.bmp", "sub/x.bmp", "sub/deeper/y.jpg"})
            WritePictureFile(root + name);
        // Reachable from the registered folder through the link alone, so z.bmp in the list would
        // mean that the link was followed.
        WritePictureFile(outside + "z.bmp");
        for (const char* name : {"f.txt", "g.avi", "sub/notes.txt"}) {
            QFile f(root + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QVERIFY(QFile::link(outside, root + "linked"));
        p.fixture.UseSingleVolume(p.fixture.Env().Root());
        p.Open(root);
        p.Panel().SetChildOption(option);
        QCOMPARE(p.Window().State().Options().childDirTenkai, option);
        p.Panel().SSCommand3()->click();
        QStringList want;
        for (const QString& e : expected)
            want << root + e;
        // Sorts as the list does, ignoring case. This puts .h.bmp before a.JPG and
        // sub/deeper/y.jpg before sub/x.bmp.
        std::stable_sort(want.begin(), want.end(), [](const QString& a, const QString& b) {
            return a.compare(b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(p.List().Entries(), want);
        QCOMPARE(p.Panel().Label21()->text(), QString::number(want.size()));
        QVERIFY(!p.Window().State().LongOps().RunFlag());
        QVERIFY(p.Prompts().shown.isEmpty());
    }

    // The stop button cuts the gathering of subfolders short; what was
    // gathered until then is registered, and RunFlag is down afterwards.
    void stopButtonCutsTheGatheringShort()
    {
        Program p;
        const QString root = p.fixture.Env().Work("many") + "/";
        WritePictureFile(root + "own.bmp");
        for (int i = 0; i < 30; ++i)
            WritePictureFile(root + QStringLiteral("d%1/deep/p.bmp").arg(i, 2, 10, QLatin1Char('0')));
        p.fixture.UseSingleVolume(p.fixture.Env().Root());
        p.Open(root);
        p.Panel().SetChildOption(1);
        // Queued before the click, which does not return until the gathering ends. The timer can
        // therefore fire during the gathering only when that work lets events through.
        QTimer::singleShot(0, &p.Window(), [&p] { p.Window().ToolbarClick("btnStopProgress"); });
        p.Panel().SSCommand3()->click();
        QVERIFY(p.List().Entries().contains(root + "own.bmp"));
        // A full run would register 31 pictures, own.bmp and one from each of the 30 subfolders;
        // fewer shows that the stop took effect.
        QVERIFY2(p.List().Count() < 31, qPrintable(QString::number(p.List().Count())));
        QVERIFY(!p.Window().State().LongOps().RunFlag());
        QVERIFY(p.Panel().SSCommand3()->isEnabled());
    }

    // 一括登録↓ takes the one guard of long work: while it gathers, a
    // thumbnail run cannot start (and so cannot end the gathering), and the
    // gathering is not cut short by it; while another long operation runs,
    // the button is greyed and a click stops nothing.
    void registerAllTakesTheOneGuard()
    {
        Program p;
        ThumbnailCommands thumbnails{p.Window().State(), p.Window()};
        LongOperations& ops = p.Window().State().LongOps();
        const QString root = p.fixture.Env().Work("guarded") + "/";
        WritePictureFile(root + "own.bmp");
        for (int i = 0; i < 30; ++i)
            WritePictureFile(root + QStringLiteral("d%1/deep/p.bmp").arg(i, 2, 10, QLatin1Char('0')));
        p.fixture.UseSingleVolume(p.fixture.Env().Root());
        p.Open(root);
        p.Panel().SetChildOption(1);
        QAction* run = p.Window().Menus().Action("ThumbSakusei");
        QVERIFY(run->isEnabled());
        bool held = false, greyed = false, refused = false;
        // Runs inside the click below, while the gathering holds the guard. The findings are kept
        // in variables and checked afterwards, because a failing QVERIFY in here would leave just
        // the lambda and not the test.
        QTimer::singleShot(0, &p.Window(), [&] {
            held = ops.Running() && ops.RunFlag();
            greyed = !run->isEnabled() && !p.Panel().SSCommand3()->isEnabled();
            run->trigger(); // greyed: nothing runs
            // Being refused, this operation must also leave the guard alone when it goes out of
            // scope; the full count of 31 below shows the gathering went on to its end.
            LongOperation other(ops, {Qt::BusyCursor, QString(), true, true});
            refused = !other.Started();
        });
        p.Panel().SSCommand3()->click();
        QVERIFY(held);
        QVERIFY(greyed);
        QVERIFY(refused);
        QCOMPARE(p.List().Count(), 31);
        QVERIFY(!ops.Running());
        QVERIFY(!ops.RunFlag());
        QVERIFY(run->isEnabled());
        QVERIFY(p.Panel().SSCommand3()->isEnabled());

        // Empties the list, so that a count of 0 further down proves the refused command added
        // nothing.
        p.Commands().ClearAll();
        {
            // Holds the guard until the end of this block; the check after the block relies on
            // that to find the button enabled again.
            LongOperation thumbnailRun(ops, {Qt::BusyCursor, QString(), true, true});
            QVERIFY(thumbnailRun.Started());
            QVERIFY(!p.Panel().SSCommand3()->isEnabled());
            // Called directly because the greyed button would swallow a click. The refusal has to
            // come from the command itself, without stopping the operation that is running.
            p.Commands().RegisterAll(); // reached anyway: refused
            QVERIFY(thumbnailRun.KeepGoing());
            QVERIFY(ops.RunFlag());
            QCOMPARE(p.List().Count(), 0);
        }
        QVERIFY(p.Panel().SSCommand3()->isEnabled());
        QVERIFY(p.Prompts().shown.isEmpty());
    }

    // A folder that cannot be read (mode 000, lost+found) among the
    // subfolders is passed over without a word; the others are registered.
    void unreadableFoldersPassedOver()
    {
        Program p;
        const QString root = p.fixture.Env().Work("four") + "/";
        for (const char* name : {"own.bmp", "a/x.bmp", "b/y.bmp", "b/inner/v.bmp", "c/z.bmp", "d/deep/w.bmp"})
            WritePictureFile(root + name);
        const auto open = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                          QFileDevice::ReadOther | QFileDevice::ExeOther;
        // After the switch to nobody the process no longer owns these folders, so it needs read
        // and execute rights for others to get down to the test folder.
        for (const QString& f : {p.fixture.Env().Root(), p.fixture.Env().Work("four")})
            QVERIFY(QFile::setPermissions(f, open));
        QVERIFY(QFile::setPermissions(root + "b", QFileDevice::Permissions()));
        // Gives the folder its rights back even when a check returns early. Being declared after
        // p, it runs before p is destroyed.
        const auto unlock = qScopeGuard([&] { QFile::setPermissions(root + "b", open); });
        p.fixture.UseSingleVolume(p.fixture.Env().Root());
        p.Open(root);
        p.Panel().SetChildOption(1);
        {
            // Root reads every folder: the command runs as nobody meanwhile.
            const bool asRoot = geteuid() == 0;
            // The group goes first: once the user is no longer root, changing the group would be
            // refused. The way back takes the opposite order for the same reason.
            if (asRoot)
                QVERIFY(setegid(65534) == 0 && seteuid(65534) == 0);
            // A QVERIFY that fails returns from the test, so the switch back hangs on the scope.
            // If it fails, the run is aborted, as later tests would otherwise go on under the
            // wrong user.
            const auto back = qScopeGuard([asRoot] {
                if (asRoot && (seteuid(0) != 0 || setegid(0) != 0))
                    qFatal("cannot become root again");
            });
            // Proves that the folder really is closed to this process; otherwise the test could
            // pass or fail without touching the case it is about.
            QVERIFY(QDir(root + "b").entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
            p.Panel().SSCommand3()->click();
        }
        // Both pictures under b are missing, b/inner/v.bmp too, since inner can be reached only
        // through the closed folder.
        QCOMPARE(p.List().Entries(),
                 QStringList({root + "a/x.bmp", root + "c/z.bmp", root + "d/deep/w.bmp", root + "own.bmp"}));
        QCOMPARE(p.Panel().Label21()->text(), QString("4"));
        QVERIFY(p.Prompts().shown.isEmpty());
    }

    // With 展開する the pictures of every folder are gathered first and added
    // once: one change of the list (one fill of its box), in the order that
    // adding folder by folder gives.
    void registerAllAddsOnce()
    {
        Program p;
        const QString root = p.fixture.Env().Work("once") + "/";
        QStringList want;
        for (int i = 0; i < 20; ++i)
            for (const char* name : {"b.bmp", "A.jpg", "a.jpg"}) {
                // Even numbers go under fX and odd ones under fx, for example fX/0/b.bmp and
                // fx/1/b.bmp. The two parents differ in case alone, so an order that minds case
                // would separate neighbours. Needs a file system that tells the two names apart.
                const QString path = root + QStringLiteral("f%1/").arg(i % 2 ? "x" : "X") +
                                     QStringLiteral("%1/").arg(i) + QLatin1String(name);
                WritePictureFile(path);
            }
        p.fixture.UseSingleVolume(p.fixture.Env().Root());
        p.Open(root);
        p.Panel().SetChildOption(1);
        // The order of adding each folder after the other, as before.
        RegisteredList byFolder;
        // Collects the folders that exist, the even ones under fX and the odd ones under fx, and
        // the two parents, which hold no pictures of their own.
        QStringList subfolders;
        for (const QString& top : {root + "fX/", root + "fx/"})
            for (int i = 0; i < 20; ++i)
                if (QDir(top + QString::number(i)).exists())
                    subfolders << top + QString::number(i) + "/";
        subfolders << root + "fX/" << root + "fx/";
        subfolders.sort(Qt::CaseInsensitive);
        // The reference comes from RegisterFolder and not from a written list, because A.jpg and
        // a.jpg tie and their order depends on the order in which they are added.
        for (const QString& sub : std::as_const(subfolders))
            byFolder.RegisterFolder(sub);
        // Set up after the folder is opened, so that it counts the changes made by the click
        // alone.
        QSignalSpy changes(&p.List(), &RegisteredList::changed);
        p.Panel().SSCommand3()->click();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(p.List().Entries(), byFolder.Entries());
        QCOMPARE(p.Panel().List1()->count(), 60);
    }

    // A folder that is gone adds nothing and says nothing.
    void registerGoneFolder()
    {
        RegisteredList list;
        // The return value is the number of entries added, so a missing folder reads the same as
        // one without pictures.
        QCOMPARE(list.RegisterFolder("/no/such/folder/"), 0);
        QCOMPARE(list.Count(), 0);
    }

    void tourokuFromGrid_data()
    {
        // Positions in the folder's listing: 0 is a.bmp, 1 is b.avi and 2 is c.jpg.
        QTest::addColumn<QList<int>>("selected");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("none selected") << QList<int>{} << true << false << QStringList{};
        QTest::newRow("cancelled") << QList<int>{0, 2} << false << true << QStringList{};
        // All three cells are selected, but the avi is left out when the pictures are registered.
        QTest::newRow("pictures only")
            << QList<int>{0, 1, 2} << true << true << QStringList({"a.bmp", "c.jpg"});
    }
    void tourokuFromGrid()
    {
        QFETCH(QList<int>, selected);
        QFETCH(bool, ok);
        QFETCH(bool, asked);
        QFETCH(QStringList, expected);
        Program p;
        const QString folder = p.fixture.Env().Work("grid") + "/";
        WritePictureFile(folder + "a.bmp");
        QFile media(folder + "b.avi");
        QVERIFY(media.open(QIODevice::WriteOnly));
        media.close();
        WritePictureFile(folder + "c.jpg");
        p.Open(folder);
        // The avi is listed as well, so position 1 in the data rows really selects a file that is
        // not a picture.
        QCOMPARE(p.Window().State().Listing().Count(), 3);
        for (int i : selected)
            p.Window().Grid()->Cells().Select(i, true);
        // Planned for every row, although the row without a selection must end before any question
        // is put.
        p.Prompts().PlanAnswer(ok ? Prompter::Answer::Ok : Prompter::Answer::Cancel);
        // The action may be known by its full menu path or by its bare name, so both are tried.
        QAction* touroku = p.Window().Menus().Action("Menu2.Touroku");
        if (!touroku)
            touroku = p.Window().Menus().Action("Touroku");
        QVERIFY(touroku && touroku->isEnabled());
        touroku->trigger();
        if (asked) {
            QCOMPARE(p.Prompts().shown.size(), 1);
            QCOMPARE(p.Prompts().shown[0].text, QString("登録しますか？ "));
            QCOMPARE(p.Prompts().shown[0].title, QString("ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替　ﾌｧｲﾙ登録"));
            QCOMPARE(p.Prompts().shown[0].icon, Prompter::Icon::Question);
        } else {
            QVERIFY(p.Prompts().shown.isEmpty());
        }
        QStringList want;
        for (const QString& e : expected)
            want << folder + e;
        QCOMPARE(p.List().Entries(), want);
    }

    // The menu item shows the panel in the grid's place; 画像一覧ｳｨﾝﾄﾞｳ
    // brings the grid back.
    void panelTakesTheGridsPlace()
    {
        Program p;
        // Shown first because Qt reports a child widget as not visible while its window is hidden,
        // which would make the checks below meaningless.
        p.Window().show();
        QVERIFY(!p.Panel().isVisible());
        p.Window().Menus().Action("Slide_Kabegami")->trigger();
        QVERIFY(p.Panel().isVisible());
        QVERIFY(!p.Window().Grid()->isVisible());
        QCOMPARE(p.Panel().geometry(), p.Window().Grid()->geometry());
        // These are the object names findChild looks for; renaming a widget in the panel breaks
        // this check.
        for (const char* name : {"Label1", "SSPanel12", "Label19", "Label20", "SSFrame1", "SSOption1(0)",
                                 "SSOption1(1)", "SSCommand3", "SSPanel16", "Label22", "Label21", "List1",
                                 "SSCommand2", "SSCommand13", "SSCommand1", "SSCommand5"})
            QVERIFY2(p.Panel().findChild<QWidget*>(name), name);
        QCOMPARE(p.Panel().findChild<QLabel*>("Label1")->text(), QString("ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替 登録ﾌｧｲﾙ"));
        QCOMPARE(p.Panel().List1()->selectionMode(), QAbstractItemView::ExtendedSelection);
        p.Window().Menus().Action("Gazou_Ichiran")->trigger();
        QVERIFY(!p.Panel().isVisible());
        QVERIFY(p.Window().Grid()->isVisible());
    }

public:
    // Each line takes 16 bytes, so a version is 640,000 bytes, long enough for a kill to land
    // within a save. Every line carries the version number, so a file mixed from both equals
    // neither. Public because the child mode calls it too.
    static QByteArray Version(int which)
    {
        QByteArray out;
        // Six digits with leading zeros make the text order the same as the number order, so the
        // sorted list writes the lines back exactly as they stand here.
        for (int i = 0; i < 40000; ++i)
            out += QStringLiteral("/v%1/%2.jpg\r\n").arg(which).arg(i, 6, 10, QLatin1Char('0')).toUtf8();
        return out;
    }
};

// Child mode of the kill test: saves two versions of the list in turn until
// it is killed, saying so once the first is in place.
static int SaveForever(const QString& path)
{
    RegisteredList lists[2];
    for (int v = 0; v < 2; ++v) {
        QStringList lines = QString::fromUtf8(TestRegisteredList::Version(v)).split("\r\n");
        // The text ends with CR LF, so split leaves an empty last piece. Kept, it would become an
        // entry of its own and the saved file would match neither version.
        lines.removeLast();
        lists[v].AddAll(lines);
    }
    for (int n = 0;; ++n) {
        // Alternates 0, 1, 0, 1, so each save after the first replaces the other version and a
        // partly replaced file would show.
        lists[n % 2].WriteFile(path);
        if (n == 0) {
            fputs("ready\n", stdout);
            // Standard output is a pipe here and therefore buffered; without the flush the parent
            // would wait for the line until its time ran out.
            fflush(stdout);
        }
    }
}

int main(int argc, char** argv)
{
    // Checked before QTest sees the arguments, since it would reject this option. The count comes
    // first so that argv[2] exists when it is read.
    if (argc >= 3 && qstrcmp(argv[1], "--save-forever") == 0) {
        // Saving a list needs no widgets, so the child does without a QApplication; the tests
        // below create windows and need one.
        QCoreApplication app(argc, argv);
        return SaveForever(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestRegisteredList test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_registeredlist.moc"
