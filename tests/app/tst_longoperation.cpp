/*
 * Runs long operations against a real main window and compares its state before, during and after.
 * A test builds a Wired, and where the whole state matters it records EnabledStates before
 * anything starts. It then holds a LongOperation in a scope whose end is the moment being tested.
 * ExpectHeld checks the window while the operation made from Everything() runs, and
 * ExpectGivenBack checks it against the recorded states afterwards. Stop, abort, early finish,
 * exception, refusal and a waiting quit each take their own way through that sequence.
 */
#include "MainWindowFixture.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "app/ThumbnailCommands.h"
#include "browse/FolderTree.h"

#include <QAction>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <stdexcept>

// The scope of a long operation takes the window's guard, commands, RunFlag,
// stop button, pointer, status text and progress window, and gives every one
// of them back however the operation ends.
class TestLongOperation : public QObject
{
    Q_OBJECT

    // The window with its thumbnail and catalog commands wired, as the
    // program makes it.
    struct Wired
    {
        // Has to stay the first member: the ones below are initialised from its window and state,
        // and members are destroyed in reverse order, so the window outlives the commands that
        // refer to it.
        MainWindowFixture app;
        ThumbnailCommands thumbnails{app.Window().State(), app.Window()};
        CatalogCommands catalog{app.Window().State(), app.Window()};
        FileSelect& w = app.Window();
        LongOperations& ops = w.State().LongOps();
    };

    // Asks for each thing that ExpectHeld looks for. The cursor and the status text are compared
    // there literally, so a change here needs the same change there.
    static LongOperation::Shape Everything()
    {
        LongOperation::Shape s;
        s.cursor = Qt::BusyCursor;
        s.status = QStringLiteral("連続表示中．．．");
        s.stopButton = true;
        s.runFlag = true;
        s.disableWindow = true;
        return s;
    }

    // Actions and buttons share one map, and insert() replaces an existing key. The "button:"
    // prefix keeps a button from overwriting an action of the same name, so btnThumbSakusei is
    // found as "button:btnThumbSakusei".
    static QMap<QString, bool> EnabledStates(const FileSelect& w)
    {
        QMap<QString, bool> states;
        for (auto it = w.Menus().actions.cbegin(); it != w.Menus().actions.cend(); ++it)
            states.insert(it.key(), it.value()->isEnabled());
        for (auto it = w.Menus().buttons.cbegin(); it != w.Menus().buttons.cend(); ++it)
            states.insert(QStringLiteral("button:") + it.key(), it.value()->isEnabled());
        return states;
    }

    // A failing QVERIFY or QCOMPARE returns from this helper only. The test is marked failed, but
    // its remaining lines still run.
    static void ExpectHeld(Wired& f)
    {
        QVERIFY(f.ops.Running());
        QVERIFY(f.ops.RunFlag());
        QVERIFY(f.ops.StopButtonRunning());
        QCOMPARE(f.w.cursor().shape(), Qt::BusyCursor);
        QCOMPARE(f.w.StatusBar1()->Text(2), QStringLiteral("連続表示中．．．"));
        QVERIFY(!f.w.isEnabled());
        QVERIFY(!f.w.Tree()->acceptDrops());
        // A blocked name without a menu action is skipped, so a misspelt name in that list would
        // pass unnoticed here.
        for (const QString& name : LongOperations::BlockedCommands())
            if (QAction* a = f.w.Menus().Action(name))
                QVERIFY2(!a->isEnabled(), qPrintable(name));
        for (const char* key : {"btnThumbSakusei", "btnThumbSakuseiRenzoku", "btnSortUp", "btnSortFilename"})
            QVERIFY2(!f.w.Menus().Button(QLatin1String(key))->isEnabled(), key);
        // The stop button has to work while the rest is held, and VerInfo shows that the greying
        // does not reach every command.
        QVERIFY(f.w.Menus().Button(QStringLiteral("btnStopProgress"))->isEnabled());
        QVERIFY(f.w.Menus().Action(QStringLiteral("VerInfo"))->isEnabled());
    }

    // The map must come from before the operation started. Comparing it whole also catches a
    // command that was disabled beforehand and comes back enabled.
    static void ExpectGivenBack(Wired& f, const QMap<QString, bool>& before)
    {
        QVERIFY(!f.ops.Running());
        QVERIFY(!f.ops.RunFlag());
        QVERIFY(!f.ops.StopButtonRunning());
        QCOMPARE(f.w.cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(f.w.StatusBar1()->Text(2), QString());
        QVERIFY(f.w.isEnabled());
        QVERIFY(f.w.Tree()->acceptDrops());
        QCOMPARE(EnabledStates(f.w), before);
        QVERIFY(!f.ops.Progress()->isVisible());
    }

private slots:
    // Work with a stop button of its own (a search's "終了") takes the guard
    // but not RunFlag: the toolbar's stop button and 中断 do not reach it,
    // its own Stop and the program's end do; the main window's pointer is
    // left alone when the shape names none.
    void ownStopButton()
    {
        Wired f;
        QSignalSpy started(&f.ops, &LongOperations::started);
        LongOperation::Shape shape;
        shape.cursor = std::nullopt;
        // Neither the arrow nor the busy pointer, so either one being set at the start or the end
        // would show.
        f.w.setCursor(Qt::PointingHandCursor);
        {
            LongOperation op(f.ops, shape);
            QVERIFY(op.Started());
            QCOMPARE(started.count(), 1);
            QVERIFY(f.ops.Running());
            QCOMPARE(f.w.cursor().shape(), Qt::PointingHandCursor);
            QVERIFY(op.KeepGoing());
            f.w.Menus().Button(QStringLiteral("btnStopProgress"))->trigger();
            f.ops.Progress()->Command1()->click();
            QVERIFY(op.KeepGoing());
            op.Stop();
            QVERIFY(!op.KeepGoing());
        }
        QCOMPARE(f.w.cursor().shape(), Qt::PointingHandCursor);
        {
            // Starting again on the same LongOperations relies on the first block having released
            // the guard. A quit asked for now makes KeepGoing() false at once, but its callback
            // waits until Finish().
            LongOperation op(f.ops, shape);
            bool quit = false;
            f.ops.QuitWhenIdle([&quit] { quit = true; });
            QVERIFY(!op.KeepGoing());
            QVERIFY(!quit);
            op.Finish();
            QVERIFY(quit);
        }
        QVERIFY(!f.ops.Running());
    }

    void everythingGivenBack_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::newRow("work done") << "done";
        QTest::newRow("stop button") << "stop";
        QTest::newRow("中断") << "abort";
        QTest::newRow("error, finished early") << "error";
        QTest::newRow("exception") << "exception";
    }
    void everythingGivenBack()
    {
        QFETCH(QString, ending);
        Wired f;
        // A command that was unavailable before stays so after.
        f.w.Menus().Action(QStringLiteral("ThumbSakuseiKobetu"))->setEnabled(false);
        const QMap<QString, bool> before = EnabledStates(f.w);
        QVERIFY(before.value(QStringLiteral("button:btnThumbSakusei")));
        QVERIFY(before.value(QStringLiteral("button:btnThumbSakuseiRenzoku")));
        try {
            // Lives inside the try block, so unwinding destroys it before the catch body runs. The
            // check after the block therefore sees the finished clean-up for each ending.
            LongOperation op(f.ops, Everything());
            QVERIFY(op.Started());
            op.ShowProgress(4, ProgressWindow::kHeightPlain);
            QVERIFY(f.ops.Progress()->isVisible());
            ExpectHeld(f);
            if (ending == "stop") {
                f.w.Menus().Button(QStringLiteral("btnStopProgress"))->trigger();
                QVERIFY(!op.KeepGoing());
            } else if (ending == "abort") {
                f.ops.Progress()->Command1()->click();
                QVERIFY(!op.KeepGoing());
            } else if (ending == "error") {
                // Everything is returned here while the object still exists. Its destructor runs
                // later, and the last check of the test confirms that this second ending disturbs
                // nothing.
                op.Finish();
                ExpectGivenBack(f, before);
                QVERIFY(!op.KeepGoing());
            } else if (ending == "exception") {
                throw std::runtime_error("failed in the middle");
            } else {
                QVERIFY(op.KeepGoing());
            }
        } catch (const std::runtime_error&) {
            // A runtime_error thrown during any other ending fails here instead of passing as the
            // expected one.
            QCOMPARE(ending, QString("exception"));
        }
        ExpectGivenBack(f, before);
    }

    void aSecondOperationTakesNothing()
    {
        Wired f;
        LongOperation first(f.ops, Everything());
        QVERIFY(first.Started());
        {
            LongOperation::Shape plain;
            plain.status = QStringLiteral("other");
            // Destroyed at the end of this block while the first still runs. Had it taken
            // anything, the status would read "other" or the window would be released too early.
            LongOperation second(f.ops, plain);
            QVERIFY(!second.Started());
            QVERIFY(!second.KeepGoing());
        }
        // The refused one gave back nothing it did not take.
        ExpectHeld(f);
    }

    void aListForTheUserKeepsTheProgressWindow()
    {
        Wired f;
        {
            LongOperation op(f.ops, Everything());
            op.ShowProgress(4, ProgressWindow::kHeightPlain);
            // Must come before the scope ends: with a failed file listed, the ending leaves the
            // progress window open, whereas ExpectGivenBack demands a hidden one.
            f.ops.Progress()->AddFailedFile(QStringLiteral("/x/broken.jpg"));
        }
        QVERIFY(f.ops.Progress()->isVisible());
        QVERIFY(f.ops.Progress()->Command2()->isVisible());
    }

    // The toolbar buttons that run a menu command were left greyed after
    // every long operation.
    void realCommandsLeaveTheToolbarAvailable_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("purge of the current folder") << "ThumbDelete";
        QTest::newRow("continuous display") << "RenzokuHyouji";
        QTest::newRow("thumbnails of the selected cells") << "ThumbSakuseiKobetu";
    }
    void realCommandsLeaveTheToolbarAvailable()
    {
        QFETCH(QString, command);
        Wired f;
        f.w.NodeClick(f.w.Tree()->topLevelItem(1));
        // Taken after the folder is opened, so whatever opening it enables or disables belongs to
        // the baseline.
        const QMap<QString, bool> before = EnabledStates(f.w);
        f.w.Menus().Action(command)->trigger();
        QCOMPARE(EnabledStates(f.w), before);
        QVERIFY(f.w.Menus().Button(QStringLiteral("btnThumbSakusei"))->isEnabled());
        QVERIFY(f.w.Menus().Button(QStringLiteral("btnThumbSakuseiRenzoku"))->isEnabled());
    }

    void quitWaitsForTheOperation()
    {
        Wired f;
        int quits = 0;
        {
            LongOperation op(f.ops, Everything());
            f.ops.QuitWhenIdle([&] {
                // Counted before the check, because a failing QVERIFY leaves only this lambda. The
                // captured variables are declared outside the block and so outlive the operation
                // whose end runs it.
                ++quits;
                // Everything is back before the program ends.
                QVERIFY(!f.ops.Running());
            });
            QCOMPARE(quits, 0);
            QVERIFY(!op.KeepGoing());
        }
        QCOMPARE(quits, 1);
        // With nothing running the program ends at once.
        f.ops.QuitWhenIdle([&] { ++quits; });
        QCOMPARE(quits, 2);
        QVERIFY(!f.ops.QuitPending());
    }
};

QTEST_MAIN(TestLongOperation)
#include "tst_longoperation.moc"
