/*
 * Checks the grid arithmetic without any widget: each test starts from the worked example, changes
 * one or two measures and compares the computed geometry with numbers worked out by hand.
 * LayoutGridGeometry turns the measures into rows, columns, sheet size and scroll bar; PlaceCell
 * needs both the input and that result to place a single cell. SheetLeftForScroll needs only the
 * input. All lengths are in twips, and cells run down a column before the next column starts.
 */
#include "browse/GridLayout.h"

#include <QtTest>

namespace {

// The worked example: 80 x 80 pixel frames at 15 twips per pixel, captions
// 1455 x 270, gaps of 300, a visible area 5985 high, a scroll bar 255 high.
GridLayoutInput Example(int count, int panel2Width)
{
    GridLayoutInput in;
    in.panel2Width = panel2Width;
    in.panel2Height = 5985;
    // The outer panel is 15 twips larger than the visible area on each side, which is where the 15
    // and 30 in the scroll bar checks come from.
    in.panel4Width = panel2Width + 30;
    in.panel4Height = 5985 + 30;
    in.scrollHeight = 255;
    in.frameWidth = 1200;
    in.frameHeight = 1200;
    in.captionWidth = 1455;
    in.captionHeight = 270;
    in.cellGapX = 300;
    in.cellGapY = 300;
    in.count = count;
    return in;
}

} // namespace

class TestGridLayout : public QObject
{
    Q_OBJECT

private slots:
    void rowsAndColumns_data();
    void rowsAndColumns();
    void scrollBar_data();
    void scrollBar();
    void cellPlaces_data();
    void cellPlaces();
    void emptyListingHidesSheet();
    void tooLowForOneRowStillLaysOut();
    void pagingMovesWholeColumns();
};

void TestGridLayout::rowsAndColumns_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("panel2Height");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("sheetHeight");
    // Columns are rounded up: ten files at three rows need four columns, the last holding one
    // cell.
    QTest::newRow("ten files, 3 rows, 4 columns") << 10 << 5985 << 3 << 4 << 3 * 1470 + 2 * 300 + 15;
    QTest::newRow("nine files fill 3 columns") << 9 << 5985 << 3 << 3 << 5025;
    QTest::newRow("one file") << 1 << 5985 << 3 << 1 << 5025;
    // (7545 - 255 + 300) / 1770 = 4.29 -> 4 rows
    QTest::newRow("taller area") << 10 << 7545 << 4 << 3 << 4 * 1470 + 3 * 300 + 15;
    // exactly 4 rows fit: (7035 - 255 + 300) / 1770 = 4.0
    QTest::newRow("exact fit") << 8 << 7035 << 4 << 2 << 4 * 1470 + 3 * 300 + 15;
    // One twip less gives (7034 - 255 + 300) / 1770 = 3.999, which is cut down to 3 rows, so eight
    // files need a third column.
    QTest::newRow("just short of 4 rows") << 8 << 7034 << 3 << 3 << 5025;
}

void TestGridLayout::rowsAndColumns()
{
    QFETCH(int, count);
    QFETCH(int, panel2Height);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, sheetHeight);
    // At 20000 wide every sheet in the table fits and no bar is needed, yet the rows still leave
    // 255 for it. Without that reserve a height of 7034 would give (7034 + 300) / 1770 = 4.14, so
    // 4 rows instead of 3.
    GridLayoutInput in = Example(count, 20000);
    in.panel2Height = panel2Height;
    const GridLayoutResult r = LayoutGridGeometry(in);
    QVERIFY(r.sheetVisible);
    QCOMPARE(r.rows, rows);
    QCOMPARE(r.cols, cols);
    QCOMPARE(r.sheetHeight, sheetHeight);
    // This is the right edge of the last caption plus 15. With 4 columns the caption starts at
    // 4500 and ends at 5955, so the sheet is 5970 wide.
    QCOMPARE(r.sheetWidth, 1200.0 * cols + 300.0 * (cols - 1) + 15 + 255);
}

void TestGridLayout::scrollBar_data()
{
    QTest::addColumn<int>("excess"); // sheet width - visible width; ten files: sheet 5970 wide
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("maximum");
    QTest::newRow("2000 wider: 2000/1500+1 = 2.33 shown as 2") << 2000 << true << 2;
    // Plain rounding would turn 2.5 into 3; the maximum follows round-half-to-even, so 2.5 gives 2
    // while 3.5 gives 4.
    QTest::newRow("half rounds to even 2 (1.5 + 1 = 2.5)") << 2250 << true << 2;
    QTest::newRow("half rounds to even 4 (2.5 + 1 = 3.5)") << 3750 << true << 4;
    QTest::newRow("half rounds to even 2 (0.5 + 1 = 1.5)") << 750 << true << 2;
    QTest::newRow("just wider") << 1 << true << 1;
    QTest::newRow("equal width fits") << 0 << false << 0;
    QTest::newRow("narrower fits") << -500 << false << 0;
}

void TestGridLayout::scrollBar()
{
    QFETCH(int, excess);
    QFETCH(bool, visible);
    QFETCH(int, maximum);
    // The ten-file sheet stays 5970 wide whatever the visible width, so the excess is set by
    // narrowing the visible area alone.
    const GridLayoutInput in = Example(10, 5970 - excess);
    const GridLayoutResult r = LayoutGridGeometry(in);
    QCOMPARE(r.sheetWidth, 5970.0);
    QCOMPARE(r.scrollVisible, visible);
    QCOMPARE(r.scrollMaximum, maximum);
    if (visible) {
        QCOMPARE(r.scrollLeft, 15);
        QCOMPARE(r.scrollWidth, in.panel4Width - 30);
        // The bar sits at the bottom inside the outer panel's border: 6015 - 255 - 15 = 5745.
        QCOMPARE(r.scrollTop, in.panel4Height - 255 - 15);
    }
}

void TestGridLayout::cellPlaces_data()
{
    QTest::addColumn<int>("cell");
    QTest::addColumn<double>("frameLeft");
    QTest::addColumn<int>("frameTop");
    QTest::addColumn<double>("captionLeft");
    QTest::addColumn<int>("captionTop");
    // offset (1455 - 1200) / 2 = 127.5; column pitch 1500, row pitch 1770
    QTest::newRow("cell 0") << 0 << 127.5 << 0 << 0.0 << 1200;
    // With three rows, cell 2 is in the third row: 2 x 1770 = 3540, and its caption follows one
    // frame height lower at 4740.
    QTest::newRow("cell 2, end of column 1") << 2 << 127.5 << 3540 << 0.0 << 4740;
    QTest::newRow("cell 3 starts column 2") << 3 << 1627.5 << 0 << 1500.0 << 1200;
    QTest::newRow("cell 9, column 4") << 9 << 4627.5 << 0 << 4500.0 << 1200;
}

void TestGridLayout::cellPlaces()
{
    QFETCH(int, cell);
    QFETCH(double, frameLeft);
    QFETCH(int, frameTop);
    QFETCH(double, captionLeft);
    QFETCH(int, captionTop);
    const GridLayoutInput in = Example(10, 4000);
    const GridLayoutResult r = LayoutGridGeometry(in);
    QCOMPARE(r.offset, 127.5);
    const CellPlacement p = PlaceCell(in, r, cell);
    QCOMPARE(p.frameLeft, frameLeft);
    QCOMPARE(p.frameTop, frameTop);
    QCOMPARE(p.captionLeft, captionLeft);
    QCOMPARE(p.captionTop, captionTop);
}

void TestGridLayout::emptyListingHidesSheet()
{
    const GridLayoutResult r = LayoutGridGeometry(Example(0, 100));
    QVERIFY(!r.sheetVisible);
    QVERIFY(!r.scrollVisible);
}

void TestGridLayout::tooLowForOneRowStillLaysOut()
{
    // 1000 gives (1000 - 255 + 300) / 1770 = 0.59 rows and -500 a negative number; both must end
    // as one row, or the column count would divide by zero or less.
    for (int height : {1000, 0, -500}) {
        GridLayoutInput in = Example(5, 3000);
        in.panel2Height = height;
        const GridLayoutResult r = LayoutGridGeometry(in);
        QCOMPARE(r.rows, 1);
        QCOMPARE(r.cols, 5);
        QVERIFY(r.scrollVisible);
        // One row puts each cell in its own column, so cell 4 starts at 4 x 1500.
        QCOMPARE(PlaceCell(in, r, 4).captionLeft, 6000.0);
    }
    GridLayoutInput flat = Example(3, 3000);
    // With all three heights zero the row pitch is zero too, so the row count can't come from the
    // division.
    flat.frameHeight = 0;
    flat.captionHeight = 0;
    flat.cellGapY = 0;
    QCOMPARE(LayoutGridGeometry(flat).rows, 1);
}

void TestGridLayout::pagingMovesWholeColumns()
{
    GridLayoutInput in = Example(10, 3000);
    in.cellGapX = 322.5; // a real gap from a pixel count at a fractional twips per pixel
    QCOMPARE(SheetLeftForScroll(in, 0), 0.0);
    // Two columns of 1200 + 322.5 move the sheet left by 3045. A gap rounded to a whole number
    // first would miss this value.
    QCOMPARE(SheetLeftForScroll(in, 2), -3045.0);
}

QTEST_APPLESS_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
