#include "StartUp.h"
#include "TestEnv.h"
#include "app/FileSelect.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"

#include <QtTest>

// Under a window manager that draws frames, the main window comes back at
// the place and size it was left at, start after start.
class TestWindowFrame : public QObject
{
    Q_OBJECT

    ScriptedPrompter prompter;

    struct Shown
    {
        QRect client;
        QRect frame;
    };

    // Starts the program, moves its window to moveTo if that is given, or
    // else waits for it to come to the frame cameBackTo, if that is given,
    // and exits.
    static void StartShowAndExit(IniSettingsStore& store, Shown& shown, const QRect& moveTo = QRect(),
                                 const QRect& cameBackTo = QRect())
    {
        FileSelect w(&store);
        RunStartUp(w, store);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The frame arrives from the window manager after the window is mapped.
        QTRY_VERIFY_WITH_TIMEOUT(w.frameGeometry() != w.geometry(), 10000);
        if (moveTo.isValid()) {
            w.setGeometry(moveTo);
            QTRY_COMPARE_WITH_TIMEOUT(w.geometry(), moveTo, 10000);
        }
        // The window manager's last word on the place may come after the
        // frame; it is waited for rather than given a fixed time.
        if (cameBackTo.isValid())
            QTRY_COMPARE_WITH_TIMEOUT(w.frameGeometry(), cameBackTo, 10000);
        shown = {w.geometry(), w.frameGeometry()};
        w.ExitCommand();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(QGuiApplication::platformName() == QLatin1String("xcb"),
                 "needs an X server with a window manager");
        SetPrompter(&prompter);
    }

    // The first start (nothing stored) centres the window with the frame the
    // window manager gives it, not its client area; the place is kept.
    void firstWindowCentredWithItsFrame()
    {
        TestEnv env;
        IniSettingsStore store;
        QRect frame;
        QRect client;
        {
            FileSelect w(&store);
            RunStartUp(w, store);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY_WITH_TIMEOUT(w.frameGeometry() != w.geometry(), 5000);
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            const auto centred = [&] {
                const QRect f = w.frameGeometry();
                return qAbs(f.left() - (screen.width() - f.width()) / 2) <= 1 &&
                       qAbs(f.top() - (screen.height() - f.height()) / 2) <= 1;
            };
            QTRY_VERIFY2_WITH_TIMEOUT(centred(),
                                      qPrintable(QStringLiteral("frame %1,%2 %3x%4 on %5x%6")
                                                     .arg(w.frameGeometry().x())
                                                     .arg(w.frameGeometry().y())
                                                     .arg(w.frameGeometry().width())
                                                     .arg(w.frameGeometry().height())
                                                     .arg(screen.width())
                                                     .arg(screen.height())),
                                      5000);
            QVERIFY(w.frameGeometry().height() > w.geometry().height()); // a real frame
            QTest::qWait(300);
            QVERIFY(centred()); // and it stays there
            frame = w.frameGeometry();
            client = w.geometry();
            w.ExitCommand();
        }
        // The next start comes back at that place, and is not moved again.
        Shown again;
        StartShowAndExit(store, again);
        QCOMPARE(again.frame, frame);
        QCOMPARE(again.client.size(), client.size());
    }

    void placeAndSizeHoldAcrossStarts()
    {
        TestEnv env;
        IniSettingsStore store;
        Shown first;
        StartShowAndExit(store, first, QRect(150, 120, 700, 520));
        QVERIFY(first.client.isValid());
        QVERIFY(first.frame.height() > first.client.height()); // a real frame
        for (int run = 0; run < 3; ++run) {
            Shown again;
            StartShowAndExit(store, again, QRect(), first.frame);
            QCOMPARE(again.client.size(), first.client.size());
            QCOMPARE(again.frame, first.frame);
        }
    }
};

QTEST_MAIN(TestWindowFrame)
#include "wm_windowframe.moc"
