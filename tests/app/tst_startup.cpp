/*
 * Runs the program's start-up inside the test process and checks what it leaves behind: window
 * state, settings file, catalog and messages. Run builds a store and a window, calls RunStartUp
 * and keeps the paths it returns. Tests that need a history make one Run, end it with ExitCommand,
 * which stores the settings, and then make another. A TestEnv has to be constructed before the
 * first Run, because Run takes no folder argument and yet its files lie below the TestEnv's
 * folders. Messages go to a scripted prompter shared by the tests, whose list of shown boxes is
 * cleared before each one.
 */
#include "FileSizeLimit.h"
#include "StartUp.h"
#include "TestEnv.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "catalog/CatalogDb.h"
#include "platform/Prompter.h"
#include "platform/SettingsStore.h"

#include <QAction>
#include <QColorDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

// Path of the settings file that an exit writes and the next start reads.
QString ConfPath(const TestEnv& env)
{
    return env.ConfigHome() + "/Tarnivo/Tarnivo.conf";
}

// Ends with a slash, since file names are appended directly and the result is compared with the
// program's own folder texts.
QString AppFolder(const TestEnv& env)
{
    return env.DataHome() + "/Tarnivo/";
}

// Returns an empty array when the file cannot be opened, so a missing file and an empty one look
// the same to the caller.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folder first, because a test may place files there before any start has made
// it. QVERIFY returns only from this helper, so after a failed open the failure is recorded but
// the calling test runs on.
void WriteAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// A run of the program up to the shown window, in this process.
struct Run
{
    // Declared before the window, which is given its address. Members are destroyed in reverse
    // order, so the store outlives the window.
    IniSettingsStore store;
    FileSelect window{&store};
    StartUpPaths paths;
    Run() { paths = RunStartUp(window, store); }
};

} // namespace

// Holds the prompter that stands in for message boxes. Tests read its shown list to see which
// messages came up, in order.
class TestStartUp : public QObject
{
    Q_OBJECT

    ScriptedPrompter prompter;

private slots:
    // Qt's own Japanese translations are loaded at start-up: the buttons of a
    // message box, the input box's and the standard dialogs' texts are
    // Japanese like the program's (Debian's qt6-translations-l10n).
    void qtSpeaksJapanese()
    {
        QTranslator* translator = LoadQtTranslations();
        QVERIFY2(translator, "Qt's Japanese translations (qtbase_ja.qm) are not installed");
        // Takes the translator out again however the test ends, including a failed check, so the
        // later tests run without it. It is set up after the null check because it uses the
        // pointer.
        const auto back = qScopeGuard([translator] {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        });
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tarnivo"), QStringLiteral("x"),
                        QMessageBox::Ok | QMessageBox::Cancel | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Cancel)->text(), QStringLiteral("キャンセル"));
        QCOMPARE(box.button(QMessageBox::Yes)->text(), QStringLiteral("はい(&Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text(), QStringLiteral("いいえ(&N)"));
        QColorDialog colours;
        // Only asks that the title is no longer the English one, so the exact translated wording
        // is not fixed here.
        QVERIFY2(colours.windowTitle() != QStringLiteral("Select Color"), qPrintable(colours.windowTitle()));
    }

    // Runs before every test function. Clearing the list lets a test count messages from zero.
    void init()
    {
        prompter.shown.clear();
        SetPrompter(&prompter);
    }
    // Runs after every test function, so the prompter is installed only while a test is active.
    void cleanup() { SetPrompter(nullptr); }

    // Starts with nothing stored and expects the default window size and options, a catalog that
    // can be opened, and no message.
    void firstStartUsesDefaultsAndMakesTheCatalog()
    {
        TestEnv env;
        Run run;
        const QRectF g = run.window.FormGeometryTwips();
        QCOMPARE(run.window.windowTitle(), QString("Tarnivo"));
        // The size in twips comes from a window measured in whole pixels, so it may be off by up
        // to one pixel's worth. If Tpx() is 15, widths from 11595 to 11625 pass.
        QVERIFY(qAbs(g.width() - 11610) <= run.window.Tpx());
        QVERIFY(qAbs(g.height() - 9090) <= run.window.Tpy());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // QRect::center() gives whole pixels, so an odd and an even size can have centres one
        // pixel apart.
        QVERIFY(qAbs(run.window.frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(run.window.frameGeometry().center().y() - screen.center().y()) <= 1);
        QCOMPARE(run.window.FormWindowState(), 0);
        QCOMPARE(run.paths.appFolder, AppFolder(env));
        QCOMPARE(run.paths.catalogPath, AppFolder(env) + "PicFile.mdb");
        QCOMPARE(run.paths.compactTempPath, AppFolder(env) + "temp.mdb");
        QVERIFY(CatalogDb::Open(run.paths.catalogPath));
        QCOMPARE(run.window.State().Options().thumbWidth, QString("80"));
        QCOMPARE(run.window.State().Options().dbPath, AppFolder(env));
        // The default gap is 20, the value stored as GazouKankakuYoko, and the derived gap is that
        // number times Tpx().
        QCOMPARE(run.window.State().Derived().cellGapX, 20 * run.window.Tpx());
        QCOMPARE(run.window.State().Registered()->Count(), 0);
        // Starting alone must not write the settings file; that is left to the exit.
        QVERIFY(!QFile::exists(ConfPath(env)));
        QVERIFY(prompter.shown.isEmpty());
    }

    // The list in File.txt is not taken over while no settings are stored. The next test shows the
    // same kind of file being read once an exit has stored them.
    void firstStartIgnoresFileTxt()
    {
        TestEnv env;
        WriteAll(AppFolder(env) + "File.txt", "/pics/a.jpg\r\n/pics/b.jpg\r\n");
        Run run;
        QCOMPARE(run.window.State().Registered()->Count(), 0);
    }

    // Ends a first run by its menu command, checks the stored texts, then lets a second run load
    // and store them again.
    void exitStoresEveryKeyAndTheNextRunReadsThemBack()
    {
        TestEnv env;
        {
            Run run;
            // The spy has to exist before the command is triggered, or the signal would be missed.
            QSignalSpy exit(&run.window, &FileSelect::exitRequested);
            run.window.Menus().Action("Owari")->trigger();
            QCOMPARE(exit.count(), 1);
        }
        // Kept to compare with the file after the second run.
        const QByteArray first = ReadAll(ConfPath(env));
        QVERIFY(first.contains("[Setting]"));
        IniSettingsStore check(ConfPath(env));
        QCOMPARE(check.Read("ThumbWidth"), QString("80"));
        QCOMPARE(check.Read("Wallsec"), QString("5"));
        QCOMPARE(check.Read("GazouKankakuYoko"), QString("20"));
        QCOMPARE(check.Read("DBPath"), AppFolder(env));
        QCOMPARE(check.Read("FontName"), QString("ＭＳ Ｐゴシック"));
        QCOMPARE(check.Read("WindowState"), QString("0"));

        // The names are out of order and the line ends are mixed on purpose: the list must come
        // back sorted, without stray carriage returns.
        WriteAll(AppFolder(env) + "File.txt", "/pics/b.jpg\r\n/pics/a.jpg\n");
        {
            Run run;
            QCOMPARE(run.window.State().Registered()->Entries(), QStringList({"/pics/a.jpg", "/pics/b.jpg"}));
            QCOMPARE(run.window.Panel3()->Label21()->text(), QString("2"));
            run.window.ExitCommand();
        }
        // Loading and storing unchanged settings must give the same bytes, so nothing may drift,
        // such as a window size rounded anew in each run.
        QCOMPARE(ReadAll(ConfPath(env)), first);
    }

    // Closing the window is not the exit command: the width of 100 set here is dropped, and the
    // next run has 80 again.
    void closeBoxStoresNothing()
    {
        TestEnv env;
        {
            Run run;
            run.window.State().Options().thumbWidth = "100";
            run.window.show();
            run.window.close();
        }
        // The file may exist or not; what matters is that no settings were stored in it.
        QVERIFY(!QFile::exists(ConfPath(env)) || !ReadAll(ConfPath(env)).contains("ThumbWidth"));
        Run again;
        QCOMPARE(again.window.State().Options().thumbWidth, QString("80"));
    }

    // Puts unreadable bytes in place of both the settings file and the catalog; the start must go
    // on with defaults and without a message.
    void damagedFilesDoNotStopTheStart()
    {
        TestEnv env;
        QByteArray garbage(3000, '\0');
        // Gives the same bytes in every run, with values from 0 to 250: byte 0 is 0 and byte 1 is
        // 7919 % 251 = 138.
        for (int i = 0; i < garbage.size(); ++i)
            garbage[i] = char((i * 7919) % 251);
        WriteAll(ConfPath(env), garbage);
        WriteAll(AppFolder(env) + "PicFile.mdb", garbage);
        Run run;
        QCOMPARE(run.window.State().Options().thumbWidth, QString("80"));
        // The damaged catalog is left for the user; it is reported when used.
        QCOMPARE(ReadAll(AppFolder(env) + "PicFile.mdb"), garbage);
        QVERIFY(prompter.shown.isEmpty());
    }

    // The first run only stores another database folder. The second run finds no catalog there,
    // makes one and uses it.
    void storedFolderWithoutCatalogGetsANewOne()
    {
        TestEnv env;
        const QString folder = env.Work("catalogs") + "/";
        {
            Run run;
            run.window.State().Options().dbPath = folder;
            run.window.ExitCommand();
        }
        Run run;
        QCOMPARE(run.paths.catalogPath, folder + "PicFile.mdb");
        QVERIFY(CatalogDb::Open(folder + "PicFile.mdb"));
    }

    // A stored database folder where no catalog can be made (a file stands
    // where its parent folder should be): the start says so and goes on with
    // the default catalog; the stored folder stays for the next start.
    void storedFolderThatCannotTakeACatalog()
    {
        TestEnv env;
        const QString plain = env.Work() + "/plain.txt";
        WriteAll(plain, "not a folder");
        // The path runs through plain.txt, which is a file, so the folder db cannot be created
        // below it.
        const QString folder = plain + "/db/";
        {
            Run run;
            run.window.State().Options().dbPath = folder;
            run.window.ExitCommand();
        }
        // Drops whatever the first run showed, so the count below belongs to the second start
        // alone.
        prompter.shown.clear();
        Run run;
        const QString fallback = AppFolder(env) + "PicFile.mdb";
        QCOMPARE(prompter.shown.size(), 1);
        const QString text = prompter.shown[0].text;
        QVERIFY2(text.startsWith("CreateCatalog  '" + folder + "PicFile.mdb'"), qPrintable(text));
        // The message has two parts joined by a carriage return: the failed path first, then the
        // catalog used instead.
        QVERIFY2(text.endsWith("\r" + fallback + " を使います。"), qPrintable(text));
        QCOMPARE(prompter.shown[0].icon, Prompter::Icon::None);
        QCOMPARE(run.paths.catalogPath, fallback);
        QCOMPARE(run.window.State().Paths().catalogPath, fallback);
        QVERIFY(CatalogDb::Open(fallback));
        // The fallback changes the paths in use but not the option, so the next exit does not
        // overwrite the user's folder.
        QCOMPARE(run.window.State().Options().dbPath, folder);
    }

    // No catalog can be made at all (a full disk): the start says so, names
    // none, and the catalog commands then say that there is none.
    void noCatalogCanBeMade()
    {
        TestEnv env;
        // Held by pointer so that the run can be built inside the limited scope and still be used
        // after it.
        std::unique_ptr<Run> run;
        {
            // Must be alive while the start tries to make the catalog, and is gone before the
            // checks and the command below.
            FileSizeLimit full;
            run = std::make_unique<Run>();
        }
        QCOMPARE(prompter.shown.size(), 1);
        const QString text = prompter.shown[0].text;
        QVERIFY2(text.startsWith("CreateCatalog  '" + AppFolder(env) + "PicFile.mdb'"), qPrintable(text));
        // No carriage return means that there is no second part naming a replacement catalog.
        QVERIFY(!text.contains('\r'));
        QCOMPARE(run->paths.catalogPath, QString());
        QCOMPARE(run->window.State().Paths().catalogPath, QString());
        // The wildcard also catches files whose names merely begin with the catalog's, so no
        // partial remains may stay behind.
        QVERIFY(QDir(AppFolder(env)).entryList({"PicFile.mdb*"}, QDir::Files).isEmpty());

        // Connects the catalog commands to this run's state and window before DBCount is
        // triggered.
        CatalogCommands commands(run->window.State(), run->window);
        run->window.Menus().Action("DBCount")->trigger();
        QCOMPARE(prompter.shown.size(), 2);
        // The prefix is 9 characters long, so a size above 12 shows that an explanation follows
        // the command name.
        QVERIFY2(prompter.shown[1].text.startsWith("DBCount  ") && prompter.shown[1].text.size() > 12,
                 qPrintable(prompter.shown[1].text));
    }

    // The stored WindowState is 0, yet the next start opens in state 2, so the startSize option
    // outranks the stored state.
    void startSizeMaximizedWins()
    {
        TestEnv env;
        {
            Run run;
            run.window.State().Options().startSize = 2;
            run.window.ExitCommand();
        }
        IniSettingsStore store(ConfPath(env));
        QCOMPARE(store.Read("WindowState"), QString("0"));
        Run run;
        QCOMPARE(run.window.FormWindowState(), 2);
    }

    void versionBox()
    {
        TestEnv env;
        Run run;
        run.window.Menus().Action("VerInfo")->trigger();
        QCOMPARE(prompter.shown.size(), 1);
        // There is no dot between the second and third number, so 1, 2 and 3 would read \"1.23\".
        QCOMPARE(prompter.shown[0].text, QStringLiteral("Tarnivo  %1.%2%3")
                                             .arg(TARNIVO_VERSION_MAJOR)
                                             .arg(TARNIVO_VERSION_MINOR)
                                             .arg(TARNIVO_VERSION_PATCH));
        QCOMPARE(prompter.shown[0].title, QString("Tarnivo"));
        QCOMPARE(prompter.shown[0].icon, Prompter::Icon::Information);
    }

    // Stopping while idle must leave everything clear. Then both flags and the timer are set by
    // hand, and the button must reset all three.
    void stopButtonWhenNothingRuns()
    {
        TestEnv env;
        Run run;
        run.window.ToolbarClick("btnStopProgress");
        QVERIFY(!run.window.State().LongOps().StopButtonRunning());
        QVERIFY(!run.window.Timer1()->isActive());
        QVERIFY(!run.window.State().LongOps().RunFlag());
        run.window.State().LongOps().SetRunFlag(true);
        run.window.State().LongOps().SetStopButtonRunning(true);
        run.window.Timer1()->start();
        run.window.Menus().Button("btnStopProgress")->trigger();
        QVERIFY(!run.window.State().LongOps().StopButtonRunning());
        QVERIFY(!run.window.Timer1()->isActive());
        QVERIFY(!run.window.State().LongOps().RunFlag());
    }

    // Toolbar keys are matched exactly, including case; an unknown or empty key causes neither an
    // exit nor a message.
    void unknownToolbarKeyDoesNothing()
    {
        TestEnv env;
        Run run;
        QSignalSpy exit(&run.window, &FileSelect::exitRequested);
        run.window.ToolbarClick("btnEndprogram"); // not an exact key
        run.window.ToolbarClick("");
        QCOMPARE(exit.count(), 0);
        QVERIFY(prompter.shown.isEmpty());
        run.window.ToolbarClick("btnEndProgram");
        QCOMPARE(exit.count(), 1);
    }

    // Looks the controls up by object name and expects the same text as accessible description, so
    // renaming a control means changing both.
    void namedControlsCanBeFound()
    {
        TestEnv env;
        Run run;
        for (const char* name :
             {"TreeView1", "StatusBar1", "StatusBar2", "StatusBar2.Panel2", "StatusBar2.Panel4",
              "StatusBar1.Panel2", "ProgressBar1", "Picture3", "SSPanel4", "SSPanel3", "Toolbar1", "Label19",
              "Label20", "Label21", "List1", "btnStopProgress", "btnEndProgram"}) {
            QWidget* w = run.window.findChild<QWidget*>(name);
            QVERIFY2(w, name);
            QCOMPARE(w->accessibleDescription(), QString::fromLatin1(name));
        }
        QCOMPARE(run.window.StatusBar2()->Text(3), QString("ﾌｧｲﾙ数"));
        QVERIFY(run.window.Menus().Action("Owari")->isEnabled());
        QCOMPARE(run.window.Menus().Action("Owari")->text(), QString("終了(&X)"));
        // Commands whose parts are not built yet are shown disabled.
        QVERIFY(!run.window.Menus().Action("PrtSettei")->isEnabled());
        QVERIFY(!run.window.Menus().Action("FolderSakusei")->isEnabled());
    }
};

// Runs with a QApplication, which the real windows and dialogs made here need.
QTEST_MAIN(TestStartUp)
#include "tst_startup.moc"
