// The thumbnail grid on a scaled screen (CTest runs this at 1.5 too).

#include "ProgramFixture.h"
#include "ScaledScreen.h"
#include "browse/GridSheetView.h"
#include "catalog/ThumbnailStore.h"
#include "catalog/Thumbnailer.h"

#include <QApplication>
#include <QtTest>

using namespace ScaledScreen;

namespace {

// What the grid shows of cell i, read back in device pixels.
CheckerPixels ReadCell(Program& p, int i)
{
    auto* view = p.Grid().findChild<GridSheetView*>();
    const QImage shot = Grab(view);
    return ReadChecker(shot, DeviceArea(shot, p.Grid().FrameRect(i)));
}

void Trigger(Program& p, const char* action)
{
    QAction* a = p.window.Menus().Action(QLatin1String(action));
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

} // namespace

class TestThumbnailScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Scale() > 1); }

    // The stored thumbnail has the cell's device pixels, and a picture that
    // fits is drawn pixel for pixel on device pixels: a one-pixel
    // checkerboard stays one, with no blocks of two (or, at 1.5, of one and
    // two) pixels.
    void thumbnailsAreMadeAndDrawnAtDevicePixels()
    {
        TestEnv env;
        Program p;
        QCOMPARE(p.Grid().devicePixelRatioF(), Scale());
        const QString folder = env.Work("scaled") + "/";
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({800, 600}, 16), folder + "big.bmp"));
        QVERIFY(TestPictures::WritePicture(Checkerboard({40, 40}), folder + "checker.bmp"));
        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 2);

        // An 80-pixel cell: 76 less the frame, in device pixels.
        const QSize expected = Scale() == 2 ? QSize(148, 110) : QSize(111, 83);
        for (const CatalogRow& r : p.Rows(folder)) {
            const QImage stored = DecodeThumbnail(r.picture);
            QCOMPARE(stored.devicePixelRatio(), Scale());
            if (r.fileName == "big.bmp") {
                QCOMPARE(stored.size(), expected);
                QCOMPARE(QSize(r.width, r.height), QSize(800, 600));
            } else {
                QCOMPARE(stored.size(), QSize(40, 40));
            }
        }

        const int checker = p.CellOf("checker.bmp");
        QTRY_VERIFY(!p.Grid().ShownPicture(checker).isNull());
        const CheckerPixels shown = ReadCell(p, checker);
        QCOMPARE(shown.red + shown.blue, 1600);
        QCOMPARE(shown.box.size(), QSize(40, 40));
        QVERIFY(shown.alternates);

        // The same once read back from the catalog.
        QVERIFY(p.Open(folder));
        QTRY_VERIFY(!p.Grid().ShownPicture(checker).isNull());
        const CheckerPixels loaded = ReadCell(p, checker);
        QCOMPARE(loaded.red + loaded.blue, 1600);
        QVERIFY(loaded.alternates);
    }

    // A catalog made at scale 1 shows its thumbnails at their screen size,
    // smoothly stretched, until the next run makes them again at this scale;
    // the run after that has nothing to make.
    void rowsOfAnotherScaleAreShownSmoothlyAndMadeAgain()
    {
        TestEnv env;
        Program p;
        const QString folder = env.Work("older") + "/";
        QVERIFY(TestPictures::WritePicture(Checkerboard({40, 40}), folder + "old.bmp"));
        QVERIFY(p.Open(folder));
        QCOMPARE(p.Listing().Count(), 1);
        ThumbnailCell atOne = TestPictures::CellPx(80, 80);
        const ThumbnailResult before = MakeThumbnail(folder + "old.bmp", atOne);
        QVERIFY(before.ok);
        QCOMPARE(before.thumbnail.devicePixelRatio(), 1.0);
        QVERIFY(RegisterThumbnail(p.paths.catalogPath, p.Listing()[0], before.thumbnail, before.pictureSize,
                                  folder));

        QVERIFY(p.Open(folder));
        QTRY_VERIFY(!p.Grid().ShownPicture(0).isNull());
        QCOMPARE(p.Grid().Cells().PictureSize(0), QSize(40, 40));
        const CheckerPixels stretched = ReadCell(p, 0);
        QVERIFY2(stretched.mixed > 400, qPrintable(QString::number(stretched.mixed)));
        QVERIFY(!stretched.alternates);

        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 1);
        const std::vector<CatalogRow> rows = p.Rows(folder);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(DecodeThumbnail(rows[0].picture).devicePixelRatio(), Scale());
        QTRY_VERIFY(!p.Grid().ShownPicture(0).isNull());
        const CheckerPixels sharp = ReadCell(p, 0);
        QCOMPARE(sharp.red + sharp.blue, 1600);
        QVERIFY(sharp.alternates);

        QVERIFY(p.Open(folder));
        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 0);
    }
};

int main(int argc, char** argv)
{
    // Read by the application's creation, so set before it.
    UseScaleFactor();
    QApplication app(argc, argv);
    TestThumbnailScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thumbnailscale.moc"
