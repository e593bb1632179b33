/*
 * Checks the search dialog first by itself, built by MakeFindForm or straight from a FindContext,
 * then as the main window opens it through SearchCommands. A search runs inside the call that
 * starts it, so whatever has to happen in mid-search is done from a slot on the found signal, and
 * the outcome is checked once the call returns. The dialog, the thumbnail commands and the
 * toolbar's stop button share the LongOperations object in the window's state, and the later cases
 * watch who holds it. Choosers are answered by timers set before the click that opens them.
 */
#include "ChooserAnswers.h"
#include "MainWindowFixture.h"
#include "SearchTestKit.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/ThumbnailCommands.h"
#include "search/SearchCommands.h"
#include "settings/SelectDir.h"

#include <QDir>

#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

// The search dialog itself: what it shows at load, how its options grey
// and free the date boxes, the resize rule, and how the main window opens it.
class TestFindForm : public QObject
{
    Q_OBJECT

private slots:
    // The default locale has to be set before any form is built, because the expected texts such
    // as "3/31/27" are the US short date form.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    // The date is passed in so that the month arithmetic meets a fixed month end instead of the
    // day the test happens to run.
    void loadValues()
    {
        auto form = MakeFindForm(QString(), QStringLiteral("/app/folder/"), QDate(2027, 3, 31));
        QCOMPARE(form->windowTitle(), QStringLiteral("検索"));
        QCOMPARE(form->Text2()->text(), QStringLiteral("3/31/27"));
        QCOMPARE(form->Text3()->text(), QStringLiteral("3/31/27"));
        QCOMPARE(form->Text4()->text(), QStringLiteral("1"));
        QCOMPARE(form->Text5()->text(), QStringLiteral("1"));
        // One month back from 31 March is the last day of February.
        QCOMPARE(form->Text9()->text(), QStringLiteral("2/28/27"));
        // Text5 holds 1, so the day count starts one day before 31 March.
        QCOMPARE(form->Text10()->text(), QStringLiteral("3/30/27"));
        // The form is never shown here, so isVisible() would be false for every box; isHidden()
        // tells whether the box itself was hidden.
        QVERIFY(form->Text9()->isHidden());
        QVERIFY(form->Text10()->isHidden());
        QCOMPARE(form->Text11()->text(), QStringLiteral("/app/folder/"));
        QVERIFY(form->Option1(0)->isChecked());
        QVERIFY(form->Option2(0)->isChecked());
        QVERIFY(form->Check1(0)->isChecked());
        QVERIFY(!form->Check1(1)->isChecked());
        for (QLineEdit* box : {form->Text2(), form->Text3(), form->Text4(), form->Text5()})
            QVERIFY(!box->isEnabled());
        // A greyed box has the dialog's colour, an available one the window background.
        QCOMPARE(form->Text2()->palette().color(QPalette::Disabled, QPalette::Base),
                 form->palette().color(QPalette::Window));
        const QStringList captions = {"検索開始(ﾃﾞｰﾀﾍﾞｰｽ)", "終了", "閉じる", "クリア",
                                      "検索開始(ﾃﾞｨｽｸ)",    "参照"};
        // The buttons count from 1 and the captions from 0: n = 6 compares Command6 with
        // captions[5], "参照".
        for (int n = 1; n <= 6; ++n) {
            QCOMPARE(form->Command(n)->text(), captions[n - 1]);
            QCOMPARE(form->Command(n)->objectName(), QStringLiteral("Command%1").arg(n));
        }
        for (const char* name :
             {"Frame1", "Frame2", "Label1", "Label5", "Label6(0)", "Label6(1)", "Label6(2)", "Label7",
              "Label8", "Label9", "Label2", "Label3", "Label4", "Text6(0)", "Text6(1)", "ListView1",
              "StatusBar1.Panel1", "StatusBar1.Panel2", "StatusBar1.Panel3"}) {
            // findChild searches the whole tree, so a control is found whichever frame or bar
            // holds it. A missing one fails with its name printed.
            QWidget* w = form->findChild<QWidget*>(QString::fromLatin1(name));
            QVERIFY2(w, name);
            QCOMPARE(w->accessibleDescription(), QString::fromLatin1(name));
        }
        // The columns share the list's width at load: 1/5, 1/3, 1/9, 1/6.
        const QHeaderView* header = form->ListView1()->header();
        // The divisions drop the remainder, as the expected sizes must: a list 500 wide gives 100,
        // 166, 55 and 83.
        const int width = form->ListView1()->width();
        QCOMPARE(header->sectionSize(0), width / 5);
        QCOMPARE(header->sectionSize(1), width / 3);
        QCOMPARE(header->sectionSize(2), width / 9);
        QCOMPARE(header->sectionSize(3), width / 6);
    }

    void optionsFreeTheirBoxes_data()
    {
        // Names are parted by single spaces, so "Option2(2) Option1(0)" is two clicks, made in
        // that order.
        QTest::addColumn<QString>("clicks");    // option names clicked in turn
        QTest::addColumn<bool>("period");       // Option1(1) selected after
        QTest::addColumn<QString>("available"); // of Text2..Text5, the free ones
        QTest::newRow("days while all files: switches to the period") << "Option2(2)" << true << "5";
        QTest::newRow("months") << "Option2(1)" << true << "4";
        QTest::newRow("dates clicked again while all files") << "Option2(0)" << true << "23";
        QTest::newRow("period option itself") << "Option1(1)" << true << "23";
        QTest::newRow("back to all files") << "Option2(2) Option1(0)" << false << "";
        // Option2 keeps its choice while all files are selected: Option2(2) was clicked first, so
        // coming back to the period frees Text5 again and not the dates.
        QTest::newRow("period again keeps the days") << "Option2(2) Option1(0) Option1(1)" << true << "5";
    }
    void optionsFreeTheirBoxes()
    {
        QFETCH(QString, clicks);
        QFETCH(bool, period);
        QFETCH(QString, available);
        auto form = MakeFindForm(QString());
        form->show();
        for (const QString& name : clicks.split(u' ')) {
            // A misspelt name in a row gives null here, and the check ends the case before the
            // click uses it.
            auto* option = form->findChild<QRadioButton*>(name);
            QVERIFY(option);
            // Aimed at the left edge, where the round mark is: a radio button reacts only on its
            // mark and caption, so the middle of a wide one could miss.
            QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(5, option->height() / 2));
        }
        QCOMPARE(form->Option1(1)->isChecked(), period);
        const QLineEdit* boxes[] = {form->Text2(), form->Text3(), form->Text4(), form->Text5()};
        // i = 0 stands for Text2 and i = 3 for Text5. With "23" the first two must be free and the
        // other two greyed, so a box freed by mistake fails as well.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(boxes[i]->isEnabled(), available.contains(QChar(u'2' + i)));
    }

    void periodBoxesRecomputeTheirStarts()
    {
        auto form = MakeFindForm(QString(), QString(), QDate(2027, 3, 31));
        // Two months back from 31 March is 31 January, a month long enough to keep the day, unlike
        // February at load.
        form->Text4()->setText(QStringLiteral("2"));
        QCOMPARE(form->Text9()->text(), QStringLiteral("1/31/27"));
        form->Text5()->setText(QStringLiteral("10"));
        QCOMPARE(form->Text10()->text(), QStringLiteral("3/21/27"));
        // Text that is no number counts as 0 days, so the start falls back on the day itself.
        form->Text5()->setText(QStringLiteral("x"));
        QCOMPARE(form->Text10()->text(), QStringLiteral("3/31/27"));
    }

    void resizeRule()
    {
        auto form = MakeFindForm(QString());
        form->show();
        form->resize(900, 700);
        QTreeView* list = form->ListView1();
        const int bar = form->StatusBar1()->height();
        QCOMPARE(list->x(), 7); // 105 twips at 15 twips a pixel
        // The 7 pixels on the left are left free on the right too, so 900 gives a list 886 wide.
        QCOMPARE(list->width(), 900 - 14);
        QCOMPARE(list->y() + list->height(), 700 - bar);
        QCOMPARE(form->StatusBar1()->y() + bar, 700);
        // Too small for a list: it keeps its size.
        const QRect before = list->geometry();
        // A width of 10 less the 14 of both margins would be -4.
        form->resize(10, 100);
        QCOMPARE(list->geometry(), before);
    }

    void closeHidesAndKeeps()
    {
        auto form = MakeFindForm(QString());
        form->show();
        form->Text1()->setText(QStringLiteral("kept"));
        // The button only hides the form. The same object is shown again below, which is why the
        // typed text is still there.
        form->Command(3)->click(); // "閉じる"
        QVERIFY(form->isHidden());
        QVERIFY(!form->SearchRunning());
        form->show();
        QCOMPARE(form->Text1()->text(), QStringLiteral("kept"));
    }

    void startFolderFromTheChooser_data()
    {
        QTest::addColumn<QString>("typed"); // empty: cancelled
        QTest::addColumn<bool>("slash");
        QTest::newRow("typed without '/'") << "pick" << false;
        QTest::newRow("typed with '/'") << "pick" << true;
        QTest::newRow("cancelled") << "" << false;
    }
    void startFolderFromTheChooser()
    {
        QFETCH(QString, typed);
        QFETCH(bool, slash);
        TestEnv env;
        const QString folder = env.Work(QStringLiteral("pick"));
        QWidget mainWindow;
        mainWindow.show();
        FindContext context;
        context.appFolder = QStringLiteral("/start/");
        // The chooser has to disable this window as well as the dialog, and free both again
        // whether it was answered or cancelled.
        context.mainWindow = &mainWindow;
        FindForm form(context);
        form.show();
        bool disabledMeanwhile = false;
        QTimer probe;
        // Polls while the click on Command(6) is still waiting for the chooser. The flag is only
        // ever set, so a tick before the chooser shows or after it closes does no harm.
        connect(&probe, &QTimer::timeout, &form, [&] {
            if (TheSelectDir()->isVisible() && !form.isEnabled() && !mainWindow.isEnabled())
                disabledMeanwhile = true;
        });
        probe.start(5);
        // The answer has to be arranged before the click, which does not return until the chooser
        // is closed.
        if (typed.isEmpty())
            CancelChooserLater();
        else
            AnswerChooserLater(slash ? folder + u'/' : folder);
        form.Command(6)->click();
        QVERIFY(disabledMeanwhile);
        QCOMPARE(TheSelectDir()->windowTitle(), QStringLiteral("開始ﾌｫﾙﾀﾞ"));
        QCOMPARE(TheSelectDir()->Label2()->text(), QStringLiteral("開始ﾌｫﾙﾀﾞ を入力して下さい。"));
        // The box ends in exactly one '/': "pick" and "pick/" both give "pick/", and a cancelled
        // chooser leaves "/start/" as it was.
        QCOMPARE(form.Text11()->text(), typed.isEmpty() ? QStringLiteral("/start/") : folder + u'/');
        QVERIFY(form.isEnabled());
        QVERIFY(mainWindow.isEnabled());
    }

    void btnFindOpensTheOneDialog()
    {
        MainWindowFixture fixture;
        SearchCommands commands(fixture.Window().State(), fixture.Window());
        QAction* button = fixture.Window().Menus().Button(QStringLiteral("btnFind"));
        QVERIFY(button->isEnabled());
        // No dialog exists until the button is first pressed; the second press below has to find
        // that same object instead of making another.
        QVERIFY(!commands.Form());
        button->trigger();
        FindForm* form = commands.Form();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("検索"));
        QCOMPARE(form->Text11()->text(), fixture.Window().State().Paths().appFolder);
        form->Text1()->setText(QStringLiteral("stays"));
        form->Command(3)->click();
        QVERIFY(!form->isVisible());
        button->trigger();
        QCOMPARE(commands.Form(), form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->Text1()->text(), QStringLiteral("stays"));
        // The catalog it reads is the window's, whatever CatalogPath names now.
        Enter(*form, FindCase{"", false});
        form->Command1Click();
        QCOMPARE(Panel(*form, 3), QStringLiteral("完了！"));
        QVERIFY(fixture.Prompts().shown.isEmpty());
        // Closing the main window closes the dialog with it (and stops its search).
        fixture.Window().show();
        fixture.Window().close();
        QVERIFY(!form->isVisible());
        QVERIFY(!form->SearchRunning());
    }

    // A search takes the program's one guard of long work: while it runs no
    // thumbnail run (nor any long operation) can start; the toolbar's stop
    // button does not stop it, its own "終了" does. While another long
    // operation runs both search buttons are greyed, a search started anyway
    // is refused, and the dialog's "終了" does not stop that operation.
    void searchesTakeTheOneGuard()
    {
        MainWindowFixture fixture;
        FileSelect& w = fixture.Window();
        ThumbnailCommands thumbnails(w.State(), w);
        SearchCommands commands(w.State(), w);
        // A reference to the window's own guard, so what is read here is what the dialog and the
        // thumbnail commands see.
        LongOperations& ops = w.State().LongOps();
        const QString tree = fixture.Env().Work(QStringLiteral("tree")) + u'/';
        // One picture in each of 30 folders, so the first find comes while most of the tree is
        // still to be searched.
        for (int i = 0; i < 30; ++i)
            WritePictureFile(tree + QStringLiteral("d%1/p.bmp").arg(i));
        w.Menus().Button(QStringLiteral("btnFind"))->trigger();
        FindForm* form = commands.Form();
        form->Text11()->setText(tree);
        Enter(*form, FindCase{"", false});
        QAction* run = w.Menus().Action(QStringLiteral("ThumbSakusei"));
        QVERIFY(run->isEnabled());
        // The slot only notes what it sees and the checks come after the search: a QVERIFY that
        // fails inside the lambda would return from the lambda alone.
        bool checked = false, held = false, greyed = false, refused = false, going = false;
        connect(form, &FindForm::found, form, [&] {
            if (checked)
                return;
            // Set before the probing starts, so that the probe is made once, at the first find,
            // even if another arrives meanwhile.
            checked = true;
            held = ops.Running();
            greyed = !run->isEnabled() && !form->Command(1)->isEnabled() && !form->Command(5)->isEnabled();
            // Tries to take the guard the search is holding. It lives only to the end of this
            // slot, so it cannot be in the way of the later checks.
            LongOperation other(ops, {Qt::BusyCursor, QString(), true, true});
            refused = !other.Started();
            w.ToolbarClick(QStringLiteral("btnStopProgress"));
            going = form->SearchRunning() && form->Command(2)->isEnabled() && form->isEnabled();
        });
        form->Command5Click();
        QVERIFY(held);
        QVERIFY(greyed);
        QVERIFY(refused);
        QVERIFY(going);
        // All 30 were found, so neither the refused operation nor the toolbar's stop cut the
        // search short.
        QCOMPARE(form->Results()->Count(), 30);
        QVERIFY(!ops.Running());
        QVERIFY(run->isEnabled());
        QVERIFY(form->Command(1)->isEnabled());
        QVERIFY(form->Command(5)->isEnabled());

        // Its own stop button stops it.
        form->Command4Click();
        checked = false;
        // The first probe has to go, or it would run beside the new slot at each find.
        disconnect(form, &FindForm::found, form, nullptr);
        // Pressed during the first find, the button must take effect before a second one is added:
        // 1 result out of 30.
        connect(form, &FindForm::found, form, [&] { form->Command(2)->click(); });
        form->Command5Click();
        QCOMPARE(form->Results()->Count(), 1);
        QVERIFY(!ops.Running());
        disconnect(form, &FindForm::found, form, nullptr);

        form->Command4Click();
        {
            // Stands in for a thumbnail run and holds the guard until the end of this block; the
            // buttons are free again right after it.
            LongOperation thumbnailRun(ops, {Qt::BusyCursor, QString(), true, true});
            QVERIFY(!form->Command(1)->isEnabled());
            QVERIFY(!form->Command(5)->isEnabled());
            // The handlers are called directly because click() does nothing on a greyed button and
            // would never reach the refusal.
            form->Command5Click(); // reached anyway: refused
            form->Command1Click();
            QCOMPARE(form->Results()->Count(), 0);
            // Command1Click writes "完了！" here when it has run, so an empty panel shows that it
            // never began.
            QCOMPARE(Panel(*form, 3), QString());
            form->Command(2)->click();
            QVERIFY(ops.RunFlag());
            QVERIFY(thumbnailRun.KeepGoing());
        }
        QVERIFY(form->Command(1)->isEnabled());
        QVERIFY(fixture.Prompts().shown.isEmpty());
    }

    // The dialog is a top-level window of its own: while the main window is
    // disabled (the settings dialog or a chooser is open) it stays usable,
    // and a disk search running meanwhile can be stopped.
    void staysUsableWhileTheMainWindowIsDisabled()
    {
        MainWindowFixture fixture;
        FileSelect& w = fixture.Window();
        SearchCommands commands(w.State(), w);
        const QString tree = fixture.Env().Work(QStringLiteral("tree")) + u'/';
        for (int i = 0; i < 5; ++i)
            WritePictureFile(tree + QStringLiteral("d%1/p.bmp").arg(i));
        w.show();
        w.Menus().Button(QStringLiteral("btnFind"))->trigger();
        FindForm* form = commands.Form();
        QVERIFY(form->isWindow());
        // Disabling a widget disables its child widgets but not those that are windows of their
        // own, which is why isWindow() is checked first.
        w.setEnabled(false);
        QVERIFY(form->isEnabled());
        QVERIFY(form->Command(2)->isEnabled());
        QVERIFY(form->Command(5)->isEnabled());
        form->Text11()->setText(tree);
        Enter(*form, FindCase{"", false});
        // If the button were greyed the slot would do nothing, all 5 pictures would be found, and
        // the count of 1 would fail.
        connect(form, &FindForm::found, form, [form] {
            if (form->Command(2)->isEnabled())
                form->Command(2)->click();
        });
        // Started by click() and not by its handler, so the button itself must be working while
        // the main window is disabled.
        form->Command(5)->click();
        QCOMPARE(form->Results()->Count(), 1);
        w.setEnabled(true);
    }
};

// Makes the QApplication that widgets need. The .moc is included after it because the Q_OBJECT
// class is defined in a .cpp file.
QTEST_MAIN(TestFindForm)
#include "tst_findform.moc"
