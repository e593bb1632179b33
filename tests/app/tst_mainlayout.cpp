/*
 * Checks the main window's geometry at two levels. The layout calculation and the splitter drag
 * are first fed plain numbers in twips and compared exactly; real windows are then shown, dragged,
 * minimized and maximized, and compared in pixels or to within a pixel. A real window has to be
 * exposed before its widgets' geometry means anything, and window state changes arrive later
 * through events, so these tests wait or retry. The restart test runs two windows one after the
 * other on a single settings store.
 */
#include "MainWindowFixture.h"
#include "StartUp.h"
#include "app/FileSelect.h"
#include "app/MainLayout.h"
#include "app/PanelBar.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"
#include "platform/SettingsStore.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void regions()
    {
        MainLayoutInput in;
        in.innerWidth = 11500;
        in.innerHeight = 8000;
        in.toolbarHeight = 600;
        in.statusBar2Top = 600;
        in.statusBar2Height = 300;
        in.statusBar1Height = 300;
        in.treeLeft = 0;
        in.treeWidth = 3375;
        const MainLayoutResult r = LayoutMainWindow(in);
        // The top, 930, is the toolbar's 600, the second status bar's 300 and a gap of 30. The
        // height, 6770, ends at 7700 and leaves 300 for the first status bar at the bottom.
        QCOMPARE(r.tree, QRectF(0, 930, 3375, 8000 - 300 - 300 - 600 - 30));
        QCOMPARE(r.panel4, QRectF(3420, 930, 11500 - 3375 - 45, 6770));
        QCOMPARE(r.splitter, QRectF(3375, 930, 45, 6770));
        QCOMPARE(r.statusBar2Panels[0], 3375.0);
        // The second to fourth panels together are as wide as panel 4: 6680 + 800 + 600 = 8080.
        // The folder panel takes what the fixed ones leave.
        QCOMPARE(r.statusBar2Panels[1], 11500 - 3375 - 45 - 1400.0);
        QCOMPARE(r.statusBar2Panels[2], 800.0);
        QCOMPARE(r.statusBar2Panels[3], 600.0);
        QCOMPARE(r.statusBar1Panel1, 3375.0);

        // A count wider than its panel takes room from the folder panel.
        in.countTextWidth = 900;
        const MainLayoutResult wide = LayoutMainWindow(in);
        QCOMPARE(wide.statusBar2Panels[3], 900.0);
        // The sum is still 8080: 6380 + 800 + 900. Only the folder panel gives way, by the 300 the
        // count has gained.
        QCOMPARE(wide.statusBar2Panels[1], 11500 - 3375 - 45 - 800 - 900.0);
    }

    // 30,000 files are counted in a panel that shows all five digits.
    void countIsNeverCutOff()
    {
        TestEnv env;
        IniSettingsStore store;
        FileSelect w(&store);
        RunStartUp(w, store);
        const QString folder = env.Work(QStringLiteral("many")) + QLatin1Char('/');
        for (int i = 0; i < 30000; ++i) {
            QFile f(folder + QStringLiteral("f%1.bmp").arg(i));
            // An empty file is enough, since the listing counts it by its name; f closes at the
            // end of each turn.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.State().ListFolder(folder);
        // Panel() counts from 1, so this is the count panel, the one at index 3 in the layout
        // result.
        QLabel* count = w.StatusBar2()->Panel(4);
        QCOMPARE(count->text(), QStringLiteral("30000"));
        QVERIFY(count->contentsRect().width() >= count->fontMetrics().horizontalAdvance(count->text()));
    }

    void splitterLimits_data()
    {
        QTest::addColumn<QList<double>>("moves");
        // The limits are two bar widths and 10 twips from either end, 100 and 11400. From 3375,
        // -3350 would give 25 and stops at 100, 9000 would give 12375 and stops at 11400, and -300
        // then -75 gives 3000, as each move adds to the last.
        QTest::addColumn<double>("barLeft");
        // tree at 0, panel 4 from 3420 to 11500, bar 45 wide
        QTest::newRow("far left") << QList<double>({-3350}) << 2 * 45 + 10.0;
        QTest::newRow("far right") << QList<double>({9000}) << 11500 - 2 * 45 - 10.0;
        QTest::newRow("inside") << QList<double>({-300, -75}) << 3000.0;
        // A move that lands past the limit stops the bar there: the next one is refused.
        QTest::newRow("stuck past limit") << QList<double>({-3300, 1000}) << 100.0;
    }
    void splitterLimits()
    {
        QFETCH(QList<double>, moves);
        QFETCH(double, barLeft);
        SplitterDrag drag;
        drag.barLeft = 3375;
        drag.barWidth = 45;
        drag.dragging = true;
        // The arguments after the move are the tree's left edge and panel 4's left and width; 3420
        // + 8080 puts the right end at 11500.
        for (double x : moves)
            drag.Move(x, 0, 3420, 8080);
        const SplitterDrag::Release r = drag.Up(0, 3420, 8080);
        QCOMPARE(drag.barLeft, barLeft);
        QCOMPARE(r.treeWidth, barLeft);
        QCOMPARE(r.panel4Left, barLeft + 45);
        // Tree, bar and panel 4 always fill the same 11500: for barLeft 3000 that is 3000 + 45 +
        // 8455.
        QCOMPARE(r.panel4Width, 11500 - barLeft - 45);
        QVERIFY(!drag.dragging);
    }

    void windowFollowsTheSplitter()
    {
        MainWindowFixture f;
        FileSelect& w = f.Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int treeBefore = w.Tree()->width();
        w.SplitterDown();
        w.SplitterMove(-1500);
        w.SplitterUp();
        QVERIFY(w.Tree()->width() < treeBefore);
        // The first panel of both status bars ends where the tree ends, so both have to follow the
        // drag.
        QCOMPARE(w.StatusBar2()->Panel(1)->width(), w.Tree()->width());
        QCOMPARE(w.StatusBar1()->Panel(1)->width(), w.Tree()->width());
        // The gap between tree and grid panel is the bar, 45 twips.
        QCOMPARE(w.Grid()->x() - (w.Tree()->x() + w.Tree()->width()), qRound(45 / w.Tpx()));
        QCOMPARE(w.SplitterWidget()->x(), w.Tree()->x() + w.Tree()->width());
        // The option is kept in twips and the widget has whole pixels, so they may differ by up to
        // one pixel's worth of twips.
        QVERIFY(qAbs(w.State().Options().treeWidth - w.Tree()->width() * w.Tpx()) <= w.Tpx());

        // Far to the left: two bar widths and 10 twips right of the tree's left edge.
        w.SplitterDown();
        w.SplitterMove(-100000);
        w.SplitterUp();
        QCOMPARE(w.State().Options().treeWidth, 2 * 45 + 10.0);
    }

    void minimizingChangesNothing()
    {
        MainWindowFixture f;
        FileSelect& w = f.Window();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect tree = w.Tree()->geometry();
        const QRect grid = w.Grid()->geometry();
        w.setWindowState(Qt::WindowMinimized);
        // Delivers the state change before the comparison; without it the old geometry would be
        // compared with itself.
        QCoreApplication::processEvents();
        QCOMPARE(w.Tree()->geometry(), tree);
        QCOMPARE(w.Grid()->geometry(), grid);
        QCOMPARE(w.MaximizedWidth(), 0);
    }

    void restoreAfterAMaximizedStart()
    {
        TestEnv env;
        IniSettingsStore store;
        {
            FileSelect w(&store);
            RunStartUp(w, store);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            w.setWindowState(Qt::WindowMaximized);
            // Waits until the window has noted its maximized width, so that ExitCommand saves the
            // maximized state.
            QTRY_VERIFY(w.MaximizedWidth() != 0);
            w.ExitCommand();
        }
        // The saved normal size is the maximized one, and WindowState 2.
        QCOMPARE(store.Read("WindowState"), QString("2"));
        // A second window on the same store acts as the next start of the program. The first is
        // already destroyed, so the store is all that links them.
        FileSelect w(&store);
        RunStartUp(w, store);
        w.show();
        QTRY_COMPARE(w.FormWindowState(), 2);
        QTRY_VERIFY(w.MaximizedWidth() != 0);
        w.setWindowState(Qt::WindowNoState);
        // Restoring must not give back the saved maximized size. The window takes 11100 by 9800
        // twips instead, centred across the screen, each within a pixel for rounding.
        QTRY_VERIFY(qAbs(w.FormGeometryTwips().width() - 11100) <= w.Tpx());
        QVERIFY(qAbs(w.FormGeometryTwips().height() - 9800) <= w.Tpy());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        QVERIFY(qAbs(w.frameGeometry().center().x() - screen.center().x()) <= 1);
    }
};

QTEST_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
