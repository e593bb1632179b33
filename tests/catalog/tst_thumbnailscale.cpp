// The thumbnail grid on a scaled screen. The scale is QT_SCALE_FACTOR, 2
// unless the environment names another (CTest runs this at 1.5 too).

#include "ProgramFixture.h"
#include "browse/GridSheetView.h"
#include "catalog/ThumbnailStore.h"
#include "catalog/Thumbnailer.h"

#include <QApplication>
#include <QtTest>

namespace {

constexpr QRgb kRed = 0xffff0000;
constexpr QRgb kBlue = 0xff0000ff;

// Red and blue alternating pixel by pixel.
QImage Checkerboard(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, (x + y) % 2 ? kBlue : kRed);
    return img;
}

struct CellPixels
{
    int red = 0;
    int blue = 0;
    int mixed = 0; // between red and blue: a smooth stretch
    QRect box;     // of the red and blue pixels
    bool alternates = true;
};

// What the grid shows of cell i, read back in device pixels.
CellPixels ReadCell(Program& p, int i)
{
    auto* view = p.Grid().findChild<GridSheetView*>();
    const QImage shot = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const double dpr = shot.devicePixelRatio();
    const QRectF frame = QRectF(p.Grid().FrameRect(i));
    const QRect area =
        QRect(QPoint(int(std::floor(frame.left() * dpr)), int(std::floor(frame.top() * dpr))),
              QPoint(int(std::ceil(frame.right() * dpr)), int(std::ceil(frame.bottom() * dpr))))
            .intersected(shot.rect());
    CellPixels out;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb c = shot.pixel(x, y) | 0xff000000;
            if (c == kRed || c == kBlue) {
                (c == kRed ? out.red : out.blue)++;
                out.box |= QRect(x, y, 1, 1);
            } else if (qGreen(c) < 60 && qRed(c) > 40 && qBlue(c) > 40) {
                ++out.mixed;
            }
        }
    }
    for (int y = out.box.top(); y <= out.box.bottom(); ++y)
        for (int x = out.box.left(); x < out.box.right(); ++x)
            if ((shot.pixel(x, y) | 0xff000000) == (shot.pixel(x + 1, y) | 0xff000000) ||
                (y < out.box.bottom() &&
                 (shot.pixel(x, y) | 0xff000000) == (shot.pixel(x, y + 1) | 0xff000000)))
                out.alternates = false;
    return out;
}

void Trigger(Program& p, const char* action)
{
    QAction* a = p.window.Menus().Action(QLatin1String(action));
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

double Scale()
{
    return qEnvironmentVariable("QT_SCALE_FACTOR").toDouble();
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
        const CellPixels shown = ReadCell(p, checker);
        QCOMPARE(shown.red + shown.blue, 1600);
        QCOMPARE(shown.box.size(), QSize(40, 40));
        QVERIFY(shown.alternates);

        // The same once read back from the catalog.
        QVERIFY(p.Open(folder));
        QTRY_VERIFY(!p.Grid().ShownPicture(checker).isNull());
        const CellPixels loaded = ReadCell(p, checker);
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
        const CellPixels stretched = ReadCell(p, 0);
        QVERIFY2(stretched.mixed > 400, qPrintable(QString::number(stretched.mixed)));
        QVERIFY(!stretched.alternates);

        Trigger(p, "ThumbSakusei");
        QCOMPARE(p.commands->LastRunMade(), 1);
        const std::vector<CatalogRow> rows = p.Rows(folder);
        QCOMPARE(int(rows.size()), 1);
        QCOMPARE(DecodeThumbnail(rows[0].picture).devicePixelRatio(), Scale());
        QTRY_VERIFY(!p.Grid().ShownPicture(0).isNull());
        const CellPixels sharp = ReadCell(p, 0);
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
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    QApplication app(argc, argv);
    TestThumbnailScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_thumbnailscale.moc"
