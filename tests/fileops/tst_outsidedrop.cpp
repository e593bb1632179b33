/*
 * Plays the part of another program: it sends drag and drop events to a FolderTree and checks what
 * the copy leaves on disk, in the report form, in the prompts and in the catalog rows. The tests
 * each build their own FileOpsScene, put pictures in its folders, call Open and only then act. The
 * two copying tests find their target with NodeFor, which also scrolls it into view, and pass it
 * to DropFiles, which aims the events at its place on screen. The copy may still be running when
 * DropFiles returns, so its result is polled for. The last test leaves the tree and presses Delete
 * in the grid.
 */
#include "FileOpsScene.h"
#include "browse/FolderTree.h"
#include "fileops/MsgForm.h"

#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QUrl>
#include <QtTest>

namespace {

// The tree's node of folder (ending in '/'), its subfolders read on the way.
QTreeWidgetItem* NodeFor(FolderTree* tree, const QString& folder)
{
    // Of the roots whose path begins folder, the longest wins: with roots "/" and "/home/", the
    // walk to "/home/u/" starts at "/home/". With no match best stays null, and so does the
    // result.
    QTreeWidgetItem* best = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* root = tree->topLevelItem(i);
        const QString at = tree->FolderOf(root);
        if (folder.startsWith(at) && (!best || at.size() > tree->FolderOf(best).size()))
            best = root;
    }
    QTreeWidgetItem* node = best;
    // Goes down one level a turn. For "/home/u/" at the node "/home/", rest is "u/" and name is
    // "u". The children have to be read before they are searched. A name that is not among them
    // sets node to null, which ends the loop and reaches the caller as "not found".
    while (node && tree->FolderOf(node) != folder) {
        tree->ReadChildrenOnce(node);
        const QString rest = folder.mid(tree->FolderOf(node).size());
        const QString name = rest.section(QLatin1Char('/'), 0, 0);
        QTreeWidgetItem* next = nullptr;
        for (int c = 0; c < node->childCount(); ++c)
            if (node->child(c)->text(0) == name)
                next = node->child(c);
        node = next;
    }
    if (node) {
        // Scrolling also expands the parents. A node under a closed parent has an empty
        // visualItemRect, and DropFiles would aim at nothing.
        tree->scrollToItem(node);
        tree->setCurrentItem(node);
    }
    return node;
}

// A drag of files from another program (a file manager offers copy and move)
// dropped on the node.
void DropFiles(FolderTree* tree, QTreeWidgetItem* node, const QStringList& files)
{
    // The events hold only a pointer to mime, which dies with this function. sendEvent delivers at
    // once, so mime outlives all three deliveries, but a copy that runs later must have taken its
    // own list of paths.
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files)
        urls.append(QUrl::fromLocalFile(f));
    mime.setUrls(urls);
    // visualItemRect answers in viewport coordinates, so the events go to the viewport and not to
    // the tree itself.
    const QPoint pos = tree->visualItemRect(node).center();
    // Move is offered as well, so the dropAction checks below prove that copy is chosen even where
    // a move was possible.
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(pos, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    // A failed check in here leaves this function only: the remaining events are not sent, and the
    // calling test runs on although it already counts as failed.
    QVERIFY(enter.isAccepted());
    QDragMoveEvent move(pos, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &move);
    QVERIFY(move.isAccepted());
    QCOMPARE(move.dropAction(), Qt::CopyAction);
    QCOMPARE(tree->DropHighlight(), node);
    QDropEvent drop(pos, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    QVERIFY(drop.isAccepted());
    QCOMPARE(drop.dropAction(), Qt::CopyAction);
}

QStringList Lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

} // namespace

// Files that another program drops on a folder of the tree are copied there
// as the grid's cells are: the report, the question before a file is
// replaced, and the catalog rows their own folder has.
class TestOutsideDrop : public QObject
{
    Q_OBJECT

private slots:
    void dropCopiesIntoFolder_data()
    {
        QTest::addColumn<int>("clash"); // 0 none, 1 answered No, 2 answered Yes
        QTest::newRow("new files") << 0;
        QTest::newRow("a clash answered No") << 1;
        QTest::newRow("a clash answered Yes") << 2;
    }
    void dropCopiesIntoFolder()
    {
        QFETCH(int, clash);
        FileOpsScene s;
        // a.bmp is catalogued in its folder; loose.bmp lies in a folder the
        // catalog never saw.
        FileOpsScene::Picture(s.source, "a.bmp", 30);
        const QString loose = s.f.Env().Work("elsewhere") + "/";
        FileOpsScene::Picture(loose, "loose.bmp", 20);
        // A clash needs the file in the destination and its catalog row too, so the folder is
        // listed, shown and run through ThumbSakusei before Open.
        if (clash) {
            FileOpsScene::Picture(s.destination, "a.bmp", 12);
            s.w.State().ListFolder(s.destination);
            s.w.ShowListingInGrid();
            s.w.Menus().Action("ThumbSakusei")->trigger();
            QVERIFY(s.Row(s.destination, "a.bmp"));
            // The answer has to be planned before the drop, because the question comes up while
            // the copy runs.
            s.f.Prompts().PlanAnswer(clash == 2 ? Prompter::Answer::Yes : Prompter::Answer::No);
        }
        // Both are read before the drop can overwrite anything. Without a clash there is no old
        // file yet, and oldA is then not compared with anything.
        const QByteArray oldA = FileOpsScene::Bytes(s.destination + "a.bmp");
        const QByteArray newA = FileOpsScene::Bytes(s.source + "a.bmp");
        s.Open();
        const auto sourceRow = s.Row(s.source, "a.bmp");
        QVERIFY(sourceRow);
        QTreeWidgetItem* node = NodeFor(s.w.Tree(), s.destination);
        QVERIFY(node);

        DropFiles(s.w.Tree(), node, {s.source + "a.bmp", loose + "loose.bmp"});
        // Keeps the event loop turning until the report shows Label2, taken here as the sign that
        // the copy is over. The first operand guards against the null report there is before the
        // copy starts.
        QTRY_VERIFY(s.files.Transfer().Report() && s.files.Transfer().Report()->Label2()->isVisible());

        MsgForm* report = s.files.Transfer().Report();
        QCOMPARE(report->windowTitle(), QStringLiteral("ファイルのコピー"));
        // One source folder is shown for the whole drop, although loose.bmp came from another.
        QCOMPARE(report->Label4()->text(), s.source);
        QCOMPARE(report->Label5()->text(), s.destination);
        // List1 has both dropped files, List2 those really copied. "No" to a.bmp drops only that
        // name from List2; loose.bmp is still copied.
        QCOMPARE(Lines(report->List1()), QStringList({"a.bmp", "loose.bmp"}));
        QCOMPARE(Lines(report->List2()),
                 clash == 1 ? QStringList({"loose.bmp"}) : QStringList({"a.bmp", "loose.bmp"}));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"a.bmp", "loose.bmp"}));
        QCOMPARE(FileOpsScene::Bytes(s.destination + "loose.bmp"), FileOpsScene::Bytes(loose + "loose.bmp"));
        QCOMPARE(FileOpsScene::Bytes(s.destination + "a.bmp"), clash == 1 ? oldA : newA);
        // The originals stay where they were.
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp"}));
        QCOMPARE(FileOpsScene::Entries(loose), QStringList({"loose.bmp"}));

        if (clash) {
            QCOMPARE(s.f.Prompts().shown.size(), 1);
            QCOMPARE(s.f.Prompts().shown[0].text,
                     QStringLiteral("a.bmp\rがコピー先ディレクトリに存在します。\r上書きしますか？"));
        } else {
            QVERIFY(s.f.Prompts().shown.isEmpty());
        }
        // One row of a.bmp there, describing the file there; none for the
        // file the catalog never saw.
        QCOMPARE(s.RowNames(s.destination), QStringList({"a.bmp"}));
        // The RowNames check above has already ended the test if this row is missing.
        const auto row = s.Row(s.destination, "a.bmp");
        QCOMPARE(row->size, QFileInfo(s.destination + "a.bmp").size());
        // After "No" the row still describes the old file, so its date and picture need not match
        // the source.
        if (clash != 1) {
            QCOMPARE(row->dateText, sourceRow->dateText);
            QCOMPARE(row->picture, sourceRow->picture);
        }
        QCOMPARE(s.RowNames(s.source), QStringList({"a.bmp"}));
        QCOMPARE(s.w.Tree()->DropHighlight(), nullptr);
    }

    void dropOnCurrentFolderShowsCopies()
    {
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp", 30);
        const QString loose = s.f.Env().Work("elsewhere") + "/";
        FileOpsScene::Picture(loose, "b.bmp", 20);
        s.Open();
        QTreeWidgetItem* node = NodeFor(s.w.Tree(), s.source);
        QVERIFY(node);
        // The target is the folder the grid is showing, so the new cell must appear without the
        // test listing the folder again.
        DropFiles(s.w.Tree(), node, {loose + "b.bmp"});
        QTRY_COMPARE(s.ShownNames(), QStringList({"a.bmp", "b.bmp"}));
        QCOMPARE(s.w.Grid()->ShownCellCount(), 2);
    }

    void nothingToCopyIsRefused()
    {
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp", 30);
        s.Open();
        QTreeWidgetItem* node = NodeFor(s.w.Tree(), s.destination);
        QVERIFY(node);
        // A remote address and a folder: no local file to copy.
        QMimeData mime;
        mime.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg")), QUrl::fromLocalFile(s.source)});
        const QPoint pos = s.w.Tree()->visualItemRect(node).center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.w.Tree()->viewport(), &enter);
        QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(s.w.Tree()->viewport(), &drop);
        QVERIFY(!drop.isAccepted());
        // Gives queued work a chance to run; otherwise the report could be missing merely because
        // a copy had not started yet.
        QCoreApplication::processEvents();
        QVERIFY(!s.files.Transfer().Report());
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList());
    }

    // Delete on the focused grid runs the delete command with its question.
    void deleteKeyAsksAndDeletes_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("cancelled") << false;
        QTest::newRow("confirmed") << true;
    }
    void deleteKeyAsksAndDeletes()
    {
        QFETCH(bool, ok);
        FileOpsScene s;
        for (const char* n : {"a.bmp", "b.bmp"})
            FileOpsScene::Picture(s.source, n, 30);
        s.Open(false);
        QWidget* area = s.w.Grid()->VisibleArea();
        // A widget has focus only in the active window, so without this the hasFocus check below
        // could fail.
        s.w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&s.w));
        // Frames count from 0, so this clicks b.bmp, just inside its corner. That is why a.bmp is
        // the file left after a confirmed delete.
        QTest::mouseClick(area, Qt::LeftButton, {}, s.w.Grid()->FrameRect(1).topLeft() + QPoint(3, 3));
        QVERIFY(area->hasFocus());
        s.f.Prompts().PlanAnswer(ok ? Prompter::Answer::Ok : Prompter::Answer::Cancel);
        QTest::keyClick(area, Qt::Key_Delete);
        QCOMPARE(s.f.Prompts().shown.size(), 1);
        QCOMPARE(s.f.Prompts().shown[0].text, QStringLiteral("ファイルを削除しますか？ \r\r"));
        QCOMPARE(FileOpsScene::Entries(s.source),
                 ok ? QStringList({"a.bmp"}) : QStringList({"a.bmp", "b.bmp"}));
    }
};

QTEST_MAIN(TestOutsideDrop)
#include "tst_outsidedrop.moc"
