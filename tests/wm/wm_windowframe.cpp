#include "TestEnv.h"
#include "app/FileSelect.h"
#include "StartUp.h"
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

    static void StartShowAndExit(IniSettingsStore& store, Shown& shown, const QRect& moveTo = QRect())
    {
        FileSelect w(&store);
        RunStartUp(w, store);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The frame arrives from the window manager after the window is mapped.
        QTRY_VERIFY_WITH_TIMEOUT(w.frameGeometry() != w.geometry(), 5000);
        QTest::qWait(200);
        if (moveTo.isValid()) {
            w.setGeometry(moveTo);
            QTRY_COMPARE_WITH_TIMEOUT(w.geometry(), moveTo, 5000);
        }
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
            StartShowAndExit(store, again);
            QCOMPARE(again.client.size(), first.client.size());
            QCOMPARE(again.frame, first.frame);
        }
    }
};

QTEST_MAIN(TestWindowFrame)
#include "wm_windowframe.moc"
