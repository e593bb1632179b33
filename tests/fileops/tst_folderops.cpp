/*
 * Drives the folder menu commands (create, delete, move, copy, rename) through a real main window
 * and checks the disk, the folder tree, the grid, the prompts and the catalog afterwards. A test
 * finds a tree node with the helpers, plans the answers that the prompter or the folder chooser
 * will give, and then triggers the menu action with that node highlighted. The answers have to be
 * planned first, because the trigger returns when the command is over. The fixture is rebuilt for
 * each test row, so nothing planned, created or catalogued carries over into the next one.
 */
#include "ChooserAnswers.h"
#include "MainWindowFixture.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "fileops/FolderCommands.h"
#include "platform/Error.h"
#include "platform/Trash.h"
#include "settings/SelectDir.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cerrno>

namespace {

// Compares the text of column 0 exactly, with case, so "old" does not find "Old". Of two children
// with equal text the first is returned, and null when there is none.
QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& text)
{
    for (int i = 0; i < item->childCount(); ++i)
        if (item->child(i)->text(0) == text)
            return item->child(i);
    return nullptr;
}

// The node of folder relative under the tree's first root, read as clicks would.
QTreeWidgetItem* Node(FolderTree* tree, const QString& relative)
{
    // With an empty path the loop has no parts and the root itself comes back, its children still
    // unread. Callers that need a filled root must read it themselves.
    QTreeWidgetItem* item = tree->topLevelItem(0);
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        // A node's children have to be read before they can be searched. For "pics/sub" this reads
        // the root, then pics, but not sub. As a side effect the root now has children, so
        // OnlyRoots is false until something resets the tree.
        tree->ReadChildrenOnce(item);
        item = Child(item, part);
        // A missing part ends the walk with null, which the tests also use to ask whether a folder
        // is in the tree.
        if (!item)
            return nullptr;
    }
    return item;
}

// Only the volume roots, collapsed: the tree after a reset.
bool OnlyRoots(FolderTree* tree)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->childCount() > 0 || tree->topLevelItem(i)->isExpanded())
            return false;
    // A tree without any root does not count as reset: the loop above would pass it, so the count
    // is checked here.
    return tree->topLevelItemCount() > 0;
}

// Creates the parent folders as needed and replaces the content of a file that is already there. A
// failed open is not reported here; a test notices it by the missing file.
void Touch(const QString& path, const QByteArray& content = "picture")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

// Runs a folder menu command on node as the right-click does: with the node
// highlighted while the menu's action runs.
void RunOn(FileSelect& window, QTreeWidgetItem* node, const char* command)
{
    // The highlight has to be set before the trigger, since it tells the command which node was
    // clicked. It is cleared with null afterwards, without touching node again, because a command
    // that resets the tree may have deleted the item.
    window.Tree()->SetDropHighlight(node);
    window.Menus().Action(QLatin1String(command))->trigger();
    window.Tree()->SetDropHighlight(nullptr);
}

} // namespace

// Qt Test calls init and cleanup around each test function and each of its data rows. A slot named
// like a test with "_data" added supplies that test's rows.
class TestFolderOps : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindowFixture> fixture;
    // Built on the fixture's window and state, so it must not outlive the fixture.
    std::unique_ptr<FolderCommands> commands;
    // The root of the single volume and the base of the paths below. It has no trailing '/', so
    // the tests add one themselves.
    QString work;

    // These shortcuts go through the fixture and are valid only between init and cleanup.
    FileSelect& Window() { return fixture->Window(); }
    FolderTree* Tree() { return fixture->Window().Tree(); }
    ScriptedPrompter& Prompts() { return fixture->Prompts(); }

private slots:
    void init()
    {
        // The order matters: the commands take the window and state of the fixture, and the work
        // path comes from its environment.
        fixture = std::make_unique<MainWindowFixture>();
        commands = std::make_unique<FolderCommands>(fixture->Window().State(), fixture->Window());
        work = fixture->Env().Work();
        // Every test starts with pics/sub on disk. Several rely on it without creating it, for
        // example as a name that is already taken.
        QVERIFY(QDir().mkpath(work + QStringLiteral("/pics/sub")));
        fixture->UseSingleVolume(work);
    }
    void cleanup()
    {
        // The reverse of init: the commands go first, while the window and state they were given
        // still exist.
        commands.reset();
        fixture.reset();
    }

    // Create: the answer becomes a folder under the node and the tree goes
    // back to its roots; an empty answer or Cancel makes nothing and leaves
    // the tree as it was.
    void createFolder_data()
    {
        QTest::addColumn<QString>("node");
        // A QVariant can hold the difference between no answer and an empty text, which a plain
        // QString column would make easy to lose.
        QTest::addColumn<QVariant>("answer"); // null: Cancel
        QTest::addColumn<QString>("made");
        QTest::newRow("under a folder") << "pics" << QVariant("new one") << "pics/new one";
        // An empty node means the volume root, so "top" is expected directly under work. An empty
        // "made" in the rows below means that no folder may appear.
        QTest::newRow("under the volume root") << "" << QVariant("top") << "top";
        QTest::newRow("empty answer") << "pics" << QVariant("") << "";
        QTest::newRow("cancelled") << "pics" << QVariant() << "";
    }
    void createFolder()
    {
        QFETCH(QString, node);
        QFETCH(QVariant, answer);
        QFETCH(QString, made);
        QTreeWidgetItem* target = Node(Tree(), node);
        QVERIFY(target);
        // A null variant becomes nullopt, the prompter's Cancel, while "" stays an entered but
        // empty text. The two rows therefore take different ways to the same result.
        Prompts().PlanInput(answer.isNull() ? std::nullopt : std::optional<QString>(answer.toString()));
        const QStringList before = QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        RunOn(Window(), target, "FolderSakusei");

        QCOMPARE(Prompts().shown.size(), 1);
        // The root is handled apart because adding its empty name would double the slash. "pics"
        // gives work/pics/, and "" gives work/.
        const QString parent =
            node.isEmpty() ? work + QLatin1Char('/') : work + QLatin1Char('/') + node + QLatin1Char('/');
        QCOMPARE(Prompts().shown[0].text,
                 parent + QStringLiteral("\r\rへ作成するフォルダ名を入力して下さい。 "));
        QCOMPARE(Prompts().shown[0].title, QStringLiteral("フォルダ作成"));
        if (made.isEmpty()) {
            QCOMPARE(QDir(work).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
            // Both rows that make nothing use pics, and finding that node has filled the root. The
            // children are therefore still there unless the command has reset the tree.
            QVERIFY(!OnlyRoots(Tree()));
        } else {
            QVERIFY(QFileInfo(work + QLatin1Char('/') + made).isDir());
            QVERIFY(OnlyRoots(Tree()));
        }
        QVERIFY(!Tree()->DropHighlight());
    }

    // "sub" already exists under pics from init, so making the folder fails with EEXIST. The error
    // is the last prompt, after the one that asked for the name, and the tree keeps its open
    // nodes.
    void createFailureKeepsTheTree()
    {
        QTreeWidgetItem* target = Node(Tree(), QStringLiteral("pics"));
        Prompts().PlanInput(QStringLiteral("sub"));
        RunOn(Window(), target, "FolderSakusei");
        QCOMPARE(Prompts().Texts().last(), QStringLiteral("DirSakusei  ") + SystemErrorText(EEXIST));
        QVERIFY(!OnlyRoots(Tree()));
    }

    // Delete, move, copy and rename of a volume's root, or of a folder that
    // is another volume (the home folder under "/"), show the refusal and do
    // nothing else.
    void volumeGuard_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("title");
        const char* nodes[2] = {"", "pics"};
        // Four commands on two nodes give eight rows, named like "delete, root" or "move, a volume
        // as a folder". The expected text and title belong to the command and are the same for
        // both nodes.
        for (const char* n : nodes) {
            const QString where = *n ? QStringLiteral(", a volume as a folder") : QStringLiteral(", root");
            QTest::newRow(qPrintable("delete" + where))
                << "FolderSakujyo" << n << "ドライブは削除できません。"
                << "フォルダ削除";
            QTest::newRow(qPrintable("move" + where)) << "FolderIdou" << n << "ドライブは移動できません。"
                                                      << "フォルダの移動";
            QTest::newRow(qPrintable("copy" + where)) << "FolderCopyTo" << n << "ドライブはコピーできません。"
                                                      << "フォルダのコピー";
            QTest::newRow(qPrintable("rename" + where))
                << "FolderNameHenkou" << n << "ドライブは名前の変更ができません。"
                << "フォルダの名前変更";
        }
    }
    void volumeGuard()
    {
        QFETCH(QString, command);
        QFETCH(QString, node);
        QFETCH(QString, text);
        QFETCH(QString, title);
        // Two volumes, the second lying inside the first as the home folder
        // lies inside "/".
        Volume outer, inner;
        // Work becomes the first root, where Node starts, and its child folder pics is at the same
        // time the mount path of the second volume. The node "pics" is therefore an ordinary tree
        // child that the guard must still recognise as a volume.
        outer.mountPath = work + QLatin1Char('/');
        inner.mountPath = work + QStringLiteral("/pics/");
        // The roots set up by init are removed first, or Node would start from the old one.
        Tree()->clear();
        Tree()->FillDrives({outer, inner});
        QTreeWidgetItem* target = Node(Tree(), node);
        QVERIFY(target);
        // For the root, Node has read nothing yet. Without this the tree would look like a reset
        // one from the start, and the last check could not tell whether the command had left it
        // alone.
        Tree()->ReadChildrenOnce(target);
        RunOn(Window(), target, command.toLatin1().constData());
        QCOMPARE(Prompts().shown.size(), 1);
        QCOMPARE(Prompts().shown[0].text, text);
        QCOMPARE(Prompts().shown[0].title, title);
        QCOMPARE(Prompts().shown[0].icon, Prompter::Icon::Exclamation);
        QVERIFY(QFileInfo(work + QStringLiteral("/pics/sub")).isDir());
        // Move and copy must refuse before the folder chooser opens. No answer is planned for it
        // here, so the refusal is the one prompt expected.
        QVERIFY(!TheSelectDir()->isVisible());
        QVERIFY(!OnlyRoots(Tree()));
    }

    // Delete asks first; "Yes" puts the folder into the user's trash (also
    // when ~/.local/share did not exist yet), with its .trashinfo, never
    // under the working folder. The tree is reset either way.
    void deleteGoesToTheTrash_data()
    {
        QTest::addColumn<bool>("xdgDataHome");
        QTest::addColumn<bool>("yes");
        QTest::newRow("XDG_DATA_HOME set") << true << true;
        QTest::newRow("~/.local/share missing") << false << true;
        QTest::newRow("answered No") << true << false;
    }
    void deleteGoesToTheTrash()
    {
        QFETCH(bool, xdgDataHome);
        QFETCH(bool, yes);
        // The variable is changed for the whole process, so its value is kept and put back below.
        const QByteArray savedData = qgetenv("XDG_DATA_HOME");
        if (!xdgDataHome)
            qunsetenv("XDG_DATA_HOME");
        // Opening the temporary QFile for writing creates an empty file, which is closed at the
        // end of the statement. It shows later that the folder went to the trash with its content.
        QFile(work + QStringLiteral("/pics/sub/a.jpg")).open(QIODevice::WriteOnly);
        Prompts().PlanAnswer(yes ? Prompter::Answer::Yes : Prompter::Answer::No);
        RunOn(Window(), Node(Tree(), QStringLiteral("pics/sub")), "FolderSakujyo");
        const QString trash = xdgDataHome ? fixture->Env().DataHome() + QStringLiteral("/Trash")
                                          : fixture->Env().Home() + QStringLiteral("/.local/share/Trash");
        // Asked while the variable still has the row's setting, and put back before the first
        // check: a failed QCOMPARE leaves the function at once and would otherwise hand the
        // changed environment to the following tests.
        const QString home = HomeTrashFolder();
        qputenv("XDG_DATA_HOME", savedData);

        QCOMPARE(home, trash);
        QCOMPARE(Prompts().shown.size(), 1);
        QCOMPARE(Prompts().shown[0].title, QStringLiteral("フォルダ削除"));
        QVERIFY(Prompts().shown[0].text.contains(work + QStringLiteral("/pics/sub")));
        QVERIFY(OnlyRoots(Tree()));
        // After "Yes" the folder is gone here and its file is in the trash; after "No" both are
        // the other way round. One flag therefore serves both comparisons.
        QCOMPARE(QFileInfo::exists(work + QStringLiteral("/pics/sub")), !yes);
        QCOMPARE(QFileInfo::exists(trash + QStringLiteral("/files/sub/a.jpg")), yes);
        QVERIFY(!QFileInfo::exists(QDir::currentPath() + QStringLiteral("/sub")));
        if (yes) {
            // The info file has the name of the trashed folder with ".trashinfo" added, and its
            // Path line must hold the full old path, which is what a restore needs.
            QFile info(trash + QStringLiteral("/info/sub.trashinfo"));
            QVERIFY(info.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(info.readAll());
            QVERIFY2(
                text.startsWith(QStringLiteral("[Trash Info]\nPath=") + work + QStringLiteral("/pics/sub\n")),
                qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("DeletionDate=")));
        }
    }

    // A second folder of the same name gets a name of its own in the trash.
    void trashKeepsBothOfOneName()
    {
        TestEnv env;
        const QString a = env.Work(QStringLiteral("one/x")), b = env.Work(QStringLiteral("two/x"));
        // The first x keeps its plain name in the trash. The second finds that name taken and
        // becomes "x.2", so neither replaces the other.
        QCOMPARE(MoveToTrash(a), HomeTrashFolder() + QStringLiteral("/files/x"));
        QCOMPARE(MoveToTrash(b), HomeTrashFolder() + QStringLiteral("/files/x.2"));
        try {
            // The folder a has already been moved, so its old path no longer exists and the call
            // has to throw. Reaching QFAIL means that it returned normally.
            MoveToTrash(a);
            QFAIL("a missing folder went to the trash");
        } catch (const SystemError& e) {
            QCOMPARE(e.ErrorNumber(), ENOENT);
        }
    }

    // Rename carries the catalog's rows of the folder and of every folder
    // below it to the new path, in one go; rows of other folders, also of
    // ones whose path begins with the same letters or differs in case, stay.
    void renameCarriesCatalogRows()
    {
        const QString cat = fixture->CatalogPath();
        const QString base = work + QStringLiteral("/pics/");
        // The folders cover the ways a path match can go wrong: two levels below "old", the same
        // name in other case, a longer name with the same beginning, and the parent itself.
        QVERIFY(QDir().mkpath(base + QStringLiteral("old/a/b")));
        QVERIFY(QDir().mkpath(base + QStringLiteral("Old")));
        QVERIFY(QDir().mkpath(base + QStringLiteral("older")));
        const QStringList folders = {base + "old/", base + "old/a/", base + "old/a/b/",
                                     base + "Old/", base + "older/", base};
        for (const QString& f : folders)
            CatalogFixture::AddRow(cat, f, QStringLiteral("p.jpg"));
        // Rows left by a folder that was once at the new name.
        CatalogFixture::AddRow(cat, base + QStringLiteral("new/"), QStringLiteral("gone.jpg"));

        // The first name holds a refused ':' and brings the message and a second question, which
        // takes the second planned answer. The answers are used in the order they were planned.
        Prompts().PlanInput(QStringLiteral("ne:w"));
        Prompts().PlanInput(QStringLiteral("new"));
        RunOn(Window(), Node(Tree(), QStringLiteral("pics/old")), "FolderNameHenkou");

        QVERIFY(Prompts().Texts().contains(QStringLiteral("名前が不正です。")));
        QVERIFY(QFileInfo(base + QStringLiteral("new/a/b")).isDir());
        QVERIFY(!QFileInfo::exists(base + QStringLiteral("old")));
        // The rows are expected in the order they were added. The first three have the new path,
        // the last three are untouched, and gone.jpg must have disappeared so that it does not mix
        // with the rows that moved in.
        QCOMPARE(CatalogFixture::AllRows(cat),
                 QStringList({base + "new/|p.jpg", base + "new/a/|p.jpg", base + "new/a/b/|p.jpg",
                              base + "Old/|p.jpg", base + "older/|p.jpg", base + "|p.jpg"}));
        auto db = CatalogDb::Open(cat);
        // The folder entries are looked up as well as the file rows: the new path of a folder
        // below must be found, and the old path must not.
        QVERIFY(CatalogRows::FindDir(*db, base + QStringLiteral("new/a/")));
        QVERIFY(!CatalogRows::FindDir(*db, base + QStringLiteral("old/")));
        QCOMPARE(Node(Tree(), QStringLiteral("pics/new")) != nullptr, true);
        QVERIFY(!OnlyRoots(Tree()));
    }

    // A failed rename changes nothing: not the folder, not the catalog.
    void renameFailures_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("text");
        QTest::newRow("name taken") << "taken" << SystemErrorText(EEXIST);
        // Linux file systems commonly allow 255 bytes in a name, so 300 letters bring ENAMETOOLONG
        // from the system and not the refused-character message.
        QTest::newRow("300 characters") << QString(300, QLatin1Char('n')) << SystemErrorText(ENAMETOOLONG);
    }
    void renameFailures()
    {
        QFETCH(QString, answer);
        QFETCH(QString, text);
        const QString cat = fixture->CatalogPath();
        QVERIFY(QDir().mkpath(work + QStringLiteral("/pics/taken")));
        CatalogFixture::AddRow(cat, work + QStringLiteral("/pics/sub/"), QStringLiteral("p.jpg"));
        // Taken before the command, so the comparison at the end shows that the row is still there
        // under its old path.
        const QStringList rows = CatalogFixture::AllRows(cat);
        Prompts().PlanInput(answer);
        RunOn(Window(), Node(Tree(), QStringLiteral("pics/sub")), "FolderNameHenkou");
        // The prefix ends in one full-width space, while the create error has two ordinary ones.
        // The strings are compared whole, so this matters when either is edited.
        QCOMPARE(Prompts().Texts().last(), QStringLiteral("フォルダ名変更　") + text);
        QVERIFY(QFileInfo(work + QStringLiteral("/pics/sub")).isDir());
        QCOMPARE(CatalogFixture::AllRows(cat), rows);
        QVERIFY(Node(Tree(), QStringLiteral("pics/sub")));
    }

    // When the catalog cannot take the new paths, the folder goes back to
    // its old name: folder and catalog never disagree.
    void renameWithBrokenCatalogKeepsTheOldName()
    {
        // Truncated and filled with 4096 'z' bytes, the file is there but cannot be read as a
        // catalog. It is closed before the command so that the bytes are really on disk.
        QFile catalog(fixture->CatalogPath());
        QVERIFY(catalog.open(QIODevice::WriteOnly | QIODevice::Truncate));
        catalog.write(QByteArray(4096, 'z'));
        catalog.close();
        Prompts().PlanInput(QStringLiteral("renamed"));
        RunOn(Window(), Node(Tree(), QStringLiteral("pics/sub")), "FolderNameHenkou");
        // Only the beginning is compared, because the rest is the catalog's own error text. The
        // prompt before it is the question for the name.
        QVERIFY(Prompts().Texts().last().startsWith(QStringLiteral("フォルダ名変更　")));
        QVERIFY(QFileInfo(work + QStringLiteral("/pics/sub")).isDir());
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("/pics/renamed")));
        QVERIFY(Node(Tree(), QStringLiteral("pics/sub")));
    }

    // The right-clicked node is the target even when another one is selected.
    void rightClickedNodeIsTheTarget()
    {
        QVERIFY(QDir().mkpath(work + QStringLiteral("/other")));
        // Selects a different folder from the one clicked, so a command that looked at the
        // selection would rename "other" and fail both checks below.
        Tree()->setCurrentItem(Node(Tree(), QStringLiteral("other")));
        Prompts().PlanInput(QStringLiteral("renamed"));
        RunOn(Window(), Node(Tree(), QStringLiteral("pics/sub")), "FolderNameHenkou");
        QVERIFY(QFileInfo(work + QStringLiteral("/pics/renamed")).isDir());
        QVERIFY(QFileInfo(work + QStringLiteral("/other")).isDir());
        // Without a highlight the selected node is the target.
        Prompts().PlanInput(QStringLiteral("selected"));
        // The node is looked up again and not kept from above, since the first rename may have
        // rebuilt the tree's items.
        Tree()->setCurrentItem(Node(Tree(), QStringLiteral("other")));
        // Triggered directly and not with RunOn, which would set a highlight. RunOn cleared the
        // last one, so the selection is what remains to decide the target.
        Window().Menus().Action(QStringLiteral("FolderNameHenkou"))->trigger();
        QVERIFY(QFileInfo(work + QStringLiteral("/selected")).isDir());
    }

    // Move and copy take their destination from the chooser (with or without
    // a trailing '/'); Cancel does nothing. The window is enabled again and
    // the tree reset after a run.
    void moveAndCopyThroughTheChooser_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("typed"); // relative to work; empty: Cancel
        QTest::addColumn<bool>("sourceStays");
        QTest::newRow("move") << "FolderIdou"
                              << "into" << false;
        QTest::newRow("copy, trailing slash") << "FolderCopyTo"
                                              << "into/" << true;
        QTest::newRow("move cancelled") << "FolderIdou"
                                        << "" << true;
    }
    void moveAndCopyThroughTheChooser()
    {
        QFETCH(QString, command);
        QFETCH(QString, typed);
        QFETCH(bool, sourceStays);
        QVERIFY(QDir().mkpath(work + QStringLiteral("/into")));
        QFile f(work + QStringLiteral("/pics/sub/a.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("picture");
        f.close();
        // The chooser's answer is arranged before the command starts, since RunOn does not return
        // until the command has finished with the chooser.
        if (typed.isEmpty())
            CancelChooserLater();
        else
            AnswerChooserLater(work + QLatin1Char('/') + typed);
        RunOn(Window(), Node(Tree(), QStringLiteral("pics")), command.toLatin1().constData());

        QVERIFY(Window().isEnabled());
        // The chooser shows the source folder without a trailing '/'. This holds for the cancelled
        // row too, as the label is set before the answer comes.
        QCOMPARE(TheSelectDir()->Label1()->text(), work + QStringLiteral("/pics"));
        QCOMPARE(QFileInfo::exists(work + QStringLiteral("/pics/sub/a.jpg")), sourceStays);
        // An empty "typed" is the cancelled row, so the destination must exist in the other two.
        // With "into/" the copy is still expected at into/pics, not beside it.
        QCOMPARE(QFileInfo::exists(work + QStringLiteral("/into/pics/sub/a.jpg")), !typed.isEmpty());
        QCOMPARE(OnlyRoots(Tree()), !typed.isEmpty());
        QVERIFY(Prompts().shown.isEmpty());
    }

    // A moved folder carries its catalog rows and every row below it: by one
    // rename on one file system, file by file into a folder of that name or
    // across file systems. Rows of other folders stay; none is left under
    // the old paths, and none under the text as typed ("into/./").
    void moveCarriesCatalogRows_data()
    {
        QTest::addColumn<QString>("typed"); // relative to work; "SHM": a tmpfs folder
        QTest::addColumn<bool>("targetThere");
        // The chooser returns the path as typed. Joined as it stands, "into/./" would give
        // into/./pics/ and "into//" would give into//pics/, neither of which matches the plain
        // into/pics/ used elsewhere.
        QTest::newRow("one file system, dotted path") << "into/./" << false;
        QTest::newRow("one file system, doubled slash") << "into//" << false;
        QTest::newRow("into a folder of that name") << "into" << true;
        QTest::newRow("to tmpfs") << "SHM" << false;
    }
    void moveCarriesCatalogRows()
    {
        QFETCH(QString, typed);
        QFETCH(bool, targetThere);
        // Made for every row though one uses it, and removed with its content when the function
        // ends. A folder cannot be renamed from one file system to another, so with this target
        // the files have to be copied.
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-test-XXXXXX"));
        QVERIFY(shm.isValid());
        const QString cat = fixture->CatalogPath();
        const QString pics = work + QStringLiteral("/pics/");
        Touch(pics + QStringLiteral("a.jpg"));
        Touch(pics + QStringLiteral("sub/b.jpg"));
        // "pics2" begins with the letters of "pics" but is not below it. Its row must keep its
        // path.
        Touch(work + QStringLiteral("/pics2/c.jpg"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/into")));
        // With the target folder already there and not empty, one rename cannot do the move, and
        // the files have to be merged into it one by one.
        if (targetThere)
            QVERIFY(QDir().mkpath(work + QStringLiteral("/into/pics/sub")));
        const qint64 a = CatalogFixture::AddRow(cat, pics, QStringLiteral("a.jpg"));
        const qint64 b = CatalogFixture::AddRow(cat, pics + QStringLiteral("sub/"), QStringLiteral("b.jpg"));
        CatalogFixture::AddRow(cat, work + QStringLiteral("/pics2/"), QStringLiteral("c.jpg"));
        // "into" is the clean path expected in the results, while the chooser below is given the
        // text as typed. For "into/./" that is work/into/./ against work/into.
        const QString into = typed == QLatin1String("SHM") ? shm.path() : work + QStringLiteral("/into");
        AnswerChooserLater(typed == QLatin1String("SHM") ? shm.path() : work + QLatin1Char('/') + typed);
        RunOn(Window(), Node(Tree(), QStringLiteral("pics")), "FolderIdou");

        // A successful move shows no prompt. If one does appear, its text is printed with the
        // failure, which tells more than the missing files would.
        QVERIFY2(Prompts().shown.isEmpty(), qPrintable(Prompts().Texts().join(QLatin1Char('\n'))));
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("/pics")));
        QVERIFY(QFileInfo::exists(into + QStringLiteral("/pics/sub/b.jpg")));
        QCOMPARE(CatalogFixture::AllRows(cat), QStringList({into + QStringLiteral("/pics/|a.jpg"),
                                                            into + QStringLiteral("/pics/sub/|b.jpg"),
                                                            work + QStringLiteral("/pics2/|c.jpg")}));
        auto db = CatalogDb::Open(cat);
        const auto dir = CatalogRows::FindDir(*db, into + QStringLiteral("/pics/"));
        QVERIFY(dir);
        // The rows themselves went, with their FileIDs.
        QCOMPARE(CatalogRows::FindFile(*db, *dir, QStringLiteral("a.jpg"))->fileId, a);
        const auto subDir = CatalogRows::FindDir(*db, into + QStringLiteral("/pics/sub/"));
        QVERIFY(subDir);
        QCOMPARE(CatalogRows::FindFile(*db, *subDir, QStringLiteral("b.jpg"))->fileId, b);
        // Looks at every stored folder path, so an entry made from the typed text is found even if
        // no row above shows it.
        for (const QString& folder : CatalogFixture::AllFolders(cat))
            QVERIFY2(!folder.contains(QStringLiteral("/./")) && !folder.contains(QStringLiteral("//")),
                     qPrintable(folder));
    }

    // When the catalog cannot take the moved folder's rows, the folder goes
    // back: folder and catalog never disagree.
    void moveWithBrokenCatalogPutsTheFolderBack()
    {
        QVERIFY(QDir().mkpath(work + QStringLiteral("/into")));
        Touch(work + QStringLiteral("/pics/sub/a.jpg"));
        QFile catalog(fixture->CatalogPath());
        QVERIFY(catalog.open(QIODevice::WriteOnly | QIODevice::Truncate));
        catalog.write(QByteArray(4096, 'z'));
        catalog.close();
        AnswerChooserLater(work + QStringLiteral("/into"));
        RunOn(Window(), Node(Tree(), QStringLiteral("pics")), "FolderIdou");
        // The failure is the one prompt, as the destination comes from the chooser and not from
        // the prompter. The text after the prefix is left open, since it depends on the catalog's
        // error.
        QCOMPARE(Prompts().shown.size(), 1);
        QVERIFY(Prompts().Texts().last().startsWith(QStringLiteral("ﾌｫﾙﾀﾞ移動  ")));
        QVERIFY(QFileInfo::exists(work + QStringLiteral("/pics/sub/a.jpg")));
        QVERIFY(!QFileInfo::exists(work + QStringLiteral("/into/pics")));
    }

    // After a delete, move or rename that takes the current folder (or one
    // above it) away, the grid shows the folder's new place, or nothing after
    // a delete; a folder elsewhere leaves the grid as it was.
    void gridFollowsTheCurrentFolder_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("node");
        QTest::addColumn<QString>("shown"); // relative to work, "" nothing
        // The number of files directly in the shown folder; subfolders do not count. After Touch
        // has run, pics has one file, pics/sub has two and other has one.
        QTest::addColumn<int>("cells");
        QTest::newRow("delete the current folder") << "pics/sub"
                                                   << "FolderSakujyo"
                                                   << "pics/sub"
                                                   << "" << 0;
        QTest::newRow("delete a folder above it") << "pics/sub"
                                                  << "FolderSakujyo"
                                                  << "pics"
                                                  << "" << 0;
        QTest::newRow("delete another folder") << "other"
                                               << "FolderSakujyo"
                                               << "pics"
                                               << "other/" << 1;
        QTest::newRow("move the current folder") << "pics"
                                                 << "FolderIdou"
                                                 << "pics"
                                                 << "into/pics/" << 1;
        // The part below the moved folder is kept: with pics/sub current and pics moved to into,
        // the grid must go on to into/pics/sub/ and show its two files.
        QTest::newRow("move a folder above it") << "pics/sub"
                                                << "FolderIdou"
                                                << "pics"
                                                << "into/pics/sub/" << 2;
        QTest::newRow("rename the current folder") << "pics/sub"
                                                   << "FolderNameHenkou"
                                                   << "pics/sub"
                                                   << "pics/renamed/" << 2;
        QTest::newRow("rename a folder above it") << "pics/sub"
                                                  << "FolderNameHenkou"
                                                  << "pics"
                                                  << "renamed/sub/" << 2;
    }
    void gridFollowsTheCurrentFolder()
    {
        QFETCH(QString, current);
        QFETCH(QString, command);
        QFETCH(QString, node);
        QFETCH(QString, shown);
        QFETCH(int, cells);
        Touch(work + QStringLiteral("/pics/a.jpg"));
        Touch(work + QStringLiteral("/pics/sub/b.jpg"));
        Touch(work + QStringLiteral("/pics/sub/c.jpg"));
        Touch(work + QStringLiteral("/other/d.jpg"));
        QVERIFY(QDir().mkpath(work + QStringLiteral("/into")));
        Window().NodeClick(Node(Tree(), current));
        QCOMPARE(Window().State().CurrentFolder(), work + QLatin1Char('/') + current + QLatin1Char('/'));
        // The grid has to show something before the command, or the zero expected after a delete
        // would prove nothing.
        QVERIFY(Window().Grid()->ShownCellCount() > 0);
        // The three commands ask in different ways: delete by a Yes/No question, move by the
        // folder chooser, rename by a text input.
        if (command == QLatin1String("FolderSakujyo"))
            Prompts().PlanAnswer(Prompter::Answer::Yes);
        else if (command == QLatin1String("FolderIdou"))
            AnswerChooserLater(work + QStringLiteral("/into"));
        else
            Prompts().PlanInput(QStringLiteral("renamed"));
        RunOn(Window(), Node(Tree(), node), command.toLatin1().constData());

        // After a delete of the current folder the state holds an empty path, not the parent
        // folder.
        QCOMPARE(Window().State().CurrentFolder(),
                 shown.isEmpty() ? QString() : work + QLatin1Char('/') + shown);
        QCOMPARE(Window().State().Listing().Count(), cells);
        QCOMPARE(Window().Grid()->ShownCellCount(), cells);
        // A move asks through the chooser and leaves the prompter unused; delete and rename ask
        // once. A larger number would mean that an error was shown too.
        QCOMPARE(Prompts().shown.size(), command == QLatin1String("FolderIdou") ? 0 : 1);
    }

    // A folder move that is stopped, or that leaves a declined file behind,
    // says how many files were done and where they and the others are.
    void partialMoveSaysHowMany_data()
    {
        QTest::addColumn<bool>("stop");
        QTest::newRow("stopped, to tmpfs") << true;
        QTest::newRow("one declined") << false;
    }
    void partialMoveSaysHowMany()
    {
        QFETCH(bool, stop);
        QTemporaryDir shm(QStringLiteral("/dev/shm/tarnivo-test-XXXXXX"));
        QVERIFY(shm.isValid());
        const QString pics = work + QStringLiteral("/pics/");
        // Forty files, f00.jpg to f39.jpg, give the stop a chance to come after the first file and
        // before the last.
        for (int i = 0; i < 40; ++i)
            Touch(pics + QStringLiteral("f%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        const QString into = stop ? shm.path() : work + QStringLiteral("/into");
        if (!stop) {
            // The target already has an f07.jpg, so the move asks about overwriting and gets "No".
            // Its other content marks it as a different file.
            Touch(into + QStringLiteral("/pics/f07.jpg"), "other");
            Prompts().PlanAnswer(Prompter::Answer::No);
        }
        // The stop button, pressed while the move runs.
        QTimer stopper;
        // An interval of 0 fires on each pass of the event loop. The timer starts before the
        // command and keeps asking until the operation runs, then clears the run flag once and
        // stops itself.
        stopper.setInterval(0);
        connect(&stopper, &QTimer::timeout, [&] {
            if (Window().State().LongOps().Running()) {
                Window().State().LongOps().SetRunFlag(false);
                stopper.stop();
            }
        });
        if (stop)
            stopper.start();
        AnswerChooserLater(into);
        RunOn(Window(), Node(Tree(), QStringLiteral("pics")), "FolderIdou");

        const QStringList there = QDir(into + QStringLiteral("/pics")).entryList(QDir::Files);
        const QStringList left = QDir(pics).entryList(QDir::Files);
        // Checked before last() is called, which must not be used on an empty list.
        QVERIFY(!Prompts().shown.isEmpty());
        const auto& note = Prompts().shown.last();
        QCOMPARE(note.title, QStringLiteral("フォルダの移動"));
        QCOMPARE(note.icon, Prompter::Icon::Information);
        if (stop) {
            // When stopped, the originals are all still in place, so the files already at the
            // destination are copies. How many there are depends on timing, hence a range here and
            // the counted number in the text.
            QCOMPARE(left.size(), 40);
            QVERIFY(there.size() > 0 && there.size() < 40);
            // The first arg fills %1 with the count; the second then fills %2 and %3 with the
            // destination and the source.
            QCOMPARE(note.text, QStringLiteral("フォルダの移動を中止しました。\r%1 個のファイルを %2/pics/ "
                                               "へコピーしました。元のファイルはすべて %3 に残っています。")
                                    .arg(there.size())
                                    .arg(into, pics));
        } else {
            QCOMPARE(left, QStringList({"f07.jpg"}));
            // The 39 moved files and the f07.jpg that was there before make 40, while the message
            // counts just the 39. The declined file is the one left in the source.
            QCOMPARE(there.size(), 40);
            QCOMPARE(note.text,
                     QStringLiteral("フォルダの移動を終えました。\r39 個のファイルを %1/pics/ "
                                    "へ移動しました。\r1 個のファイルは上書きせず、%2 に残しました。")
                         .arg(into, pics));
        }
    }
};

// Supplies main, which creates the application object and runs the test slots. The moc include has
// to follow because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestFolderOps)
#include "tst_folderops.moc"
