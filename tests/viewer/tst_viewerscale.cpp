// The viewer on a scaled screen: one picture pixel for one device pixel at
// 100 %, whole blocks of device pixels at the other steps, at 2 and at a
// fractional scale alike. CTest runs it at QT_SCALE_FACTOR 1, 2 and 1.5.
#include "common/SmallWindow.h"
#include "common/TestPictures.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"
#include "viewer/ViewerCommands.h"

#include <QAction>
#include <QTest>
#include <cmath>

using namespace TestPictures;

namespace {

QRgb Checker(int x, int y)
{
    return (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
}

QImage Checkerboard(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            img.setPixel(x, y, Checker(x, y));
    return img;
}

} // namespace

class TestViewerScale : public QObject
{
    Q_OBJECT

private slots:
    void devicePixelsPerPicturePixel_data()
    {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("block"); // device pixels per picture pixel
        QTest::newRow("100 %") << 3 << 1;
        QTest::newRow("200 %") << 7 << 2;
    }

    void devicePixelsPerPicturePixel()
    {
        QFETCH(int, step);
        QFETCH(int, block);
        SmallWindowFixture fx;
        const QString folder = fx.Env().Work(QStringLiteral("pictures")) + QLatin1Char('/');
        const QSize size(40, 30);
        QVERIFY(WritePicture(Checkerboard(size), folder + "c.bmp"));
        ViewerCommands commands(fx.State(), fx.Window());
        fx.State().ListFolder(folder);
        commands.OpenPicture(0);
        PictureForm& f = *commands.Form();
        f.MenuAction(QStringLiteral("ScaleChange(%1)").arg(step))->trigger();
        PictureBox* box = f.PicDest();

        const qreal scale = qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble();
        QCOMPARE(box->devicePixelRatioF(), scale);
        // The window's logical size is the zoomed picture's divided by the scale.
        const QSize zoomed = size * block;
        const QSize logical(int(std::ceil(zoomed.width() / scale - 1e-9)),
                            int(std::ceil(zoomed.height() / scale - 1e-9)));
        QCOMPARE(box->size(), logical);
        QTRY_COMPARE(f.size(), logical);

        // Grabbed at device resolution.
        const QImage shown = box->grab().toImage();
        QVERIFY2(shown.width() >= zoomed.width() && shown.height() >= zoomed.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height())));
        for (int y = 0; y < zoomed.height(); ++y)
            for (int x = 0; x < zoomed.width(); ++x)
                if (shown.pixel(x, y) != Checker(x / block, y / block))
                    QFAIL(qPrintable(QStringLiteral("device pixel %1,%2 is %3")
                                         .arg(x)
                                         .arg(y)
                                         .arg(shown.pixel(x, y), 8, 16)));
    }
};

QTEST_MAIN(TestViewerScale)
#include "tst_viewerscale.moc"
