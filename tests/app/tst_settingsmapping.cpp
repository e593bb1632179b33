/*
 * Checks both directions of the settings mapping as plain function calls. The rows feed option
 * texts and a twips-per-pixel value through GridStyleFromSettings, then read the result from the
 * returned GridStyle and from the DerivedValues argument, which the call updates. The second test
 * puts a window rectangle, a grid style and a tree width into a Settings, then maps that Settings
 * forward again to show that the caption font and width survive the round trip.
 */
#include "app/SettingsMapping.h"

#include <QtTest>

// The options reach the grid's looks, and come back at the exit, with no
// window in between.
class TestSettingsMapping : public QObject
{
    Q_OBJECT

private slots:
    void gridStyleFromOptions_data()
    {
        QTest::addColumn<double>("tpp");
        QTest::addColumn<QString>("thumbWidth");
        QTest::addColumn<QString>("gapX");
        QTest::addColumn<int>("frameWidth");
        QTest::addColumn<double>("cellGapX");
        // Pixels times twips per pixel: 80 × 15 = 1200 for the width and 20 × 15 = 300 for the
        // gap.
        QTest::newRow("96 dpi") << 15.0 << "80"
                                << "20" << 1200 << 300.0;
        QTest::newRow("120 dpi") << 12.0 << "80"
                                 << "20" << 960 << 240.0;
        // 80.5 × 15 = 1207.5, a tie that goes to the even neighbour 1208.
        QTest::newRow("halves to even") << 15.0 << "80.5"
                                        << "20" << 1208 << 300.0;
        // Neither text is a number, so what was there before the call comes back: 777 from
        // current.frameWidth and 55 from derived.cellGapX.
        QTest::newRow("no number keeps the cell's value") << 15.0 << "abc"
                                                          << "x" << 777 << 55.0;
    }
    void gridStyleFromOptions()
    {
        QFETCH(double, tpp);
        QFETCH(QString, thumbWidth);
        QFETCH(QString, gapX);
        QFETCH(int, frameWidth);
        QFETCH(double, cellGapX);
        Settings s;
        s.thumbWidth = thumbWidth;
        s.gapX = gapX;
        s.gazouBackColor = QStringLiteral("255"); // &H000000FF
        s.gazouWakuBevel = 1;
        s.gazouWakuSize = 2;
        s.showFileSize = true;
        GridStyle current;
        current.frameWidth = 777;
        DerivedValues derived;
        derived.cellGapX = 55;
        const GridStyle g = GridStyleFromSettings(s, current, tpp, tpp, derived);
        QCOMPARE(g.frameWidth, frameWidth);
        QCOMPARE(g.cellGapX, cellGapX);
        QCOMPARE(derived.cellGapX, cellGapX);
        // Red sits in the low byte of the stored number, so 255 means red 255, green 0, blue 0.
        QCOMPARE(g.cellBackColor, QColor(255, 0, 0));
        QCOMPARE(derived.cellBackColor, 255);
        QCOMPARE(g.frameBevel, Bevel(1));
        QCOMPARE(g.bevelWidth, 3);
        QVERIFY(g.captionItems.fileSize);
        QCOMPARE(g.twipsPerPixelX, tpp);
    }

    void exitTakesWhatTheWindowShows()
    {
        Settings s;
        GridStyle g;
        g.captionFont = QFont(QStringLiteral("IPAPGothic"));
        g.captionFont.setPointSizeF(11);
        g.captionFont.setItalic(true);
        g.captionWidth = 1500;
        g.captionHeight = 300;
        TakeWindowIntoSettings(s, QRectF(100, 200, 9000, 8000), g, 4000);
        QCOMPARE(s.formLeft, 100.0);
        QCOMPARE(s.formTop, 200.0);
        QCOMPARE(s.formWidth, 9000.0);
        QCOMPARE(s.formHeight, 8000.0);
        QCOMPARE(s.fontName, QStringLiteral("IPAPGothic"));
        QCOMPARE(s.fontSize, 11.0);
        QVERIFY(s.fontItalic);
        QVERIFY(!s.fontBold);
        QCOMPARE(s.nameBoxWidth, 1500.0);
        QCOMPARE(s.nameBoxHeight, 300.0);
        QCOMPARE(s.treeWidth, 4000.0);
        // And back: the font the grid gets is the one stored.
        DerivedValues d;
        // A fresh style and fresh derived values go in, so the font and width compared below must
        // come from s.
        const GridStyle again = GridStyleFromSettings(s, GridStyle(), 15, 15, d);
        QCOMPARE(again.captionFont.family(), g.captionFont.family());
        QCOMPARE(again.captionFont.pointSizeF(), 11.0);
        QCOMPARE(again.captionWidth, 1500);
    }
};

QTEST_MAIN(TestSettingsMapping)
#include "tst_settingsmapping.moc"
