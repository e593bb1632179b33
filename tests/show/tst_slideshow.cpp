#include "MainWindowFixture.h"
#include "StartUp.h"
#include "TestPictures.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "platform/ColorNumber.h"
#include "show/RecordingRunner.h"
#include "show/RegisteredCommands.h"
#include "show/ShowCommands.h"
#include "show/Slide.h"
#include "show/Slideshow.h"
#include "show/WallpaperCommands.h"
#include "show/WallpaperSetter.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QScreen>
#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace {

struct Program
{
    MainWindowFixture fixture;
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    ShowCommands commands{fixture.Window().State(), fixture.Window(), runner, Desktop::Gnome};

    FileSelect& Window() { return fixture.Window(); }
    Slideshow& Show() { return commands.Show(); }
    WallpaperCommands& Wall() { return commands.Wallpapers(); }
    ScriptedPrompter& Prompts() { return fixture.Prompts(); }
    Settings& Options() { return Window().State().Options(); }
    QString Bitmap() { return Window().State().Paths().appFolder + "Wallpaper.bmp"; }

    // A folder of n pictures "p1.bmp".."pn.bmp" of distinct sizes, opened in the grid.
    QString PictureFolder(int n, const QString& name = "pics")
    {
        const QString folder = fixture.Env().Work(name) + "/";
        for (int i = 1; i <= n; ++i)
            TestPictures::WritePicture(TestPictures::Pattern({10 * i + 20, 8 * i + 10}),
                                       folder + QStringLiteral("p%1.bmp").arg(i));
        Open(folder);
        return folder;
    }
    void Open(const QString& folder)
    {
        Window().State().ListFolder(folder);
        Window().ShowListingInGrid();
    }
    void Trigger(const QString& name) { Window().Menus().Action(name)->trigger(); }
    // The path Label3 shows after each of `ticks` ticks.
    QStringList Ticks(int ticks)
    {
        QStringList out;
        for (int t = 0; t < ticks; ++t) {
            Show().Tick();
            out << Show().Window()->Label3()->text();
        }
        return out;
    }
};

} // namespace

class TestSlideshow : public QObject
{
    Q_OBJECT

private slots:
    void currentFolderWithoutFilesDoesNothing()
    {
        Program p;
        p.commands.Registered().TourokuPath("/kept.jpg");
        p.Open(p.fixture.Env().Work("empty") + "/");
        p.Trigger("Slideshow(0)");
        QVERIFY(!p.Show().Window());
        QVERIFY(!p.Show().Timer()->isActive());
        QCOMPARE(p.Window().State().Registered()->Entries(), QStringList({"/kept.jpg"}));
    }

    void registeredFilesWithoutFileTxtOpensNothing()
    {
        // This menu item plays the list saved in File.txt. With no such file there is one message
        // and neither a window nor a running timer.
        Program p;
        p.Trigger("Slideshow(1)");
        QVERIFY(!p.Show().Window());
        QVERIFY(!p.Show().Timer()->isActive());
        QCOMPARE(p.Prompts().shown.size(), 1);
        QVERIFY(p.Prompts().shown[0].text.startsWith("File.txt  "));
    }

    // ｽﾗｲﾄﾞｼｮｰ(現ﾌｫﾙﾀﾞ): the panel lists the folder's pictures, the window
    // covers the screen above everything, and the ticks show the pictures in
    // name order, each centred at the display size.
    void currentFolderShow()
    {
        Program p;
        const QString folder = p.PictureFolder(3);
        p.Options().slideMin = "0";
        p.Options().slideSec = "2";
        p.Options().slideSize = "50";
        p.Trigger("Slideshow(0)");
        QCOMPARE(p.Window().State().Registered()->Entries(),
                 QStringList({folder + "p1.bmp", folder + "p2.bmp", folder + "p3.bmp"}));
        Slide* w = p.Show().Window();
        QVERIFY(w && w->isVisible());
        QVERIFY(p.Show().Timer()->isActive());
        QCOMPARE(p.Show().Timer()->interval(), 1000);
        QCOMPARE(w->geometry(), QGuiApplication::primaryScreen()->geometry());
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(int(w->windowType()), int(Qt::Tool)); // not in the task bar
        QCOMPARE(w->Label3()->text(), QString("********"));
        QVERIFY(!w->Image1()->isVisible());
        QVERIFY(w->Picture2()->isVisible());
        QVERIFY(!w->Picture1()->isVisible());
        QCOMPARE(w->Picture2()->geometry().topRight(), QPoint(w->width() - 1, 0));
        QCOMPARE(w->Text1()->text(), QString("50"));
        QCOMPARE(w->Text5()->text(), QString("0"));
        QCOMPARE(w->Text6()->text(), QString("2"));

        QCOMPARE(p.Ticks(5), QStringList({folder + "p1.bmp", folder + "p1.bmp", folder + "p2.bmp",
                                          folder + "p2.bmp", folder + "p3.bmp"}));
        QVERIFY(w->Image1()->isVisible());
        // p3 is 50 x 34 pixels: shown at 50 %, centred.
        QCOMPARE(w->Image1()->size(), QSize(25, 17));
        QCOMPARE(w->Image1()->pos(), QPoint((w->width() - 25) / 2, (w->height() - 17) / 2));
        QCOMPARE(p.Ticks(2), QStringList({folder + "p3.bmp", folder + "p1.bmp"}));

        w->SettingsButton()->click();
        QVERIFY(w->Picture1()->isVisible());
        QCOMPARE(w->Picture1()->geometry().right(), w->width() - 1);
        QCOMPARE(w->Picture1()->y(), w->Picture2()->geometry().bottom() + 1);
        w->CloseButton()->click();
        QVERIFY(!w->Picture1()->isVisible());

        w->EndButton()->click();
        QVERIFY(!w->isVisible());
        QVERIFY(!p.Show().Timer()->isActive());
        QVERIFY(p.Prompts().shown.isEmpty());
    }

    // Pause stops the timer (no ticks are counted meanwhile) and resume
    // starts it again; the manual steps wrap and leave the count alone.
    void pauseAndSteps()
    {
        Program p;
        const QString folder = p.PictureFolder(3);
        p.Options().slideSec = "4";
        p.Trigger("Slideshow(0)");
        Slide* w = p.Show().Window();
        // The first of the four ticks that p1 is to stay.
        QCOMPARE(p.Ticks(1), QStringList({folder + "p1.bmp"}));
        w->PauseButton()->click();
        QVERIFY(!p.Show().Timer()->isActive());
        QCOMPARE(w->PauseButton()->text(), QString("再開"));
        w->PauseButton()->click();
        QVERIFY(p.Show().Timer()->isActive());
        QCOMPARE(w->PauseButton()->text(), QString("一時停止"));

        const int ticks = p.Show().State().PlayTicks();
        // From p1 the step back wraps to p3, and the step forward wraps to p1 again.
        w->PreviousButton()->click();
        QCOMPARE(w->Label3()->text(), folder + "p3.bmp");
        w->NextButton()->click();
        QCOMPARE(w->Label3()->text(), folder + "p1.bmp");
        QCOMPARE(p.Show().State().PlayTicks(), ticks);
        // One tick was counted before the steps. Three more complete the four of p1 and the fourth
        // brings p2, which shows that neither the pause nor the steps restarted the count.
        QCOMPARE(p.Ticks(4),
                 QStringList({folder + "p1.bmp", folder + "p1.bmp", folder + "p1.bmp", folder + "p2.bmp"}));
        // A click on the picture hides and shows the control bar.
        QTest::mouseClick(w->Image1(), Qt::LeftButton);
        QVERIFY(!w->Picture2()->isVisible());
        // This click goes to the window itself, near its lower left corner, and must toggle the
        // bar just as a click on the picture does.
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(2, w->height() - 2));
        QVERIFY(w->Picture2()->isVisible());
    }

    // A file that cannot be shown: "スライドショー表示  " and its
    // description, and the show goes on at the next change.
    void failingTickGoesOn()
    {
        Program p;
        const QString folder = p.PictureFolder(2);
        TestPictures::WriteFile(folder + "p1.bmp", "not a bitmap");
        p.Options().slideSec = "1";
        p.Trigger("Slideshow(0)");
        QCOMPARE(p.Ticks(1), QStringList({folder + "p1.bmp"}));
        QCOMPARE(p.Prompts().shown.size(), 1);
        QVERIFY(p.Prompts().shown[0].text.startsWith("スライドショー表示  "));
        QVERIFY(p.Prompts().shown[0].text.size() > QString("スライドショー表示  ").size());
        // Above the slide, and not waiting for its answer.
        QVERIFY(p.Prompts().shown[0].notice);
        QCOMPARE(p.Prompts().shown[0].owner.data(), p.Show().Window());
        QVERIFY(p.Show().Timer()->isActive());
        QCOMPARE(p.Ticks(1), QStringList({folder + "p2.bmp"}));
        QVERIFY(p.Show().Window()->Image1()->isVisible());
        QCOMPARE(p.Prompts().shown.size(), 1);
    }

    // With the program's own boxes: a failing tick's message stands above
    // the slide (its child, kept on top with it) and does not wait, so the
    // show goes on; a run of failing entries keeps one box, showing the
    // latest; "終了" takes it away with the slide.
    void failureIsSeenAboveTheSlide()
    {
        Program p;
        const QString folder = p.PictureFolder(3);
        TestPictures::WriteFile(folder + "p1.bmp", "not a bitmap");
        QFile::remove(folder + "p2.bmp"); // moved away since it was registered
        p.Options().slideSec = "1";
        QtPrompter boxes(&p.Window());
        SetPrompter(&boxes);
        const auto back = qScopeGuard([&p] { SetPrompter(&p.Prompts()); });
        // A box that would wait is recorded and closed, so the case ends.
        QList<QPointer<QWidget>> waiting;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&waiting] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                waiting << modal->parentWidget();
                modal->close();
            }
        });
        closer.start(20);
        p.Trigger("Slideshow(0)");
        Slide* w = p.Show().Window();
        QVERIFY(w && w->isVisible());
        const auto boxesShown = [] {
            QList<QMessageBox*> out;
            for (QWidget* t : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(t); b && b->isVisible())
                    out << b;
            return out;
        };
        p.Ticks(1); // p1: not a bitmap
        QList<QMessageBox*> shown = boxesShown();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0]->parentWidget(), w);
        QVERIFY(shown[0]->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(!shown[0]->isModal());
        QVERIFY(shown[0]->text().startsWith("スライドショー表示  "));
        const QString first = shown[0]->text();
        QVERIFY(p.Show().Timer()->isActive());
        p.Ticks(1); // p2: gone
        shown = boxesShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY(shown[0]->text().startsWith("スライドショー表示  "));
        QVERIFY(shown[0]->text() != first);
        QCOMPARE(p.Ticks(1), QStringList({folder + "p3.bmp"}));
        QVERIFY(w->Image1()->isVisible());
        QCOMPARE(boxesShown().size(), 1);
        QVERIFY(waiting.isEmpty());
        w->EndButton()->click();
        QTRY_COMPARE(boxesShown().size(), 0);
        QCOMPARE(boxes.Owner(), nullptr);
    }

    // A message of the wallpaper change or of the slide's wallpaper button
    // while the slide is up is shown above the slide too, and does not wait.
    void otherMessagesAboveTheSlide()
    {
        Program p;
        const QString folder = p.PictureFolder(2);
        TestPictures::WriteFile(folder + "p2.bmp", "broken");
        p.Options().slideSec = "5";
        p.Options().wallSec = "1";
        p.Trigger("Slideshow(0)");
        Slide* w = p.Show().Window();
        p.Trigger("KabegamiChange(0)");
        p.Wall().Tick();
        p.Wall().Tick(); // p2: broken
        QCOMPARE(p.Prompts().Texts().size(), 1);
        QVERIFY(p.Prompts().shown[0].text.startsWith("壁紙表示  "));
        QVERIFY(p.Prompts().shown[0].notice);
        QCOMPARE(p.Prompts().shown[0].owner.data(), w);
        // Wallpaper.bmp cannot be written: a folder stands in its place.
        QVERIFY(QFile::remove(p.Bitmap()));
        QVERIFY(QDir().mkpath(p.Bitmap()));
        p.Ticks(1);
        w->WallpaperButton()->click();
        QCOMPARE(p.Prompts().shown.size(), 2);
        QVERIFY(p.Prompts().shown[1].text.startsWith("壁紙設定  "));
        QCOMPARE(p.Prompts().shown[1].owner.data(), w);
        // One box above the slide, with the latest text.
        QCOMPARE(p.Prompts().openNotices.size(), 1);
        QVERIFY(p.Prompts().openNotices[0].second.startsWith("壁紙設定  "));
        w->EndButton()->click();
        QVERIFY(p.Prompts().openNotices.isEmpty());
        QCOMPARE(p.Prompts().Owner(), nullptr);
    }

    // Closing the slide from the window manager (its close, Alt+F4) ends the
    // show as "終了" does: no more ticks, no message later.
    void closingTheSlideEndsTheShow()
    {
        Program p;
        const QString folder = p.PictureFolder(2);
        p.Options().slideSec = "1";
        p.Trigger("Slideshow(0)");
        Slide* w = p.Show().Window();
        QCOMPARE(p.Ticks(1), QStringList({folder + "p1.bmp"}));
        QFile::remove(folder + "p2.bmp");
        QVERIFY(w->close());
        QVERIFY(!w->isVisible());
        QVERIFY(!p.Show().Timer()->isActive());
        QVERIFY(!p.Show().Running());
        QCOMPARE(p.Prompts().Owner(), nullptr);
        QVERIFY(p.Prompts().shown.isEmpty());
        // A new start opens it again.
        p.Trigger("Slideshow(0)");
        QVERIFY(p.Show().Window()->isVisible());
        QVERIFY(p.Show().Timer()->isActive());
    }

    // Entries that are no pictures (an empty line of File.txt, a typed path
    // to a text file) are passed over by the slideshow and the wallpaper
    // change: no blank screen, no message.
    void nonPicturesPassedOver()
    {
        Program p;
        const QString folder = p.PictureFolder(2);
        TestPictures::WriteFile(folder + "notes.txt", "text");
        const QString fileTxt = p.commands.Registered().FilePath();
        TestPictures::WriteFile(
            fileTxt,
            ("\r\n" + folder + "notes.txt\r\n" + folder + "p1.bmp\r\n" + folder + "p2.bmp\r\n").toUtf8());
        p.Options().slideSec = "1";
        p.Options().wallSec = "1";
        p.Trigger("Slideshow(1)");
        QCOMPARE(p.Window().State().Registered()->Count(), 4);
        QCOMPARE(p.Ticks(4),
                 QStringList({folder + "p1.bmp", folder + "p2.bmp", folder + "p1.bmp", folder + "p2.bmp"}));
        p.Show().Window()->PreviousButton()->click();
        QCOMPARE(p.Show().Window()->Label3()->text(), folder + "p1.bmp");
        p.Show().Window()->PreviousButton()->click();
        QCOMPARE(p.Show().Window()->Label3()->text(), folder + "p2.bmp");
        QVERIFY(p.Show().Window()->Image1()->isVisible());
        p.Show().End();
        p.Trigger("KabegamiChange(1)");
        for (int t = 0; t < 4; ++t) {
            QFile::remove(p.Bitmap());
            p.Wall().Tick();
            QVERIFY(QFile::exists(p.Bitmap()));
        }
        QVERIFY(p.Prompts().shown.isEmpty());

        // A list with no picture at all opens nothing.
        TestPictures::WriteFile(fileTxt, ("\r\n" + folder + "notes.txt\r\n").toUtf8());
        p.Trigger("Slideshow(1)");
        QVERIFY(!p.Show().Running());
        QVERIFY(!p.Show().Timer()->isActive());
        p.Trigger("KabegamiChange(1)");
        QVERIFY(!p.Wall().Timer()->isActive());
        QVERIFY(!p.Window().State().LongOps().StopButtonRunning());
        QVERIFY(p.Prompts().shown.isEmpty());
    }

    // The per-cent field takes only 1 to 500, as its spin buttons do.
    void displaySizeFieldTakesOneToFiveHundred()
    {
        Program p;
        p.PictureFolder(1);
        p.Options().slideSize = "100";
        p.Trigger("Slideshow(0)");
        QLineEdit* field = p.Show().Window()->Text1();
        const auto type = [field](const char* keys) {
            field->selectAll();
            QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, keys);
        };
        type("0");
        QCOMPARE(field->text(), QString());
        QCOMPARE(p.Options().slideSize, QString("100"));
        type("600");
        QCOMPARE(field->text(), QString("60"));
        QCOMPARE(p.Options().slideSize, QString("60"));
        type("5x1");
        QCOMPARE(field->text(), QString("51"));
        type("-3");
        QCOMPARE(field->text(), QString("3"));
        type("500");
        QCOMPARE(p.Options().slideSize, QString("500"));
        // A size from elsewhere beyond the range is shown at its nearest end.
        p.Options().slideSize = "100000";
        p.Ticks(1);
        QCOMPARE(p.Show().Window()->ShownPicture().size(), QSize(150, 90));
        QVERIFY(p.Prompts().shown.isEmpty());
    }

    // The next picture is prepared ahead, but a file changed before its
    // tick is shown as it is now.
    void preparedPictureFollowsTheFile()
    {
        Program p;
        const QString folder = p.PictureFolder(2);
        p.Options().slideSec = "1";
        p.Options().slideSize = "100";
        p.Trigger("Slideshow(0)");
        p.Ticks(1);
        // The next picture is decoded on the shared pool, the only work there
        // meanwhile: once the pool is idle it is prepared from the old file.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        const QImage replaced = TestPictures::Gradient({77, 33});
        QFile::remove(folder + "p2.bmp");
        QVERIFY(TestPictures::WritePicture(replaced, folder + "p2.bmp"));
        p.Ticks(1);
        QCOMPARE(p.Show().Window()->ShownPicture().size(), QSize(77, 33));
        QCOMPARE(p.Show().Window()->ShownPicture().convertToFormat(QImage::Format_RGB32),
                 replaced.convertToFormat(QImage::Format_RGB32));
    }

    // The spin buttons change the settings and restart the interval.
    void spinButtons()
    {
        Program p;
        p.PictureFolder(2);
        p.Options().slideMin = "0";
        p.Options().slideSec = "1";
        p.Options().slideSize = "499";
        p.Trigger("Slideshow(0)");
        Slide* w = p.Show().Window();
        // From 0 min 1 s the button goes no lower, so the interval never becomes zero this way.
        w->SpinButton2()->Down()->click();
        QCOMPARE(w->Text5()->text(), QString("0"));
        QCOMPARE(w->Text6()->text(), QString("1"));
        // Changes the setting behind the window's back. The button starts from the setting, not
        // from the text shown: 59 s and one more carry over to 1 min 0 s.
        p.Options().slideSec = "59";
        w->SpinButton2()->Up()->click();
        QCOMPARE(p.Options().slideMin, QString("1"));
        QCOMPARE(p.Options().slideSec, QString("0"));
        QCOMPARE(w->Text5()->text(), QString("1"));
        QCOMPARE(w->Text6()->text(), QString("0"));
        QCOMPARE(p.Show().State().PlayInterval(), 60.0);
        QCOMPARE(p.Show().State().PlayTicks(), 60); // the next tick changes the picture

        // Two clicks from 499 stop at 500, the upper end.
        w->SpinButton3()->Up()->click();
        w->SpinButton3()->Up()->click();
        QCOMPARE(w->Text1()->text(), QString("500"));
        QCOMPARE(p.Options().slideSize, QString("500"));
        // Two clicks down from 2 stop at 1, the lower end.
        p.Options().slideSize = "2";
        w->SpinButton3()->Down()->click();
        w->SpinButton3()->Down()->click();
        QCOMPARE(w->Text1()->text(), QString("1"));
        // The 5 is typed after the 1 already in the field, and the edit reaches the setting
        // without a further step.
        QTest::keyClicks(w->Text1(), "5");
        QCOMPARE(p.Options().slideSize, QString("15"));
    }

    // 壁紙に設定 saves the picture as shown (at the display size) and uses
    // the style of Walldispstyle.
    void wallpaperButton()
    {
        Program p;
        const QString folder = p.PictureFolder(1);
        // p1 is 30 x 18, so at 200 % the saved bitmap must be 60 x 36. The file's own size would
        // mean that the display size was ignored.
        p.Options().slideSize = "200";
        p.Options().wallDispStyle = 1;
        p.Trigger("Slideshow(0)");
        p.Ticks(1);
        p.Show().Window()->WallpaperButton()->click();
        QCOMPARE(QImage(p.Bitmap()).size(), QSize(60, 36));
        QVERIFY(p.runner->Lines().contains(
            "gsettings|set|org.gnome.desktop.background|picture-options|wallpaper"));
    }

    void backColour_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("button face") << "-2147483633" << QGuiApplication::palette().color(QPalette::Button);
        // A plain number holds blue, green and red from the high byte to the low one: 0x00804020
        // gives red 0x20, green 0x40 and blue 0x80. The negative number above stands for a palette
        // colour instead, so its expected value is taken from the running palette.
        QTest::newRow("plain &H00804020&") << QString::number(0x00804020) << QColor(0x20, 0x40, 0x80);
    }
    void backColour()
    {
        QFETCH(QString, number);
        QFETCH(QColor, colour);
        Program p;
        p.PictureFolder(1);
        p.Options().slideBackColor = number;
        p.Trigger("Slideshow(0)");
        Slide* w = p.Show().Window();
        QCOMPARE(w->palette().color(QPalette::Window), colour);
        QCOMPARE(w->Picture2()->palette().color(QPalette::Window), colour);
        // The text colour and the font are the same in both rows, whatever the background is.
        QCOMPARE(w->Label3()->palette().color(QPalette::WindowText), QColor(0x80, 0x40, 0x00));
        QCOMPARE(w->Label3()->font().pointSizeF(), 9.75);
    }

    // 0 min 10 s: the wallpaper changes at the first tick and then every 10;
    // the stop button runs meanwhile and ends it.
    void wallpaperChange()
    {
        Program p;
        const QString folder = p.PictureFolder(2);
        p.Options().wallMin = "0";
        p.Options().wallSec = "10";
        p.Trigger("KabegamiChange(0)");
        QVERIFY(p.Wall().Timer()->isActive());
        QVERIFY(p.Window().State().LongOps().StopButtonRunning());
        QList<QSize> shown;
        for (int t = 0; t < 21; ++t) {
            QFile::remove(p.Bitmap());
            p.Wall().Tick();
            shown << QImage(p.Bitmap()).size();
        }
        QList<QSize> want(21, QSize(0, 0));
        want[0] = QSize(30, 18);
        want[10] = QSize(40, 26);
        want[20] = QSize(30, 18);
        QCOMPARE(shown, want);
        p.Window().ToolbarClick("btnStopProgress");
        QVERIFY(!p.Wall().Timer()->isActive());
        QVERIFY(!p.Window().State().LongOps().StopButtonRunning());
    }

    void wallpaperChangeWithNothing()
    {
        Program p;
        p.Open(p.fixture.Env().Work("none") + "/");
        p.Trigger("KabegamiChange(0)");
        QVERIFY(!p.Window().State().LongOps().StopButtonRunning());
        QVERIFY(!p.Wall().Timer()->isActive());
        p.Trigger("KabegamiChange(1)"); // no File.txt: an empty list
        QVERIFY(!p.Window().State().LongOps().StopButtonRunning());
        QVERIFY(!p.Wall().Timer()->isActive());
    }

    // A failing change says "壁紙表示  " and goes on at the next interval; a
    // new style applies from the next change.
    void wallpaperChangeFailureAndStyle()
    {
        Program p;
        const QString folder = p.PictureFolder(3);
        TestPictures::WriteFile(folder + "p2.bmp", "broken");
        p.Options().wallSec = "2";
        p.Options().wallDispStyle = 0;
        p.Trigger("KabegamiChange(0)");
        p.Wall().Tick();
        QVERIFY(p.runner->Lines().contains(
            "gsettings|set|org.gnome.desktop.background|picture-options|centered"));
        // Forgets the commands of the first change, so that the checks below see new ones alone.
        p.runner->calls.clear();
        p.Options().wallDispStyle = 1;
        // The second tick of p1: the interval is not over, so the new style must not reach the
        // desktop yet.
        p.Wall().Tick();
        QVERIFY(p.runner->calls.isEmpty());
        p.Wall().Tick(); // p2: broken
        QCOMPARE(p.Prompts().shown.size(), 1);
        QVERIFY(p.Prompts().shown[0].text.startsWith("壁紙表示  "));
        // A picture that cannot be read leads to no desktop command, and the old wallpaper setting
        // stays.
        QVERIFY(p.runner->calls.isEmpty());
        QVERIFY(p.Wall().Timer()->isActive());
        // The second tick of the broken p2. The failure neither shortens its interval nor stops
        // the timer.
        p.Wall().Tick();
        p.Wall().Tick(); // p3
        QVERIFY(p.runner->Lines().contains(
            "gsettings|set|org.gnome.desktop.background|picture-options|wallpaper"));
        QCOMPARE(QImage(p.Bitmap()).size(), QSize(50, 34));
    }

    // The slideshow and the wallpaper change at once keep their own positions.
    void bothAtOnce()
    {
        Program p;
        const QString folder = p.PictureFolder(3);
        p.Options().slideSec = "1";
        p.Options().wallSec = "2";
        p.Trigger("Slideshow(0)");
        p.Trigger("KabegamiChange(0)");
        QStringList shows;
        QList<int> walls;
        // The two are ticked side by side with different intervals. The slideshow moves at each
        // tick and wraps to p1 at the fourth, while the wallpaper stays two ticks at each
        // position, counted from 1.
        for (int t = 0; t < 4; ++t) {
            p.Show().Tick();
            p.Wall().Tick();
            shows << p.Show().Window()->Label3()->text().section('/', -1);
            walls << p.Wall().State().PlayPosition();
        }
        QCOMPARE(shows, QStringList({"p1.bmp", "p2.bmp", "p3.bmp", "p1.bmp"}));
        QCOMPARE(walls, QList<int>({1, 1, 2, 2}));
        QVERIFY(p.Show().Timer()->isActive());
        QVERIFY(p.Wall().Timer()->isActive());
    }

    // Random order from the menu: positions within 1..n.
    void randomOrder()
    {
        Program p;
        p.PictureFolder(4);
        p.Options().hyoujiJyun = 0;
        p.Options().slideSec = "1";
        // A fixed seed gives the same sequence in each run, so a failure can be repeated.
        QRandomGenerator g(7);
        // Replaced before the show starts, so that even the first position comes from this
        // generator. It gives numbers from 0 up to but not including 1.
        p.Show().random = [&g] { return g.generateDouble(); };
        p.Trigger("Slideshow(0)");
        for (int t = 0; t < 50; ++t) {
            p.Show().Tick();
            QVERIFY(p.Show().State().PlayPosition() >= 1 && p.Show().State().PlayPosition() <= 4);
            // Positions count from 1 and the playlist from 0, hence the - 1. The label must name
            // the entry that the position points to.
            QCOMPARE(p.Show().Window()->Label3()->text(),
                     p.Show().State().Playlist()[p.Show().State().PlayPosition() - 1]);
        }
    }

    void startFunction_data()
    {
        QTest::addColumn<int>("startFunc");
        QTest::addColumn<bool>("withList");
        QTest::newRow("slideshow") << 2 << true;
        QTest::newRow("slideshow, empty list") << 2 << false;
        QTest::newRow("wallpaper change") << 1 << true;
        QTest::newRow("standard") << 0 << true;
    }
    // Start-up step 18: the chosen function runs on the list just read, the
    // first entry first; the registered files panel takes the grid's place.
    void startFunction()
    {
        QFETCH(int, startFunc);
        QFETCH(bool, withList);
        TestEnv env;
        ScriptedPrompter prompter;
        SetPrompter(&prompter);
        const auto unset = qScopeGuard([] { SetPrompter(nullptr); });
        const QString folder = env.Work("pics") + "/";
        const QStringList files = {folder + "a.bmp", folder + "b.bmp"};
        for (const QString& f : files)
            TestPictures::WritePicture(TestPictures::Pattern({16, 16}), f);
        {
            // A first run stores every option, as the exit command does.
            IniSettingsStore store;
            FileSelect w(&store);
            RunStartUp(w, store);
            w.State().Options().startFunc = startFunc;
            w.State().Options().slideSec = "3";
            w.State().Options().wallSec = "3";
            SaveSettings(store, w.State().Options(), 0);
            store.Flush();
            if (withList) {
                w.State().Registered()->AddAll(files);
                w.State().Registered()->WriteFile(w.State().Paths().appFolder + "File.txt");
            }
        }
        IniSettingsStore store;
        FileSelect w(&store);
        auto runner = std::make_shared<RecordingRunner>();
        ShowCommands commands(w.State(), w, runner, Desktop::Gnome);
        RunStartUp(w, store, [&commands](int f) { commands.StartFunction(f); });
        w.show();
        QCOMPARE(w.Panel3()->isVisible(), startFunc != 0);
        QCOMPARE(w.State().Registered()->Count(), withList ? 2 : 0);
        if (startFunc == 2) {
            QCOMPARE(commands.Show().Timer()->isActive(), withList);
            QCOMPARE(bool(commands.Show().Window() && commands.Show().Window()->isVisible()), withList);
            if (withList) {
                commands.Show().Tick();
                QCOMPARE(commands.Show().Window()->Label3()->text(), files[0]);
            }
        } else if (startFunc == 1) {
            QVERIFY(commands.Wallpapers().Timer()->isActive());
            commands.Wallpapers().Tick();
            QCOMPARE(commands.Wallpapers().State().PlayPosition(), 1);
            QVERIFY(QFile::exists(w.State().Paths().appFolder + "Wallpaper.bmp"));
        } else {
            QVERIFY(!commands.Show().Timer()->isActive());
            QVERIFY(!commands.Wallpapers().Timer()->isActive());
        }
        QVERIFY(prompter.shown.isEmpty());
    }
};

QTEST_MAIN(TestSlideshow)
#include "tst_slideshow.moc"
