/*
 * Drives a real ThumbnailGrid with simulated mouse, wheel and accessibility calls, and checks its
 * selection, geometry, signals and painted pixels. Most tests start with Show, which writes files
 * to a temporary folder, lists them into listing_ and then has the grid load its cells and lay
 * them out. The grid works on listing_ through a pointer, so a test that lists another folder must
 * call LoadGridCells and LayoutGrid again before looking at the result. Painting is checked on a
 * grabbed image of the visible area, in the same coordinates as FrameRect and CaptionRect.
 */
#include "TestGridStyle.h"
#include "browse/CellCaption.h"
#include "browse/CellDrag.h"
#include "browse/CellPictureSource.h"
#include "browse/FolderListing.h"
#include "browse/ThumbnailGrid.h"
#include "platform/ColorNumber.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDrag>
#include <QFile>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace TestGrid;

QImage Filled(int w, int h, QColor c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Notes each cell index the grid asks for, in order and with repeats, and answers with a blue 40 x
// 30 picture. Blue in a grabbed image thus shows that the picture came from here.
class RecordingSource : public CellPictureSource
{
public:
    QImage CellPicture(int i) override
    {
        asked.append(i);
        return Filled(40, 30, Qt::blue);
    }
    QList<int> asked;
};

} // namespace

// Each test gets a new grid and folder from init, while listing_ is one member that lives through
// the whole run and is emptied in cleanup.
class TestThumbnailGrid : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void namedControls();
    void cellsFollowTheListing();
    void shiftClickSelectsRange();
    void shiftClickWithoutAnchorSelectsNothing();
    void ctrlClickNeverDeselects();
    void plainClickOnSelectedKeepsOthersUntilRelease();
    void rightClick_data();
    void rightClick();
    void selectAll_data();
    void selectAll();
    void statusLineOfMouseDown();
    void fewerCellsAfterMore();
    void emptyFolderHidesSheetAndScrollBar();
    void scrollBarPagesColumns();
    void tooLowForOneRow();
    void paintsPictureCentredAndCut();
    void paintsStaleFrameAndSelectedCaption();
    void pictureSourceAskedForVisibleCellsOnly();
    void doubleClickOnPictureOpens();
    void dragCarriesSelectedCells();
    void accessibleCells();
    void colourNumbers_data();
    void colourNumbers();

private:
    void MakeFiles(int count);
    void Show(int count, QSize size = QSize(800, 600));
    // Three pixels in from the corner is past the two-pixel bevel and still outside a small
    // centred picture: one of 40 x 30 starts at (20, 25) in the frame.
    QPoint FramePoint(int i) const { return grid_->FrameRect(i).topLeft() + QPoint(3, 3); }
    QPoint CaptionPoint(int i) const { return grid_->CaptionRect(i).center(); }
    // Odd cells are clicked on their caption, even ones on their frame.
    QPoint ClickPoint(int i) const { return i % 2 ? CaptionPoint(i) : FramePoint(i); }
    void Click(int i, Qt::KeyboardModifiers mods = {}, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(grid_->VisibleArea(), button, mods, ClickPoint(i));
    }
    // Both ends are included. With to below from the list is empty, so Range(0, -1) is the right
    // expectation for an empty listing.
    QList<int> Range(int from, int to) const
    {
        QList<int> r;
        for (int i = from; i <= to; ++i)
            r.append(i);
        return r;
    }
    QImage Grab() const { return grid_->VisibleArea()->grab().toImage(); }

    // Owned here and replaced by MakeFiles, which is why it is a pointer: a QTemporaryDir removes
    // its folder when it is deleted.
    QTemporaryDir* dir_ = nullptr;
    FolderListing listing_;
    ThumbnailGrid* grid_ = nullptr;
};

void TestThumbnailGrid::init()
{
    // The expected status text has an American date, 1/2/23 3:04:05 AM, so the locale must not
    // come from the machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dir_ = new QTemporaryDir;
    grid_ = new ThumbnailGrid;
    grid_->SetStyle(Style());
    grid_->SetListing(&listing_);
}

void TestThumbnailGrid::cleanup()
{
    // The grid goes first because it still points to listing_, which is cleared last.
    delete grid_;
    delete dir_;
    listing_.Clear();
}

// count real files p000.jpg ... listed and sorted by name.
void TestThumbnailGrid::MakeFiles(int count)
{
    // The new folder is filled and listed before the old one is deleted, so listing_ does not name
    // a folder that is already gone. The grid itself is not told; that is left to the caller.
    QTemporaryDir* fresh = new QTemporaryDir;
    for (int i = 0; i < count; ++i) {
        QFile f(fresh->path() + QStringLiteral("/p%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The size follows the index, so a test can tell files apart by it: p005.jpg has 500 bytes
        // and p000.jpg is empty. The content is filler and no picture.
        f.write(QByteArray(i * 100, 'x'));
        f.close();
        // The time is set in a second opening, after close has flushed the data, because a later
        // write would move the modification time again. ReadWrite does not truncate what was
        // written.
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(
            f.setFileTime(QDateTime(QDate(2023, 1, 2), QTime(3, 4, 5)), QFileDevice::FileModificationTime));
    }
    ListFolderFiles(listing_, fresh->path() + QLatin1Char('/'));
    SortListing(listing_, SortKey::Name, SortOrder::Ascending);
    delete dir_;
    dir_ = fresh;
}

// Shows the widget at the wanted size and waits for it before the layout, since rows and columns
// depend on the space there is. Cells are loaded before they are laid out.
void TestThumbnailGrid::Show(int count, QSize size)
{
    MakeFiles(count);
    grid_->resize(size);
    grid_->show();
    QVERIFY(QTest::qWaitForWindowExposed(grid_));
    grid_->LoadGridCells();
    grid_->LayoutGrid();
}

void TestThumbnailGrid::namedControls()
{
    QCOMPARE(grid_->objectName(), QStringLiteral("SSPanel4"));
    QCOMPARE(grid_->accessibleDescription(), QStringLiteral("SSPanel4"));
    QWidget* area = grid_->findChild<QWidget*>(QStringLiteral("SSPanel2"));
    QVERIFY(area);
    QCOMPARE(area, grid_->VisibleArea());
    QCOMPARE(area->accessibleDescription(), QStringLiteral("SSPanel2"));
    QScrollBar* bar = grid_->findChild<QScrollBar*>(QStringLiteral("scroll"));
    QVERIFY(bar);
    QCOMPARE(bar->accessibleDescription(), QStringLiteral("scroll"));
    QCOMPARE(bar->orientation(), Qt::Horizontal);
}

void TestThumbnailGrid::cellsFollowTheListing()
{
    Show(10);
    QCOMPARE(grid_->ShownCellCount(), 10);
    QCOMPARE(grid_->CaptionText(4), QStringLiteral("p004.jpg"));
    // 15 pixels from SSPanel4's corner: one pixel at 15 twips per pixel.
    QCOMPARE(grid_->VisibleArea()->geometry(), QRect(1, 1, 798, 598));
    // Cells run down a column before the next one starts, so the cell with index rows is the first
    // of the second column.
    const int rows = grid_->Layout().rows;
    QVERIFY(rows >= 2);
    QCOMPARE(grid_->FrameRect(rows).x(), grid_->FrameRect(0).x() + 100); // next column: 1500 twips
    QCOMPARE(grid_->CaptionRect(1).y(), grid_->CaptionRect(0).y() + 118);
    // At 15 twips per pixel 127.5 twips are 8.5 pixels, which are rounded up to 9. The caption's
    // 1455 twips make its width of 97 pixels.
    QCOMPARE(grid_->FrameRect(0).topLeft(), QPoint(9, 0)); // (1455 - 1200) / 2 = 127.5 twips
    QCOMPARE(grid_->CaptionRect(0), QRect(0, 80, 97, 18));
}

void TestThumbnailGrid::shiftClickSelectsRange()
{
    Show(12);
    Click(3);
    Click(7, Qt::ShiftModifier);
    QCOMPARE(grid_->Cells().SelectedIndices(), Range(3, 7));
    // Both labels hold a cell index plus one. Label25 is the anchor, here 3 + 1, and Label26 the
    // cell of the Shift-click, here 7 + 1.
    QCOMPARE(grid_->Label25(), 4);
    QCOMPARE(grid_->Label26(), 8);
    Click(1, Qt::ShiftModifier);
    // The second Shift-click runs from the same anchor, 3, back to 1, and adds to what was
    // selected: 1 to 3 joined with 3 to 7 gives 1 to 7. Label25 stays at 4 because a Shift-click
    // does not move the anchor.
    QCOMPARE(grid_->Cells().SelectedIndices(), Range(1, 7));
    QCOMPARE(grid_->Label25(), 4);
    QCOMPARE(grid_->Label26(), 2);
}

void TestThumbnailGrid::shiftClickWithoutAnchorSelectsNothing()
{
    Show(12);
    Click(5, Qt::ShiftModifier);
    QVERIFY(grid_->Cells().SelectedIndices().isEmpty());
    // Zero means that there is no anchor, which the one-based count leaves free. Label26 still
    // takes the clicked cell, 5 + 1.
    QCOMPARE(grid_->Label25(), 0);
    QCOMPARE(grid_->Label26(), 6);
}

void TestThumbnailGrid::ctrlClickNeverDeselects()
{
    Show(12);
    Click(2);
    Click(4, Qt::ControlModifier);
    Click(2, Qt::ControlModifier);
    // The second Ctrl-click falls on a cell that is already selected and leaves it so. It still
    // moves both labels to that cell, 2 + 1.
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({2, 4}));
    QCOMPARE(grid_->Label25(), 3);
    QCOMPARE(grid_->Label26(), 3);
}

void TestThumbnailGrid::plainClickOnSelectedKeepsOthersUntilRelease()
{
    Show(12);
    Click(1);
    Click(3, Qt::ControlModifier);
    Click(5, Qt::ControlModifier);
    QWidget* area = grid_->VisibleArea();
    QTest::mousePress(area, Qt::LeftButton, {}, FramePoint(3));
    // The press must not narrow the selection yet, because it may be the start of a drag that
    // carries the three cells. The labels do change at once: Label25 to 3 + 1 and Label26 back to
    // 0.
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({1, 3, 5}));
    QCOMPARE(grid_->Label25(), 4);
    QCOMPARE(grid_->Label26(), 0);
    QTest::mouseRelease(area, Qt::LeftButton, {}, FramePoint(3));
    // A release without a drag completes the plain click, and only now do the other cells lose
    // their selection.
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({3}));
    // A press on an unselected cell selects it alone at once.
    QTest::mousePress(area, Qt::LeftButton, {}, CaptionPoint(8));
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({8}));
    QTest::mouseRelease(area, Qt::LeftButton, {}, CaptionPoint(8));
    // Where nothing lies, nothing changes.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() - 2, area->height() - 2));
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({8}));
}

void TestThumbnailGrid::rightClick_data()
{
    QTest::addColumn<int>("firstMods");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("label25");
    // Each row clicks cell 1 plainly, then cell 3 with firstMods, then cell 6 with the right
    // button. Label25 shows the anchor that is left: 7 when the right click selected cell 6, 4
    // from the Ctrl-click on 3, and 2 from the plain click on 1, which the Shift-click kept.
    QTest::newRow("after a plain click elsewhere: only the clicked cell") << 0 << QList<int>({6}) << 7;
    QTest::newRow("after a Ctrl-click the selection stays")
        << int(Qt::ControlModifier) << QList<int>({1, 3}) << 4;
    QTest::newRow("after a Shift-click the selection stays")
        << int(Qt::ShiftModifier) << QList<int>({1, 2, 3}) << 2;
}

void TestThumbnailGrid::rightClick()
{
    QFETCH(int, firstMods);
    QFETCH(QList<int>, selected);
    QFETCH(int, label25);
    Show(12);
    QSignalSpy menu(grid_, &ThumbnailGrid::cellMenuRequested);
    Click(1);
    Click(3, Qt::KeyboardModifiers(firstMods));
    Click(6, {}, Qt::RightButton);
    QCOMPARE(grid_->Cells().SelectedIndices(), selected);
    QCOMPARE(grid_->Label25(), label25);
    QCOMPARE(menu.count(), 1);
    // The signal carries the cell and the click's position in screen coordinates, even when the
    // clicked cell is not part of the selection.
    QCOMPARE(menu.at(0).at(0).toInt(), 6);
    const QPoint global = grid_->VisibleArea()->mapToGlobal(ClickPoint(6));
    QCOMPARE(menu.at(0).at(1).toPoint(), global);
}

void TestThumbnailGrid::selectAll_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("empty listing") << 0;
    QTest::newRow("twelve") << 12;
}

void TestThumbnailGrid::selectAll()
{
    QFETCH(int, count);
    Show(count);
    grid_->SelectAll();
    QCOMPARE(grid_->Cells().SelectedIndices(), Range(0, count - 1));
    // Both labels end at the last cell's one-based number, which equals the count. An empty
    // listing gives 0, the same as no anchor.
    QCOMPARE(grid_->Label25(), count);
    QCOMPARE(grid_->Label26(), count);
    // A new listing clears the selection but keeps both labels.
    grid_->LoadGridCells();
    QVERIFY(grid_->Cells().SelectedIndices().isEmpty());
    QCOMPARE(grid_->Label25(), count);
}

void TestThumbnailGrid::statusLineOfMouseDown()
{
    Show(12);
    // The files hold no picture, so the dimensions are put straight into the listing entry. The
    // status line reads them at the click, and no reload is needed.
    listing_[5].picWidth = 640;
    listing_[5].picHeight = 480;
    QSignalSpy status(grid_, &ThumbnailGrid::statusTextChanged);
    QTest::mousePress(grid_->VisibleArea(), Qt::LeftButton, {}, CaptionPoint(5));
    QCOMPARE(status.count(), 1);
    QCOMPARE(status.at(0).at(0).toString(),
             QStringLiteral("p005.jpg│500 ﾊﾞｲﾄ│1/2/23 3:04:05 AM│640 w x 480 h ﾋﾟｸｾﾙ"));
    QTest::mouseRelease(grid_->VisibleArea(), Qt::LeftButton, {}, CaptionPoint(5));
    QTest::mouseClick(grid_->VisibleArea(), Qt::RightButton, {}, FramePoint(0));
    // The count of 2 also shows that the release in between sent no text: one came from the left
    // press and one from the right.
    QCOMPARE(status.count(), 2);
    QCOMPARE(status.at(1).at(0).toString(),
             QStringLiteral("p000.jpg│ ﾊﾞｲﾄ│1/2/23 3:04:05 AM│0 w x 0 h ﾋﾟｸｾﾙ"));
}

void TestThumbnailGrid::fewerCellsAfterMore()
{
    Show(12);
    // Picture and selection belong to indices that the next listing does not reach. They must be
    // gone after the reload, or they would turn up again once a larger folder is listed.
    grid_->Cells().SetPicture(8, Filled(20, 20, Qt::red));
    grid_->Cells().Select(9, true);
    QVERIFY(grid_->Cells().HasPicture(8));
    // The places are kept now, since cells 5 and 8 will no longer exist when the pixels there are
    // compared with the bare background.
    const QRect cell8 = grid_->FrameRect(8);
    const QRect cell5 = grid_->FrameRect(5);

    MakeFiles(5);
    grid_->LoadGridCells();
    grid_->LayoutGrid();
    QCOMPARE(grid_->ShownCellCount(), 5);
    QVERIFY(!grid_->Cells().HasPicture(8));
    QVERIFY(!grid_->Cells().IsSelected(9));
    QCOMPARE(grid_->LastVisibleCell(), 4);
    const QImage shot = Grab();
    QCOMPARE(QColor(shot.pixel(cell8.center())), kListBack);
    QCOMPARE(QColor(shot.pixel(cell5.center())), kListBack);
    QCOMPARE(QColor(shot.pixel(grid_->FrameRect(4).center())), kCellBack);
}

void TestThumbnailGrid::emptyFolderHidesSheetAndScrollBar()
{
    Show(300);
    QVERIFY(grid_->ScrollBar()->isVisible());
    MakeFiles(0);
    grid_->LoadGridCells();
    grid_->LayoutGrid();
    QVERIFY(!grid_->Layout().sheetVisible);
    QVERIFY(!grid_->ScrollBar()->isVisible());
    // With no cells the first visible index is -1, the value HitTest also gives where no cell
    // lies.
    QCOMPARE(grid_->FirstVisibleCell(), -1);
    const QImage shot = Grab();
    QCOMPARE(QColor(shot.pixel(10, 10)), kListBack);
    QCOMPARE(QColor(shot.pixel(shot.width() / 2, shot.height() / 2)), kListBack);
    QCOMPARE(grid_->HitTest(QPoint(10, 10)).cell, -1);
}

void TestThumbnailGrid::scrollBarPagesColumns()
{
    // The spy is set up before Show so that it also catches the range sent during the first
    // layout.
    QSignalSpy range(grid_, &ThumbnailGrid::visibleRangeChanged);
    Show(300);
    const GridLayoutResult& layout = grid_->Layout();
    QScrollBar* bar = grid_->ScrollBar();
    QVERIFY(bar->isVisible());
    QCOMPARE(bar->maximum(), layout.scrollMaximum);
    QCOMPARE(bar->value(), 0);
    QVERIFY(bar->geometry().bottom() <= grid_->height() - 1);
    const int rows = layout.rows;
    QVERIFY(!range.isEmpty());
    QCOMPARE(range.last().at(0).toInt(), 0);

    const QRect before = grid_->FrameRect(0);
    grid_->SetScrollValue(2);
    // One scroll step is a whole column, so at value 2 the first cell of the third column, index 2
    // * rows, stands where cell 0 stood. FrameRect gives places after scrolling, which lets
    // FramePoint be used for clicks at any scroll value.
    QCOMPARE(grid_->FrameRect(2 * rows), before);
    QCOMPARE(grid_->FirstVisibleCell(), 2 * rows);
    QCOMPARE(range.last().at(0).toInt(), 2 * rows);
    QCOMPARE(grid_->HitTest(FramePoint(2 * rows)).cell, 2 * rows);

    // The wheel pages a column per notch.
    QWheelEvent wheel(QPointF(10, 10), grid_->VisibleArea()->mapToGlobal(QPointF(10, 10)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid_->VisibleArea(), &wheel);
    QCOMPARE(bar->value(), 3);

    // A new layout goes back to the first column.
    grid_->LayoutGrid();
    QCOMPARE(bar->value(), 0);
    QCOMPARE(grid_->FrameRect(0), before);
}

void TestThumbnailGrid::tooLowForOneRow()
{
    Show(20, QSize(600, 40));
    // A row needs 118 pixels and there are 40, so a plain division would give no rows. The layout
    // keeps at least one, and the 20 cells then need 20 columns.
    QCOMPARE(grid_->Layout().rows, 1);
    QCOMPARE(grid_->Layout().cols, 20);
    QVERIFY(!Grab().isNull());
    // Cell 2 is even and is clicked on its frame near the top. Its caption starts 80 pixels down,
    // below the visible area.
    Click(2);
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({2}));
}

void TestThumbnailGrid::paintsPictureCentredAndCut()
{
    Show(12);
    grid_->Cells().SetPicture(0, Filled(40, 30, Qt::red));
    grid_->Cells().SetPicture(1, Filled(200, 200, Qt::green));
    const QRect f0 = grid_->FrameRect(0);
    const QRect f1 = grid_->FrameRect(1);
    // The frame is 80 pixels square, so the margins are (80 - 40) / 2 = 20 and (80 - 30) / 2 = 25.
    // The last red pixel is then at 20 + 39 = 59 and 25 + 29 = 54, and the pixels just outside
    // keep the cell's background.
    QCOMPARE(grid_->PictureRect(0), QRect(f0.x() + 20, f0.y() + 25, 40, 30));
    const QImage shot = Grab();
    QCOMPARE(QColor(shot.pixel(f0.x() + 20, f0.y() + 25)), QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(f0.x() + 59, f0.y() + 54)), QColor(Qt::red));
    QCOMPARE(QColor(shot.pixel(f0.x() + 19, f0.y() + 40)), kCellBack);
    QCOMPARE(QColor(shot.pixel(f0.x() + 60, f0.y() + 40)), kCellBack);
    // Raised bevel two pixels wide: light above, dark below.
    QCOMPARE(QColor(shot.pixel(f0.x() + 40, f0.y() + 1)), QColor(Qt::white));
    QCOMPARE(QColor(shot.pixel(f0.x() + 40, f0.bottom() - 1)), QColor(0x80, 0x80, 0x80));
    // Larger than the frame: cut off at the frame's edge.
    QCOMPARE(QColor(shot.pixel(f1.topLeft())), QColor(Qt::green));
    QCOMPARE(QColor(shot.pixel(f1.bottomRight())), QColor(Qt::green));
    QCOMPARE(QColor(shot.pixel(f1.right() + 2, f1.center().y())), kListBack);
    QCOMPARE(grid_->HitTest(f1.center()).part, ThumbnailGrid::Part::Picture);
    QCOMPARE(grid_->HitTest(QPoint(f0.x() + 5, f0.y() + 5)).part, ThumbnailGrid::Part::Frame);

    // An odd difference: drawn where the hit test places it, the half cut down.
    grid_->Cells().SetPicture(2, Filled(41, 31, Qt::blue));
    const QRect f2 = grid_->FrameRect(2);
    // The margins are 39 / 2 = 19.5 and 49 / 2 = 24.5, cut to 19 and 24, so the picture ends at 59
    // and 54. Hit test and painting have to round alike, or a click at the edge would miss what is
    // seen there.
    QCOMPARE(grid_->PictureRect(2), QRect(f2.x() + 19, f2.y() + 24, 41, 31));
    const QImage odd = Grab();
    QCOMPARE(QColor(odd.pixel(f2.x() + 19, f2.y() + 24)), QColor(Qt::blue));
    QCOMPARE(QColor(odd.pixel(f2.x() + 59, f2.y() + 54)), QColor(Qt::blue));
    QCOMPARE(QColor(odd.pixel(f2.x() + 18, f2.y() + 40)), kCellBack);
    QCOMPARE(QColor(odd.pixel(f2.x() + 60, f2.y() + 40)), kCellBack);
    QCOMPARE(QColor(odd.pixel(f2.x() + 40, f2.y() + 23)), kCellBack);
    QCOMPARE(QColor(odd.pixel(f2.x() + 40, f2.y() + 55)), kCellBack);

    grid_->Cells().ClearPicture(0);
    QCOMPARE(QColor(Grab().pixel(f0.center())), kCellBack);
}

void TestThumbnailGrid::paintsStaleFrameAndSelectedCaption()
{
    Show(12);
    grid_->Cells().SetStale(2, true);
    Click(3);
    const QImage shot = Grab();
    // The number holds blue in its high byte and red in its low one, so 0x808000 is green and blue
    // without red, a teal.
    QCOMPARE(QColor(shot.pixel(grid_->FrameRect(2).center())), ColorFromNumber(0x808000));
    // Selection colours the caption and leaves the frame's background alone.
    QCOMPARE(QColor(shot.pixel(grid_->FrameRect(3).center())), kCellBack);
    const QRect c3 = grid_->CaptionRect(3);
    QCOMPARE(QColor(shot.pixel(c3.topLeft())), ColorFromNumber(0x008000));
    QCOMPARE(QColor(shot.pixel(grid_->CaptionRect(4).topLeft())), kListBack);
    // Where the glyphs fall depends on the font, so the whole caption is searched for one pure
    // white pixel instead of testing a fixed place.
    bool white = false;
    for (int x = c3.left(); x <= c3.right() && !white; ++x)
        for (int y = c3.top(); y <= c3.bottom() && !white; ++y)
            white = QColor(shot.pixel(x, y)) == QColor(Qt::white);
    QVERIFY2(white, "selected caption text is white");
    // Loading the cells again also drops the stale mark.
    grid_->LoadGridCells();
    QCOMPARE(QColor(Grab().pixel(grid_->FrameRect(2).center())), kCellBack);
}

void TestThumbnailGrid::pictureSourceAskedForVisibleCellsOnly()
{
    Show(600);
    RecordingSource source;
    grid_->SetPictureSource(&source);
    for (int i = 0; i < 600; ++i)
        grid_->Cells().MarkPicture(i, QSize(40, 30));
    const QImage shot = Grab();
    QVERIFY(!source.asked.isEmpty());
    for (int i : source.asked)
        QVERIFY(i >= grid_->FirstVisibleCell() && i <= grid_->LastVisibleCell());
    QVERIFY(grid_->LastVisibleCell() < 100);
    QCOMPARE(QColor(shot.pixel(grid_->FrameRect(0).center())), QColor(Qt::blue));
    // What the source returned was painted but not kept in the cell; only the marked size remains.
    QVERIFY(grid_->Cells().OwnPicture(0).isNull());
    QCOMPARE(grid_->Cells().PictureSize(0), QSize(40, 30));
    // The source is a local object and the grid lives on until cleanup, so the pointer is taken
    // back before the source is destroyed.
    grid_->SetPictureSource(nullptr);
}

void TestThumbnailGrid::doubleClickOnPictureOpens()
{
    Show(12);
    grid_->Cells().SetPicture(4, Filled(40, 40, Qt::red));
    QSignalSpy open(grid_, &ThumbnailGrid::cellActivated);
    // Neither a caption, even that of a cell with a picture, nor a frame without a picture opens
    // anything. The third double-click hits the picture itself.
    QTest::mouseDClick(grid_->VisibleArea(), Qt::LeftButton, {}, CaptionPoint(4));
    QTest::mouseDClick(grid_->VisibleArea(), Qt::LeftButton, {}, FramePoint(5));
    QCOMPARE(open.count(), 0);
    QTest::mouseDClick(grid_->VisibleArea(), Qt::LeftButton, {}, grid_->FrameRect(4).center());
    QCOMPARE(open.count(), 1);
    QCOMPARE(open.at(0).at(0).toInt(), 4);
}

void TestThumbnailGrid::dragCarriesSelectedCells()
{
    Show(12);
    grid_->Cells().SetPicture(3, Filled(40, 40, Qt::red));
    Click(1);
    Click(3, Qt::ControlModifier);
    QWidget* area = grid_->VisibleArea();
    CellDragData seen;
    bool started = false;
    Qt::DropActions actions;
    // A drag runs its own event loop until it ends, so the code after the move would come too late
    // to look at it. The timer is queued beforehand and fires inside that loop, reads the QDrag
    // that hangs below the area, and ends the drag with Escape. If no drag exists, started stays
    // false and the wait further down fails.
    QTimer::singleShot(0, area, [&] {
        QDrag* drag = area->findChild<QDrag*>();
        if (!drag)
            return;
        started = ReadCellDragMimeData(drag->mimeData(), seen);
        actions = drag->supportedActions();
        QVERIFY(!drag->dragCursor(Qt::MoveAction).isNull());
        QVERIFY(!drag->dragCursor(Qt::CopyAction).isNull());
        QTest::keyClick(area, Qt::Key_Escape);
    });
    const QPoint on = grid_->FrameRect(3).center();
    QTest::mousePress(area, Qt::LeftButton, {}, on);
    // One pixel of movement with the left button held is enough to start the drag. The press
    // before it was on a selected cell, so cells 1 and 3 are both still selected and carried.
    QMouseEvent move(QEvent::MouseMove, on + QPoint(1, 0), area->mapToGlobal(on + QPoint(1, 0)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTRY_VERIFY(started);
    QCOMPARE(seen.sourceFolder, listing_.folder);
    QCOMPARE(seen.draggedCell, 3);
    QCOMPARE(seen.selectedCells, QList<int>({1, 3}));
    QCOMPARE(actions, Qt::MoveAction | Qt::CopyAction);
    // The drag took the click: the selection is as the press left it.
    QTest::mouseRelease(area, Qt::LeftButton, {}, on);
    // Without the drag this release would have narrowed the selection to cell 3.
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({1, 3}));
}

void TestThumbnailGrid::accessibleCells()
{
    Show(300);
    QAccessibleInterface* sheet = QAccessible::queryAccessibleInterface(grid_->VisibleArea());
    QVERIFY(sheet);
    QCOMPARE(sheet->role(), QAccessible::List);
    QCOMPARE(sheet->text(QAccessible::Description), QStringLiteral("SSPanel2"));
    const int first = grid_->FirstVisibleCell();
    const int last = grid_->LastVisibleCell();
    QCOMPARE(first, 0);
    QVERIFY(last > 10 && last < 299);
    // The children are the visible cells, not the whole listing, so a child's index counts from
    // the first visible cell. Here that is cell 0 and both numbers agree.
    QCOMPARE(sheet->childCount(), last - first + 1);

    QAccessibleInterface* cell = sheet->child(7);
    QVERIFY(cell && cell->isValid());
    QCOMPARE(cell->text(QAccessible::Name), QStringLiteral("p007.jpg"));
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("gazounamebox(7)"));
    QCOMPARE(cell->role(), QAccessible::ListItem);
    QCOMPARE(sheet->indexOfChild(cell), 7);
    // These comparisons are between pointers, so asking again for the same cell or its parent has
    // to give the same interface object.
    QCOMPARE(cell->parent(), sheet);
    QVERIFY(cell->state().selectable);
    QVERIFY(!cell->state().selected);
    const QRect r = cell->rect();
    // The accessible rectangle takes in frame and caption: it starts at the caption's left edge,
    // which is further left than the frame's, and 80 pixels above it, at the frame's top.
    QCOMPARE(r.topLeft(), grid_->VisibleArea()->mapToGlobal(grid_->CaptionRect(7).topLeft()) - QPoint(0, 80));
    QCOMPARE(sheet->childAt(r.center().x(), r.center().y()), cell);

    QAccessibleActionInterface* action = cell->actionInterface();
    QVERIFY(action);
    QVERIFY(action->actionNames().contains(QAccessibleActionInterface::pressAction()));
    // The action does what a plain click on the cell does, so the anchor moves as well: Label25
    // becomes 7 + 1.
    action->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(grid_->Cells().SelectedIndices(), QList<int>({7}));
    QCOMPARE(grid_->Label25(), 8);
    QVERIFY(cell->state().selected);

    grid_->SetScrollValue(3);
    // After scrolling, child 0 is the new first visible cell, and its name shows which file that
    // is.
    QCOMPARE(sheet->child(0)->text(QAccessible::Name),
             QStringLiteral("p%1.jpg").arg(grid_->FirstVisibleCell(), 3, 10, QLatin1Char('0')));
    MakeFiles(2);
    grid_->LoadGridCells();
    grid_->LayoutGrid();
    // The sheet's interface from before the reload is still in use and must count the new cells.
    QCOMPARE(sheet->childCount(), 2);
    QCOMPARE(sheet->child(1)->text(QAccessible::Description), QStringLiteral("gazounamebox(1)"));
}

void TestThumbnailGrid::colourNumbers_data()
{
    // The numbers need 64 bits because 0x80000008 does not fit a signed 32-bit integer, while the
    // same kind of number may also arrive as a negative one.
    QTest::addColumn<qint64>("number");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("green &H00008000") << qint64(0x008000) << QColor(0, 0x80, 0);
    QTest::newRow("stale &H808000") << qint64(0x808000) << QColor(0, 0x80, 0x80);
    // 15724527 is 0xEFEFEF in decimal. With three equal bytes it cannot show a mix-up of red and
    // blue; the next row, with three different bytes, does.
    QTest::newRow("&H00EFEFEF") << qint64(15724527) << QColor(0xEF, 0xEF, 0xEF);
    QTest::newRow("blue-ish &H00FF0102") << qint64(0xFF0102) << QColor(0x02, 0x01, 0xFF);
    QTest::newRow("button face, stored negative")
        << qint64(-2147483633) << QGuiApplication::palette().color(QPalette::Button);
    QTest::newRow("window text") << qint64(0x80000008) << QGuiApplication::palette().color(QPalette::Text);
    QTest::newRow("window background")
        << qint64(0x80000005) << QGuiApplication::palette().color(QPalette::Base);
}

void TestThumbnailGrid::colourNumbers()
{
    QFETCH(qint64, number);
    QFETCH(QColor, colour);
    QCOMPARE(ColorFromNumber(number), colour);
    // The way back is tested for plain colours only. A palette colour comes back as its red, green
    // and blue bytes and no longer tells which system number it came from.
    if (!(number & 0x80000000))
        QCOMPARE(NumberFromColor(colour), number);
}

// Widgets, grabbing and the palette need a full QApplication, which this macro creates when the
// widgets module is in use.
QTEST_MAIN(TestThumbnailGrid)
#include "tst_thumbnailgrid.moc"
