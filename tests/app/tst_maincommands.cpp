/*
 * Drives the main window through its menus, toolbar, accessible objects and direct calls, then
 * checks the listing, the grid, the pressed and ticked states and what the test doubles recorded.
 * The tests that need a window build a fresh Fixture: it writes four files, runs the start-up,
 * hooks the state's callbacks and clicks the folder's tree node, in that order, so the listing is
 * filled before a command runs. The scripted prompter and the recording opener are shared by the
 * whole test object and are installed and emptied around each test. The progress window is tested
 * alone, without a Fixture.
 */
#include "StartUp.h"
#include "StateAnswers.h"
#include "TestEnv.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "app/ProgressWindow.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/FileOpener.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"

#include <QAccessible>
#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>

namespace {

// Makes a file of an exact size and modification time, the two values the size and date sorts
// read. The bytes are only filler, so even the files with picture names hold no picture.
void Touch(const QString& path, qint64 size, const QDateTime& when)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    f.close();
    // The time is set through a second open, after close() has written the data, so that the write
    // cannot move it again. ReadWrite does not truncate, which keeps the size; WriteOnly would
    // empty the file here.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Gives the file names in listing order, so a test can compare a whole sort order at once.
QStringList Names(const FolderListing& l)
{
    QStringList out;
    for (int i = 0; i < l.Count(); ++i)
        out << l[i].fileName;
    return out;
}

} // namespace

class TestMainCommands : public QObject
{
    Q_OBJECT

    ScriptedPrompter prompter;
    RecordingFileOpener opener;

    // A window showing a folder of four files with distinct names, sizes and dates.
    struct Fixture
    {
        // The order of these members matters. The environment is built first and destroyed last,
        // so its home folder is there for the files, the store and the window; the window takes a
        // pointer to the store and so has to come after it.
        TestEnv env;
        IniSettingsStore store;
        FileSelect window{&store};
        StateAnswers parts;
        int catalogLoads = 0;
        Fixture()
        {
            // Sizes and dates run in opposite directions: by size clip 50, B 100, a 200, c 300, by
            // date c, a, B, clip. With the name order a, B, c, clip, each sort key gives an order
            // of its own, so a command that sorts by the wrong key cannot pass. The capital B
            // shows that names compare without regard to case, since by character code it would
            // come first.
            const QDateTime base(QDate(2024, 1, 1), QTime(12, 0, 0));
            Touch(env.Home() + "/c.jpg", 300, base.addDays(1));
            Touch(env.Home() + "/B.bmp", 100, base.addDays(3));
            Touch(env.Home() + "/a.gif", 200, base.addDays(2));
            Touch(env.Home() + "/clip.wav", 50, base.addDays(4));
            RunStartUp(window, store);
            // Counts the loads the state asks for. The tests compare it with a value taken just
            // before the command, as the fixture's own start may already have added to it.
            parts.load = [this] { ++catalogLoads; };
            parts.Attach(window.State());
            // The second top-level node is the home folder, where the four files lie;
            // longOperationBlocksWhatWouldChangeTheGrid checks that path as the current folder.
            window.NodeClick(window.Tree()->topLevelItem(1));
        }
    };

private slots:
    // QtTest calls this before each test and each data row, so a record left by one row cannot be
    // counted in the next.
    void init()
    {
        prompter.shown.clear();
        SetPrompter(&prompter);
        opener.opened.clear();
        SetFileOpener(&opener);
    }
    // Runs after each test or row, also when one has failed, so that no double stays installed
    // past its test.
    void cleanup()
    {
        SetPrompter(nullptr);
        SetFileOpener(nullptr);
    }

    // Each row names a command, the order it must give and the buttons that must be down
    // afterwards. An empty pressedKey means that none of the three key buttons is down, because
    // the date-taken key has no button.
    void sortCommands_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("pressedKey");
        QTest::addColumn<QString>("pressedOrder");
        QTest::newRow("name") << "SortJikkou(0)" << QStringList({"a.gif", "B.bmp", "c.jpg", "clip.wav"})
                              << "btnSortFilename"
                              << "btnSortUp";
        QTest::newRow("size") << "SortJikkou(1)" << QStringList({"clip.wav", "B.bmp", "a.gif", "c.jpg"})
                              << "btnSortFilesize"
                              << "btnSortUp";
        QTest::newRow("date") << "SortJikkou(2)" << QStringList({"c.jpg", "a.gif", "B.bmp", "clip.wav"})
                              << "btnSortFiledate"
                              << "btnSortUp";
        // No file here records a date taken: each sorts by its modification.
        QTest::newRow("taken, none recorded")
            << "SortJikkou(3)" << QStringList({"c.jpg", "a.gif", "B.bmp", "clip.wav"}) << ""
            << "btnSortUp";
        // Only the direction changes here: the name key stays from the start, so btnSortFilename
        // stays down and the order is the first row's, reversed.
        QTest::newRow("descending") << "SortJyun(1)" << QStringList({"clip.wav", "c.jpg", "B.bmp", "a.gif"})
                                    << "btnSortFilename"
                                    << "btnSortDown";
    }
    void sortCommands()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, order);
        QFETCH(QString, pressedKey);
        QFETCH(QString, pressedOrder);
        Fixture f;
        // The starting order is by name, ascending. The "name" row therefore ends in the order it
        // began with, and its load count and dropped picture are what show that the command ran.
        QCOMPARE(Names(f.window.State().Listing()), QStringList({"a.gif", "B.bmp", "c.jpg", "clip.wav"}));
        const int loadsBefore = f.catalogLoads;
        // Puts a picture into the first cell, so that finding none after the command proves the
        // cells were built anew. A picture kept from before would stand beside another file's
        // name.
        f.window.Grid()->Cells().SetPicture(0, QImage(10, 10, QImage::Format_RGB32));
        f.window.Menus().Action(command)->trigger();
        QCOMPARE(Names(f.window.State().Listing()), order);
        // Exactly one load per command: more would mean that the sort reads things twice.
        QCOMPARE(f.catalogLoads, loadsBefore + 1);
        QVERIFY(!f.window.Grid()->Cells().HasPicture(0));
        for (int i = 0; i < order.size(); ++i)
            QCOMPARE(f.window.Grid()->CaptionText(i), order[i]);
        // Checks all buttons of the group, not just the expected one, so a button left down from
        // the earlier key is caught.
        for (const QString& key : {"btnSortFilename", "btnSortFilesize", "btnSortFiledate"})
            QCOMPARE(f.window.Menus().Button(key)->isChecked(), key == pressedKey);
        for (const QString& key : {"btnSortUp", "btnSortDown"})
            QCOMPARE(f.window.Menus().Button(key)->isChecked(), key == pressedOrder);
        // Adds up the ticks of the four key entries. The sum must be 1 in each row, also for
        // "descending", where the command itself is not one of the four.
        int ticked = 0;
        for (int k = 0; k < 4; ++k)
            ticked += f.window.Menus().Action(QString("SortJikkou(%1)").arg(k))->isChecked();
        QCOMPARE(ticked, 1);
    }

    // The date-taken key joins the sort menu after every item it had.
    void takenKeyAtTheMenuEnd()
    {
        Fixture f;
        QMenu* sort = f.window.findChild<QMenu*>("MenuSort");
        QVERIFY(sort);
        // Separators are written as "-", so the comparison covers the grouping as well as the
        // texts.
        QStringList texts;
        for (QAction* a : sort->actions())
            texts << (a->isSeparator() ? QString("-") : a->text());
        QCOMPARE(texts,
                 QStringList({"ﾌｧｲﾙ名順", "ﾌｧｲﾙｻｲｽﾞ順", "日付順", "-", "昇順", "降順", "-", "撮影日"}));
        // The entry's number, 3, follows the key and not its place: it stands last, behind the two
        // direction entries.
        QCOMPARE(sort->actions().last(), f.window.Menus().Action("SortJikkou(3)"));
    }

    void toolbarSortButtonsDispatch()
    {
        Fixture f;
        // The two clicks build on each other. By size, ascending, clip.wav with 50 bytes is first;
        // turning the direction keeps the size key, so c.jpg with 300 bytes comes first.
        f.window.Menus().Button("btnSortFilesize")->trigger();
        QCOMPARE(Names(f.window.State().Listing()).first(), QString("clip.wav"));
        QVERIFY(f.window.Menus().Action("SortJikkou(1)")->isChecked());
        f.window.Menus().Button("btnSortDown")->trigger();
        QCOMPARE(Names(f.window.State().Listing()).first(), QString("c.jpg"));
        QVERIFY(f.window.Menus().Action("SortJyun(1)")->isChecked());
    }

    // A screen reader presses or toggles a toolbar button through its
    // accessible object: the command runs as it does for a click, and the
    // pressed states are the command's.
    void accessibleToolbarButtonsRunTheirCommand()
    {
        Fixture f;
        // Finds the widget the toolbar made for an action and returns its accessible object, or
        // null when there is no widget or no action interface. QAccessible owns the object, so the
        // test does not delete it.
        const auto accessible = [&f](const char* key) {
            QWidget* w = f.window.Menus().toolbar->widgetForAction(f.window.Menus().Button(key));
            QAccessibleInterface* iface = w ? QAccessible::queryAccessibleInterface(w) : nullptr;
            return iface && iface->actionInterface() ? iface : nullptr;
        };
        const auto pressed = [&f](const char* key) { return f.window.Menus().Button(key)->isChecked(); };
        QAccessibleInterface* size = accessible("btnSortFilesize");
        QVERIFY(size);
        QCOMPARE(size->text(QAccessible::Name), QString("ﾌｧｲﾙｻｲｽﾞで並べ替えをします。"));
        QCOMPARE(size->text(QAccessible::Description), QString("btnSortFilesize"));
        // A checkable button is announced as a check box and offers toggling; the button for
        // ThumbSakusei further down is a plain button and offers pressing.
        QCOMPARE(size->role(), QAccessible::CheckBox);
        QVERIFY(size->state().checkable);
        QVERIFY(!size->state().checked);
        QVERIFY(size->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));

        size->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // The listing has changed, so the toggle ran the sort command and did not merely flip the
        // button's own state.
        QCOMPARE(Names(f.window.State().Listing()), QStringList({"clip.wav", "B.bmp", "a.gif", "c.jpg"}));
        QVERIFY(f.window.Menus().Action("SortJikkou(1)")->isChecked());
        QVERIFY(pressed("btnSortFilesize") && !pressed("btnSortFilename") && !pressed("btnSortFiledate"));
        QVERIFY(size->state().checked);

        // Toggling the pressed button again leaves it pressed, as a click does.
        size->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(pressed("btnSortFilesize"));
        QVERIFY(f.window.Menus().Action("SortJikkou(1)")->isChecked());

        QAccessibleInterface* down = accessible("btnSortDown");
        QVERIFY(down);
        down->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        // The size key from the first toggle still holds, so descending gives 300, 200, 100, 50
        // bytes.
        QCOMPARE(Names(f.window.State().Listing()), QStringList({"c.jpg", "a.gif", "B.bmp", "clip.wav"}));
        QVERIFY(pressed("btnSortDown") && !pressed("btnSortUp"));

        // A button that is not checkable is pressed, and a disabled one does nothing.
        QAccessibleInterface* thumbs = accessible("btnThumbSakusei");
        QVERIFY(thumbs);
        QCOMPARE(thumbs->role(), QAccessible::Button);
        QVERIFY(!thumbs->state().checkable);
        QAction* command = f.window.Menus().Action("ThumbSakusei");
        // The spy watches the menu's action, not the button's, so a count shows that the press was
        // passed on to the command.
        QSignalSpy runs(command, &QAction::triggered);
        // Two answers are accepted for a disabled button: no actions at all, or a list without the
        // press action. The press is then sent anyway, to show that it runs nothing.
        QVERIFY(
            thumbs->actionInterface()->actionNames().isEmpty() ||
            !thumbs->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        thumbs->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(runs.count(), 0);
        // Enabling the menu command is enough; the button follows it, and its list of actions is
        // built from the current state.
        command->setEnabled(true);
        QVERIFY(thumbs->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        thumbs->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(runs.count(), 1);
    }

    // The menu action holds the enabled state for both. The button copies it in each direction and
    // passes its own trigger to the menu action, so code that enables or disables the command has
    // to touch the menu action only.
    void sharedToolbarButtonsFollowTheirMenuCommand()
    {
        Fixture f;
        QAction* menu = f.window.Menus().Action("ThumbSakusei");
        QAction* button = f.window.Menus().Button("btnThumbSakusei");
        QVERIFY(!menu->isEnabled());
        QVERIFY(!button->isEnabled());
        menu->setEnabled(true);
        QVERIFY(button->isEnabled());
        QSignalSpy runs(menu, &QAction::triggered);
        button->trigger();
        QCOMPARE(runs.count(), 1);
        menu->setEnabled(false);
        QVERIFY(!button->isEnabled());
        // Calls the click handler directly, past the disabled button. The count stays at 1, so a
        // disabled command is refused there too.
        f.window.ToolbarClick("btnThumbSakusei");
        QCOMPARE(runs.count(), 1);
    }

    // OpenCell takes one of two ways. A sound file goes to the opener with its full path, and a
    // picture goes to the state's open callback with its index; each half also checks that the
    // other way was not taken.
    void doubleClickOpensMediaWithItsProgram()
    {
        Fixture f;
        // -1 is no valid index, so it tells "never called" from a call with cell 0.
        int opened = -1;
        f.parts.open = [&](int i) { opened = i; };
        const int clip = Names(f.window.State().Listing()).indexOf("clip.wav");
        f.window.OpenCell(clip);
        QCOMPARE(opener.opened, QStringList({f.env.Home() + "/clip.wav"}));
        QCOMPARE(opened, -1);
        f.window.OpenCell(0);
        QCOMPARE(opened, 0);
        QCOMPARE(opener.opened.size(), 1);
    }

    void programJikkouOpensTheCurrentCell()
    {
        Fixture f;
        f.window.ProgramJikkou(); // no current cell: nothing
        QVERIFY(opener.opened.isEmpty());
        // Label25 counts from 1, so 3 is the cell with index 2, c.jpg in name order. This command
        // hands even a picture to the opener, unlike OpenCell.
        f.window.Grid()->SetLabel25(3);
        f.window.Menus().Action("ProgramJikkou")->trigger();
        QCOMPARE(opener.opened, QStringList({f.window.State().Listing().FullPath(2)}));
    }

    void selectAllFromBothMenus()
    {
        Fixture f;
        f.window.Menus().Action("ThumbAllSelect")->trigger();
        QCOMPARE(f.window.Grid()->Cells().SelectedIndices(), QList<int>({0, 1, 2, 3}));
        QCOMPARE(f.window.Grid()->Label25(), 4);
        QCOMPARE(f.window.Grid()->Label26(), 4);
        // Reloading the cells drops the selection, so the second menu entry starts from nothing
        // and its four cells are its own work.
        f.window.Grid()->LoadGridCells();
        QVERIFY(f.window.Grid()->Cells().SelectedIndices().isEmpty());
        f.window.Menus().Action("ThumbAllSelect2")->trigger();
        QCOMPARE(f.window.Grid()->Cells().SelectedIndices().size(), 4);
    }

    void fontChangeReachesEveryCaption()
    {
        Fixture f;
        QFont chosen("IPAGothic");
        chosen.setPointSizeF(12);
        chosen.setBold(true);
        // One font is planned, for the first request only. The second ChangeFont finds none
        // planned and is the cancelled case.
        prompter.PlanFont(chosen);
        f.window.Menus().Action("ChangeFont")->trigger();
        QCOMPARE(prompter.fontPresets.size(), 1);
        // The chosen font has to arrive in two places: the grid's style, which draws the captions,
        // and the state's options.
        QCOMPARE(f.window.Grid()->Style().captionFont.pointSizeF(), 12.0);
        QVERIFY(f.window.Grid()->Style().captionFont.bold());
        QCOMPARE(f.window.State().Options().fontSize, 12.0);
        QVERIFY(f.window.State().Options().fontBold);
        // Cancel leaves everything as it was.
        f.window.Menus().Action("ChangeFont")->trigger();
        QCOMPARE(f.window.Grid()->Style().captionFont.pointSizeF(), 12.0);
    }

    void longOperationBlocksWhatWouldChangeTheGrid()
    {
        Fixture f;
        // Held by pointer so that the test can end the operation midway with reset(): the
        // destructor is what gives the commands back.
        auto op = std::make_unique<LongOperation>(f.window.State().LongOps(), LongOperation::Shape{});
        QVERIFY(op->Started());
        // A second operation does not start while one runs. This temporary is destroyed at once,
        // and the commands checked next are still blocked, so an operation that never started does
        // not release the running one.
        QVERIFY(!LongOperation(f.window.State().LongOps(), {}).Started());
        QVERIFY(!f.window.Menus().Action("SortJikkou(1)")->isEnabled());
        QVERIFY(!f.window.Menus().Action("SortJikkou(3)")->isEnabled());
        QVERIFY(!f.window.Menus().Button("btnSortDown")->isEnabled());
        QVERIFY(f.window.Menus().Button("btnStopProgress")->isEnabled());
        QVERIFY(f.window.Menus().Action("VerInfo")->isEnabled());
        // A click on the tree does not change the listing meanwhile.
        QVERIFY(QDir().mkpath(f.env.Home() + "/sub"));
        QTreeWidgetItem* home = f.window.Tree()->topLevelItem(1);
        emit f.window.Tree()->nodeClicked(home->child(0));
        QCOMPARE(f.window.State().CurrentFolder(), f.env.Home() + "/");
        op.reset();
        QVERIFY(f.window.Menus().Action("SortJikkou(1)")->isEnabled());
        // Ending the operation does not switch everything on: the sort command is back while
        // PrtSettei is disabled.
        QVERIFY(!f.window.Menus().Action("PrtSettei")->isEnabled());
    }

    // Command2 only closes the window, while Command1 also calls onStop. The failed-file list and
    // Command2 appear with the first failed file, and the window grows to make room for them.
    void progressWindowButtons()
    {
        ProgressWindow w(15, 15);
        bool stopped = false;
        w.onStop = [&] { stopped = true; };
        w.show();
        QCOMPARE(w.windowTitle(), QString("進行状況"));
        QCOMPARE(w.HeightTwips(), int(ProgressWindow::kHeightPlain));
        // isHidden() tells whether the button itself was hidden, whereas isVisible() also depends
        // on the window around it.
        QVERIFY(w.Command2()->isHidden());
        w.AddFailedFile("/x/broken.jpg");
        QCOMPARE(w.HeightTwips(), int(ProgressWindow::kHeightWithList));
        QVERIFY(!w.Command2()->isHidden());
        QCOMPARE(w.List1()->item(0)->text(), QString("/x/broken.jpg"));
        QTest::mouseClick(w.Command2(), Qt::LeftButton);
        QVERIFY(!w.isVisible());
        QVERIFY(!stopped);
        // The window is shown again because Command2 has closed it; stopped is still false here,
        // so the next check belongs to Command1 alone.
        w.show();
        QTest::mouseClick(w.Command1(), Qt::LeftButton);
        QVERIFY(stopped);
        QVERIFY(!w.isVisible());
    }
};

// Creates the QApplication the widgets need and runs the private slots. The moc file is included
// after the class because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(TestMainCommands)
#include "tst_maincommands.moc"
