#include "MainWindowFixture.h"
#include "app/FileSelect.h"
#include "app/MainMenus.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

// The main window from the keyboard: the keys the menu entries show and
// run, the tree's keys, Tab into the grid and F5.
class TestMainKeys : public QObject
{
    Q_OBJECT

    // The window on a folder tree of its own: top/{a,b/{b1}} with pictures.
    struct Shown
    {
        MainWindowFixture f;
        FileSelect& w = f.Window();
        QString top;
        QTreeWidgetItem* root = nullptr;

        bool Ready()
        {
            top = f.Env().Work("top") + "/";
            WritePictureFile(top + "a/one.bmp");
            WritePictureFile(top + "a/two.bmp");
            WritePictureFile(top + "b/b1/three.bmp");
            WritePictureFile(top + "b/four.bmp");
            WritePictureFile(top + "top.bmp");
            f.UseSingleVolume(top);
            w.show();
            w.activateWindow();
            if (!QTest::qWaitForWindowActive(&w))
                return false;
            root = w.Tree()->topLevelItem(0);
            w.NodeClick(root);
            return root && root->childCount() == 2 && w.State().CurrentFolder() == top;
        }
        FolderTree* Tree() const { return w.Tree(); }
    };

private slots:
    void menuEntriesShowKeys_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("exit") << "Owari" << QKeySequence(Qt::CTRL | Qt::Key_Q);
        QTest::newRow("select all") << "ThumbAllSelect" << QKeySequence(QKeySequence::SelectAll);
        QTest::newRow("view") << "GazouHyouji" << QKeySequence(Qt::Key_Enter);
        QTest::newRow("select all (cell menu)") << "ThumbAllSelect2" << QKeySequence(QKeySequence::SelectAll);
        QTest::newRow("delete") << "FileSakujyo" << QKeySequence(QKeySequence::Delete);
        QTest::newRow("rename") << "FileNameHenkou" << QKeySequence(Qt::Key_F2);
    }
    void menuEntriesShowKeys()
    {
        QFETCH(QString, action);
        QFETCH(QKeySequence, key);
        MainWindowFixture f;
        QAction* a = f.Window().Menus().Action(action);
        QVERIFY(a);
        QCOMPARE(a->shortcut(), key);
        // The caption the bus finds the entry by stays as it was.
        QVERIFY(!a->text().contains('\t'));
        // The grid's keys act in the grid only, never from the tree; the
        // exit key from anywhere in the window.
        QCOMPARE(a->shortcutContext(), action == "Owari" ? Qt::WindowShortcut : Qt::WidgetShortcut);
    }

    void ctrlQIsTheExitCommand()
    {
        Shown s;
        QVERIFY(s.Ready());
        QSignalSpy exit(&s.w, &FileSelect::exitRequested);
        QTest::keyClick(s.Tree(), Qt::Key_Q, Qt::ControlModifier);
        QTRY_COMPARE(exit.count(), 1);
    }

    void treeKeysShowFolderAfterPause()
    {
        Shown s;
        QVERIFY(s.Ready());
        s.Tree()->setFocus();
        QCOMPARE(s.Tree()->currentItem(), s.root);
        QTest::keyClick(s.Tree(), Qt::Key_Down);
        QTreeWidgetItem* a = s.root->child(0);
        QCOMPARE(s.Tree()->currentItem(), a);
        // Not at once: stepping on reads no folder on the way.
        QCOMPARE(s.w.State().CurrentFolder(), s.top);
        QVERIFY(s.Tree()->KeyPausePending());
        QTest::keyClick(s.Tree(), Qt::Key_Down);
        QTreeWidgetItem* b = s.root->child(1);
        QCOMPARE(s.Tree()->currentItem(), b);
        QTRY_COMPARE(s.w.State().CurrentFolder(), s.top + "b/");
        QCOMPARE(s.w.State().Listing().Count(), 1);
        QCOMPARE(s.w.Grid()->ShownCellCount(), 1);
        // Unlike a click, the node was neither opened nor folded.
        QVERIFY(!b->isExpanded());
        QCOMPARE(b->childCount(), 1);
    }

    void treeEnterRightAndLeft()
    {
        Shown s;
        QVERIFY(s.Ready());
        s.Tree()->setFocus();
        QTest::keyClick(s.Tree(), Qt::Key_Down);
        QTest::keyClick(s.Tree(), Qt::Key_Down);
        QTreeWidgetItem* b = s.root->child(1);
        // Enter shows the folder at once.
        QTest::keyClick(s.Tree(), Qt::Key_Return);
        QCOMPARE(s.w.State().CurrentFolder(), s.top + "b/");
        QVERIFY(!s.Tree()->KeyPausePending());
        // Right reads the subfolders of a node never clicked and opens it.
        QTest::keyClick(s.Tree(), Qt::Key_Right);
        QVERIFY(b->isExpanded());
        QCOMPARE(b->childCount(), 1);
        QCOMPARE(b->child(0)->text(0), QStringLiteral("b1"));
        QTest::keyClick(s.Tree(), Qt::Key_Left);
        QVERIFY(!b->isExpanded());
        QCOMPARE(s.Tree()->currentItem(), b);
    }

    void rightOnUnreadNodeReadsIt()
    {
        Shown s;
        QVERIFY(s.Ready());
        s.Tree()->setFocus();
        QTreeWidgetItem* b = s.root->child(1);
        QCOMPARE(b->childCount(), 0);
        s.Tree()->setCurrentItem(b);
        QTest::keyClick(s.Tree(), Qt::Key_Right);
        QCOMPARE(b->childCount(), 1);
        QVERIFY(b->isExpanded());
    }

    void tabGoesToGridAndKeysDriveIt()
    {
        Shown s;
        QVERIFY(s.Ready());
        s.Tree()->setFocus();
        QTest::keyClick(s.Tree(), Qt::Key_Tab);
        QWidget* area = s.w.Grid()->VisibleArea();
        QTRY_VERIFY(area->hasFocus());
        QTest::keyClick(area, Qt::Key_Right);
        QCOMPARE(s.w.Grid()->CurrentCell(), 0);
        QCOMPARE(s.w.Grid()->Cells().SelectedIndices(), QList<int>({0}));
        s.w.Grid()->Cells().Select(0, false);
        // Ctrl+A belongs to the grid: from the tree it selects no cell.
        s.Tree()->setFocus();
        QTest::keyClick(s.Tree(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(s.w.Grid()->Cells().SelectedIndices(), QList<int>());
        QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(s.w.Grid()->Cells().SelectedIndices(), QList<int>({0}));
    }

    void f5ReadsFolderAgain()
    {
        Shown s;
        QVERIFY(s.Ready());
        QCOMPARE(s.w.State().Listing().Count(), 1);
        WritePictureFile(s.top + "new.bmp");
        QTest::keyClick(s.w.Grid()->VisibleArea(), Qt::Key_F5);
        QCOMPARE(s.w.State().Listing().Count(), 2);
        QCOMPARE(s.w.Grid()->ShownCellCount(), 2);
        QCOMPARE(s.w.State().CurrentFolder(), s.top);
    }
};

QTEST_MAIN(TestMainKeys)
#include "tst_mainkeys.moc"
