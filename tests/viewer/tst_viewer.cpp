/*
 * Drives the picture viewer as a user would, by menu items, keys, wheel and mouse, and checks the
 * window, the picture and the commands' state afterwards. The helper Viewer writes the test files,
 * builds the commands on the main window and lists the folder; opening a grid cell then leads
 * through the main window to the commands, which fill the PictureForm. State held by the commands
 * is checked at once, while window sizes and window states are largely polled, because the window
 * system may apply them later. Files that are no pictures go to a recording opener that is set
 * before each test and taken out after it.
 */
#include "app/FileSelect.h"
#include "app/RegisteredList.h"
#include "browse/ThumbnailGrid.h"
#include "common/MainWindowFixture.h"
#include "common/TestPictures.h"
#include "platform/Error.h"
#include "platform/FileOpener.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"
#include "viewer/ViewerCommands.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cmath>

using namespace TestPictures;

namespace {

// A window with the viewer's commands on a folder of the given files: names
// ending in bmp/jpg/gif get a Pattern picture of the given size, others a few
// bytes.
struct Viewer
{
    MainWindowFixture fx;
    QString folder;
    std::unique_ptr<ViewerCommands> commands;

    explicit Viewer(const QList<QPair<QString, QSize>>& files)
    {
        // The slash at the end lets the tests form a full path as folder + name, in the same form
        // as the viewer's caption.
        folder = fx.Env().Work(QStringLiteral("pictures")) + QLatin1Char('/');
        int seed = 1;
        for (const auto& [name, size] : files) {
            const QString path = folder + name;
            // The size decides, not the name: a default QSize is -1 x -1 and therefore invalid,
            // and such a file gets eight bytes of text. Pictures pass 3, 4, 5 and so on to
            // Pattern; other files use up no number.
            if (size.isValid())
                WritePicture(Pattern(size, 2 + seed++), path);
            else
                WriteFile(path, QByteArray("RIFF...."));
        }
        // The commands are built on the fixture's window and state, so this has to wait until the
        // fixture exists.
        commands = std::make_unique<ViewerCommands>(fx.Window().State(), fx.Window());
        fx.Window().State().ListFolder(folder);
        fx.Window().ShowListingInGrid();
    }
    // Destroys the commands while the window and state they were built on are still there.
    ~Viewer() { commands.reset(); }

    FileSelect& W() { return fx.Window(); }
    PictureForm& F() { return *commands->Form(); }
    int Cell(const QString& name)
    {
        // Cells are counted from 0 in listing order, so a file's cell depends on the order of the
        // listing and not on the order in which the test named it. A name that is not listed gives
        // -1.
        for (int i = 0; i < W().State().Listing().Count(); ++i)
            if (W().State().Listing()[i].fileName == name)
                return i;
        return -1;
    }
    void Open(const QString& name) { W().OpenCell(Cell(name)); }
    // The name of the file the viewer holds, when its caption shows it.
    QString Shown()
    {
        // On a mismatch the answer is a text with both paths. It equals no file name, so the
        // caller's comparison fails and prints what disagreed.
        if (F().windowTitle() != commands->ShownPath())
            return "caption " + F().windowTitle() + " for " + commands->ShownPath();
        return QFileInfo(commands->ShownPath()).fileName();
    }
    // The item must exist, since MenuAction gives null for an unknown name. Triggering a disabled
    // item does nothing.
    void Trigger(const QString& item) { F().MenuAction(item)->trigger(); }
    // A wheel turn of angle eighths of a degree over the window (negative:
    // away from the user). Sent to the window: a synthesized wheel event does
    // not travel up from the picture box as the user's does.
    void Wheel(int angle, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The point lies just inside the window's corner, and the event carries it both in window
        // and in screen coordinates. An angle of 120 is one notch of a common wheel, that is 15
        // degrees.
        const QPointF at(5, 5);
        QWheelEvent e(at, F().mapToGlobal(at), QPoint(), QPoint(0, angle), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(&F(), &e);
    }
};

// The frame of a window lies inside area.
bool FrameInside(const QWidget& w, const QRect& area)
{
    // The frame includes the title bar and borders, so this is stricter than comparing the client
    // area.
    return area.contains(w.frameGeometry());
}

} // namespace

class TestViewer : public QObject
{
    Q_OBJECT

    RecordingFileOpener opener;

private slots:
    void init()
    {
        // The recorder is shared by all tests of this class and init runs before every data row,
        // so what an earlier row opened must be cleared.
        opener.opened.clear();
        SetFileOpener(&opener);
    }
    // Runs after failed tests too, so no pointer to this object's recorder stays registered.
    void cleanup() { SetFileOpener(nullptr); }

    void popupMenuItemsInOrder()
    {
        // No files are needed: the form and its menu exist before a picture is opened.
        Viewer v({});
        QStringList seen;
        for (QAction* a : v.F().Menu()->actions()) {
            // The menu is flattened into one list of texts: a separator becomes a dash, a submenu
            // its title with the entries in brackets, divided by bars. A single comparison then
            // covers wording, order and nesting.
            if (a->isSeparator())
                seen << QStringLiteral("-");
            else if (a->menu())
                seen << a->text() + QLatin1Char('[') + [&] {
                    QStringList sub;
                    for (QAction* s : a->menu()->actions())
                        sub << s->text();
                    return sub.join(QLatin1Char('|'));
                }() + QLatin1Char(']');
            else
                seen << a->text();
        }
        const QStringList expected = {
            "次の画像　→",
            "前の画像　←",
            "-",
            "拡大",
            "縮小",
            "倍率指定[ 25%| 50%| 75%|100%|125%|150%|175%|200%|ウィンドウに合わせる]",
            "左右反転",
            "上下反転",
            "左 90度回転",
            "右 90度回転",
            "180度回転",
            "-",
            "壁紙に設定(中央)",
            "壁紙に設定(ﾀｲﾙ)",
            "-",
            "ｽﾗｲﾄﾞｼｮｰ/壁紙自動切替に登録",
            "-",
            "閉じる"};
        QCOMPARE(seen, expected);
        // Exactly one zoom step is marked, 100 % at the start.
        int marked = 0;
        // The eight items stand for the steps 0 to 7, that is 25 % to 200 %, so step i is (i + 1)
        // * 25 %. Fitting to the window has an item of its own and is not counted.
        for (int i = 0; i < 8; ++i)
            marked += v.F().MenuAction(QStringLiteral("ScaleChange(%1)").arg(i))->isChecked();
        QCOMPARE(marked, 1);
        QVERIFY(v.F().MenuAction("ScaleChange(3)")->isChecked());
        for (const char* later : {"SetWallPaperCenter", "SetWallPaperTile", "Touroku"}) {
            QVERIFY(v.F().MenuAction(later));
            // These items are in the menu but cannot be chosen in this set-up.
            QVERIFY(!v.F().MenuAction(later)->isEnabled());
        }
        QVERIFY(v.F().MenuAction("NextPicture")->isEnabled());
        QVERIFY(!v.F().MenuAction("NoSuchItem"));
    }

    void firstPlacementAndControls()
    {
        Viewer v({});
        PictureForm& f = v.F();
        QVERIFY(f.isHidden());
        // Place and size are given in twips and divided by the twips per pixel. At 15 twips to a
        // pixel the window stands at (462, 211) and measures 200 x 182.
        QCOMPARE(f.pos(), QPoint(qRound(6930 / f.Tpx()), qRound(3165 / f.Tpy())));
        QCOMPARE(f.size(), QSize(qRound(3000 / f.Tpx()), qRound(2730 / f.Tpy())));
        QCOMPARE(f.PicDest()->objectName(), QStringLiteral("PicDest"));
        QCOMPARE(f.HScroll1()->objectName(), QStringLiteral("HScroll1"));
        QCOMPARE(f.VScroll1()->accessibleDescription(), QStringLiteral("VScroll1"));
        // The bars' thickness is in twips as well: 255 twips are 17 pixels at 15 twips to a pixel.
        QCOMPARE(f.HScroll1()->height(), qRound(255 / f.Tpy()));
        QCOMPARE(f.VScroll1()->width(), qRound(255 / f.Tpx()));
        QCOMPARE(f.HScroll1()->minimum(), 0);
        QCOMPARE(f.HScroll1()->singleStep(), 1);
        // Steps count in the bars' own units, not in pixels; the scrolling tests below show that
        // one unit is 50 twips.
        QCOMPARE(f.VScroll1()->pageStep(), 1);
    }

    void doubleClickOpensPictureAtItsSize()
    {
        Viewer v({{"a.bmp", {120, 90}}, {"b.bmp", {60, 40}}, {"clip.wav", {}}});
        v.Open("b.bmp");
        PictureForm& f = v.F();
        QVERIFY(f.isVisible());
        QCOMPARE(f.windowTitle(), v.folder + "b.bmp");
        QCOMPARE(f.PicDest()->size(), QSize(60, 40));
        QCOMPARE(f.PicDest()->pos(), QPoint(0, 0));
        // The client area just holds the picture.
        QTRY_COMPARE(f.size(), QSize(60, 40));
        QVERIFY(f.HScroll1()->isHidden());
        QVERIFY(f.VScroll1()->isHidden());
        // Source 1 is the folder's listing; source 2, used further below, is the registered list.
        QCOMPARE(v.commands->ViewerSource(), 1);
        QCOMPARE(v.commands->ViewerIndex(), v.Cell("b.bmp"));
        // The picture is compared with the file read by Qt itself, independently of the viewer's
        // own loader.
        QVERIFY(SamePixels(v.commands->DisplayedPicture().picture, QImage(v.folder + "b.bmp")));
        QCOMPARE(v.commands->DisplayedPicture().path, v.folder + "b.bmp");

        // A sound file opens with its program, never in the viewer.
        v.Open("clip.wav");
        QCOMPARE(opener.opened, QStringList({v.folder + "clip.wav"}));
        // Opening the sound must not touch the viewer: its caption and its path still name the
        // picture.
        QCOMPARE(v.Shown(), QStringLiteral("b.bmp"));
    }

    void gridMenuShowOpensTheCurrentCell()
    {
        Viewer v({{"a.bmp", {30, 20}}, {"b.bmp", {40, 30}}, {"clip.wav", {}}});
        // The main window's own menu item must treat a cell like a double click does: a picture
        // goes to the viewer, a sound to its program.
        QAction* show = v.W().Menus().Action("GazouHyouji");
        QVERIFY(show->isEnabled());
        show->trigger(); // no current cell: nothing
        QVERIFY(v.F().isHidden());
        // SetLabel25 counts cells from 1 while Cell counts from 0, hence the + 1.
        v.W().Grid()->SetLabel25(v.Cell("b.bmp") + 1);
        show->trigger();
        QVERIFY(v.F().isVisible());
        QCOMPARE(v.Shown(), QStringLiteral("b.bmp"));
        v.W().Grid()->SetLabel25(v.Cell("clip.wav") + 1);
        show->trigger();
        QCOMPARE(opener.opened, QStringList({v.folder + "clip.wav"}));
        QCOMPARE(v.Shown(), QStringLiteral("b.bmp"));
    }

    void zoomCommands_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("to");
        // Steps run from 0 for 25 % to 7 for 200 %, with 3 for 100 %; one command moves by one
        // step.
        QTest::newRow("拡大 at 100%") << 3 << "Scale_Up" << 4;
        QTest::newRow("拡大 at 175%") << 6 << "Scale_Up" << 7;
        // The steps stop at both ends and do not wrap, unlike stepping through pictures.
        QTest::newRow("拡大 at 200% changes nothing") << 7 << "Scale_Up" << 7;
        QTest::newRow("縮小 at 100%") << 3 << "Scale_Down" << 2;
        QTest::newRow("縮小 at 50%") << 1 << "Scale_Down" << 0;
        QTest::newRow("縮小 at 25% changes nothing") << 0 << "Scale_Down" << 0;
        // A step chosen from the submenu is reached directly, whatever the step before.
        QTest::newRow("倍率指定 150%") << 3 << "ScaleChange(5)" << 5;
        QTest::newRow("倍率指定 25%") << 6 << "ScaleChange(0)" << 0;
    }

    void zoomCommands()
    {
        QFETCH(int, from);
        QFETCH(QString, command);
        QFETCH(int, to);
        Viewer v({{"a.bmp", {40, 24}}});
        v.Open("a.bmp");
        v.F().MenuAction(QStringLiteral("ScaleChange(%1)").arg(from))->trigger();
        // Checks the starting point first, so that a wrong start is not taken for a failed
        // command. At step 6 the 40 x 24 picture is 70 x 42.
        QCOMPARE(v.F().PicDest()->size(), ScaledPictureSize({40, 24}, ZoomFactor(from)));
        v.Trigger(command);
        // Comparing each mark with i == to makes sure that the old mark is gone as well as the new
        // one set.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(v.F().MenuAction(QStringLiteral("ScaleChange(%1)").arg(i))->isChecked(), i == to);
        QCOMPARE(v.commands->ZoomStep(), to);
        QCOMPARE(v.F().PicDest()->size(), ScaledPictureSize({40, 24}, ZoomFactor(to)));
        // In a normal window the client area follows the picture after each zoom.
        QTRY_COMPARE(v.F().size(), v.F().PicDest()->size());
    }

    void zoomStepLastsForTheNextPicture()
    {
        Viewer v({{"a.bmp", {40, 24}}, {"b.bmp", {80, 60}}});
        v.Open("a.bmp");
        v.Trigger("ScaleChange(1)");
        // Closing only hides the form, so the step chosen before is still there for the next
        // opening.
        v.Trigger("Close_Form");
        QVERIFY(v.F().isHidden());
        v.Open("b.bmp");
        QVERIFY(v.F().isVisible());
        // 80 x 60 at the 50 % left over from the first picture.
        QCOMPARE(v.F().PicDest()->size(), QSize(40, 30));
        QVERIFY(v.F().MenuAction("ScaleChange(1)")->isChecked());
    }

    void steppingInTheFolder_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("expected");
        // The sound sits between pictures, so stepping has to pass over it in both directions.
        const QStringList four = {"a.bmp", "b.gif", "c.wav", "d.bmp"};
        QTest::newRow("forward") << four << "a.bmp"
                                 << "NextPicture"
                                 << "b.gif";
        QTest::newRow("forward skips the sound") << four << "b.gif"
                                                 << "NextPicture"
                                                 << "d.bmp";
        QTest::newRow("forward from the last wraps") << four << "d.bmp"
                                                     << "NextPicture"
                                                     << "a.bmp";
        QTest::newRow("back from the first wraps") << four << "a.bmp"
                                                   << "PrevPicture"
                                                   << "d.bmp";
        QTest::newRow("back skips the sound") << four << "d.bmp"
                                              << "PrevPicture"
                                              << "b.gif";
        // Here the wrap and the skip fall together: after b.bmp comes the sound, then the start of
        // the list.
        QTest::newRow("wrap past a sound at the end") << QStringList{"a.bmp", "b.bmp", "z.wav"} << "b.bmp"
                                                      << "NextPicture"
                                                      << "a.bmp";
        // With one picture the search comes round to the picture it started from; it has to stop
        // there and show it again.
        QTest::newRow("single picture, forward") << QStringList{"only.bmp"} << "only.bmp"
                                                 << "NextPicture"
                                                 << "only.bmp";
        QTest::newRow("single picture and sounds, back")
            << QStringList{"a.wav", "only.bmp", "z.wav"} << "only.bmp"
            << "PrevPicture"
            << "only.bmp";
    }

    void steppingInTheFolder()
    {
        QFETCH(QStringList, names);
        QFETCH(QString, start);
        QFETCH(QString, item);
        QFETCH(QString, expected);
        QList<QPair<QString, QSize>> files;
        int k = 0;
        for (const QString& n : names)
            files.append({n, n.endsWith("wav") ? QSize() : QSize(20 + 10 * k++, 16)});
        Viewer v(files);
        v.Open(start);
        v.Trigger(item);
        QCOMPARE(v.Shown(), expected);
        // The index counts all files of the listing, sounds included: from b.gif forward it goes
        // from 1 to 3.
        QCOMPARE(v.commands->ViewerIndex(), v.Cell(expected));
        // The expected pixels come from the file and not from Pattern, because a format such as
        // GIF, with at most 256 colours, need not keep the pattern exactly.
        const QImage onDisk = LoadPictureScaled(v.folder + expected, 1.0);
        QVERIFY(SamePixels(v.commands->DisplayedPicture().picture, onDisk));
        QTRY_COMPARE(v.F().size(), onDisk.size());
        QCOMPARE(v.F().PicDest()->pos(), QPoint(0, 0));
        // Skipping a sound or wrapping round is not an error, so no message may appear.
        QVERIFY(v.fx.Prompts().shown.isEmpty());
    }

    void arrowKeysStep()
    {
        Viewer v({{"a.bmp", {20, 20}}, {"b.bmp", {30, 20}}, {"c.bmp", {40, 20}}});
        v.Open("a.bmp");
        QTest::keyClick(v.F().PicDest(), Qt::Key_Right);
        QCOMPARE(v.Shown(), QStringLiteral("b.bmp"));
        QTest::keyClick(v.F().PicDest(), Qt::Key_Left);
        // The second Left starts at the first picture and wraps to the last.
        QTest::keyClick(v.F().PicDest(), Qt::Key_Left);
        QCOMPARE(v.Shown(), QStringLiteral("c.bmp"));
    }

    // Keys and the wheel: a folder of three pictures and a sound file that
    // stepping skips; each row starts on a picture at a zoom step.
    void keyTable_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<int>("startStep");
        // A row uses either the key or the wheel: with key 0 the wheel column is sent instead.
        QTest::addColumn<int>("key"); // 0: the wheel
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<int>("wheel");     // eighths of a degree
        QTest::addColumn<QString>("shown"); // empty: the viewer was closed
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("fullScreen");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        // The columns after the wheel hold what is expected: the file shown, the zoom step and
        // whether the window is full screen.
        QTest::newRow("Right") << "a.bmp" << 3 << int(Qt::Key_Right) << none << 0 << "b.bmp" << 3 << false;
        QTest::newRow("Space") << "a.bmp" << 3 << int(Qt::Key_Space) << none << 0 << "b.bmp" << 3 << false;
        QTest::newRow("PageDown") << "b.bmp" << 2 << int(Qt::Key_PageDown) << none << 0 << "c.bmp" << 2
                                  << false;
        QTest::newRow("Space past the last wraps, the sound file skipped")
            << "c.bmp" << 3 << int(Qt::Key_Space) << none << 0 << "a.bmp" << 3 << false;
        QTest::newRow("Left") << "b.bmp" << 3 << int(Qt::Key_Left) << none << 0 << "a.bmp" << 3 << false;
        QTest::newRow("Backspace") << "b.bmp" << 3 << int(Qt::Key_Backspace) << none << 0 << "a.bmp" << 3
                                   << false;
        QTest::newRow("PageUp before the first wraps")
            << "a.bmp" << 3 << int(Qt::Key_PageUp) << none << 0 << "c.bmp" << 3 << false;
        QTest::newRow("Home") << "c.bmp" << 3 << int(Qt::Key_Home) << none << 0 << "a.bmp" << 3 << false;
        // d.wav is the last file of the folder, so End has to look back from there to c.bmp.
        QTest::newRow("End is the last picture")
            << "a.bmp" << 3 << int(Qt::Key_End) << none << 0 << "c.bmp" << 3 << false;
        // On many keyboards plus is typed with Shift, so Shift must not keep the key from working;
        // the same goes for the keypad's own modifier below.
        QTest::newRow("+") << "a.bmp" << 3 << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << 0 << "a.bmp" << 4
                           << false;
        QTest::newRow("+ on the keypad")
            << "a.bmp" << 5 << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << 0 << "a.bmp" << 6 << false;
        QTest::newRow("Ctrl++") << "a.bmp" << 3 << int(Qt::Key_Plus) << ctrl << 0 << "a.bmp" << 4 << false;
        QTest::newRow("+ at 200% changes nothing")
            << "a.bmp" << 7 << int(Qt::Key_Plus) << none << 0 << "a.bmp" << 7 << false;
        QTest::newRow("-") << "a.bmp" << 3 << int(Qt::Key_Minus) << none << 0 << "a.bmp" << 2 << false;
        QTest::newRow("- at 25% changes nothing")
            << "a.bmp" << 0 << int(Qt::Key_Minus) << none << 0 << "a.bmp" << 0 << false;
        // Starts at 175 %, so that going to 100 % is a visible change.
        QTest::newRow("1 is 100%") << "a.bmp" << 6 << int(Qt::Key_1) << none << 0 << "a.bmp" << 3 << false;
        QTest::newRow("F fits") << "a.bmp" << 3 << int(Qt::Key_F) << none << 0 << "a.bmp" << kFitStep
                                << false;
        QTest::newRow("F11 full screen")
            << "b.bmp" << 3 << int(Qt::Key_F11) << none << 0 << "b.bmp" << 3 << true;
        // Closing hides the window but leaves the step as it was, so 3 is still expected.
        QTest::newRow("Esc closes") << "b.bmp" << 3 << int(Qt::Key_Escape) << none << 0 << "" << 3 << false;
        // Together with the modifier the key is not the viewer's: it starts on the last picture,
        // and a jump to the first would show.
        QTest::newRow("Alt+Home is the desktop's")
            << "c.bmp" << 3 << int(Qt::Key_Home) << int(Qt::AltModifier) << 0 << "c.bmp" << 3 << false;
        QTest::newRow("Ctrl+1 is not 100%")
            << "a.bmp" << 6 << int(Qt::Key_1) << ctrl << 0 << "a.bmp" << 6 << false;
        QTest::newRow("wheel away steps forward")
            << "a.bmp" << 3 << 0 << none << -120 << "b.bmp" << 3 << false;
        QTest::newRow("wheel towards steps back")
            << "a.bmp" << 3 << 0 << none << 120 << "c.bmp" << 3 << false;
        // 60 is half of the 120 that make a notch, and a lone half must not step.
        QTest::newRow("half a notch does nothing")
            << "a.bmp" << 3 << 0 << none << -60 << "a.bmp" << 3 << false;
        // With Ctrl the same turn changes the zoom instead, and the picture stays.
        QTest::newRow("Ctrl+wheel away zooms out")
            << "b.bmp" << 3 << 0 << ctrl << -120 << "b.bmp" << 2 << false;
        QTest::newRow("Ctrl+wheel towards zooms in")
            << "b.bmp" << 3 << 0 << ctrl << 120 << "b.bmp" << 4 << false;
    }

    void keyTable()
    {
        QFETCH(QString, start);
        QFETCH(int, startStep);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, wheel);
        QFETCH(QString, shown);
        QFETCH(int, step);
        QFETCH(bool, fullScreen);
        Viewer v({{"a.bmp", {20, 20}}, {"b.bmp", {30, 20}}, {"c.bmp", {40, 24}}, {"d.wav", {}}});
        v.Open(start);
        // 100 % is the step at the start, so rows that begin at 3 need no command.
        if (startStep != 3)
            v.Trigger(QStringLiteral("ScaleChange(%1)").arg(startStep));
        // The keys are sent to the picture box, which should have the focus. A test platform may
        // not make the window active, and then the focus cannot be asked for.
        QVERIFY(v.F().PicDest()->hasFocus() || !v.F().isActiveWindow());
        const auto mods = Qt::KeyboardModifiers(modifiers);
        if (key != 0)
            QTest::keyClick(v.F().PicDest(), Qt::Key(key), mods);
        else
            v.Wheel(wheel, mods);
        if (shown.isEmpty()) {
            QVERIFY(v.F().isHidden());
        } else {
            QVERIFY(v.F().isVisible());
            QCOMPARE(v.Shown(), shown);
        }
        QCOMPARE(v.commands->ZoomStep(), step);
        QCOMPARE(v.F().IsFullScreen(), fullScreen);
        // The form's own answer above is there at once, while the window system may report its
        // state later.
        QTRY_COMPARE(bool(v.F().windowState() & Qt::WindowFullScreen), fullScreen);
        // The mark in the menu has to follow the step in each row, also when the step was reached
        // by key or wheel.
        for (int i = 0; i < 8; ++i)
            QCOMPARE(v.F().MenuAction(QStringLiteral("ScaleChange(%1)").arg(i))->isChecked(), i == step);
        QCOMPARE(v.F().MenuAction("ScaleFit")->isChecked(), step == kFitStep);
        // The fitted size depends on the screen the test runs on, so it is left to fitStep.
        if (!shown.isEmpty() && step != kFitStep)
            QCOMPARE(v.F().PicDest()->size(),
                     ScaledPictureSize(QImage(v.folder + shown).size(), ZoomFactor(step)));
    }

    void fullScreenIsBlackAndLeavesAsItCame_data()
    {
        QTest::addColumn<int>("leaveKey");
        QTest::addColumn<bool>("maximisedBefore");
        QTest::newRow("F11 from a normal window") << int(Qt::Key_F11) << false;
        QTest::newRow("Esc from a normal window") << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc from a maximised window") << int(Qt::Key_Escape) << true;
    }

    void fullScreenIsBlackAndLeavesAsItCame()
    {
        QFETCH(int, leaveKey);
        QFETCH(bool, maximisedBefore);
        Viewer v({{"a.bmp", {60, 40}}, {"b.bmp", {80, 50}}});
        v.Open("a.bmp");
        PictureForm& f = v.F();
        QTRY_COMPARE(f.size(), QSize(60, 40));
        if (maximisedBefore) {
            // A double click on the picture maximises a normal window; state 2 is maximised, 0 is
            // normal.
            QTest::mouseDClick(f.PicDest(), Qt::LeftButton);
            QTRY_COMPARE(f.FormWindowState(), 2);
        }
        QTest::keyClick(f.PicDest(), Qt::Key_F11);
        QTRY_VERIFY(f.windowState() & Qt::WindowFullScreen);
        // The places checked below are worked out from the window's size, so the full size must
        // have arrived first.
        QTRY_COMPARE(f.size(), f.screen()->geometry().size());
        // The picture centred on black.
        QCOMPARE(f.PicDest()->pos(), QPoint((f.width() - 60) / 2, (f.height() - 40) / 2));
        const QImage shot = f.grab().toImage();
        // Two opposite corners, well away from the small centred picture, show only the
        // background.
        QCOMPARE(QColor(shot.pixel(1, 1)), QColor(Qt::black));
        QCOMPARE(QColor(shot.pixel(shot.width() - 2, shot.height() - 2)), QColor(Qt::black));
        // Stepping goes on in full screen.
        QTest::keyClick(f.PicDest(), Qt::Key_Space);
        QCOMPARE(v.Shown(), QStringLiteral("b.bmp"));
        QVERIFY(f.IsFullScreen());
        // The picture is centred anew for its own size, 80 x 50.
        QCOMPARE(f.PicDest()->pos(), QPoint((f.width() - 80) / 2, (f.height() - 50) / 2));

        QTest::keyClick(f.PicDest(), Qt::Key(leaveKey));
        // The first Esc only leaves full screen. In a normal window, as the key table shows, the
        // same key closes the viewer.
        QVERIFY(f.isVisible());
        QVERIFY(!f.IsFullScreen());
        QTRY_VERIFY(!(f.windowState() & Qt::WindowFullScreen));
        if (maximisedBefore) {
            QTRY_COMPARE(f.FormWindowState(), 2);
        } else {
            // The window comes back fitted to the picture now on show, 80 x 50, and not to the 60
            // x 40 it had when F11 was pressed.
            QTRY_COMPARE(f.size(), QSize(80, 50));
            QCOMPARE(f.PicDest()->pos(), QPoint(0, 0));
        }
        // The black background belongs to full screen only and must be taken off again.
        QVERIFY(f.palette().color(QPalette::Window) != QColor(Qt::black));
        // 閉じる in full screen: the next opening is not full screen.
        QTest::keyClick(f.PicDest(), Qt::Key_F11);
        QTRY_VERIFY(f.windowState() & Qt::WindowFullScreen);
        v.Trigger("Close_Form");
        QVERIFY(f.isHidden());
        // The form is the same object as before, so a full-screen mark left over from closing
        // would show up here.
        v.Open("a.bmp");
        QVERIFY(!f.IsFullScreen());
        QTRY_VERIFY(!(f.windowState() & Qt::WindowFullScreen));
    }

    // The fit step: a picture larger than the free area is made to fit it,
    // one that fits stays at 100 %, and + and - leave it for the table's
    // steps either side of the fitted size.
    void fitStep()
    {
        Viewer v({{"big.bmp", {1600, 1000}}, {"small.bmp", {50, 30}}});
        v.Open("big.bmp");
        PictureForm& f = v.F();
        const QSize room = f.LargestClientSize();
        // On a larger screen the picture would need no fitting and the checks below would prove
        // nothing, so the test stops with a clear message.
        QVERIFY2(room.width() < 1600 && room.height() < 1000, "the test screen is too large");
        v.Trigger("ScaleFit");
        QCOMPARE(v.commands->ZoomStep(), kFitStep);
        const QSize fitted = f.PicDest()->size();
        // The smaller of the two ratios decides. In a room of 1000 x 700 they are 0.625 and 0.7,
        // so the picture is shown as 1000 x 625; at 0.7 it would be 1120 wide.
        QVERIFY(fitted.width() <= room.width() && fitted.height() <= room.height());
        // Fitted on the side that limits it, within rounding.
        QVERIFY(qAbs(fitted.width() - room.width()) <= 1 || qAbs(fitted.height() - room.height()) <= 1);
        // The factor reported must be the one used for drawing, since + and - start from it.
        QCOMPARE(fitted, ScaledPictureSize({1600, 1000}, v.commands->ShownFactor()));
        QTRY_COMPARE(f.size(), fitted);
        QVERIFY(f.HScroll1()->isHidden() && f.VScroll1()->isHidden());
        QVERIFY(FrameInside(f, f.AvailableArea()));

        // Stepping keeps the fit, and a small picture is not blown up.
        QTest::keyClick(f.PicDest(), Qt::Key_Space);
        QCOMPARE(v.Shown(), QStringLiteral("small.bmp"));
        QCOMPARE(f.PicDest()->size(), QSize(50, 30));
        QCOMPARE(v.commands->ShownFactor(), 1.0);
        QTest::keyClick(f.PicDest(), Qt::Key_Plus);
        // From a fitted factor of 1.0 the next larger step is 125 %, which is step 4.
        QCOMPARE(v.commands->ZoomStep(), 4);

        QTest::keyClick(f.PicDest(), Qt::Key_Backspace);
        // The plus key above has left the fit step, so it is chosen again for the large picture.
        QTest::keyClick(f.PicDest(), Qt::Key_F);
        const double factor = v.commands->ShownFactor();
        QVERIFY(factor < 1.0);
        QTest::keyClick(f.PicDest(), Qt::Key_Plus);
        QVERIFY(ZoomFactor(v.commands->ZoomStep()) > factor);
        // The step reached is the first one above the fitted factor. From 0.625 that is 75 %, and
        // the step below it, 50 %, is not larger than 0.625.
        QVERIFY(ZoomFactor(v.commands->ZoomStep() - 1) <= factor);
        QTest::keyClick(f.PicDest(), Qt::Key_F);
        QTest::keyClick(f.PicDest(), Qt::Key_Minus);
        QVERIFY(ZoomFactor(v.commands->ZoomStep()) < factor);
        // The same downwards: from 0.625 minus leads to 50 %, and the next step up, 75 %, is not
        // smaller.
        QVERIFY(ZoomFactor(v.commands->ZoomStep() + 1) >= factor);

        // Full screen shows the fitted picture as it is, on black; back in
        // the window it still fits the free area.
        QTest::keyClick(f.PicDest(), Qt::Key_F);
        const QSize fittedAgain = f.PicDest()->size();
        QTest::keyClick(f.PicDest(), Qt::Key_F11);
        QTRY_COMPARE(f.size(), f.screen()->geometry().size());
        // Full screen has more room, but the picture is not fitted again to it.
        QCOMPARE(f.PicDest()->size(), fittedAgain);
        QTest::keyClick(f.PicDest(), Qt::Key_Escape);
        QTRY_COMPARE(f.size(), fittedAgain);
        QVERIFY(FrameInside(f, f.AvailableArea()));
        QCOMPARE(v.commands->ZoomStep(), kFitStep);
    }

    void fitOnOpenSetting_data()
    {
        QTest::addColumn<bool>("on");
        QTest::newRow("off: the marked step") << false;
        QTest::newRow("on: fitted") << true;
    }

    void fitOnOpenSetting()
    {
        QFETCH(bool, on);
        Viewer v({{"big.bmp", {1600, 1000}}});
        // Fitting on opening is off unless the user chooses it.
        QVERIFY(!v.W().State().Options().fitOnOpen);
        // The option is changed after the viewer was built and still counts, so it has to be
        // looked up when a picture is opened.
        v.W().State().Options().fitOnOpen = on;
        v.Open("big.bmp");
        QCOMPARE(v.commands->ZoomStep(), on ? kFitStep : 3);
        // Fitted, the picture is narrower than its 1600 pixels and needs no bar; at 100 % it keeps
        // its width and is scrolled.
        QCOMPARE(v.F().PicDest()->width() < 1600, on);
        QCOMPARE(v.F().HScroll1()->isVisible(), !on);
        QCOMPARE(v.F().MenuAction("ScaleFit")->isChecked(), on);
        // A picture that cannot be opened leaves the step as it was.
        v.Trigger("ScaleChange(1)");
        QVERIFY(QFile::remove(v.folder + "big.bmp"));
        // The listing still holds the deleted file, so opening it is tried and fails with one
        // message. With the option on, the step must not have gone over to fitting by then.
        v.Open("big.bmp");
        QCOMPARE(v.fx.Prompts().Texts().size(), 1);
        QCOMPARE(v.commands->ZoomStep(), 1);
        QVERIFY(v.F().MenuAction("ScaleChange(1)")->isChecked());
    }

    // A picture larger than the window: the wheel scrolls it instead of
    // stepping, and a drag with the left button pans it with the bars.
    void wheelAndDragMoveALargerPicture()
    {
        Viewer v({{"big.bmp", {1600, 1000}}, {"other.bmp", {40, 20}}});
        v.Open("big.bmp");
        PictureForm& f = v.F();
        QVERIFY(f.VScroll1()->isVisible() && f.HScroll1()->isVisible());
        // Turning away from the user moves down the picture, as in other windows, because there is
        // something to scroll.
        v.Wheel(-120);
        QCOMPARE(v.Shown(), QStringLiteral("big.bmp"));
        const int down = f.VScroll1()->value();
        QVERIFY(down > 0);
        // One unit of the bar is 50 twips and the box moves against the bar: at 15 twips to a
        // pixel a value of 3 puts it at y = -10.
        QCOMPARE(f.PicDest()->y(), -qRound(50.0 * down / f.Tpy()));
        v.Wheel(120);
        // An equal turn back ends exactly at the top.
        QCOMPARE(f.VScroll1()->value(), 0);

        // Dragged left and up by 40 pixels: the picture follows, the bars too.
        const QPoint from(200, 200);
        QTest::mousePress(f.PicDest(), Qt::LeftButton, Qt::NoModifier, from);
        // The event names no button as changed but the left one as held down, which is what makes
        // a move a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(40, 40)),
                         QPointF(f.PicDest()->mapToGlobal(from - QPoint(40, 40))), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(f.PicDest(), &move);
        QTest::mouseRelease(f.PicDest(), Qt::LeftButton, Qt::NoModifier, from - QPoint(40, 40));
        // The drag is turned into whole units of the bars. At 15 twips to a pixel a unit is 3.33
        // pixels, so 40 pixels make 12 units.
        const int unitsX = qRound(40 / (50 / f.Tpx())), unitsY = qRound(40 / (50 / f.Tpy()));
        QCOMPARE(f.HScroll1()->value(), unitsX);
        QCOMPARE(f.VScroll1()->value(), unitsY);
        // The box is placed by the bars' values and not by the raw mouse distance, so picture and
        // bars agree even where 40 pixels are no whole number of units.
        QCOMPARE(f.PicDest()->pos(),
                 QPoint(-qRound(50.0 * unitsX / f.Tpx()), -qRound(50.0 * unitsY / f.Tpy())));
        // Letting go of the button after a drag does not step to another picture.
        QCOMPARE(v.Shown(), QStringLiteral("big.bmp"));
        // A double click on the larger picture still maximises.
        QTest::mouseDClick(f.PicDest(), Qt::LeftButton, Qt::NoModifier, from);
        QTRY_COMPARE(f.FormWindowState(), 2);
    }

    // The frame lies inside the free area of the main window's screen when
    // the window opens on a picture larger than that screen, after each
    // refit, and from wherever the user left it.
    void frameInsideTheAvailableArea()
    {
        // In the order of the listing: Space goes from big to tall and on to x_small, and
        // Backspace at the end goes back to tall.
        Viewer v({{"big.bmp", {1600, 1000}}, {"tall.bmp", {300, 1400}}, {"x_small.bmp", {60, 40}}});
        v.Open("big.bmp");
        PictureForm& f = v.F();
        const QRect area = f.screen()->availableGeometry();
        QVERIFY2(area.width() < 1600 && area.height() < 1000, "the test screen is too large");
        // The area is taken from the screen of the main window, not from wherever the viewer
        // happens to be.
        QCOMPARE(f.AvailableArea(), v.W().screen()->availableGeometry());
        QTRY_VERIFY2(FrameInside(f, area), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                          .arg(f.frameGeometry().x())
                                                          .arg(f.frameGeometry().y())
                                                          .arg(f.frameGeometry().width())
                                                          .arg(f.frameGeometry().height())));
        QVERIFY(f.HScroll1()->isVisible() && f.VScroll1()->isVisible());
        // The picture itself is not made smaller; what does not fit is reached with the bars.
        QCOMPARE(f.PicDest()->size(), QSize(1600, 1000));

        QTest::keyClick(f.PicDest(), Qt::Key_Space);
        QCOMPARE(v.Shown(), QStringLiteral("tall.bmp"));
        QTRY_VERIFY(FrameInside(f, area));
        // At 1400 pixels the picture is higher than the area, so the frame takes all of its height
        // and no more.
        QCOMPARE(f.frameGeometry().height(), area.height());
        QVERIFY(f.VScroll1()->isVisible());

        // A fitting picture after the tall one: no bar is left.
        QTest::keyClick(f.PicDest(), Qt::Key_Space);
        QTRY_COMPARE(f.size(), QSize(60, 40));
        QVERIFY(f.HScroll1()->isHidden() && f.VScroll1()->isHidden());
        QVERIFY(FrameInside(f, area));
        // A small window keeps the place the user gave it.
        f.move(area.topLeft() + QPoint(30, 20));
        // The move has to have arrived before the next key, or the refit would work with the old
        // place.
        QTRY_COMPARE(f.pos(), area.topLeft() + QPoint(30, 20));
        QTest::keyClick(f.PicDest(), Qt::Key_Plus);
        // At 125 % the picture is only 75 x 50 and still fits here, so there is no reason to shift
        // the window.
        QTRY_COMPARE(f.pos(), area.topLeft() + QPoint(30, 20));

        // Left near the bottom-right corner, a zoom that grows it brings it back in.
        f.move(area.right() - 70, area.bottom() - 50);
        QTRY_COMPARE(f.pos(), QPoint(area.right() - 70, area.bottom() - 50));
        // The growth comes from stepping back to the tall picture, which at the 125 % set above
        // measures 375 x 1750.
        QTest::keyClick(f.PicDest(), Qt::Key_Backspace);
        QTRY_VERIFY(FrameInside(f, area));
        QCOMPARE(v.Shown(), QStringLiteral("tall.bmp"));
    }

    void rebuiltListingStartsAtZero()
    {
        Viewer v({{"a.bmp", {20, 20}}, {"b.bmp", {30, 20}}, {"c.bmp", {40, 20}}});
        v.Open("c.bmp");
        QCOMPARE(v.commands->ViewerIndex(), 2);
        // Lists the same folder once more. The picture stays on show, but the viewer's index goes
        // back to 0.
        v.W().State().ListFolder(v.folder);
        v.W().ShowListingInGrid();
        QCOMPARE(v.commands->ViewerIndex(), 0);
        // The step counts from the new index and not from the picture shown: from 0 it goes to
        // b.bmp, whereas from c.bmp it would have wrapped to a.bmp.
        v.Trigger("NextPicture");
        QCOMPARE(v.Shown(), QStringLiteral("b.bmp"));
    }

    void steppingInTheRegisteredList()
    {
        Viewer v({{"a.bmp", {20, 20}}, {"b.bmp", {30, 20}}, {"c.bmp", {40, 20}}, {"d.bmp", {50, 20}}});
        // The list belongs to the window's state; the test only fills it.
        RegisteredList* list = v.W().State().Registered();
        // The list keeps itself sorted: a, c, d.
        for (const char* name : {"d.bmp", "a.bmp", "c.bmp"})
            list->Add(v.folder + name);
        QList<int> positions;
        // Collects each position announced, so that the whole sequence of moves can be compared at
        // the end.
        connect(v.commands.get(), &ViewerCommands::registeredPositionChanged, this,
                [&](int p) { positions << p; });
        v.commands->ShowRegistered(2);
        QCOMPARE(v.commands->ViewerSource(), 2);
        // ShowRegistered takes an index from 0, while the position is counted from 1: index 2 is
        // position 3.
        QCOMPARE(v.commands->RegisteredPosition(), 3);
        QCOMPARE(v.Shown(), QStringLiteral("d.bmp"));
        v.Trigger("NextPicture");
        QCOMPARE(v.Shown(), QStringLiteral("a.bmp"));
        // Stepping wraps in this list as it does in the folder, from position 3 to 1 and back
        // again.
        QCOMPARE(v.commands->RegisteredPosition(), 1);
        v.Trigger("PrevPicture");
        QCOMPARE(v.Shown(), QStringLiteral("d.bmp"));
        QCOMPARE(v.commands->RegisteredPosition(), 3);
        v.Trigger("PrevPicture");
        QCOMPARE(v.Shown(), QStringLiteral("c.bmp"));
        // One signal for each picture shown, the wraps included, and none twice.
        QCOMPARE(positions, QList<int>({3, 1, 3, 2}));
        QCOMPARE(v.F().PicDest()->size(), QSize(40, 20));
        // The folder's index is not the list's.
        QCOMPARE(v.commands->ViewerIndex(), 0);
    }

    void maximisedDoubleClickAndRefit()
    {
        Viewer v({{"a.bmp", {120, 80}}});
        v.Open("a.bmp");
        PictureForm& f = v.F();
        QTRY_COMPARE(f.size(), QSize(120, 80));
        QTest::mouseDClick(f.PicDest(), Qt::LeftButton);
        QTRY_VERIFY(f.FormWindowState() == 2);
        QTRY_VERIFY(f.width() > 120);
        // The picture keeps its size; a maximised window only centres it.
        QCOMPARE(f.PicDest()->pos(), QPoint((f.width() - 120) / 2, (f.height() - 80) / 2));
        // A maximised window cannot be fitted to the picture, so the form notes that this is still
        // to be done once it is normal again.
        QVERIFY(f.RefitPending());
        QTest::mouseDClick(f.PicDest(), Qt::LeftButton);
        QTRY_COMPARE(f.FormWindowState(), 0);
        // Fitted to the picture again.
        QTRY_COMPARE(f.size(), QSize(120, 80));
        QCOMPARE(f.PicDest()->pos(), QPoint(0, 0));
        // The refit has been made and the note is cleared, so later resizing by the user is not
        // taken for it.
        QVERIFY(!f.RefitPending());
    }

    void openingWhileMaximisedCentresAndScrolls()
    {
        Viewer v({{"small.bmp", {100, 60}}, {"big.bmp", {1500, 1200}}});
        v.Open("small.bmp");
        PictureForm& f = v.F();
        f.showMaximized();
        QTRY_VERIFY(f.width() > 100);
        const QSize client = f.size();
        // The picture must exceed the window both ways, or the two bars would not be needed.
        QVERIFY2(client.width() < 1500 && client.height() < 1200, "the test screen is too large");
        v.Open("big.bmp");
        QCOMPARE(f.FormWindowState(), 2);
        QCOMPARE(f.size(), client);
        // The formula for centring holds for larger pictures too and then gives a negative place:
        // in a client area of 1000 x 700 it is (-250, -250).
        QCOMPARE(f.PicDest()->pos(), QPoint((client.width() - 1500) / 2, (client.height() - 1200) / 2));
        QVERIFY(f.HScroll1()->isVisible());
        QVERIFY(f.VScroll1()->isVisible());
        // The lower bar ends where the vertical one begins, so the two do not overlap in the
        // corner.
        QCOMPARE(f.HScroll1()->geometry(),
                 QRect(0, client.height() - f.HScroll1()->height(), client.width() - f.VScroll1()->width(),
                       f.HScroll1()->height()));
    }

    void normalWindowFitsTheScreenAtMost()
    {
        Viewer v({{"big.bmp", {1500, 1300}}});
        v.Open("big.bmp");
        PictureForm& f = v.F();
        const QSize screen = f.screen()->availableGeometry().size();
        QVERIFY2(screen.width() < 1500 && screen.height() < 1300, "the test screen is too large");
        QCOMPARE(f.FormWindowState(), 0);
        QTRY_VERIFY(f.width() <= screen.width() && f.height() <= screen.height());
        QCOMPARE(f.PicDest()->size(), QSize(1500, 1300));
        // Unlike in a maximised window, a picture that is too large starts at its top-left corner
        // here.
        QCOMPARE(f.PicDest()->pos(), QPoint(0, 0));
        QVERIFY(f.HScroll1()->isVisible());
        QVERIFY(f.VScroll1()->isVisible());
        // A visible bar must also have somewhere to go.
        QVERIFY(f.HScroll1()->maximum() > 0);
    }

    void scrollBarMaximumAndPosition()
    {
        Viewer v({{"a.bmp", {400, 100}}});
        v.Open("a.bmp");
        PictureForm& f = v.F();
        QTRY_COMPARE(f.size(), QSize(400, 100));
        // The client area narrower than the picture by about 100 twips.
        const int narrower = qRound(100 / f.Tpx());
        f.resize(400 - narrower, 100 + 40);
        QTRY_COMPARE(f.width(), 400 - narrower);
        QVERIFY(f.HScroll1()->isVisible());
        // The window is 40 pixels higher than the picture, so only the width is short.
        QVERIFY(f.VScroll1()->isHidden());
        const double twipsWider = narrower * f.Tpx();
        const double vScrollTwips = f.VScroll1()->width() * f.Tpx();
        // The width of the vertical bar counts even while that bar is hidden. At 15 twips to a
        // pixel, 7 pixels are 105 twips and a bar of 17 pixels is 255; 360 / 50 is 7.2, so the
        // maximum is 7. An exact half goes to the even number.
        QCOMPARE(f.HScroll1()->maximum(), int(std::nearbyint((twipsWider + vScrollTwips) / 50)));
        f.HScroll1()->setValue(2);
        // Two units are 100 twips, so at 15 twips to a pixel the box stands at x = -7.
        QCOMPARE(f.PicDest()->x(), -qRound(100 / f.Tpx()));
        // A picture smaller than the client area sits at the top-left corner.
        v.Trigger("ScaleChange(0)");
        // 400 x 100 at 25 %; the window is fitted again although it was resized by hand before.
        QTRY_COMPARE(f.size(), QSize(100, 25));
        f.resize(300, 200);
        QTRY_COMPARE(f.width(), 300);
        QCOMPARE(f.PicDest()->pos(), QPoint(0, 0));
        QVERIFY(f.HScroll1()->isHidden());
        QVERIFY(f.VScroll1()->isHidden());
    }

    void failuresLeaveTheViewerAsItWas()
    {
        Viewer v({{"a.bmp", {30, 20}}, {"b.bmp", {40, 20}}, {"c.bmp", {50, 20}}});
        v.Open("a.bmp");
        // Kept as the reference for both failures below, which must leave these pixels on show.
        const QImage before = v.commands->DisplayedPicture().picture;
        QVERIFY(QFile::remove(v.folder + "b.bmp"));

        // Stepping onto the deleted file.
        v.Trigger("NextPicture");
        QCOMPARE(v.fx.Prompts().Texts().size(), 1);
        // The whole message is compared, with the full path in it, so that the user learns which
        // file is missing.
        QVERIFY2(v.fx.Prompts().Texts().at(0) ==
                     "原寸表示  ファイル '" + v.folder + "b.bmp' が見つかりません。",
                 qPrintable(v.fx.Prompts().Texts().at(0)));
        QCOMPARE(v.Shown(), QStringLiteral("a.bmp"));
        // The index may only move on once the new picture has been loaded; otherwise the next step
        // would start from a file that was never shown.
        QCOMPARE(v.commands->ViewerIndex(), 0);
        QVERIFY(SamePixels(v.commands->DisplayedPicture().picture, before));

        // Zooming a picture that is gone now.
        QVERIFY(QFile::remove(v.folder + "a.bmp"));
        // Zooming goes back to the file, so it fails once the file is gone, even though the
        // picture is still on show.
        v.Trigger("Scale_Up");
        QCOMPARE(v.fx.Prompts().Texts().size(), 2);
        QVERIFY(v.fx.Prompts().Texts().at(1).startsWith("原寸表示  "));
        // The mark stays on 100 %, in keeping with the picture that is still shown.
        QVERIFY(v.F().MenuAction("ScaleChange(3)")->isChecked());
        QVERIFY(SamePixels(v.commands->DisplayedPicture().picture, before));

        // Opening it from the grid while hidden: the window stays hidden, the
        // caption names the file.
        v.Trigger("Close_Form");
        // The listing was not rebuilt, so the deleted file still has its cell.
        v.Open("b.bmp");
        QCOMPARE(v.fx.Prompts().Texts().size(), 3);
        QVERIFY(v.fx.Prompts().Texts().at(2).startsWith("原寸表示  "));
        QVERIFY(v.F().isHidden());
        QCOMPARE(v.Shown(), QStringLiteral("b.bmp"));
        // The box's picture would be made again from its file, which is gone
        // too: asking for it is refused, not answered with stale pixels.
        QVERIFY_THROWS_EXCEPTION(TarnivoError, v.commands->DisplayedPicture());
    }

    void changedFileIsReadAgain()
    {
        Viewer v({{"a.bmp", {30, 20}}, {"b.bmp", {40, 20}}});
        v.Open("a.bmp");
        v.Trigger("NextPicture");
        // After this b.bmp has been shown once and left again, so a copy of the old file may still
        // be at hand when it changes.
        v.Trigger("PrevPicture");
        QCOMPARE(v.F().PicDest()->size(), QSize(30, 20));
        // The file changes under the same name: size and time differ.
        QVERIFY(WritePicture(Gradient({33, 21}), v.folder + "b.bmp"));
        v.Trigger("NextPicture");
        // The old picture was 40 x 20, so the size alone shows whether the file was read again.
        QCOMPARE(v.F().PicDest()->size(), QSize(33, 21));
        QVERIFY(SamePixels(v.commands->DisplayedPicture().picture, Gradient({33, 21})));
    }
};

// Real windows are shown and sent events, so the full widget application is needed here.
QTEST_MAIN(TestViewer)
#include "tst_viewer.moc"
