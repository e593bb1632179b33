/*
 * Checks the arithmetic of the print layout without a printer or a window. A PageLayoutInput goes
 * into PageLayout, and the PageLayoutValues that come back are compared with figures worked out by
 * hand. A4Input supplies a plain A4 page, and the layout tests change the fields they are about.
 * Preview lengths are twips divided by the preview divisor. The place on paper comes from
 * PrintedRectMm, fed with the margins and fit divisor PageLayout returned, so preview and print
 * are held to the same numbers. The paper-name tests use PaperSizeName alone, and no state passes
 * from one test to another.
 */
#include "print/PageLayout.h"
#include "print/PaperSizeName.h"

#include <QPageSize>
#include <QtTest>

namespace {

constexpr double kA4WidthTwips = 210 * kTwipsPerMm;
constexpr double kA4HeightTwips = 297 * kTwipsPerMm;

// An A4 portrait page with 10 mm lost on each side, so 190 x 277 mm can be printed on. The last
// two numbers are the orientation, 1 for portrait, and 9, the code PaperSizeName gives as A4.
// Margins start at "0", and the preview divisor, fit and centre keep their defaults, which the
// tests take to be 8, off and off.
PageLayoutInput A4Input(QSizeF pictureMm = {100, 50})
{
    PageLayoutInput in;
    in.printer = PrinterPage{190, 277, kA4WidthTwips, kA4HeightTwips, 1, 9};
    // The picture is given in twips, so a test can name it in millimetres and still feed the
    // layout its own unit.
    in.pictureTwips = QSizeF(pictureMm.width() * kTwipsPerMm, pictureMm.height() * kTwipsPerMm);
    in.leftMarginText = QStringLiteral("0");
    in.topMarginText = QStringLiteral("0");
    return in;
}

} // namespace

class TestPageLayout : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls the slot with the _data suffix first, then runs the plain one once for each row
    // it added.
    void sizesMadeWhole_data();
    void sizesMadeWhole();
    void previewOfA4();
    void previewDivisorSteps();
    void fitting_data();
    void fitting();
    void centring_data();
    void centring();
    void typedMargins_data();
    void typedMargins();
    void orientationText_data();
    void orientationText();
    void paperSizeNames_data();
    void paperSizeNames();
    void paperSizeNamesMatchQtSizes_data();
    void paperSizeNamesMatchQtSizes();
};

// Drawable sizes, page sizes and the picture's screen size all become whole
// millimetres the same way: below .6 down, from .6 up.
void TestPageLayout::sizesMadeWhole_data()
{
    // QTest checks the type of each streamed value against its column, so whole numbers in this
    // column are written 277.0 and not 277.
    QTest::addColumn<double>("mm");
    QTest::addColumn<int>("whole");
    QTest::newRow("190.5 shows 190") << 190.5 << 190;
    QTest::newRow("190.6 shows 191") << 190.6 << 191;
    // Just under the limit: plain rounding would give 191 here, and so would it for the 190.5 row.
    QTest::newRow("190.59 shows 190") << 190.59 << 190;
    QTest::newRow("whole stays") << 277.0 << 277;
    QTest::newRow("0.5 shows 0") << 0.5 << 0;
    QTest::newRow("0.6 shows 1") << 0.6 << 1;
}

void TestPageLayout::sizesMadeWhole()
{
    QFETCH(double, mm);
    QFETCH(int, whole);
    PageLayoutInput in = A4Input();
    // One length goes in by three routes, as drawable millimetres, page twips and picture twips.
    // With 190.6 all six results must be 191, so a rule changed for only one of them shows up.
    in.printer.drawableWidthMm = mm;
    in.printer.drawableHeightMm = mm;
    in.printer.pageWidthTwips = mm * kTwipsPerMm;
    in.printer.pageHeightTwips = mm * kTwipsPerMm;
    in.pictureTwips = QSizeF(mm * kTwipsPerMm, mm * kTwipsPerMm);
    const PageLayoutValues v = PageLayout(in);
    QCOMPARE(v.printableWidth, whole);
    QCOMPARE(v.printableHeight, whole);
    QCOMPARE(v.paperWidth, whole);
    QCOMPARE(v.paperHeight, whole);
    QCOMPARE(v.pictureWidth, whole);
    QCOMPARE(v.pictureHeight, whole);
}

void TestPageLayout::previewOfA4()
{
    PageLayoutInput in = A4Input({80, 60});
    in.leftMarginText = QStringLiteral("10");
    in.topMarginText = QStringLiteral("20");
    const PageLayoutValues v = PageLayout(in);
    QCOMPARE(v.paperWidth, 210);
    QCOMPARE(v.paperHeight, 297);
    // No divisor was set, so this also fixes the default of 8: 210 mm is 11907 twips, or 1488.375
    // in the preview.
    QCOMPARE(v.paperPreview, QSizeF(210 * 56.7 / 8, 297 * 56.7 / 8));
    // The printable area lies centred on the paper.
    const QSizeF printable(190 * 56.7 / 8, 277 * 56.7 / 8);
    QCOMPARE(v.printablePreview.size(), printable);
    // The paper is 20 mm wider and higher than the printable area, so half of that, 10 mm, lies on
    // each side before the division by 8.
    QCOMPARE(v.printablePreview.topLeft(), QPointF(20 * 56.7 / 8 / 2, 20 * 56.7 / 8 / 2));
    // The shadow's offset is in twips and is not divided by the preview divisor.
    QCOMPARE(v.shadowOffset, QPointF(150, 150));
    // The picture at its screen size, placed at the margins.
    QCOMPARE(v.picturePreview, QRectF(10 * 56.7 / 8, 20 * 56.7 / 8, 80 * 56.7 / 8, 60 * 56.7 / 8));

    // Everything scales by the divisor together, the margins included, so 10 mm moves from 70.875
    // to 283.5 twips.
    in.previewDivisor = 2;
    const PageLayoutValues two = PageLayout(in);
    QCOMPARE(two.paperPreview, QSizeF(210 * 56.7 / 2, 297 * 56.7 / 2));
    QCOMPARE(two.picturePreview, QRectF(10 * 56.7 / 2, 20 * 56.7 / 2, 80 * 56.7 / 2, 60 * 56.7 / 2));
}

void TestPageLayout::previewDivisorSteps()
{
    int divisor = kFirstPreviewDivisor;
    QList<int> seen;
    // Eight steps from a start of 8: the seventh reaches 1 and the eighth must stay there. A
    // smaller divisor means a larger preview, hence the name of the function.
    for (int i = 0; i < 8; ++i) {
        divisor = PreviewDivisorLarger(divisor);
        seen << divisor;
    }
    QCOMPARE(seen, (QList<int>{7, 6, 5, 4, 3, 2, 1, 1}));
    QCOMPARE(PreviewDivisorSmaller(1), 2);
    // Going the other way, 40 is not yet a ceiling.
    QCOMPARE(PreviewDivisorSmaller(40), 41);
    // A divisor below 1 never reaches the preview.
    PageLayoutInput in = A4Input();
    // Zero is treated as 1, which also keeps the division from failing.
    in.previewDivisor = 0;
    QCOMPARE(PageLayout(in).paperPreview, QSizeF(210 * 56.7, 297 * 56.7));
}

void TestPageLayout::fitting_data()
{
    QTest::addColumn<QSizeF>("pictureMm");
    QTest::addColumn<QSizeF>("printableMm");
    QTest::addColumn<bool>("fit");
    // The column is float like the divisor it is compared with, so the rows need the f suffix.
    QTest::addColumn<float>("fitDivisor");
    QTest::addColumn<QSizeF>("printedMm");
    // The divisor is picture over printable length, so below 1 it enlarges: 50 / 200 = 0.25, and
    // 25 / 0.25 = 100 mm high.
    QTest::newRow("small picture grows to the width")
        << QSizeF(50, 25) << QSizeF(200, 280) << true << 0.25f << QSizeF(200, 100);
    QTest::newRow("wide picture shrinks to the width")
        << QSizeF(400, 100) << QSizeF(200, 280) << true << 2.0f << QSizeF(200, 50);
    // The larger of the two ratios wins: 100 / 200 = 0.5 for the width, 560 / 280 = 2 for the
    // height. Using 0.5 would make the picture 1120 mm high.
    QTest::newRow("tall picture fills the height")
        << QSizeF(100, 560) << QSizeF(200, 280) << true << 2.0f << QSizeF(50, 280);
    QTest::newRow("not ticked: screen size")
        << QSizeF(400, 100) << QSizeF(200, 280) << false << 1.0f << QSizeF(400, 100);
}

void TestPageLayout::fitting()
{
    QFETCH(QSizeF, pictureMm);
    QFETCH(QSizeF, printableMm);
    QFETCH(bool, fit);
    QFETCH(float, fitDivisor);
    QFETCH(QSizeF, printedMm);
    PageLayoutInput in = A4Input(pictureMm);
    in.printer.drawableWidthMm = printableMm.width();
    in.printer.drawableHeightMm = printableMm.height();
    in.fit = fit;
    const PageLayoutValues v = PageLayout(in);
    QCOMPARE(v.fitDivisor, fitDivisor);
    // The margins do not matter here, as only the size of the rectangle is compared.
    const QRectF printed = PrintedRectMm(in.pictureTwips, v.leftMargin, v.topMargin, v.fitDivisor);
    QCOMPARE(printed.size(), printedMm);
    // The preview shows the same fitted picture.
    QCOMPARE(v.picturePreview.size(),
             QSizeF(printedMm.width() * 56.7 / 8, printedMm.height() * 56.7 / 8));
}

void TestPageLayout::centring_data()
{
    QTest::addColumn<QSizeF>("pictureMm");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<int>("topMargin");
    // Half the space left over on each axis: (190 - 100) / 2 = 45 and (277 - 51) / 2 = 113.
    QTest::newRow("centred") << QSizeF(100, 51) << false << "45" << "113" << 113;
    // A half goes to the even neighbour: 113.5 up, 88.5 down.
    QTest::newRow("wider than the area") << QSizeF(250, 50) << false << "0" << "113.5" << 114;
    // 300 mm is more than the 277 available, so the top stops at 0 instead of going negative,
    // while the left is still centred at (190 - 50) / 2 = 70.
    QTest::newRow("taller than the area") << QSizeF(50, 300) << false << "70" << "0" << 0;
    // Centring works on the fitted size: 95 x 50 becomes 190 x 100, which leaves (277 - 100) / 2 =
    // 88.5.
    QTest::newRow("fitted fills the width") << QSizeF(95, 50) << true << "0" << "88.5" << 88;
    // 106 / (106 / 190 in single precision) is a hair under 190: no 5e-06 in the field.
    QTest::newRow("fitted, no dust") << QSizeF(106, 79) << true << "0" << "67.7" << 68;
}

void TestPageLayout::centring()
{
    QFETCH(QSizeF, pictureMm);
    QFETCH(bool, fit);
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(int, topMargin);
    PageLayoutInput in = A4Input(pictureMm);
    in.centre = true;
    in.fit = fit;
    // Margins that no row expects, so a result that merely kept the typed text would fail.
    in.leftMarginText = QStringLiteral("33");
    in.topMarginText = QStringLiteral("44");
    const PageLayoutValues v = PageLayout(in);
    QVERIFY(!v.marginsEnabled);
    QCOMPARE(v.leftMarginText, left);
    QCOMPARE(v.topMarginText, top);
    // The left margin keeps its fraction, while the top one is a whole number: the field may read
    // 113.5 while 114 is used.
    QCOMPARE(v.leftMargin, left.toDouble());
    QCOMPARE(v.topMargin, topMargin);

    // Centring once more finds the same values (the fields' change runs it again).
    PageLayoutInput again = in;
    again.leftMarginText = v.leftMarginText;
    again.topMarginText = v.topMarginText;
    const PageLayoutValues w = PageLayout(again);
    QCOMPARE(w.leftMarginText, v.leftMarginText);
    QCOMPARE(w.topMarginText, v.topMarginText);

    // The input still holds 33 and 44, so with centring off these come back and the fields can be
    // edited again.
    in.centre = false;
    const PageLayoutValues typed = PageLayout(in);
    QVERIFY(typed.marginsEnabled);
    QCOMPARE(typed.leftMarginText, QStringLiteral("33"));
    QCOMPARE(typed.leftMargin, 33.0);
    QCOMPARE(typed.topMargin, 44);
}

void TestPageLayout::typedMargins_data()
{
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("top");
    QTest::addColumn<double>("leftMargin");
    QTest::addColumn<int>("topMargin");
    QTest::newRow("whole") << "10" << "20" << 10.0 << 20;
    // Only the top margin is made whole, and an exact half goes to the even neighbour: 2.5 gives
    // 2, and 3.5 in the next row gives 4.
    QTest::newRow("left keeps its fraction, top halves to even down") << "10.5" << "2.5" << 10.5 << 2;
    QTest::newRow("top halves to even up") << "0" << "3.5" << 0.0 << 4;
    QTest::newRow("top above a half") << "0" << "2.51" << 0.0 << 3;
    // The number at the front counts and the rest is ignored; text without one counts as 0.
    QTest::newRow("leading number") << "12.5mm" << "7 mm" << 12.5 << 7;
    QTest::newRow("no number") << "abc" << "" << 0.0 << 0;
    QTest::newRow("blanks around") << "  4 " << " 5" << 4.0 << 5;
}

void TestPageLayout::typedMargins()
{
    QFETCH(QString, left);
    QFETCH(QString, top);
    QFETCH(double, leftMargin);
    QFETCH(int, topMargin);
    PageLayoutInput in = A4Input({80, 60});
    in.leftMarginText = left;
    in.topMarginText = top;
    const PageLayoutValues v = PageLayout(in);
    QCOMPARE(v.leftMargin, leftMargin);
    QCOMPARE(v.topMargin, topMargin);
    // Typed texts stay as typed.
    QCOMPARE(v.leftMarginText, left);
    QCOMPARE(v.topMarginText, top);
    // The preview uses the top margin made whole, not the typed text: "2.5" is drawn at 2 mm.
    QCOMPARE(v.picturePreview.topLeft(), QPointF(leftMargin * 56.7 / 8, topMargin * 56.7 / 8));
    // The printed corner is measured from the printable area, so it equals the margins with no
    // paper edge added.
    QCOMPARE(PrintedRectMm(in.pictureTwips, v.leftMargin, v.topMargin, v.fitDivisor).topLeft(),
             QPointF(leftMargin, topMargin));
}

void TestPageLayout::orientationText_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QString>("text");
    QTest::newRow("portrait") << 1 << "縦";
    QTest::newRow("landscape") << 2 << "横";
    // An empty text for an orientation that is neither 1 nor 2.
    QTest::newRow("other keeps the label") << 0 << "";
}

void TestPageLayout::orientationText()
{
    QFETCH(int, orientation);
    QFETCH(QString, text);
    PageLayoutInput in = A4Input();
    in.printer.orientation = orientation;
    QCOMPARE(PageLayout(in).orientationText, text);
}

void TestPageLayout::paperSizeNames_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("name");
    QTest::newRow("1") << 1 << "レター、8 1/2 x 11 インチ";
    // The odd characters at the front belong to the expected name and must match exactly.
    QTest::newRow("2 as the table has it") << 2 << " +A611Letter Small、8 1/2 x 11 インチ";
    QTest::newRow("9") << 9 << "A4、210 x 297 mm";
    QTest::newRow("24") << 24 << "C サイズ用紙";
    QTest::newRow("41") << 41 << "ドイツ リーガル カーボン紙、8 1/2 x 13 インチ";
    QTest::newRow("256") << 256 << "ユーザー定義サイズ";
    QTest::newRow("260") << 260 << "A6、105 x 148 mm";
    QTest::newRow("263") << 263 << "ハガキ、100 x 147 mm";
    QTest::newRow("264") << 264 << "往復ハガキ、200 x 147 mm";
    QTest::newRow("269") << 269 << "フォトカード、102 x 152 mm";
    QTest::newRow("0 unknown") << 0 << "";
    // The unknown codes sit right beside known ones, such as 42 after 41 and 255 and 257 around
    // 256, so a table shifted by one entry is caught.
    QTest::newRow("42 unknown") << 42 << "";
    QTest::newRow("255 unknown") << 255 << "";
    QTest::newRow("257 unknown") << 257 << "";
    QTest::newRow("261 unknown") << 261 << "";
    QTest::newRow("270 unknown") << 270 << "";
    QTest::newRow("negative unknown") << -9 << "";
}

void TestPageLayout::paperSizeNames()
{
    QFETCH(int, code);
    QFETCH(QString, name);
    QCOMPARE(PaperSizeName(code), name);
}

// The names come from the codes Qt gives the printer's paper sizes; a name's
// figures are that paper's size.
void TestPageLayout::paperSizeNamesMatchQtSizes_data()
{
    // The page size travels as an int, a type QTest already knows, and is cast back to the Qt enum
    // in the test.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("figures");
    QTest::newRow("A3") << int(QPageSize::A3) << "297 x 420 mm";
    QTest::newRow("A4") << int(QPageSize::A4) << "210 x 297 mm";
    QTest::newRow("A5") << int(QPageSize::A5) << "148 x 210 mm";
    // This row looks for the name only, not for the measurements.
    QTest::newRow("JIS B4") << int(QPageSize::JisB4) << "B4、";
    QTest::newRow("JIS B5") << int(QPageSize::JisB5) << "182 x 257 mm";
    QTest::newRow("Letter") << int(QPageSize::Letter) << "8 1/2 x 11 インチ";
    QTest::newRow("Legal") << int(QPageSize::Legal) << "8 1/2 x 14 インチ";
    QTest::newRow("Executive") << int(QPageSize::ExecutiveStandard) << "7 1/2 x 10 1/2 インチ";
    QTest::newRow("Tabloid") << int(QPageSize::Tabloid) << "11 x 17 インチ";
    QTest::newRow("Envelope DL") << int(QPageSize::EnvelopeDL) << "110 x 220 mm";
    QTest::newRow("Envelope C5") << int(QPageSize::EnvelopeC5) << "162 x 229 mm";
}

void TestPageLayout::paperSizeNamesMatchQtSizes()
{
    QFETCH(int, id);
    QFETCH(QString, figures);
    // Qt turns its own page size into the Windows paper code, the number PaperSizeName is keyed
    // by; A4 gives 9.
    const int code = QPageSize(QPageSize::PageSizeId(id)).windowsId();
    QVERIFY2(PaperSizeName(code).contains(figures), qPrintable(QString::number(code) + " " + PaperSizeName(code)));
}

// No GUI application is needed, since nothing here draws or opens a window, so the test also runs
// without a display.
QTEST_GUILESS_MAIN(TestPageLayout)
#include "tst_pagelayout.moc"
