#include "TestEnv.h"
#include "app/FileSelect.h"
#include "app/StartUp.h"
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
