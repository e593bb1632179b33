/*
 * Tests how a picture becomes the desktop background, from naming the desktop to the commands,
 * D-Bus script or root pixmap that carry the picture there. The argument and grid tests hand in a
 * RecordingRunner and compare the calls it noted, while the gsettings and Xvfb tests use the real
 * tools and skip where these are not installed. DISPLAY and the gsettings variables are
 * process-wide and inherited by child processes, so they are set before the code that needs them
 * and put back when the test ends. The executable also has a second role: with --write-forever it
 * saves bitmaps until the kill test ends it.
 */
#include "FileSizeLimit.h"
#include "MainWindowFixture.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "app/FileSelect.h"
#include "browse/ThumbnailGrid.h"
#include "platform/CommandRunner.h"
#include "platform/Wallpaper.h"
#include "platform/WallpaperX11.h"
#include "show/RecordingRunner.h"
#include "show/ShowCommands.h"
#include "show/WallpaperCommands.h"
#include "show/WallpaperSetter.h"

#include <QAction>
#include <QProcess>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QUrl>
#include <QtTest>

#include <csignal>
#include <cstdio>

namespace {

QString Uri(const QString& path)
{
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
}

// An Xvfb server of this test's own, found by -displayfd; DISPLAY points at
// it for the object's life.
class OwnXServer
{
public:
    // Returns early when the server doesn't start or names no display; ok_ then stays false and
    // DISPLAY keeps its old value, so a test must check Ok() before it draws.
    explicit OwnXServer(const QString& size = QStringLiteral("320x240x24"))
    {
        saved_ = qgetenv("DISPLAY");
        server_.start(QStringLiteral("Xvfb"),
                      {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                       QStringLiteral("0"), size, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                       // as with a desktop: clients come and go, the
                       // root pixmap stays
                       QStringLiteral("-noreset")});
        if (!server_.waitForStarted(10000))
            return;
        QByteArray number;
        // The number may arrive in pieces, so reading goes on until the newline that ends it. A
        // timeout or the server's exit also ends the loop, with whatever came so far.
        while (!number.contains('\n') && server_.waitForReadyRead(20000))
            number += server_.readAllStandardOutput();
        number = number.trimmed();
        if (number.isEmpty())
            return;
        // Output "99\n" becomes DISPLAY ":99". Only X connections opened after this line reach the
        // new server.
        qputenv("DISPLAY", ":" + number);
        ok_ = true;
    }
    // Waits for the server to go before the QProcess member is destroyed, then puts the earlier
    // DISPLAY back for the tests that follow.
    ~OwnXServer()
    {
        server_.terminate();
        server_.waitForFinished(5000);
        qputenv("DISPLAY", saved_);
    }
    bool Ok() const { return ok_; }

private:
    QProcess server_;
    QByteArray saved_;
    bool ok_ = false;
};

// Gives the value as gsettings prints it, so strings keep their single quotes. Only standard
// output is read: an error message goes to standard error and the result is empty, which callers
// can use to see that a schema is missing.
QString GSettingsGet(const QString& schema, const QString& key)
{
    QProcess p;
    p.start("gsettings", {"get", schema, key});
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

// Qt Test runs the private slots in the order declared and feeds each one that has a _data partner
// with that partner's rows. Version() is public because the writer process needs the same pictures
// as the test that checks them.
class TestWallpaper : public QObject
{
    Q_OBJECT

private slots:
    void desktopOf_data()
    {
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<bool>("x");
        QTest::addColumn<int>("desktop");
        QTest::newRow("GNOME") << "GNOME" << true << int(Desktop::Gnome);
        // The desktop name can be one entry of a colon-separated list, here the second.
        QTest::newRow("ubuntu:GNOME") << "ubuntu:GNOME" << false << int(Desktop::Gnome);
        // Both names are known desktops here; Budgie has to win over the GNOME entry that follows
        // it.
        QTest::newRow("Budgie:GNOME") << "Budgie:GNOME" << true << int(Desktop::Budgie);
        QTest::newRow("X-Cinnamon") << "X-Cinnamon" << true << int(Desktop::Cinnamon);
        QTest::newRow("MATE") << "MATE" << true << int(Desktop::Mate);
        QTest::newRow("XFCE") << "XFCE" << true << int(Desktop::Xfce);
        QTest::newRow("KDE") << "KDE" << false << int(Desktop::Plasma);
        // With no known name the X flag decides: BareX when it is set, as here and for Openbox,
        // None when it is not, as for sway.
        QTest::newRow("nothing on X") << "" << true << int(Desktop::BareX);
        QTest::newRow("openbox on X") << "Openbox" << true << int(Desktop::BareX);
        QTest::newRow("unknown, no X") << "sway" << false << int(Desktop::None);
    }
    void desktopOf()
    {
        QFETCH(QString, xdg);
        QFETCH(bool, x);
        QFETCH(int, desktop);
        // The third argument is the opposite of the second, so exactly one of the two flags is set
        // in each row.
        QCOMPARE(int(DesktopOf(xdg, x, !x)), desktop);
    }

    // The commands each desktop gets, as argument lists: the style first,
    // then the picture key cleared and set again, so that a desktop that
    // caches by name reads the new Wallpaper.bmp.
    void argumentLists_data()
    {
        QTest::addColumn<int>("desktop");
        QTest::addColumn<bool>("tiled");
        QTest::addColumn<QStringList>("lines");
        const QString path = "/home/u/.local/share/Tarnivo/Wall paper.bmp";
        const QString uri = Uri(path);
        // A "|" stands between program and arguments, so a line ending in "|" has an empty last
        // argument: that is the clearing step. The dark key gets the same clear and set as the
        // light one.
        const auto gnome = [&](const QString& options) {
            const QString s = "gsettings|set|org.gnome.desktop.background|";
            return QStringList{s + "picture-options|" + options, s + "picture-uri|", s + "picture-uri|" + uri,
                               s + "picture-uri-dark|", s + "picture-uri-dark|" + uri};
        };
        QTest::newRow("GNOME tiled") << int(Desktop::Gnome) << true << gnome("wallpaper");
        QTest::newRow("GNOME centred") << int(Desktop::Gnome) << false << gnome("centered");
        // Budgie is expected to get the very same commands as GNOME, schema included.
        QTest::newRow("Budgie") << int(Desktop::Budgie) << false << gnome("centered");
        const QString c = "gsettings|set|org.cinnamon.desktop.background|";
        QTest::newRow("Cinnamon") << int(Desktop::Cinnamon) << true
                                  << QStringList{c + "picture-options|wallpaper", c + "picture-uri|",
                                                 c + "picture-uri|" + uri};
        const QString m = "gsettings|set|org.mate.background|";
        QTest::newRow("MATE takes a plain path")
            << int(Desktop::Mate) << false
            << QStringList{m + "picture-options|centered", m + "picture-filename|",
                           m + "picture-filename|" + path};
        // The properties are listed first, as the monitor names are only known from that answer;
        // each monitor then gets its style, an empty image and the path.
        const QString x = "xfconf-query|-c|xfce4-desktop|";
        const QString mon0 = "/backdrop/screen0/monitorHDMI-1/workspace0";
        const QString mon1 = "/backdrop/screen0/monitoreDP-1/workspace0";
        QTest::newRow("XFCE, every monitor")
            << int(Desktop::Xfce) << true
            << QStringList{x + "-l",
                           x + "-p|" + mon0 + "/image-style|-n|-t|int|-s|2",
                           x + "-p|" + mon0 + "/last-image|-n|-t|string|-s|",
                           x + "-p|" + mon0 + "/last-image|-n|-t|string|-s|" + path,
                           x + "-p|" + mon1 + "/image-style|-n|-t|int|-s|2",
                           x + "-p|" + mon1 + "/last-image|-n|-t|string|-s|",
                           x + "-p|" + mon1 + "/last-image|-n|-t|string|-s|" + path};
    }
    void argumentLists()
    {
        QFETCH(int, desktop);
        QFETCH(bool, tiled);
        QFETCH(QStringList, lines);
        RecordingRunner runner;
        // The canned listing has traps: HDMI-1 appears twice but must be set once, eDP-1 lists no
        // image-style yet must get one, and /desktop-icons/style must be left alone. Other
        // commands get an empty answer.
        runner.answer = [](const QString&, const QStringList& args) -> QByteArray {
            if (args.contains("-l"))
                return "/backdrop/screen0/monitorHDMI-1/workspace0/color-style\n"
                       "/backdrop/screen0/monitorHDMI-1/workspace0/last-image\n"
                       "/backdrop/screen0/monitoreDP-1/workspace0/last-image\n"
                       "/desktop-icons/style\n";
            return {};
        };
        QVERIFY(SetDesktopWallpaper(Desktop(desktop), "/home/u/.local/share/Tarnivo/Wall paper.bmp", tiled,
                                    runner));
        // Compares the whole list, so an extra, missing or reordered command fails. The space in
        // "Wall paper.bmp" must not split the path into two arguments.
        QCOMPARE(runner.Lines(), lines);
    }

    // Plasma gets one script through D-Bus: fill mode 3 tiled, 6 centred,
    // the image cleared and set again, the path as an encoded URI.
    void plasmaScript()
    {
        RecordingRunner runner;
        // The quotes would end the script's string literal early if they went in raw; encoded,
        // they become %22 and the space %20.
        const QString path = "/home/u/a \"b\".bmp";
        QVERIFY(SetDesktopWallpaper(Desktop::Plasma, path, false, runner));
        QCOMPARE(runner.calls.size(), 1);
        const RecordingRunner::Call& call = runner.calls[0];
        QCOMPARE(call.program, QString("dbus-send"));
        QCOMPARE(call.arguments.mid(0, 5),
                 QStringList({"--session", "--dest=org.kde.plasmashell", "--type=method_call", "/PlasmaShell",
                              "org.kde.PlasmaShell.evaluateScript"}));
        // The sixth argument is the script itself, with dbus-send's type prefix "string:" in
        // front.
        const QString script = call.arguments.value(5);
        QVERIFY(script.startsWith("string:"));
        QVERIFY(script.contains("d.writeConfig(\"FillMode\", 6);"));
        QVERIFY(script.contains("d.writeConfig(\"Image\", \"\");"));
        QVERIFY(script.contains("d.writeConfig(\"Image\", \"file:///home/u/a%20%22b%22.bmp\");"));
        // Both writes being present isn't enough: the clearing one has to come first, or the
        // desktop would end up with no image.
        QVERIFY(script.indexOf("\"Image\", \"\"") < script.indexOf("\"Image\", \"file:"));
        // Without this, calls[0] below would still be the centred script.
        runner.calls.clear();
        QVERIFY(SetDesktopWallpaper(Desktop::Plasma, path, true, runner));
        QVERIFY(runner.calls[0].arguments.value(5).contains("d.writeConfig(\"FillMode\", 3);"));
    }

    // The real gsettings with the desktop schema, on a key file of the
    // test's own: the keys read back as set, tiled then centred, the same
    // Wallpaper.bmp path both times.
    void gsettingsKeysReadBack()
    {
        if (QStandardPaths::findExecutable("gsettings").isEmpty())
            QSKIP("gsettings is not installed (libglib2.0-bin)");
        TestEnv env;
        // Both variables must be in place before the first gsettings call, since each child
        // process takes its environment from here.
        qputenv("GSETTINGS_BACKEND", "keyfile");
        const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
        // QSKIP and a failed QVERIFY return from the function at once; the guard restores the
        // environment on those paths too.
        const auto restore = qScopeGuard([&] {
            qunsetenv("GSETTINGS_BACKEND");
            qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
        });
        // An empty answer means the key could not be read, so the test skips rather than fails.
        if (GSettingsGet("org.gnome.desktop.background", "picture-options").isEmpty())
            QSKIP("the schema org.gnome.desktop.background is not installed (gsettings-desktop-schemas)");

        const QString folder = env.Work("app") + "/";
        WallpaperSetter setter([folder] { return folder; }, env.ConfigHome() + "/Tarnivo/Tarnivo.conf",
                               Desktop::Gnome);
        // The bitmap is saved once; both SetWallpaper calls below only change the style and point
        // at the same file.
        setter.SaveBitmap(TestPictures::Pattern({20, 10}));
        QVERIFY(setter.SetWallpaper("1"));
        // gsettings prints a string in single quotes, so the expected URI is wrapped in them.
        const QString quoted = "'" + Uri(folder + "Wallpaper.bmp") + "'";
        QCOMPARE(GSettingsGet("org.gnome.desktop.background", "picture-uri"), quoted);
        QCOMPARE(GSettingsGet("org.gnome.desktop.background", "picture-options"), QString("'wallpaper'"));
        QVERIFY(setter.SetWallpaper("0"));
        QCOMPARE(GSettingsGet("org.gnome.desktop.background", "picture-uri"), quoted);
        QCOMPARE(GSettingsGet("org.gnome.desktop.background", "picture-uri-dark"), quoted);
        QCOMPARE(GSettingsGet("org.gnome.desktop.background", "picture-options"), QString("'centered'"));
        // The program's own record of the style.
        QSettings own(env.ConfigHome() + "/Tarnivo/Tarnivo.conf", QSettings::IniFormat);
        // Tiled came first and centred second, so the record must hold the later "0".
        QCOMPARE(own.value("Desktop/TileWallpaper").toString(), QString("0"));
        QCOMPARE(own.value("Desktop/Wallpaper").toString(), folder + "Wallpaper.bmp");
    }

    // A bare X server: the root window's pixmap holds the picture centred on
    // black, or tiled from the corner; _XROOTPMAP_ID names it.
    void bareXRootPixmap()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is not installed");
        // Has to exist before the root window is drawn on, as the drawing finds its server through
        // DISPLAY.
        OwnXServer x("320x240x24");
        QVERIFY(x.Ok());
        const QImage picture = TestPictures::Pattern({50, 30}, 5);

        QString error;
        QVERIFY2(SetRootBackground(picture, false, &error), qPrintable(error));
        QImage root = ReadRootBackground(&error);
        QVERIFY2(!root.isNull(), qPrintable(error));
        QCOMPARE(root.size(), QSize(320, 240));
        // Works out to (135, 105): 270 spare pixels across and 210 down, halved.
        const QPoint at((320 - 50) / 2, (240 - 30) / 2);
        // QImages of different formats don't compare equal, so the picture is brought to RGB32
        // first.
        QCOMPARE(root.copy(QRect(at, picture.size())), picture.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(root.pixel(0, 0), qRgb(0, 0, 0));
        // The pixel just left of the picture, (134, 105), must still be black; a placement one
        // pixel off to the left would show here.
        QCOMPARE(root.pixel(at.x() - 1, at.y()), qRgb(0, 0, 0));

        QVERIFY2(SetRootBackground(picture, true, &error), qPrintable(error));
        root = ReadRootBackground(&error);
        QVERIFY(!root.isNull());
        // The steps 7 and 3 share no factor with the tile's 30 rows and 50 columns, so the samples
        // reach every pixel of the tile somewhere. The screen is 6.4 tiles wide, so a cut-off tile
        // at the right edge is sampled too.
        for (int y = 0; y < 240; y += 7)
            for (int x2 = 0; x2 < 320; x2 += 3)
                QCOMPARE(root.pixel(x2, y), picture.pixel(x2 % 50, y % 30));
    }

    // The same through the setter: Wallpaper.bmp read back by the bare-X way.
    void bareXThroughTheSetter()
    {
        if (QStandardPaths::findExecutable("Xvfb").isEmpty())
            QSKIP("Xvfb is not installed");
        OwnXServer x("200x100x24");
        QVERIFY(x.Ok());
        TestEnv env;
        const QString folder = env.Work("app") + "/";
        WallpaperSetter setter([folder] { return folder; }, env.ConfigHome() + "/t.conf", Desktop::BareX);
        const QImage picture = TestPictures::Pattern({10, 10}, 2);
        setter.SaveBitmap(picture);
        QVERIFY(setter.SetWallpaper("1"));
        const QImage root = ReadRootBackground();
        QCOMPARE(root.size(), QSize(200, 100));
        // With 10 by 10 tiles from the corner, (20, 30) starts the third tile across and the
        // fourth down. Centred, the picture would sit at (95, 45) and this area would be black.
        QCOMPARE(root.copy(20, 30, 10, 10), picture.convertToFormat(QImage::Format_RGB32));
    }

    // From the grid: the current cell's picture at full size, upright; only
    // with a selected cell; with several the current one.
    void fromTheGrid()
    {
        MainWindowFixture f;
        // Shared with the commands, so the test can still read and clear the recorded calls.
        auto runner = std::make_shared<RecordingRunner>();
        ShowCommands commands(f.Window().State(), f.Window(), runner, Desktop::Gnome);
        const QString folder = f.Env().Work("grid") + "/";
        const QImage a = TestPictures::Pattern({40, 20});
        const QImage b = TestPictures::Pattern({24, 36}, 4);
        QVERIFY(TestPictures::WritePicture(a, folder + "a.bmp"));
        QVERIFY(TestPictures::WritePicture(b, folder + "b.gif"));
        f.Window().State().ListFolder(folder);
        f.Window().ShowListingInGrid();
        const QString bitmap = f.Window().State().Paths().appFolder + "Wallpaper.bmp";
        QAction* tile = f.Window().Menus().Action("Menu2.SetWallpaperTile");
        if (!tile)
            tile = f.Window().Menus().Action("SetWallpaperTile");
        QAction* centre = f.Window().Menus().Action("Menu2.SetWallpaperCenter");
        if (!centre)
            centre = f.Window().Menus().Action("SetWallpaperCenter");
        QVERIFY(tile->isEnabled() && centre->isEnabled());
        QVERIFY(f.Window().Menus().Button("btnSetWallpaperTile")->isEnabled());

        // A current cell but none selected: nothing.
        f.Window().Grid()->SetLabel25(1);
        // The label alone must not count as a selection: neither the file nor a command may
        // appear.
        tile->trigger();
        QVERIFY(!QFile::exists(bitmap));
        QVERIFY(runner->calls.isEmpty());

        f.Window().Grid()->Cells().Select(0, true);
        f.Window().Grid()->Cells().Select(1, true);
        // The label counts from 1 and Select from 0, so 2 means cell 1, b.gif. Cell 0 is selected
        // as well, which shows that the current cell decides and not the first selected one.
        f.Window().Grid()->SetLabel25(2);
        tile->trigger();
        QCOMPARE(QImage(bitmap).convertToFormat(QImage::Format_RGB32),
                 b.convertToFormat(QImage::Format_RGB32));
        QVERIFY(
            runner->Lines().contains("gsettings|set|org.gnome.desktop.background|picture-options|wallpaper"));
        // Emptied so that the line found below can only come from the toolbar click.
        runner->calls.clear();
        f.Window().ToolbarClick("btnSetWallpaperCenter");
        QVERIFY(
            runner->Lines().contains("gsettings|set|org.gnome.desktop.background|picture-options|centered"));
        QVERIFY(f.Prompts().shown.isEmpty());
    }

    // Wallpaper.bmp that cannot be written: "壁紙設定  " and the
    // description; the old bitmap stays whole and the desktop is not told.
    void writeFailure()
    {
        MainWindowFixture f;
        auto runner = std::make_shared<RecordingRunner>();
        ShowCommands commands(f.Window().State(), f.Window(), runner, Desktop::Gnome);
        const QString folder = f.Env().Work("big") + "/";
        QVERIFY(TestPictures::WritePicture(TestPictures::Pattern({400, 300}), folder + "big.bmp"));
        f.Window().State().ListFolder(folder);
        f.Window().ShowListingInGrid();
        const QImage old = TestPictures::Pattern({8, 8});
        // Saved before the limit applies, so there is a whole earlier bitmap to lose. Saving alone
        // issues no command, which the last check relies on.
        commands.Setter().SaveBitmap(old);
        f.Window().Grid()->Cells().Select(0, true);
        f.Window().Grid()->SetLabel25(1);
        {
            // 400 by 300 pixels take 120,000 bytes even at one byte each, far over 10,000, so the
            // write must fail. The inner block ends the limit before the checks run.
            FileSizeLimit full(10000);
            commands.Wallpapers().SetFromGrid("0");
        }
        QCOMPARE(f.Prompts().shown.size(), 1);
        QVERIFY(f.Prompts().shown[0].text.startsWith("壁紙設定  "));
        // The title with its two spaces is 6 characters long, so at least 3 more must follow as
        // the description.
        QVERIFY(f.Prompts().shown[0].text.size() > 8);
        QCOMPARE(QImage(commands.Setter().BitmapPath()).convertToFormat(QImage::Format_RGB32), old);
        QVERIFY(runner->calls.isEmpty());
    }

    // Killed while writing the bitmap, over and over: Wallpaper.bmp is always
    // one whole picture. The child is this executable in its write-forever mode.
    void killedWhileWritingLeavesAWholeBitmap()
    {
        TestEnv env;
        const QString folder = env.Work("app") + "/";
        for (int round = 0; round < 5; ++round) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"--write-forever", folder});
            QVERIFY(child.waitForStarted());
            // The child prints only after its first save is complete, so from here on
            // Wallpaper.bmp exists and a null image means a broken file.
            QVERIFY(child.waitForReadyRead(60000));
            // Waits 20, 61, 102, 143 and 184 ms in turn, so that the kills land at different
            // points of a write. SIGKILL can't be caught, so the child gets no chance to tidy up.
            QTest::qWait(20 + 41 * round);
            ::kill(pid_t(child.processId()), SIGKILL);
            // The child must be gone before the file is read, or it could still be replacing it.
            QVERIFY(child.waitForFinished());
            const QImage shown(folder + "Wallpaper.bmp");
            QVERIFY(!shown.isNull());
            const QImage rgb = shown.convertToFormat(QImage::Format_RGB32);
            QVERIFY(rgb == Version(0) || rgb == Version(1));
        }
    }

public:
    // Parent and child each build these pictures for themselves, so both must get equal pixels for
    // the same number. The sizes differ, 900 by 700 against 700 by 900, so a file mixed from both
    // matches neither.
    static QImage Version(int which)
    {
        return which == 0 ? TestPictures::Gradient({900, 700}) : TestPictures::Pattern({700, 900});
    }
};

// Never returns; the process ends only by being killed. The two pictures alternate, so each save
// replaces the other one, and no desktop is told because only SaveBitmap is called.
static int WriteForever(const QString& folder)
{
    WallpaperSetter setter([folder] { return folder; }, folder + "t.conf", Desktop::None);
    const QImage versions[2] = {TestWallpaper::Version(0), TestWallpaper::Version(1)};
    for (int n = 0;; ++n) {
        setter.SaveBitmap(versions[n % 2]);
        if (n == 0) {
            fputs("ready\n", stdout);
            // Standard output to a pipe is buffered in full, so without the flush "ready" would
            // stay in the child and the parent would wait in vain.
            fflush(stdout);
        }
    }
}

// Written out instead of QTEST_MAIN because the writer mode must be caught before qExec, which
// would take --write-forever for an unknown option. The tests need a QApplication for their
// widgets; the writer only handles images.
int main(int argc, char** argv)
{
    if (argc >= 3 && qstrcmp(argv[1], "--write-forever") == 0) {
        QGuiApplication app(argc, argv);
        return WriteForever(QString::fromLocal8Bit(argv[2]));
    }
    QApplication app(argc, argv);
    TestWallpaper test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_wallpaper.moc"
