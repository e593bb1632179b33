/*
 * Checks how mounted volumes become the roots of the folder tree, how a node leads back to its
 * folder on disk, and which folders a walk may reach. The smaller tests call the parsing and path
 * functions with made-up volumes, while the click tests build temporary folders, start the main
 * window and read its status bar, panel and grid. The walk tests read tree nodes first and then
 * step from node to node under bounds taken from the starting one. Messages go to a scripted
 * prompter that is put in place before each test.
 */
#include "StartUp.h"
#include "TestEnv.h"
#include "app/FileSelect.h"
#include "app/PanelBar.h"
#include "app/RegisteredPanel.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"

#include <QLabel>
#include <QtTest>

namespace {

QStringList ChildTexts(QTreeWidgetItem* item)
{
    QStringList out;
    for (int i = 0; i < item->childCount(); ++i)
        out << item->child(i)->text(0);
    return out;
}

// Looks at direct children only. The result is null when no child has the text, which is what
// stops NodeAt.
QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

// Rows in the format of Linux's mountinfo: the fifth field is the mount point, and the type
// follows the lone dash. The doubled backslash leaves \040 in the text, the octal escape for a
// space, so the reader has to turn usb\040stick into "usb stick".
const char* const kMountInfo = "22 1 8:1 / / rw,relatime - ext4 /dev/nonexistent1 rw\n"
                               "23 22 0:5 / /proc rw - proc proc rw\n"
                               "24 22 0:6 / /sys rw - sysfs sysfs rw\n"
                               "25 22 0:7 / /dev/shm rw - tmpfs tmpfs rw\n"
                               "26 22 0:8 / /run/user/1000 rw - tmpfs tmpfs rw\n"
                               "27 22 8:17 / /media/usb\\040stick rw - vfat /dev/nonexistent2 rw\n"
                               "28 22 0:40 / /srv/nfs rw - nfs4 server:/export rw\n"
                               "29 22 11:0 / /mnt/cdrom ro - iso9660 /dev/sr0 ro\n"
                               "30 22 0:41 / /mnt/ram rw - tmpfs tmpfs rw\n"
                               "31 22 7:3 / /snap/core/1 ro - squashfs /dev/loop3 ro\n"
                               "32 22 0:42 / /var/lib/docker/overlay2/x/merged rw - overlay overlay rw\n"
                               "33 22 8:2 / /data rw - ext4 /dev/nonexistent3 rw\n"
                               "34 22 0:43 / /sys/fs/cgroup rw - cgroup2 cgroup rw\n";

// Reads the children of item and of every node below it, as clicks would,
// but only one level below a link to a folder.
void ReadWholeTree(FolderTree& tree, QTreeWidgetItem* item)
{
    tree.ReadChildrenOnce(item);
    // The test comes after the read, so a link gets its children but they are not read in turn.
    // Without it a link back to the root, such as a/up below, would make the recursion endless.
    if (tree.IsFolderLink(item))
        return;
    for (int i = 0; i < item->childCount(); ++i)
        ReadWholeTree(tree, item->child(i));
}

// The folders a bounded walk from start shows, relative to base ("" for base).
QStringList WalkFrom(FolderTree& tree, QTreeWidgetItem* start, const WalkBounds& bounds, const QString& base)
{
    QStringList shown;
    for (QTreeWidgetItem* node = start; node; node = tree.NextInWalk(node, bounds)) {
        // FolderOf ends in a slash: with base /t/ the folder /t/a/a1/ becomes a/a1/ and then a/a1.
        // For base itself nothing is left, and chopping an empty string does nothing.
        QString f = tree.FolderOf(node).mid(base.size());
        f.chop(1);
        shown << f;
    }
    return shown;
}

// Goes down one name at a time and returns null at the first missing one. The nodes on the way
// must have been read before.
QTreeWidgetItem* NodeAt(QTreeWidgetItem* item, const QString& relative)
{
    for (const QString& part : relative.split('/', Qt::SkipEmptyParts)) {
        item = Child(item, part);
        if (!item)
            return nullptr;
    }
    return item;
}

} // namespace

class TestFolderTree : public QObject
{
    Q_OBJECT

    ScriptedPrompter prompter;

private slots:
    void init()
    {
        // QtTest calls init before each test function and each data row, so the counts of messages
        // below start from none.
        prompter.shown.clear();
        SetPrompter(&prompter);
    }
    void cleanup() { SetPrompter(nullptr); }

    // The home folder comes out as a volume of its own although no row mounts it. The proc, sysfs,
    // cgroup2, overlay and squashfs rows are left out, and so are the tmpfs mounts at /dev/shm and
    // /run/user/1000, while the tmpfs at /mnt/ram stays.
    void volumesFromMountTable()
    {
        const QList<Volume> v = VolumesFromMountInfo(QString::fromLatin1(kMountInfo), "/home/me");
        QStringList paths;
        QList<int> types;
        for (const Volume& x : v) {
            paths << x.mountPath;
            types << x.typeCode;
        }
        QCOMPARE(paths, QStringList({"/", "/home/me/", "/data/", "/media/usb stick/", "/mnt/cdrom/",
                                     "/mnt/ram/", "/srv/nfs/"}));
        QCOMPARE(types, QList<int>({3, 3, 3, 2, 5, 6, 4}));
        // The deepest volume that holds the path wins: the picture lies under both / and /home/me/
        // and gets index 1, while /home/other falls back to 0.
        QCOMPARE(VolumeIndexOf(v, "/home/me/pics/x.jpg"), 1);
        QCOMPARE(VolumeIndexOf(v, "/home/other"), 0);
        QCOMPARE(VolumeIndexOf(v, "/mnt/cdrom"), 4);
    }

    void labelsKeepTheirFirstLetter_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("one word") << "WIN95"
                                  << "Win95";
        QTest::newRow("two words") << "MY DISK"
                                   << "My disk";
        QTest::newRow("lower first") << "dATA"
                                     << "data";
        QTest::newRow("empty") << ""
                               << "";
    }
    // The first character stays as it is and the rest goes to lower case, also in later words: MY
    // DISK becomes My disk.
    void labelsKeepTheirFirstLetter()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(LabelForTree(label), shown);
    }

    // Pairs the joined node texts with the folder they lead to. The label in brackets belongs to
    // the volume node only and has to go, and the result has no final slash.
    void nodeFolderPath_data()
    {
        QTest::addColumn<QString>("fullPath");
        QTest::addColumn<QString>("folder");
        QTest::newRow("root") << "/ [Win95]"
                              << "";
        QTest::newRow("root folder") << "/ [Win95]/DATA/PICS"
                                     << "/DATA/PICS";
        QTest::newRow("labelled volume") << "/mnt/d [Data disk]/PHOTO"
                                         << "/mnt/d/PHOTO";
        QTest::newRow("volume node") << "/mnt/d [Data disk]"
                                     << "/mnt/d";
        QTest::newRow("label case ignored") << "/mnt/d [DATA DISK]/x"
                                            << "/mnt/d/x";
        // A folder may itself be named like a label. Only the one after the volume is cut, so the
        // second [Win95] remains.
        QTest::newRow("only first label goes") << "/ [Win95]/ [Win95]"
                                               << "/ [Win95]";
        QTest::newRow("unlabelled") << "/home/me/pics"
                                    << "/home/me/pics";
        QTest::newRow("longest volume wins") << "/home/me/a/b"
                                             << "/home/me/a/b";
        QTest::newRow("no volume") << "C:/x"
                                   << "";
    }
    void nodeFolderPath()
    {
        QFETCH(QString, fullPath);
        QFETCH(QString, folder);
        // The tree is filled by hand without a window. The volumes become top-level items in list
        // order, which the indices below depend on.
        FolderTree tree;
        tree.FillDrives({{"/", "WIN95", 3},
                         {"/home/me/", "", 3},
                         {"/mnt/d/", "DATA DISK", 3},
                         {"/media/u/", "STICK", 2}});
        QCOMPARE(tree.topLevelItem(0)->text(0), QString("/ [Win95]"));
        QCOMPARE(tree.topLevelItem(2)->text(0), QString("/mnt/d [Data disk]"));
        // Removable media show no label and are not read at start-up.
        QCOMPARE(tree.topLevelItem(3)->text(0), QString("/media/u"));
        QCOMPARE(tree.NodeFolderPath(fullPath), folder);
    }

    // Clicks the home node three times and then a child: the first click reads and expands, the
    // second collapses but still lists the files. Later clicks do not pick up new subfolders,
    // because the children are read on the first one only.
    void clickListsTheFolderAndReadsChildrenOnce()
    {
        TestEnv env;
        const QString root = env.Home();
        for (const char* d : {"zeta", "Alpha", ".hidden", "beta", "beta/inner"})
            QVERIFY(QDir().mkpath(root + "/" + d));
        QFile f(root + "/pic.jpg");
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        IniSettingsStore store;
        FileSelect window(&store);
        RunStartUp(window, store);
        FolderTree* tree = window.Tree();
        QTreeWidgetItem* home = tree->topLevelItem(1);
        QCOMPARE(home->text(0), root);

        window.NodeClick(home);
        QCOMPARE(window.StatusBar2()->Text(2), root + "/");
        QCOMPARE(window.Panel3()->Label19()->text(), root + "/");
        QCOMPARE(window.StatusBar2()->Text(4), QString("1"));
        QCOMPARE(window.Panel3()->Label20()->text(), QString("1"));
        QCOMPARE(ChildTexts(home), QStringList({".hidden", "Alpha", "beta", "zeta"}));
        QVERIFY(home->isExpanded());

        // Read once: a folder made later shows up only after a restart.
        QVERIFY(QDir().mkpath(root + "/gamma"));
        window.NodeClick(home); // collapses, lists again
        QVERIFY(!home->isExpanded());
        QCOMPARE(window.StatusBar2()->Text(2), root + "/");
        window.NodeClick(home);
        QCOMPARE(ChildTexts(home), QStringList({".hidden", "Alpha", "beta", "zeta"}));

        QTreeWidgetItem* beta = Child(home, "beta");
        window.NodeClick(beta);
        QCOMPARE(window.StatusBar2()->Text(2), root + "/beta/");
        QCOMPARE(ChildTexts(beta), QStringList({"inner"}));
        QCOMPARE(tree->PictureOf(beta), int(FolderTree::OpenFolderPicture));
        QCOMPARE(window.StatusBar2()->Text(4), QString("0"));
        QVERIFY(prompter.shown.isEmpty());
    }

    // Removes a folder after its node was made, so the tree still offers it but reading it fails.
    // That must give exactly one message, headed by TreeView1, and leave grid and listing with
    // equal counts.
    void vanishedFolderGivesTheTreeMessage()
    {
        TestEnv env;
        QVERIFY(QDir().mkpath(env.Home() + "/gone"));
        // Three files fill the grid first, and empty ones are enough to be listed. Without them
        // the failing click would meet no cells that could be left over.
        for (const char* name : {"a.bmp", "b.jpg", "c.gif"}) {
            QFile f(env.Home() + "/" + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        IniSettingsStore store;
        FileSelect window(&store);
        RunStartUp(window, store);
        QTreeWidgetItem* home = window.Tree()->topLevelItem(1);
        window.NodeClick(home);
        QCOMPARE(window.Grid()->ShownCellCount(), 3);
        QTreeWidgetItem* gone = Child(home, "gone");
        QVERIFY(gone);
        QVERIFY(QDir(env.Home() + "/gone").removeRecursively());
        window.NodeClick(gone);
        QCOMPARE(prompter.shown.size(), 1);
        QVERIFY(prompter.shown[0].text.startsWith("TreeView1  "));
        QVERIFY(prompter.shown[0].text.size() > QString("TreeView1  ").size());
        // No cell is left without its entry.
        QCOMPARE(window.Grid()->ShownCellCount(), window.State().Listing().Count());
        window.Grid()->grab();
    }

    // Lists from a plain folder with no tree involved. The result has the real folders below root
    // with a final slash, hidden ones included, but neither root itself nor the two links.
    void listSubfoldersWalksEveryLevelWithoutFollowingLinks()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        for (const char* d : {"b/b2/b3", "a/a2", "a/.h", "c"})
            QVERIFY(QDir().mkpath(root + d));
        // A link back up would loop a walk that followed it.
        QVERIFY(QFile::link(root + "a", root + "a/a2/up"));
        QVERIFY(QFile::link(root + "b", root + "link-to-b"));
        QStringList out;
        ListSubfolders(
            root, out, [] { return true; }, WalkBounds(root, {}));
        out.sort();
        QCOMPARE(out, QStringList({root + "a/", root + "a/.h/", root + "a/a2/", root + "b/", root + "b/b2/",
                                   root + "b/b2/b3/", root + "c/"}));
    }

    // The callback is asked before a folder is added: when it says no from the start, the list
    // stays empty rather than holding a first level.
    void listSubfoldersStopsWhenAsked()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        for (const char* d : {"a/a1", "b/b1", "c/c1"})
            QVERIFY(QDir().mkpath(root + d));
        QStringList out;
        ListSubfolders(
            root, out, [] { return false; }, WalkBounds(root, {}));
        QVERIFY(out.isEmpty());
    }

    void openFolderPictureMarksOnlyTheSelectedNode()
    {
        TestEnv env;
        for (const char* d : {"a", "b"})
            QVERIFY(QDir().mkpath(env.Home() + "/" + d));
        IniSettingsStore store;
        FileSelect window(&store);
        RunStartUp(window, store);
        FolderTree* tree = window.Tree();
        QTreeWidgetItem* home = tree->topLevelItem(1);
        // Taken before the first click, as the state that home must still have at the end.
        const int homePicture = tree->PictureOf(home);
        window.NodeClick(home);
        QTreeWidgetItem* a = Child(home, "a");
        QTreeWidgetItem* b = Child(home, "b");

        window.NodeClick(a);
        QCOMPARE(tree->PictureOf(a), int(FolderTree::OpenFolderPicture));
        QCOMPARE(tree->PictureOf(b), int(FolderTree::FolderPicture));
        window.NodeClick(b);
        QCOMPARE(tree->PictureOf(a), int(FolderTree::FolderPicture));
        QCOMPARE(tree->PictureOf(b), int(FolderTree::OpenFolderPicture));
        // Moving the selection by keyboard moves the picture too.
        tree->setCurrentItem(a);
        QCOMPARE(tree->PictureOf(a), int(FolderTree::OpenFolderPicture));
        QCOMPARE(tree->PictureOf(b), int(FolderTree::FolderPicture));
        // A volume node keeps its own picture, selected or not.
        window.NodeClick(home);
        QCOMPARE(tree->PictureOf(home), homePicture);
        QCOMPARE(tree->PictureOf(a), int(FolderTree::FolderPicture));
    }

    // A tree of two roots, the second (the home folder) inside the first,
    // and a fake mount table: everything under mnt/usb is another file
    // system, as is everything under the sys folder.
    void boundedWalkStaysOnItsVolume_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QStringList>("shown");
        // Depth first from the root: home is shown but home/me is not, being the second root. mnt
        // is on the first device and stays, while mnt/usb and sys are on others. The link a/up is
        // named but not entered.
        QTest::newRow("from the root: not the home root, not the stick, not a link's children")
            << "" << QStringList({"", "a", "a/a1", "a/up", "home", "home/other", "mnt", "z"});
        // The walk does not stop at the end of the start's subtree. From a/a1 it goes on to the
        // later siblings and then to those of its parents, but not back to a.
        QTest::newRow("from a leaf: on to the end of its own root only")
            << "a/a1" << QStringList({"a/a1", "a/up", "home", "home/other", "mnt", "z"});
        QTest::newRow("from the stick: its own file system only")
            << "mnt/usb" << QStringList({"mnt/usb", "mnt/usb/photos"});
        QTest::newRow("from the home root: not the first root")
            << "home/me" << QStringList({"home/me", "home/me/pics"});
    }
    void boundedWalkStaysOnItsVolume()
    {
        QFETCH(QString, start);
        QFETCH(QStringList, shown);
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        for (const char* d : {"a/a1", "home/me/pics", "home/other", "mnt/usb/photos", "sys/kernel", "z"})
            QVERIFY(QDir().mkpath(root + d));
        QVERIFY(QFile::link(root, root + "a/up")); // a walk that entered it would never end
        FolderTree tree;
        tree.FillDrives({{root, "", 3}, {root + "home/me/", "", 3}});
        ReadWholeTree(tree, tree.topLevelItem(0));
        ReadWholeTree(tree, tree.topLevelItem(1));
        // Takes the place of the device lookup. Folders come with a final slash, so mnt/usb/
        // itself already counts as device 2 while mnt/ is still 1.
        const auto deviceOf = [root](const QString& folder) -> std::optional<quint64> {
            if (folder.startsWith(root + "mnt/usb/"))
                return 2;
            if (folder.startsWith(root + "sys/"))
                return 3;
            return 1;
        };
        // The home folder may be reached through the first root or as its own root.
        QTreeWidgetItem* node =
            start == QLatin1String("home/me") ? tree.topLevelItem(1) : NodeAt(tree.topLevelItem(0), start);
        QVERIFY(node);
        // The bounds come from the start node, so one fake table gives different limits: from the
        // stick only device 2 is allowed, from the home root only that root.
        QCOMPARE(WalkFrom(tree, node, tree.WalkBoundsFrom(node, deviceOf), root), shown);
    }

    // The real mount table: /proc is another file system than /.
    void walkFromTheRootFileSystemNeverEntersProc()
    {
        const auto rootDevice = FolderDevice("/");
        const auto procDevice = FolderDevice("/proc");
        if (!rootDevice || !procDevice || *rootDevice == *procDevice)
            QSKIP("/proc is no file system of its own here");
        FolderTree tree;
        tree.FillDrives({{"/", "", 3}});
        QTreeWidgetItem* top = tree.topLevelItem(0);
        tree.ReadChildrenOnce(top);
        // proc has a node in the tree, so its absence from the walk below can only come from the
        // bounds.
        QVERIFY(Child(top, "proc"));
        QStringList shown;
        const WalkBounds bounds = tree.WalkBoundsFrom(top);
        // Starts one step after top, so the root itself is not in shown and cannot satisfy the
        // check for a non-empty list.
        for (QTreeWidgetItem* n = tree.NextInWalk(top, bounds); n; n = tree.NextInWalk(n, bounds)) {
            shown << n->text(0);
            QCOMPARE(FolderDevice(tree.FolderOf(n)), rootDevice);
        }
        QVERIFY(!shown.isEmpty());
        QVERIFY(!shown.contains("proc"));
    }

    void listSubfoldersLeavesOtherRootsOut()
    {
        QTemporaryDir dir;
        const QString root = dir.path() + "/";
        for (const char* d : {"a/b", "home/me/x", "home/other"})
            QVERIFY(QDir().mkpath(root + d));
        QStringList out;
        // The start folder is in the list of roots as well and must not shut itself out. home/me/
        // goes with everything in it, while its neighbour home/other/ stays.
        ListSubfolders(
            root, out, [] { return true; }, WalkBounds(root, {root, root + "home/me/"}));
        out.sort();
        QCOMPARE(out, QStringList({root + "a/", root + "a/b/", root + "home/", root + "home/other/"}));
    }

    // The real mount table again: the control groups are mounted inside /sys/fs.
    void listSubfoldersStaysOnItsFileSystem()
    {
        const QString start = QStringLiteral("/sys/fs/");
        const auto device = FolderDevice(start);
        const auto inner = FolderDevice(start + "cgroup");
        if (!device || !inner || *device == *inner)
            QSKIP("no file system mounted inside /sys/fs here");
        QStringList out;
        // The root / lies above the start, so it must not limit the walk; only the device does.
        ListSubfolders(
            start, out, [] { return true; }, WalkBounds(start, {"/"}));
        QVERIFY(prompter.shown.isEmpty());
        QVERIFY(!out.isEmpty());
        QVERIFY(!out.contains(start + "cgroup/"));
        for (const QString& f : out)
            QCOMPARE(FolderDevice(f), device);
    }

    // With no bounds given, a node comes before its children and the walk goes on from one root to
    // the next: r1, a, a1, b, r2, then null. The items are made by hand under parents that own
    // them.
    void walkOrderIsPreOrder()
    {
        FolderTree tree;
        auto* r1 = new QTreeWidgetItem(&tree, QStringList("r1"));
        auto* a = new QTreeWidgetItem(r1, QStringList("a"));
        auto* a1 = new QTreeWidgetItem(a, QStringList("a1"));
        auto* b = new QTreeWidgetItem(r1, QStringList("b"));
        auto* r2 = new QTreeWidgetItem(&tree, QStringList("r2"));
        QCOMPARE(tree.NextInWalk(r1), a);
        QCOMPARE(tree.NextInWalk(a), a1);
        QCOMPARE(tree.NextInWalk(a1), b);
        QCOMPARE(tree.NextInWalk(b), r2);
        QCOMPARE(tree.NextInWalk(r2), nullptr);
    }
};

QTEST_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
