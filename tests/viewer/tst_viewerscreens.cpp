// The viewer moved between screens of different scales keeps one picture
// pixel per device pixel: two offscreen screens, at 1 and at 2.
#include "common/SmallWindow.h"
#include "common/TestPictures.h"
#include "viewer/PictureForm.h"
#include "viewer/ViewerCommands.h"

#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace TestPictures;

// Main writes a two-screen layout for Qt's offscreen platform, starts the application on it and
// runs the one test. The test opens a 40 x 30 picture at scale 1, then moves the form to scale 2
// and back, comparing box and window sizes in logical pixels.
class TestViewerScreens : public QObject
{
    Q_OBJECT

private slots:
    void boxAndWindowFollowTheScreensScale()
    {
        const QList<QScreen*> screens = QGuiApplication::screens();
        // The steps below index both screens, so a layout that was not applied stops the test
        // here.
        QCOMPARE(screens.size(), 2);
        QCOMPARE(screens[0]->devicePixelRatio(), 1.0);
        QCOMPARE(screens[1]->devicePixelRatio(), 2.0);
        SmallWindowFixture fx;
        const QString folder = fx.Env().Work(QStringLiteral("pictures")) + QLatin1Char('/');
        QVERIFY(WritePicture(Pattern({40, 30}), folder + "a.bmp"));
        ViewerCommands commands(fx.State(), fx.Window());
        fx.State().ListFolder(folder);
        PictureForm& f = *commands.Form();
        f.setScreen(screens[0]);
        commands.OpenPicture(0);
        QCOMPARE(f.PicDest()->size(), QSize(40, 30));
        QTRY_COMPARE(f.size(), QSize(40, 30));
        f.setScreen(screens[1]);
        // 40 x 30 device pixels at ratio 2 make 20 x 15 logical ones; QTRY_COMPARE runs the event
        // loop until the size arrives or it times out.
        QTRY_COMPARE(f.PicDest()->size(), QSize(20, 15));
        QTRY_COMPARE(f.size(), QSize(20, 15));
        f.setScreen(screens[0]);
        QTRY_COMPARE(f.PicDest()->size(), QSize(40, 30));
        QTRY_COMPARE(f.size(), QSize(40, 30));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 2;
    file.write(R"({"screens": [
        {"name": "one", "x": 0, "y": 0, "width": 1000, "height": 800, "dpr": 1},
        {"name": "two", "x": 1000, "y": 0, "width": 2000, "height": 1600, "dpr": 2}]})");
    // Closing flushes the JSON to disk before Qt reads it.
    file.close();
    // Must precede QApplication, whose constructor loads the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
    QApplication app(argc, argv);
    TestViewerScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewerscreens.moc"
