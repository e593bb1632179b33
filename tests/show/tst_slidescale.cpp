// The slideshow's picture on a scaled screen (CTest runs this at 1.5 too).

#include "ScaledScreen.h"
#include "TestEnv.h"
#include "show/Slide.h"

#include <QApplication>
#include <QLabel>
#include <QtTest>

using namespace ScaledScreen;

class TestSlideScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Scale() > 1); }

    // One pixel of the picture as the show scaled it per device pixel: a
    // one-pixel checkerboard stays one, in fewer screen pixels, never in
    // blocks of two (or, at 1.5, of one and two).
    void pictureIsShownAtDevicePixels()
    {
        TestEnv env;
        Slide slide(15, 15);
        slide.resize(400, 300);
        slide.show();
        QVERIFY(QTest::qWaitForWindowExposed(&slide));
        QCOMPARE(slide.devicePixelRatioF(), Scale());
        const QImage picture = Checkerboard({90, 60});
        slide.ShowPicture(env.Work() + "/p.bmp", picture);
        QCOMPARE(slide.ShownPicture().size(), picture.size());
        QCOMPARE(slide.Image1()->size(),
                 QSize(qRound(picture.width() / Scale()), qRound(picture.height() / Scale())));
        const QImage shot = Grab(&slide);
        const CheckerPixels shown = ReadChecker(shot, DeviceArea(shot, slide.Image1()->geometry()));
        QCOMPARE(shown.red + shown.blue, 90 * 60);
        QCOMPARE(shown.box.size(), picture.size());
        QVERIFY(shown.alternates);
    }
};

int main(int argc, char** argv)
{
    // Read by the application's creation, so set before it.
    UseScaleFactor();
    QApplication app(argc, argv);
    TestSlideScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_slidescale.moc"
