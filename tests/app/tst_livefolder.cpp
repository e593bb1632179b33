#include "MainWindowFixture.h"
#include "SmallWindow.h"
#include "app/LiveFolder.h"
#include "app/LongOperation.h"
#include "app/ThumbnailCommands.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "platform/FolderWatch.h"
#include "viewer/ViewerCommands.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

// The current folder and the tree follow what other programs do to the
// folders: real files in a temporary folder, watched through the system.
class TestLiveFolder : public QObject
{
    Q_OBJECT

    struct Live
    {
        SmallWindowFixture fixture;
        QString folder;
        std::unique_ptr<LiveFolder> live;

        explicit Live(const QStringList& names)
        {
            folder = fixture.Env().Work(QStringLiteral("pictures")) + QLatin1Char('/');
            for (const QString& n : names)
                WritePictureFile(folder + n);
            SmallWindow& w = fixture.Window();
            Volume v;
            v.mountPath = folder;
            w.Tree()->FillDrives({v});
            live = std::make_unique<LiveFolder>(w.State(), w);
            w.NodeClick(w.Tree()->topLevelItem(0));
        }
        ThumbnailGrid* Grid() { return fixture.Window().Grid(); }
        BrowserState& State() { return fixture.State(); }
        QStringList Names()
        {
            QStringList out;
            for (const ListingEntry& e : State().Listing().entries)
                out.append(e.fileName);
            return out;
        }
        QStringList Selected()
        {
            QStringList out;
            for (const int i : Grid()->Cells().SelectedIndices())
                out.append(State().Listing()[i].fileName);
            return out;
        }
        QString Current()
        {
            const int i = Grid()->Label25() - 1;
            return i >= 0 && i < State().Listing().Count() ? State().Listing()[i].fileName : QString();
        }
        void Select(const QStringList& names)
        {
            for (int i = 0; i < State().Listing().Count(); ++i)
                Grid()->Cells().SetSelectedQuietly(i, names.contains(State().Listing()[i].fileName));
            Grid()->SetLabel25(int(Names().indexOf(names.first())) + 1);
        }
        // Everything the grid shows follows the listing.
        bool GridMatches() { return Grid()->ShownCellCount() == State().Listing().Count(); }
    };

    static void Touch(const QString& path, const QByteArray& content = "x")
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

private slots:
    // Each change made outside: the listing in sort order, one cell per
    // entry, and the selection and current cell still on the same files.
    void followsChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("current");
        // The folder holds b.bmp, d.bmp and f.bmp; d.bmp and f.bmp are
        // selected and d.bmp is the current cell.
        QTest::newRow("created") << "create a.bmp" << QStringList{"a.bmp", "b.bmp", "d.bmp", "f.bmp"}
                                 << QStringList{"d.bmp", "f.bmp"} << "d.bmp";
        QTest::newRow("deleted") << "delete f.bmp" << QStringList{"b.bmp", "d.bmp"} << QStringList{"d.bmp"}
                                 << "d.bmp";
        QTest::newRow("deleted current")
            << "delete d.bmp" << QStringList{"b.bmp", "f.bmp"} << QStringList{"f.bmp"} << "";
        QTest::newRow("renamed within") << "rename d.bmp a.bmp" << QStringList{"a.bmp", "b.bmp", "f.bmp"}
                                        << QStringList{"a.bmp", "f.bmp"} << "a.bmp";
        QTest::newRow("renamed out") << "move f.bmp out" << QStringList{"b.bmp", "d.bmp"}
                                     << QStringList{"d.bmp"} << "d.bmp";
        QTest::newRow("moved in") << "move in c.bmp" << QStringList{"b.bmp", "c.bmp", "d.bmp", "f.bmp"}
                                  << QStringList{"d.bmp", "f.bmp"} << "d.bmp";
        // A name of no listed kind, then a picture: once that is listed the
        // first was seen and passed over.
        QTest::newRow("other kind") << "create notes.txt" << QStringList{"b.bmp", "d.bmp", "f.bmp", "z.bmp"}
                                    << QStringList{"d.bmp", "f.bmp"} << "d.bmp";
    }
    void followsChanges()
    {
        QFETCH(QString, change);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, selected);
        QFETCH(QString, current);
        Live t({"b.bmp", "d.bmp", "f.bmp"});
        QVERIFY(t.live->IsLive());
        t.Select({"d.bmp", "f.bmp"});
        const QString outside = t.fixture.Env().Work(QStringLiteral("elsewhere")) + QLatin1Char('/');
        const QStringList words = change.split(' ');
        QSignalSpy settled(t.live.get(), &LiveFolder::settled);
        if (words[0] == "create") {
            WritePictureFile(t.folder + words[1]);
            if (!words[1].endsWith(".bmp"))
                WritePictureFile(t.folder + "z.bmp");
        } else if (words[0] == "delete")
            QVERIFY(QFile::remove(t.folder + words[1]));
        else if (words[0] == "rename")
            QVERIFY(QFile::rename(t.folder + words[1], t.folder + words[2]));
        else if (words[2] == "out")
            QVERIFY(QFile::rename(t.folder + words[1], outside + words[1]));
        else {
            WritePictureFile(outside + words[2]);
            QVERIFY(QFile::rename(outside + words[2], t.folder + words[2]));
        }
        QVERIFY(settled.wait(10000));
        QTRY_COMPARE(t.Names(), expected);
        QVERIFY(t.GridMatches());
        QCOMPARE(t.Selected(), selected);
        QCOMPARE(t.Current(), current);
    }

    // The viewer's next picture is the one after the shown file, however
    // the listing moved under it.
    void viewerKeepsItsPlace()
    {
        Live t({"b.bmp", "d.bmp", "f.bmp"});
        ViewerCommands viewer(t.State(), t.fixture.Window());
        viewer.OpenPicture(1);
        QCOMPARE(viewer.DisplayedPicture().path, t.folder + "d.bmp");
        WritePictureFile(t.folder + "a.bmp");
        QTRY_COMPARE(t.Names(), (QStringList{"a.bmp", "b.bmp", "d.bmp", "f.bmp"}));
        viewer.StepPicture(1);
        QCOMPARE(viewer.DisplayedPicture().path, t.folder + "f.bmp");
    }

    // A file still being written is not listed until it is closed; then it
    // is, with its whole size.
    void fileBeingWrittenWaitsForItsClose()
    {
        Live t({"b.bmp"});
        t.live->SetQuietSpan(600000);
        QFile slow(t.folder + "a.bmp");
        QVERIFY(slow.open(QIODevice::WriteOnly));
        slow.write(QByteArray(100, 'x'));
        slow.flush();
        // Written after the first half and closed: once it is listed, the
        // half-written file's changes were looked at too.
        WritePictureFile(t.folder + "c.bmp");
        QTRY_VERIFY(t.Names().contains("c.bmp"));
        QCOMPARE(t.Names(), (QStringList{"b.bmp", "c.bmp"}));
        slow.write(QByteArray(900, 'y'));
        slow.close();
        QTRY_COMPARE(t.Names(), (QStringList{"a.bmp", "b.bmp", "c.bmp"}));
        QCOMPARE(t.State().Listing()[0].size, 1000);
        QVERIFY(t.GridMatches());
    }

    // A file the catalog has keeps its thumbnail when others come, and a file
    // changed outside gets the stale mark.
    void changedFileGetsTheStaleMark()
    {
        Live t({"b.bmp", "d.bmp"});
        CatalogDb::CreateCatalog(t.State().Paths().catalogPath);
        ThumbnailCommands thumbnails(t.State(), t.fixture.Window());
        t.fixture.Window().ShowListingInGrid();
        thumbnails.ThumbSakusei();
        QTRY_VERIFY(t.Grid()->Cells().HasPicture(0) && t.Grid()->Cells().HasPicture(1));
        // A thumbnail run changes no file: nothing to follow.
        QCOMPARE(t.live->GridUpdates(), 0);

        QTest::qWait(1100); // the file's date must move on by a whole second
        WritePictureFile(t.folder + "d.bmp", 40);
        WritePictureFile(t.folder + "a.bmp");
        QTRY_COMPARE(t.Names(), (QStringList{"a.bmp", "b.bmp", "d.bmp"}));
        QTRY_VERIFY(t.Grid()->Cells().IsStale(2));
        QVERIFY(!t.Grid()->Cells().IsStale(1));
        QTRY_VERIFY(t.Grid()->Cells().HasPicture(1));
        QVERIFY(!t.Grid()->Cells().HasPicture(0));
    }

    // What the program did itself, and showed already, is not shown again.
    void ownChangesMakeNoSecondUpdate()
    {
        Live t({"b.bmp", "d.bmp"});
        QSignalSpy settled(t.live.get(), &LiveFolder::settled);
        QVERIFY(QFile::remove(t.folder + "d.bmp"));
        // As a delete command does: the listing read again and shown.
        t.State().ListFolder(t.folder);
        t.fixture.Window().ShowListingInGrid();
        QVERIFY(settled.wait(10000));
        QCOMPARE(t.live->GridUpdates(), 0);
        QCOMPARE(t.Names(), QStringList{"b.bmp"});
    }

    // 10,000 files copied in: a few relayouts, the selection and the first
    // column shown still on the same files.
    void burstIsGathered()
    {
        QStringList names;
        for (int i = 0; i < 400; ++i)
            names.append(QStringLiteral("k%1.bmp").arg(i, 5, 10, QLatin1Char('0')));
        Live t(names);
        t.Grid()->resize(400, 300);
        t.Grid()->LayoutGrid();
        const int rows = std::max(1, t.Grid()->Layout().rows);
        t.Select({"k00300.bmp"});
        t.Grid()->SetScrollValue(250 / rows);
        const QString first = t.Names()[t.Grid()->ScrollValue() * rows];
        for (int i = 0; i < 10000; ++i) {
            QFile f(t.folder + QStringLiteral("b%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("burst");
        }
        QTRY_COMPARE_WITH_TIMEOUT(t.State().Listing().Count(), 10400, 60000);
        QVERIFY(t.GridMatches());
        QVERIFY2(t.live->GridUpdates() < 1000, qPrintable(QString::number(t.live->GridUpdates())));
        QCOMPARE(t.Selected(), QStringList{"k00300.bmp"});
        QCOMPARE(t.Current(), QStringLiteral("k00300.bmp"));
        const QStringList now = t.Names();
        const int rowsNow = std::max(1, t.Grid()->Layout().rows);
        const int shown = t.Grid()->ScrollValue() * rowsNow;
        QVERIFY2(now.indexOf(first) >= shown && now.indexOf(first) < shown + rowsNow,
                 qPrintable(QStringLiteral("%1 at %2, shown from %3, %4 rows")
                                .arg(first)
                                .arg(now.indexOf(first))
                                .arg(shown)
                                .arg(rowsNow)));
    }

    // A subfolder made and removed outside in an expanded node; the other
    // expanded node and the tree's current node stay as they were.
    void treeFollowsExpandedNodes()
    {
        Live t({"b.bmp"});
        QVERIFY(QDir(t.folder).mkpath("one/inner"));
        QVERIFY(QDir(t.folder).mkpath("two"));
        FolderTree* tree = t.fixture.Window().Tree();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        root->takeChildren();
        tree->ReadChildrenOnce(root);
        root->setExpanded(true);
        QTreeWidgetItem* one = root->child(0);
        QCOMPARE(one->text(0), QStringLiteral("one"));
        tree->ReadChildrenOnce(one);
        one->setExpanded(true);
        tree->setCurrentItem(one->child(0));
        QTRY_VERIFY(t.live->Watch().IsWatched(t.folder + "one/"));

        const auto children = [](QTreeWidgetItem* item) {
            QStringList out;
            for (int i = 0; i < item->childCount(); ++i)
                out.append(item->child(i)->text(0));
            return out;
        };
        QVERIFY(QDir(t.folder).mkdir("middle"));
        QTRY_COMPARE(children(root), (QStringList{"middle", "one", "two"}));
        QVERIFY(QDir(t.folder + "one").mkdir("alpha"));
        QTRY_COMPARE(children(one), (QStringList{"alpha", "inner"}));
        QVERIFY(QDir(t.folder).rmdir("two"));
        QTRY_COMPARE(children(root), (QStringList{"middle", "one"}));
        QVERIFY(QDir(t.folder).rename("middle", "zeta"));
        QTRY_COMPARE(children(root), (QStringList{"one", "zeta"}));
        QVERIFY(one->isExpanded());
        QCOMPARE(tree->currentItem()->text(0), QStringLiteral("inner"));

        // A collapsed node is no longer watched; expanded again, it shows
        // what changed meanwhile.
        one->setExpanded(false);
        QTRY_VERIFY(!t.live->Watch().IsWatched(t.folder + "one/"));
        QVERIFY(QDir(t.folder + "one").rmdir("alpha"));
        one->setExpanded(true);
        QTRY_COMPARE(children(one), QStringList{"inner"});
    }

    // While a long operation opens node after node (a walk), the watches
    // and the listing wait for its end, then follow at once.
    void longOperationDefersTheWatches()
    {
        Live t({"b.bmp"});
        QVERIFY(QDir(t.folder).mkpath("one"));
        FolderTree* tree = t.fixture.Window().Tree();
        QTreeWidgetItem* root = tree->topLevelItem(0);
        root->takeChildren();
        tree->ReadChildrenOnce(root);
        {
            LongOperation op(t.State().LongOps(), {});
            QVERIFY(op.Started());
            root->setExpanded(true);
            root->child(0)->setExpanded(true);
            WritePictureFile(t.folder + "a.bmp");
            QVERIFY(!t.live->Watch().IsWatched(t.folder + "one/"));
            QSignalSpy settled(t.live.get(), &LiveFolder::settled);
            QVERIFY(settled.wait(10000));
            QCOMPARE(t.Names(), QStringList{"b.bmp"});
        }
        QVERIFY(t.live->Watch().IsWatched(t.folder + "one/"));
        QTRY_COMPARE(t.Names(), (QStringList{"a.bmp", "b.bmp"}));
    }

    // At the limit of watches the program goes on: the current folder is
    // followed, the rest is not, and the limit is told once.
    void watchesAreBounded()
    {
        FolderWatch watch;
        watch.SetMaxWatches(2);
        QTemporaryDir dir;
        const QString base = dir.path() + QLatin1Char('/');
        QStringList folders;
        for (const char* n : {"a", "b", "c", "d"}) {
            QVERIFY(QDir(base).mkdir(n));
            folders.append(base + n + QLatin1Char('/'));
        }
        watch.SetFolders(folders);
        QCOMPARE(watch.WatchCount(), 2);
        QVERIFY(watch.LimitReported());
        watch.SetFolders({folders[2]});
        QCOMPARE(watch.WatchCount(), 1);
        QVERIFY(watch.IsWatched(folders[2]));
        QVERIFY(!watch.IsWatched(folders[0]));
        QSignalSpy spy(&watch, &FolderWatch::changed);
        Touch(folders[2] + "x.bmp");
        QVERIFY(spy.wait(10000));
        QCOMPARE(spy.first().first().value<QList<FolderChange>>().first().name, QStringLiteral("x.bmp"));
    }

    // A file system whose changes are made where this machine does not see
    // them (a FUSE bind of another folder, as a network mount is): nothing
    // arrives, nothing fails, and opening the folder again shows the change.
    void changesMadeUnderAMountAreNotSeen()
    {
        if (QStandardPaths::findExecutable("bindfs").isEmpty())
            QSKIP("bindfs is not installed (scripts/setup installs it)");
        SmallWindowFixture fixture;
        const QString under = fixture.Env().Work(QStringLiteral("under")) + QLatin1Char('/');
        const QString mount = fixture.Env().Work(QStringLiteral("mount")) + QLatin1Char('/');
        const QString other = fixture.Env().Work(QStringLiteral("other")) + QLatin1Char('/');
        WritePictureFile(under + "b.bmp");
        if (QProcess::execute("bindfs", {under, mount}) != 0)
            QSKIP("bindfs cannot mount here (no /dev/fuse?)");
        const auto unmount = qScopeGuard([&] {
            if (QProcess::execute("fusermount", {"-u", mount}) != 0)
                QProcess::execute("umount", {mount});
        });
        SmallWindow& w = fixture.Window();
        Volume v;
        v.mountPath = mount;
        w.Tree()->FillDrives({v});
        LiveFolder live(w.State(), w);
        w.NodeClick(w.Tree()->topLevelItem(0));
        QCOMPARE(w.State().Listing().Count(), 1);
        live.Watch().SetFolders({mount, other});
        QSignalSpy spy(&live.Watch(), &FolderWatch::changed);

        WritePictureFile(under + "a.bmp");
        // Made after the file under the mount: once it is told, anything
        // the mount had to tell was told before it.
        WritePictureFile(other + "marker.bmp");
        const auto told = [&spy](const QString& folder) {
            for (const QList<QVariant>& call : std::as_const(spy)) {
                for (const FolderChange& c : call.first().value<QList<FolderChange>>()) {
                    if (c.folder == folder)
                        return true;
                }
            }
            return false;
        };
        QTRY_VERIFY(told(other));
        QVERIFY(!told(mount));
        QCOMPARE(w.State().Listing().Count(), 1);
        QCOMPARE(fixture.Prompts().Texts(), QStringList{});
        w.NodeClick(w.Tree()->topLevelItem(0));
        QCOMPARE(w.State().Listing().Count(), 2);
    }

    // A file system that gives no change notices is not followed; the
    // folder is shown as before.
    void folderWithoutNoticesIsNotLive()
    {
        QVERIFY(FolderWatch::GivesChangeNotices(QDir::tempPath()));
        QVERIFY(!FolderWatch::GivesChangeNotices(QStringLiteral("/proc")));
        SmallWindowFixture fixture;
        LiveFolder live(fixture.State(), fixture.Window());
        fixture.State().ListFolder(QStringLiteral("/proc/self/"));
        QVERIFY(!live.IsLive());
        QCOMPARE(live.Watch().WatchCount(), 0);
    }
};

QTEST_MAIN(TestLiveFolder)
#include "tst_livefolder.moc"
