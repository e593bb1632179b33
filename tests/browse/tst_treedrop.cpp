/*
 * Simulates drags of grid cells onto the folder tree and checks what reaches the drop callback.
 * DragTo sends the tree's viewport an enter and a move event, then a drop if asked, so a test can
 * look at the tree in mid-drag. Shown prepares a window on the home folder and replaces the
 * callback with one that appends to a list. Ready must succeed before a test uses the home node or
 * that list.
 */
#include "MainWindowFixture.h"
#include "StateAnswers.h"
#include "app/FileSelect.h"
#include "browse/CellDrag.h"
#include "browse/FolderTree.h"

#include <QMimeData>
#include <QtTest>

// Cells dropped on the tree are handed to the copy and move routines with the
// source folder, the destination folder and the mode Shift chose.
class TestTreeDrop : public QObject
{
    Q_OBJECT

    struct Dropped
    {
        QString source, destination;
        bool copy;
    };

    // With a target, the events land at the centre of its visible rectangle; fallback counts only
    // when target is null, which is how a test aims at empty space.
    static void DragTo(FolderTree* tree, QTreeWidgetItem* target, const QPoint& fallback,
                       Qt::KeyboardModifiers mods, bool drop)
    {
        CellDragData data;
        // Deliberately differs from the folder the window shows: the drop test expects the home
        // folder as source, so this value must not be what gets handed over.
        data.sourceFolder = "/src/";
        data.draggedCell = 0;
        data.selectedCells = {0, 1};
        // The files ride along for other programs; the tree goes by the cells.
        data.filePaths = {QDir::homePath() + "/a.jpg"};
        QMimeData* mime = MakeCellDragMimeData(data);
        const QPoint pos = target ? tree->visualItemRect(target).center() : fallback;
        QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        if (drop) {
            QDropEvent dropEvent(pos, Qt::CopyAction | Qt::MoveAction, mime, Qt::LeftButton, mods);
            QCoreApplication::sendEvent(tree->viewport(), &dropEvent);
        }
        // The events only borrow the mime data, and sendEvent returns after delivery, so it is
        // freed here once the last event has been handled.
        delete mime;
    }

    // The window shown on the home folder, which holds one folder "dest";
    // drops are recorded instead of copied or moved.
    struct Shown
    {
        MainWindowFixture f;
        StateAnswers parts;
        QList<Dropped> dropped;
        QTreeWidgetItem* home = nullptr;
        // Returns a bool because QVERIFY leaves only the function it stands in; the calling slot
        // wraps the result so that a failed setup ends the test.
        bool Ready()
        {
            FileSelect& w = f.Window();
            if (!QDir().mkpath(f.Env().Home() + "/dest"))
                return false;
            w.show();
            if (!QTest::qWaitForWindowExposed(&w))
                return false;
            // The callback keeps this pointer, so a Shown must stay at the same address once Ready
            // has run.
            parts.drop = [this](const QString& s, const QString& d, bool c) { dropped.append({s, d, c}); };
            parts.Attach(w.State());
            home = w.Tree()->topLevelItem(1);
            w.NodeClick(home);
            return home && home->childCount() == 1;
        }
    };

private slots:
    void dropHandsOverFoldersAndMode_data()
    {
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("copy");
        QTest::newRow("plain drag moves") << int(Qt::NoModifier) << false;
        QTest::newRow("shift copies") << int(Qt::ShiftModifier) << true;
        // Shift is set here too, yet a move is expected: copying needs Shift without Ctrl, not
        // merely the Shift bit.
        QTest::newRow("ctrl+shift is no copy") << int(Qt::ShiftModifier | Qt::ControlModifier) << false;
    }
    void dropHandsOverFoldersAndMode()
    {
        QFETCH(int, modifiers);
        QFETCH(bool, copy);
        Shown shown;
        QVERIFY(shown.Ready());
        FileSelect& w = shown.f.Window();
        const TestEnv& env = shown.f.Env();
        QList<Dropped>& dropped = shown.dropped;
        QTreeWidgetItem* home = shown.home;
        QTreeWidgetItem* dest = home->child(0);
        QCOMPARE(dest->text(0), QString("dest"));

        // No drop or leave event follows, so highlight and mode are still those of the hovering
        // drag when read below.
        DragTo(w.Tree(), dest, {}, Qt::KeyboardModifiers(modifiers), false);
        QCOMPARE(w.Tree()->DropHighlight(), dest);
        QCOMPARE(w.Tree()->DragCopyMode(), copy);
        DragTo(w.Tree(), dest, {}, Qt::KeyboardModifiers(modifiers), true);
        // Polls while events run, so the callback may also arrive after DragTo has returned.
        QTRY_COMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0].source, env.Home() + "/");
        QCOMPARE(dropped[0].destination, env.Home() + "/dest/");
        QCOMPARE(dropped[0].copy, copy);
        QCOMPARE(w.Tree()->DropHighlight(), nullptr);
    }

    void shiftReleasedBeforeTheDropMoves()
    {
        Shown shown;
        QVERIFY(shown.Ready());
        FileSelect& w = shown.f.Window();
        QList<Dropped>& dropped = shown.dropped;
        QTreeWidgetItem* home = shown.home;
        DragTo(w.Tree(), home->child(0), {}, Qt::ShiftModifier, false);
        QVERIFY(w.Tree()->DragCopyMode());
        // Key events on the tree switch the mode back, drag or no drag.
        QTest::keyRelease(w.Tree(), Qt::Key_Shift, Qt::NoModifier);
        QVERIFY(!w.Tree()->DragCopyMode());
        DragTo(w.Tree(), home->child(0), {}, Qt::NoModifier, true);
        QTRY_COMPARE(dropped.size(), 1);
        QCOMPARE(dropped[0].copy, false);
    }

    void dropOnNoNodeDoesNothing()
    {
        MainWindowFixture f;
        FileSelect& w = f.Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int calls = 0;
        StateAnswers parts;
        parts.drop = [&](const QString&, const QString&, bool) { ++calls; };
        parts.Attach(w.State());
        // Near the bottom edge, below the last node: a viewport 300 pixels high gives y = 297. The
        // next check fails the test if a node reaches that far.
        const QPoint empty(5, w.Tree()->viewport()->height() - 3);
        QVERIFY(!w.Tree()->itemAt(empty));
        DragTo(w.Tree(), nullptr, empty, Qt::NoModifier, true);
        // Lets a call that was merely queued run first; otherwise a count of zero could just mean
        // too early.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }
};

QTEST_MAIN(TestTreeDrop)
#include "tst_treedrop.moc"
