// The print preview on a scaled screen (CTest runs this at 1.5 too).

#include "ScaledScreen.h"
#include "TestEnv.h"
#include "print/PrtForm.h"

#include <QApplication>
#include <QLabel>
#include <QPageLayout>
#include <QPrinter>
#include <QtTest>
#include <algorithm>

using namespace ScaledScreen;

class TestPreviewScale : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(Scale() > 1); }

    // The picture in the preview is drawn at the device's pixels: a steady
    // gradient of 765 steps over a few hundred device pixels keeps a step
    // between neighbouring device pixels instead of repeating each screen
    // pixel in a block.
    void previewIsDrawnAtDevicePixels()
    {
        TestEnv env;
        QImage gradient(1024, 768, QImage::Format_RGB32);
        for (int y = 0; y < gradient.height(); ++y)
            for (int x = 0; x < gradient.width(); ++x) {
                // 765 steps: red, then green, then blue rise in turn.
                const int v = x * 765 / (gradient.width() - 1);
                gradient.setPixel(x, y,
                                  qRgb(std::min(v, 255), std::clamp(v - 255, 0, 255), std::max(v - 510, 0)));
            }
        const QString path = env.Work() + "/gradient.bmp";
        QVERIFY(gradient.save(path, "BMP"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(env.Work() + "/out.pdf");
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                          QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        PrtForm form(printer, 15, 15);
        QString error;
        QVERIFY2(form.LoadPicture(path, &error), qPrintable(error));
        form.Open();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(form.devicePixelRatioF(), Scale());

        QLabel* image = form.Image1();
        // The part the paper does not cut off.
        const QRect visible = image->visibleRegion().boundingRect();
        const QRect placed(image->mapTo(&form, visible.topLeft()), visible.size());
        QVERIFY(placed.width() > 20);
        const QImage shot = Grab(&form);
        const QRect area = DeviceArea(shot, placed).adjusted(2, 2, -2, -2);
        const int y = area.center().y();
        int repeats = 0;
        for (int x = area.left(); x < area.right(); ++x)
            repeats += shot.pixel(x, y) == shot.pixel(x + 1, y) ? 1 : 0;
        QVERIFY2(repeats * 10 < area.width(),
                 qPrintable(QStringLiteral("%1 of %2").arg(repeats).arg(area.width())));
    }
};

int main(int argc, char** argv)
{
    // Read by the application's creation, so set before it.
    UseScaleFactor();
    QApplication app(argc, argv);
    TestPreviewScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_previewscale.moc"
