/*
 * Drives a real thumbnail grid over small temporary files and checks what keys, clicks, tooltips
 * and drags do to it. A helper writes the files, lists and sorts them; the grid is then shown,
 * loaded and laid out, and events go to its inner area, which needs the focus for keys. Results
 * are read from the current cell, the selection, the scroll bar, the signals or grabbed pixels.
 * The grid is made anew and the listing emptied between tests, and cell numbers follow the sorted
 * names.
 */
#include "TestGridStyle.h"
#include "browse/CellDrag.h"
#include "browse/FolderListing.h"
#include "browse/GridKeys.h"
#include "browse/ThumbnailGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QFile>
#include <QHelpEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolTip>
#include <QUrl>
#include <QtTest>

namespace {

using namespace TestGrid;

// "S+Down,C+Space,End": keys with Shift (S+) or Ctrl (C+).
struct KeyStep
{
    Qt::Key key;
    Qt::KeyboardModifiers mods;
};

// Splits at commas and strips modifier prefixes from the front, so S+Down gives Shift with Down. A
// name not in the table becomes Key_unknown, which keyTable refuses before it sends the key.
QList<KeyStep> ParseKeys(const QString& text)
{
    static const QHash<QString, Qt::Key> names = {
        {"Up", Qt::Key_Up},       {"Down", Qt::Key_Down},     {"Left", Qt::Key_Left},
        {"Right", Qt::Key_Right}, {"Home", Qt::Key_Home},     {"End", Qt::Key_End},
        {"PgUp", Qt::Key_PageUp}, {"PgDn", Qt::Key_PageDown}, {"Space", Qt::Key_Space},
        {"A", Qt::Key_A},
    };
    QList<KeyStep> steps;
    for (QString part : text.split(',', Qt::SkipEmptyParts)) {
        Qt::KeyboardModifiers mods;
        while (part.size() > 2 && part[1] == '+') {
            mods |= part[0] == 'S' ? Qt::ShiftModifier : Qt::ControlModifier;
            part = part.mid(2);
        }
        steps.append({names.value(part, Qt::Key_unknown), mods});
    }
    return steps;
}

QList<int> Range(int from, int to)
{
    QList<int> r;
    for (int i = from; i <= to; ++i)
        r.append(i);
    return r;
}

} // namespace

// The grid driven from the keyboard: the current cell, the selection and the
// paging that the keys give, the keys that run commands, typed names; and
// captions that are cut in the middle, their tooltips and what a drag of
// cells carries for other programs.
class TestGridKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void keyTable_data();
    void keyTable();
    void moveTargets_data();
    void moveTargets();
    void currentCellKeptInView();
    void statusLineFollowsKeys();
    void commandKeys();
    void typedLettersFindNextName();
    void focusFrameOnCurrentCell();
    void clickAndTabGiveFocus();
    void accessibleFocusFollowsKeys();

    void elision_data();
    void elision();
    void paintedCaptionIsElided();
    void tooltipShowsWholeCaption();

    void dragDataForOtherPrograms();
    void droppedLocalFiles();

private:
    void MakeFiles(const QStringList& names);
    void Show(int count, QSize size);
    void ShowNames(const QStringList& names, QSize size = QSize(800, 400));
    QWidget* Area() const { return grid_->VisibleArea(); }
    // Clicks 3 pixels inside the frame's top left corner. The cell has to be laid out and scrolled
    // into view, since the click goes to a point and not to a cell.
    void Click(int i)
    {
        QTest::mouseClick(Area(), Qt::LeftButton, {}, grid_->FrameRect(i).topLeft() + QPoint(3, 3));
    }

    QTemporaryDir* dir_ = nullptr;
    FolderListing listing_;
    ThumbnailGrid* grid_ = nullptr;
};

void TestGridKeys::init()
{
    // Fixes how numbers and dates are written, whatever the locale of the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Typed letters belong to one name however slowly the test machine runs.
    QApplication::setKeyboardInputInterval(600000);
    grid_ = new ThumbnailGrid;
    grid_->SetStyle(Style());
    grid_->SetListing(&listing_);
}

void TestGridKeys::cleanup()
{
    // The grid goes before the listing is emptied, as it was given a pointer to that listing.
    // Setting dir_ to null keeps the delete in the next MakeFiles from freeing the same folder
    // twice.
    delete grid_;
    delete dir_;
    dir_ = nullptr;
    listing_.Clear();
}

// Replaces the temporary folder and fills it with files of one byte, a size the tooltip test
// counts on. The sort makes cell numbers follow the names, not the order in which the names are
// passed.
void TestGridKeys::MakeFiles(const QStringList& names)
{
    delete dir_;
    dir_ = new QTemporaryDir;
    for (const QString& n : names) {
        QFile f(dir_->path() + '/' + n);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    ListFolderFiles(listing_, dir_->path() + QLatin1Char('/'));
    SortListing(listing_, SortKey::Name, SortOrder::Ascending);
}

void TestGridKeys::ShowNames(const QStringList& names, QSize size)
{
    MakeFiles(names);
    grid_->resize(size);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_));
    // Loading and layout wait until the window is exposed with its size, because rows and columns
    // depend on it. Focus comes last, so that the keys reach the area.
    grid_->LoadGridCells();
    grid_->LayoutGrid();
    Area()->setFocus();
}

void TestGridKeys::Show(int count, QSize size)
{
    QStringList names;
    // Three digits with leading zeros make name order equal number order: cell 12 is p012.jpg.
    // Without them p10 could come before p2.
    for (int i = 0; i < count; ++i)
        names.append(QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
    ShowNames(names, size);
}

// Cells run down each column first, so with 3 rows cell i is in column i / 3 and row i % 3: cell
// 20 is column 6, row 2. Right and Left therefore change the number by the row count, Down and Up
// by one.
void TestGridKeys::keyTable_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("height"); // pixels: 400 gives 3 rows, 600 gives 5
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("start"); // the cell clicked first, -1 for none
    QTest::addColumn<QString>("keys");
    QTest::addColumn<int>("current");
    QTest::addColumn<QList<int>>("selected");

    // 40 cells in 3 rows: 14 columns, the last holding cell 39 alone; 8
    // columns fit the 800-pixel width.
    QTest::newRow("down") << 40 << 400 << 3 << 0 << "Down" << 1 << QList<int>{1};
    QTest::newRow("down at a column's foot stays") << 40 << 400 << 3 << 2 << "Down" << 2 << QList<int>{2};
    QTest::newRow("up at a column's head stays") << 40 << 400 << 3 << 3 << "Up" << 3 << QList<int>{3};
    QTest::newRow("up") << 40 << 400 << 3 << 4 << "Up" << 3 << QList<int>{3};
    QTest::newRow("right crosses a column") << 40 << 400 << 3 << 1 << "Right" << 4 << QList<int>{4};
    // Cell 37 is column 12, row 1, but column 13 has only row 0; the move ends on the last cell
    // instead of staying.
    QTest::newRow("right into a short column") << 40 << 400 << 3 << 37 << "Right" << 39 << QList<int>{39};
    QTest::newRow("right at the last column stays")
        << 40 << 400 << 3 << 39 << "Right" << 39 << QList<int>{39};
    QTest::newRow("left") << 40 << 400 << 3 << 4 << "Left" << 1 << QList<int>{1};
    QTest::newRow("left at the first column stays") << 40 << 400 << 3 << 1 << "Left" << 1 << QList<int>{1};
    QTest::newRow("home") << 40 << 400 << 3 << 20 << "Home" << 0 << QList<int>{0};
    QTest::newRow("end") << 40 << 400 << 3 << 5 << "End" << 39 << QList<int>{39};
    QTest::newRow("page down: 8 columns on") << 40 << 400 << 3 << 1 << "PgDn" << 25 << QList<int>{25};
    // Cell 31 is column 10, row 1. Eight columns on would be 18, so the move is held to column 13
    // and ends on its only cell, 39.
    QTest::newRow("page down past the end") << 40 << 400 << 3 << 31 << "PgDn" << 39 << QList<int>{39};
    QTest::newRow("page up: 8 columns back") << 40 << 400 << 3 << 31 << "PgUp" << 7 << QList<int>{7};
    // Held to column 0 while the row is kept: cell 4 is in row 1 and lands on 1, not on 0.
    QTest::newRow("page up before the start") << 40 << 400 << 3 << 4 << "PgUp" << 1 << QList<int>{1};
    QTest::newRow("5 rows: down") << 12 << 600 << 5 << 3 << "Down" << 4 << QList<int>{4};
    QTest::newRow("5 rows: right") << 12 << 600 << 5 << 3 << "Right" << 8 << QList<int>{8};
    QTest::newRow("5 rows: right into a short column")
        << 12 << 600 << 5 << 9 << "Right" << 11 << QList<int>{11};
    QTest::newRow("no current: down takes the first") << 40 << 400 << 3 << -1 << "Down" << 0 << QList<int>{0};
    QTest::newRow("no current: end takes the last") << 40 << 400 << 3 << -1 << "End" << 39 << QList<int>{39};
    // The clicked cell is the anchor. Shift selects from it to the current cell and replaces the
    // earlier range, so going back shrinks it again.
    QTest::newRow("shift extends down") << 40 << 400 << 3 << 0 << "S+Down,S+Down" << 2 << Range(0, 2);
    QTest::newRow("shift extends across") << 40 << 400 << 3 << 1 << "S+Right" << 4 << Range(1, 4);
    QTest::newRow("shift back to the anchor")
        << 40 << 400 << 3 << 1 << "S+Right,S+Left" << 1 << QList<int>{1};
    QTest::newRow("shift before the anchor") << 40 << 400 << 3 << 4 << "S+Left,S+Up" << 0 << Range(0, 4);
    QTest::newRow("ctrl moves the focus only") << 40 << 400 << 3 << 0 << "C+Down" << 1 << QList<int>{0};
    QTest::newRow("ctrl+space adds the focused cell")
        << 40 << 400 << 3 << 0 << "C+Down,C+Down,C+Space" << 2 << QList<int>{0, 2};
    QTest::newRow("ctrl+space takes it away") << 40 << 400 << 3 << 0 << "C+Space" << 0 << QList<int>{};
    // The two Ctrl moves carry the focus to 2 without moving the anchor from 0. Right then gives
    // 5, and the whole of 0 to 5 is selected.
    QTest::newRow("shift after ctrl extends from the anchor")
        << 40 << 400 << 3 << 0 << "C+Down,C+Down,S+Right" << 5 << Range(0, 5);
    QTest::newRow("a plain move after ctrl selects alone")
        << 40 << 400 << 3 << 0 << "C+Down,C+Space,Down" << 2 << QList<int>{2};
    QTest::newRow("ctrl+a selects all") << 40 << 400 << 3 << 4 << "C+A" << 39 << Range(0, 39);
}

void TestGridKeys::keyTable()
{
    QFETCH(int, count);
    QFETCH(int, height);
    QFETCH(int, rows);
    QFETCH(int, start);
    QFETCH(QString, keys);
    QFETCH(int, current);
    QFETCH(QList<int>, selected);

    Show(count, QSize(800, height));
    // The expected numbers hold only for this layout, so rows and page width are checked before
    // any key is sent.
    QCOMPARE(grid_->Layout().rows, rows);
    QCOMPARE(grid_->PageColumns(), 8);
    if (start >= 0) {
        // start / rows is the column of the cell, which is scrolled into view so that the click
        // can hit it: cell 31 with 3 rows asks for column 10.
        grid_->SetScrollValue(start / rows);
        Click(start);
        QCOMPARE(grid_->CurrentCell(), start);
    }
    QVERIFY(Area()->hasFocus());
    for (const KeyStep& step : ParseKeys(keys)) {
        QVERIFY(step.key != Qt::Key_unknown);
        QTest::keyClick(Area(), step.key, step.mods);
    }
    QCOMPARE(grid_->CurrentCell(), current);
    QCOMPARE(grid_->Label25(), current + 1);
    QCOMPARE(grid_->Cells().SelectedIndices(), selected);
}

// Edge cases that a shown grid hardly reaches, put to GridMoveTarget directly. Here -1 means no
// cell, both as input and as answer.
void TestGridKeys::moveTargets_data()
{
    QTest::addColumn<int>("move");
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("target");
    QTest::newRow("empty grid") << int(GridMove::Down) << -1 << 0 << 3 << -1;
    QTest::newRow("no rows counts as one") << int(GridMove::Right) << 2 << 5 << 0 << 3;
    QTest::newRow("one row: down stays") << int(GridMove::Down) << 2 << 5 << 1 << 2;
    QTest::newRow("one column: right stays") << int(GridMove::Right) << 1 << 3 << 10 << 1;
    // Cell 50 of 5 counts as no current cell, so the move takes the first. Cutting it back to cell
    // 4 would have given 3 for Up.
    QTest::newRow("current beyond the listing") << int(GridMove::Up) << 50 << 5 << 3 << 0;
}

void TestGridKeys::moveTargets()
{
    QFETCH(int, move);
    QFETCH(int, current);
    QFETCH(int, count);
    QFETCH(int, rows);
    QFETCH(int, target);
    QCOMPARE(GridMoveTarget(GridMove(move), current, count, rows, 4), target);
}

void TestGridKeys::currentCellKeptInView()
{
    Show(40, QSize(800, 400));
    QScrollBar* bar = grid_->ScrollBar();
    QVERIFY(bar->isVisible());
    Click(0);
    QTest::keyClick(Area(), Qt::Key_End);
    // Column 13 is the last of the 8 shown.
    QCOMPARE(bar->value(), qMin(bar->maximum(), 13 - 8 + 1));
    QVERIFY(grid_->FrameRect(39).right() < Area()->width());
    QVERIFY(grid_->FrameRect(39).left() >= 0);
    QTest::keyClick(Area(), Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
    // Eight steps from column 0 lead to column 8, cell 24, one past the 8 columns shown, so the
    // view moves by just one. The step back to column 7 is still in view and leaves the bar alone.
    for (int k = 0; k < 8; ++k)
        QTest::keyClick(Area(), Qt::Key_Right);
    QCOMPARE(grid_->CurrentCell(), 24);
    QCOMPARE(bar->value(), 1);
    QTest::keyClick(Area(), Qt::Key_Left);
    QCOMPARE(bar->value(), 1);
}

void TestGridKeys::statusLineFollowsKeys()
{
    ShowNames({"a.jpg", "b.jpg", "c.jpg"});
    QSignalSpy status(grid_, &ThumbnailGrid::statusTextChanged);
    // With no current cell the first Down takes cell 0 and the second moves to b.jpg; each sends
    // the status text once.
    QTest::keyClick(Area(), Qt::Key_Down);
    QTest::keyClick(Area(), Qt::Key_Down);
    QCOMPARE(status.count(), 2);
    QVERIFY(status.last().at(0).toString().startsWith(QStringLiteral("b.jpg│")));
}

// The grid answers Enter, Delete and F2 with signals. The last count shows that Delete and F2 open
// nothing, and a single click does not open either.
void TestGridKeys::commandKeys()
{
    Show(6, QSize(800, 400));
    QSignalSpy open(grid_, &ThumbnailGrid::cellActivated);
    QSignalSpy remove(grid_, &ThumbnailGrid::deleteRequested);
    QSignalSpy rename(grid_, &ThumbnailGrid::renameRequested);
    // Nothing current yet: Enter has nothing to open.
    QTest::keyClick(Area(), Qt::Key_Return);
    QCOMPARE(open.count(), 0);
    Click(4);
    QTest::keyClick(Area(), Qt::Key_Return);
    QTest::keyClick(Area(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(open.count(), 2);
    QCOMPARE(open.at(0).at(0).toInt(), 4);
    QCOMPARE(open.at(1).at(0).toInt(), 4);
    // No thumbnail made: Enter opens all the same.
    QVERIFY(!grid_->Cells().HasPicture(4));
    QTest::keyClick(Area(), Qt::Key_Delete);
    QCOMPARE(remove.count(), 1);
    QTest::keyClick(Area(), Qt::Key_F2);
    QCOMPARE(rename.count(), 1);
    QCOMPARE(open.count(), 2);
}

// The listing is sorted without regard to case, which puts Banana.jpg at 1, between apple and
// berry. The long input interval set in init joins typed letters into one name until a click ends
// it.
void TestGridKeys::typedLettersFindNextName()
{
    ShowNames({"apple.jpg", "Banana.jpg", "berry.jpg", "blue.jpg", "cherry.jpg"});
    QTest::keyClicks(Area(), "bl");
    QCOMPARE(grid_->CurrentCell(), 3);
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>{3});
    // A click starts a new name; one letter looks from the next cell on,
    // without regard to case, round past the end.
    Click(1);
    QTest::keyClicks(Area(), "b");
    QCOMPARE(grid_->CurrentCell(), 2);
    Click(3);
    QTest::keyClicks(Area(), "b");
    QCOMPARE(grid_->CurrentCell(), 1);
    // A longer prefix may stay on the current cell.
    Click(0);
    QTest::keyClicks(Area(), "ap");
    QCOMPARE(grid_->CurrentCell(), 0);
    // No name starts so: nothing moves.
    Click(2);
    QTest::keyClicks(Area(), "zz");
    QCOMPARE(grid_->CurrentCell(), 2);
}

void TestGridKeys::focusFrameOnCurrentCell()
{
    Show(6, QSize(800, 400));
    Click(4);
    const QRect frame = grid_->FrameRect(4);
    // Grabs the whole area and cuts out the cell, so both pictures show the same place and differ
    // only in what the focus adds.
    auto framePixels = [&] {
        const QImage shot = Area()->grab().toImage();
        return shot.copy(frame);
    };
    const QImage focused = framePixels();
    Area()->clearFocus();
    QTRY_VERIFY(!Area()->hasFocus());
    const QImage unfocused = framePixels();
    QVERIFY(focused != unfocused);
    // Only the current cell carries it.
    Area()->setFocus();
    QTRY_VERIFY(Area()->hasFocus());
    const QImage other = Area()->grab().toImage().copy(grid_->FrameRect(3));
    Area()->clearFocus();
    QTRY_VERIFY(!Area()->hasFocus());
    QCOMPARE(Area()->grab().toImage().copy(grid_->FrameRect(3)), other);
}

void TestGridKeys::clickAndTabGiveFocus()
{
    QWidget window;
    auto* before = new QPushButton(QStringLiteral("before"), &window);
    grid_->setParent(&window);
    grid_->move(0, 40);
    MakeFiles({"a.jpg", "b.jpg"});
    grid_->resize(800, 400);
    window.resize(800, 450);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    grid_->LoadGridCells();
    grid_->LayoutGrid();
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QVERIFY(Area()->hasFocus());
    before->setFocus();
    Click(1);
    QVERIFY(Area()->hasFocus());
    // The grid was made a child of the window, which is destroyed on return and would delete it.
    // It has to be taken out first, because cleanup deletes it as well.
    grid_->setParent(nullptr);
}

void TestGridKeys::accessibleFocusFollowsKeys()
{
    Show(6, QSize(800, 400));
    Click(1);
    QTest::keyClick(Area(), Qt::Key_Down);
    QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(Area());
    QVERIFY(sheet);
    QList<int> focused;
    // Accessible children are counted from the first visible cell, so child k is cell k +
    // FirstVisibleCell(). Clicking 1 and pressing Down must give exactly one focused child, cell
    // 2.
    for (int k = 0; k < sheet->childCount(); ++k)
        if (QAccessibleInterface* cell = sheet->child(k); cell && cell->state().focused)
            focused.append(k + grid_->FirstVisibleCell());
    QCOMPARE(focused, QList<int>{2});
    Area()->clearFocus();
    QTRY_VERIFY(!Area()->hasFocus());
    QVERIFY(!sheet->child(2 - grid_->FirstVisibleCell())->state().focused);
}

// The width is given in average characters and turned into pixels with the font in use. start and
// end are the least that must remain; more may be kept.
void TestGridKeys::elision_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("chars"); // the width, in average characters
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::newRow("long photo name") << "fallsbythewater_2560x1440.jpg" << 14 << "fal"
                                     << ".jpg";
    QTest::newRow("long extension kept") << "a_very_long_drawing_name.jpeg" << 12 << "a_"
                                         << ".jpeg";
    QTest::newRow("narrow: first letter and extension") << "waterfall_sunset_long.webp" << 11 << "w"
                                                        << ".webp";
    QTest::newRow("no extension") << "README_without_any_extension_at_all" << 12 << "REA"
                                  << "";
    QTest::newRow("a date is no name") << "2023/01/02 3:04:05 PM" << 9 << "20"
                                       << "";
}

void TestGridKeys::elision()
{
    QFETCH(QString, line);
    QFETCH(int, chars);
    QFETCH(QString, start);
    QFETCH(QString, end);
    const QFont font(QStringLiteral("IPAPGothic"), 9);
    const QFontMetrics fm(font);
    const int width = fm.averageCharWidth() * chars;
    // Makes sure that the line really is too long; one that fits is returned whole and would fail
    // the checks below.
    QVERIFY(fm.horizontalAdvance(line) > width);
    const QString cut = ElideCaptionLine(line, fm, width);
    QVERIFY2(fm.horizontalAdvance(cut) <= width, qPrintable(cut));
    QVERIFY2(cut.startsWith(start), qPrintable(cut));
    QVERIFY2(cut.endsWith(end), qPrintable(cut));
    QCOMPARE(cut.count(QChar(0x2026)), 1);
    QVERIFY(cut.size() < line.size());
    // A line that fits stays whole.
    QCOMPARE(ElideCaptionLine(line, fm, fm.horizontalAdvance(line)), line);
}

void TestGridKeys::paintedCaptionIsElided()
{
    // A cell whose name is too long is painted exactly as a cell whose name
    // is the elided text: start, "…", end and extension, nothing cut off.
    const QString longName = QStringLiteral("fallsbythewater_2560x1440_and_more.jpg");
    const QFontMetrics fm(grid_->Style().captionFont);
    // Font and width are taken from the grid's own style, with twips turned into pixels, so the
    // cut made here matches the one in painting. The check of CaptionRect further down confirms
    // the width.
    const int width = qRound(grid_->Style().captionWidth / grid_->Style().twipsPerPixelX);
    const QString shortName = ElideCaptionLine(longName, fm, width);
    QVERIFY(shortName != longName);
    QVERIFY(shortName.startsWith(QStringLiteral("fa")));
    QVERIFY(shortName.endsWith(QStringLiteral(".jpg")));
    ShowNames({longName, shortName}, QSize(800, 400));
    QCOMPARE(listing_.Count(), 2);
    QCOMPARE(grid_->CaptionRect(0).width(), width);
    Area()->clearFocus();
    const QImage shot = Area()->grab().toImage();
    QCOMPARE(shot.copy(grid_->CaptionRect(0)), shot.copy(grid_->CaptionRect(1)));
}

void TestGridKeys::tooltipShowsWholeCaption()
{
    const QString longName = QStringLiteral("fallsbythewater_2560x1440_and_more.jpg");
    MakeFiles({longName, "x.jpg"});
    GridStyle style = Style();
    // A second caption line with the size is turned on and the caption height set along with it.
    // The style is set before the cells are loaded.
    style.captionItems.fileSize = true;
    style.captionHeight = 540;
    grid_->SetStyle(style);
    grid_->resize(800, 400);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_));
    grid_->LoadGridCells();
    grid_->LayoutGrid();
    QCOMPARE(grid_->ToolTipText(0), longName + QStringLiteral("\n1 ﾊﾞｲﾄ"));

    const QPoint at = grid_->CaptionRect(0).center();
    QHelpEvent help(QEvent::ToolTip, at, Area()->mapToGlobal(at));
    QApplication::sendEvent(Area(), &help);
    QTRY_COMPARE(QToolTip::text(), longName + QStringLiteral("\n1 ﾊﾞｲﾄ"));
    // Over no cell there is none.
    const QPoint empty(Area()->width() - 5, Area()->height() - 5);
    QHelpEvent none(QEvent::ToolTip, empty, Area()->mapToGlobal(empty));
    QApplication::sendEvent(Area(), &none);
    QTRY_VERIFY(QToolTip::text().isEmpty() || !QToolTip::isVisible());
}

void TestGridKeys::dragDataForOtherPrograms()
{
    CellDragData data;
    data.sourceFolder = QStringLiteral("/pics/日本/");
    data.draggedCell = 2;
    data.selectedCells = {0, 2};
    data.filePaths = {QStringLiteral("/pics/日本/a b.jpg"), QStringLiteral("/pics/日本/c#1.jpg")};
    std::unique_ptr<QMimeData> mime(MakeCellDragMimeData(data));
    QVERIFY(mime->hasFormat(QString::fromLatin1(CellDragMimeType)));
    QCOMPARE(mime->urls(),
             QList<QUrl>({QUrl::fromLocalFile(data.filePaths[0]), QUrl::fromLocalFile(data.filePaths[1])}));
    QVERIFY(mime->formats().contains(QStringLiteral("text/uri-list")));
    // The first line names the action and one address per line follows, with no newline at the
    // end. Japanese letters are percent-encoded as UTF-8, the space becomes %20 and the # becomes
    // %23, since a bare # would start a fragment.
    const QByteArray copied = mime->data(QString::fromLatin1(GnomeCopiedFilesMimeType));
    QCOMPARE(copied, QByteArray("copy\nfile:///pics/%E6%97%A5%E6%9C%AC/a%20b.jpg\n"
                                "file:///pics/%E6%97%A5%E6%9C%AC/c%231.jpg"));
    // The program's own data reads back as before.
    CellDragData back;
    QVERIFY(ReadCellDragMimeData(mime.get(), back));
    QCOMPARE(back.sourceFolder, data.sourceFolder);
    QCOMPARE(back.selectedCells, data.selectedCells);

    // The grid's drag lists the selected cells' files and proposes a copy.
    Show(6, QSize(800, 400));
    Click(1);
    QTest::mouseClick(Area(), Qt::LeftButton, Qt::ControlModifier,
                      grid_->FrameRect(3).topLeft() + QPoint(3, 3));
    grid_->Cells().SetPicture(3, QImage(40, 40, QImage::Format_RGB32));
    QList<QUrl> urls;
    Qt::DropAction proposed = Qt::IgnoreAction;
    Qt::DropActions actions;
    // A drag runs its own event loop and blocks until it ends, so the check is queued beforehand.
    // The timer fires inside that loop, copies what the drag offers and presses Escape to end it.
    QTimer::singleShot(0, Area(), [&] {
        if (QDrag* drag = Area()->findChild<QDrag*>()) {
            urls = drag->mimeData()->urls();
            proposed = drag->defaultAction();
            actions = drag->supportedActions();
        }
        QTest::keyClick(Area(), Qt::Key_Escape);
    });
    const QPoint on = grid_->FrameRect(3).center();
    QTest::mousePress(Area(), Qt::LeftButton, {}, on);
    // The left button is given as held down, which is what makes this move a drag. The selection
    // of 1 and 3 has to survive the plain press on 3.
    QMouseEvent move(QEvent::MouseMove, on + QPoint(1, 0), Area()->mapToGlobal(on + QPoint(1, 0)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(Area(), &move);
    QTRY_COMPARE(urls.size(), 2);
    QCOMPARE(urls, QList<QUrl>({QUrl::fromLocalFile(listing_.FullPath(1)),
                                QUrl::fromLocalFile(listing_.FullPath(3))}));
    QCOMPARE(proposed, Qt::CopyAction);
    QCOMPARE(actions, Qt::CopyAction | Qt::MoveAction);
    QTest::mouseRelease(Area(), Qt::LeftButton, {}, on);
}

void TestGridKeys::droppedLocalFiles()
{
    MakeFiles({"a.jpg", "b.jpg"});
    QVERIFY(QDir(dir_->path()).mkdir("sub"));
    const QString a = dir_->path() + "/a.jpg", b = dir_->path() + "/b.jpg";
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(b), QUrl(QStringLiteral("https://example.org/x.jpg")),
                  QUrl::fromLocalFile(dir_->path() + "/sub"), QUrl::fromLocalFile(dir_->path() + "/gone.jpg"),
                  QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    // The order of the drop is kept and b.jpg counts once. The web address, the folder and the
    // missing file are left out.
    QCOMPARE(DroppedLocalFiles(&mime), QStringList({b, a}));
    QMimeData text;
    text.setText(a);
    QCOMPARE(DroppedLocalFiles(&text), QStringList());
}

QTEST_MAIN(TestGridKeys)
#include "tst_gridkeys.moc"
