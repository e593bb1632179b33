// Thumbnails handed on by the file commands on a scaled screen: the
// properties window's, and a copied file's row (CTest runs this at 1.5 too).

#include "FileOpsScene.h"
#include "ScaledScreen.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "browse/FolderListing.h"
#include "fileops/PropertyForm.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace ScaledScreen;

namespace {

// The source folder opened with 400 pictures, so that the last cell lies far
// off the screen and its picture is never read from the catalog; its name.
QString OpenManyPictures(FileOpsScene& s)
{
    const int count = 400;
    for (int i = 0; i < count; ++i)
        FileOpsScene::Picture(s.source, QStringLiteral("p%1.bmp").arg(i, 3, 10, QLatin1Char('0')),
                              30 + i % 9);
    s.Open();
    return QStringLiteral("p%1.bmp").arg(count - 1);
}

} // namespace

class TestFileOpsScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Scale() > 1); }

    // A thumbnail made at the screen's scale that fits the window's picture
    // is shown whole at its screen size, pixel for pixel, not shrunk by the
    // pixels it has beyond its screen size.
    void scaledThumbnailIsShownPixelForPixel()
    {
        TestEnv env;
        const QString folder = env.Work() + QLatin1Char('/');
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({800, 600}, 16), folder + "a.bmp"));
        ListingEntry entry;
        entry.fileName = QStringLiteral("a.bmp");
        QImage thumbnail = Checkerboard({140, 100});
        thumbnail.setDevicePixelRatio(Scale());

        PropertyForm form(15, 15);
        QVERIFY(form.ShowFile(entry, folder, thumbnail));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QLabel* image = form.findChild<QLabel*>(QStringLiteral("Image1"));
        QVERIFY(image);
        QCOMPARE(image->pixmap().size(), QSize(140, 100));
        QCOMPARE(image->pixmap().devicePixelRatio(), Scale());
        const QImage shot = Grab(&form);
        const CheckerPixels shown =
            ReadChecker(shot, DeviceArea(shot, QRect(image->mapTo(&form, QPoint(0, 0)), image->size())));
        QCOMPARE(shown.red + shown.blue, 140 * 100);
        QVERIFY(shown.alternates);
    }

    // A copied file's row keeps the scale its thumbnail was made at, also
    // when the cell's picture was never read from the catalog (a cell far
    // off the screen).
    void copiedRowKeepsItsScale()
    {
        FileOpsScene s;
        const QString last = OpenManyPictures(s);
        const int cell = s.CellOf(last);
        QVERIFY(s.w.Grid()->Cells().HasPicture(cell));
        QVERIFY(s.w.Grid()->Cells().OwnPicture(cell).isNull());
        s.Select({last});
        QVERIFY(s.files.Transfer().CopyFiles(s.source, s.destination));
        const auto from = s.Row(s.source, last);
        const auto to = s.Row(s.destination, last);
        QVERIFY(from && to);
        const QImage copied = DecodeThumbnail(to->picture);
        QCOMPARE(copied.devicePixelRatio(), Scale());
        QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
                 DecodeThumbnail(from->picture).convertToFormat(QImage::Format_RGB32));
    }

    // A renamed cell whose picture was never read keeps it at its screen size.
    void renamedCellKeepsItsScreenSize()
    {
        FileOpsScene s;
        const QString last = OpenManyPictures(s);
        const int cell = s.CellOf(last);
        QVERIFY(s.w.Grid()->ShownPicture(cell).isNull());
        const QSize before = s.w.Grid()->Cells().PictureSize(cell);
        s.Select({last});
        s.f.Prompts().PlanInput(QStringLiteral("renamed.bmp"));
        QAction* rename = s.w.Menus().Action(QStringLiteral("FileNameHenkou"));
        QVERIFY(rename && rename->isEnabled());
        rename->trigger();
        QCOMPARE(s.w.State().Listing()[cell].fileName, QStringLiteral("renamed.bmp"));
        const QImage kept = s.w.Grid()->ShownPicture(cell);
        QVERIFY(!kept.isNull());
        QCOMPARE(kept.devicePixelRatio(), Scale());
        QCOMPARE(s.w.Grid()->Cells().PictureSize(cell), before);
    }
};

int main(int argc, char** argv)
{
    // Read by the application's creation, so set before it.
    UseScaleFactor();
    QApplication app(argc, argv);
    TestFileOpsScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_fileopsscale.moc"
