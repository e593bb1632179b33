/*
 * Stores ICC profiles on the root window of a private X server and checks that ScreenIccProfile()
 * reads back the same bytes. That function takes no display argument, so initTestCase must have
 * put the server's number into DISPLAY first. A helper opens a connection of its own for each
 * change and closes it before the read.
 */
#include "platform/ScreenProfile.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The screen's profile read from a real X server (Xvfb) of the test's own.
class TestScreenProfile : public QObject
{
    Q_OBJECT

    QProcess server_;
    QByteArray display_;

    // A null array deletes the property, which is different from storing an empty one. The format
    // is 8 bits, so the element count is the byte count.
    void SetRootProfile(const QByteArray& icc)
    {
        Display* d = XOpenDisplay(display_.constData());
        QVERIFY(d);
        const Atom property = XInternAtom(d, "_ICC_PROFILE", False);
        if (icc.isNull())
            XDeleteProperty(d, DefaultRootWindow(d), property);
        else
            XChangeProperty(d, DefaultRootWindow(d), property, XA_CARDINAL, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(icc.constData()), int(icc.size()));
        // Waits until the server has handled the change, so the next client to ask sees it.
        XSync(d, False);
        XCloseDisplay(d);
    }

private slots:
    void initTestCase()
    {
        // The server writes the display number it took once it listens; it
        // keeps the root window's properties when the last client goes.
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), QStringLiteral("64x64x24"), QStringLiteral("-noreset"),
                       QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QVERIFY2(server_.waitForStarted(10000), "Xvfb is needed (scripts/setup)");
        QByteArray number;
        // The number may arrive in pieces, so only the newline shows it is complete. The loop also
        // ends when nothing more comes within 30 seconds.
        while (!number.contains('\n') && server_.waitForReadyRead(30000))
            number += server_.readAllStandardOutput();
        QVERIFY2(number.contains('\n'), "Xvfb did not start");
        display_ = ':' + number.trimmed();
        qputenv("DISPLAY", display_);
    }

    void cleanupTestCase()
    {
        server_.terminate();
        server_.waitForFinished(10000);
    }

    void profileOfTheRootWindow_data()
    {
        QTest::addColumn<QByteArray>("icc"); // null: no property
        QFile adobe(QStringLiteral("/usr/share/color/icc/colord/AdobeRGB1998.icc"));
        QVERIFY(adobe.open(QIODevice::ReadOnly));
        QTest::newRow("none set") << QByteArray();
        QTest::newRow("a profile of 18 KB") << adobe.readAll();
        // The length is given because the first byte is zero: read as a C string, this would be
        // empty.
        QTest::newRow("a few bytes") << QByteArray("\x00\x01\x02\xff", 4);
    }
    void profileOfTheRootWindow()
    {
        QFETCH(QByteArray, icc);
        SetRootProfile(icc);
        QCOMPARE(ScreenIccProfile(), icc.isNull() ? QByteArray() : icc);
    }

    void noServerMeansNoProfile()
    {
        // DISPLAY belongs to the whole process, so the working value is kept and put back.
        const QByteArray kept = qgetenv("DISPLAY");
        qputenv("DISPLAY", ":4999");
        QVERIFY(ScreenIccProfile().isEmpty());
        qputenv("DISPLAY", kept);
    }
};

QTEST_GUILESS_MAIN(TestScreenProfile)
#include "tst_screenprofile.moc"
