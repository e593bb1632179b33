/*
 * Drives the settings dialog through its own widgets and checks what each change does to the
 * fields, the Settings record, the grid's style and painted pixels, and the stored settings. A
 * test makes a fresh Dialog, usually calls Open, then types or clicks and compares. Control names
 * such as "SSOption6(2)" lead to the widgets, and answers to message boxes, colour choosers and
 * folder choosers are planned before the click that asks for them. Typing mostly changes the
 * record at once, while the sizes, gaps and folders reach the grid or the catalog only through
 * their own buttons.
 */
#include "ChooserAnswers.h"
#include "MainWindowFixture.h"
#include "StateAnswers.h"
#include "TestCameraRecord.h"
#include "TestPictures.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "browse/ThumbnailGrid.h"
#include "codecs/ColourProfile.h"
#include "codecs/FileKind.h"
#include "platform/LocaleFormat.h"
#include "platform/SettingsStore.h"
#include "settings/SelectDir.h"
#include "settings/SetteiForm.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace {

// The program's window showing a folder of three pictures, with the catalog
// commands and the settings dialog made as the start-up makes them. Catalog
// loads of the grid are counted.
struct Dialog
{
    // The order of these members matters: catalog is made from main's window and form from both,
    // so main has to come first and is destroyed last.
    MainWindowFixture main;
    CatalogCommands catalog{main.Window().State(), main.Window()};
    SetteiForm form{main.Window().State(), main.Window(), catalog};
    StateAnswers parts;
    // Raised by the callback set in the constructor, so a test can tell whether a click filled the
    // grid again.
    int loads = 0;

    Dialog()
    {
        FileSelect& w = main.Window();
        // The callback holds this object's address, so a Dialog must stay where it was made and
        // not be copied or moved.
        parts.load = [this] { ++loads; };
        parts.Attach(w.State());
        const QString folder = main.Env().Work(QStringLiteral("pics"));
        // The names fix the cell order the tests count on: cell 0 is a.bmp and cell 2 is c.bmp.
        for (const char* name : {"a.bmp", "b.bmp", "c.bmp"})
            WritePictureFile(folder + QLatin1Char('/') + QLatin1String(name));
        w.show();
        w.State().ListFolder(folder + QLatin1Char('/'));
        w.ShowListingInGrid();
        // Forgets the loads made while the folder was being set up, so that an expected 1 or 2
        // counts only those of the test's own clicks.
        loads = 0;
    }
    // The body of a destructor runs before the members are destroyed, so the window's state still
    // exists when parts lets go of it.
    ~Dialog() { parts.Detach(main.Window().State()); }

    FileSelect& Window() { return main.Window(); }
    // A reference to the style in use, which changes under the caller. A test that needs the
    // earlier values copies it into a GridStyle first.
    const GridStyle& Style() { return main.Window().Grid()->Style(); }
    Settings& Options() { return main.Window().State().Options(); }
    // Finds a control by name and type, a line edit unless told otherwise. A wrong name or type
    // ends the whole program through qFatal, with the name printed, so callers can use the result
    // without a null check.
    template <typename T = QLineEdit> T* C(const QString& name)
    {
        T* c = form.Control<T>(name);
        if (!c)
            qFatal("no control %s", qPrintable(name));
        return c;
    }
    // Asking for QAbstractButton covers push buttons, option buttons and check boxes alike.
    // click() does nothing on a disabled button, so a click that has an effect also shows that the
    // button was enabled.
    void Click(const QString& name) { C<QAbstractButton>(name)->click(); }
    // As a user types over a field's whole text.
    void TypeOver(const QString& name, const QString& text)
    {
        // Key events arrive one character at a time, so the form's handlers see each state on the
        // way: "75" passes through "7". An empty text needs the Backspace, because keyClicks with
        // no characters sends nothing and would leave the selected text standing.
        QLineEdit* field = C(name);
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    void Open() { Window().Menus().Action(QStringLiteral("Settei2"))->trigger(); }
    // The colour painted in the middle of the top edge's inside of cell i.
    QColor FramePixel(int i)
    {
        // Row 4 lies past the widest bevel used here, three pixels in rows 0 to 2, so the cell's
        // own background is read and not the bevel.
        ThumbnailGrid* grid = Window().Grid();
        const QImage shot = grid->VisibleArea()->grab().toImage();
        const QRect r = grid->FrameRect(i);
        return shot.pixelColor(r.center().x(), r.top() + 4);
    }
    QColor CaptionPixel(int i)
    {
        ThumbnailGrid* grid = Window().Grid();
        const QImage shot = grid->VisibleArea()->grab().toImage();
        const QRect r = grid->CaptionRect(i);
        return shot.pixelColor(r.left() + 4, r.center().y());
    }
};

} // namespace

// QtTest runs each private slot as a test. A slot whose name ends in _data only fills a table, and
// its namesake then runs once per row, fetching the columns by name. As every run builds its own
// Dialog, edits to one form do not carry over to the next row.
class TestSetteiForm : public QObject
{
    Q_OBJECT

private slots:
    void opensOnListPageDisablingTheWindow()
    {
        Dialog d;
        QVERIFY(!d.form.isVisible());
        d.Open();
        QVERIFY(d.form.isVisible());
        QCOMPARE(d.form.windowTitle(), QStringLiteral("環境設定"));
        QCOMPARE(d.form.SSTab1()->count(), 7);
        // The first opening lands on the page at index 3, not on the first tab.
        QCOMPARE(d.form.SSTab1()->tabText(d.form.SSTab1()->currentIndex()), QStringLiteral("画像一覧ｳｨﾝﾄﾞｳ"));
        QVERIFY(!d.Window().isEnabled());
        // The form has to stay enabled while its window is not. Otherwise Command2 could not be
        // clicked and the window would never be enabled again.
        QVERIFY(d.form.isEnabled());
        d.form.SSTab1()->setCurrentIndex(1);
        d.Click(QStringLiteral("Command2"));
        QVERIFY(!d.form.isVisible());
        QVERIFY(d.Window().isEnabled());
        // The toolbar button opens it too, on the page last used.
        d.Window().ToolbarClick(QStringLiteral("btnSettei"));
        QVERIFY(d.form.isVisible());
        QCOMPARE(d.form.SSTab1()->currentIndex(), 1);
        QVERIFY(!d.Window().isEnabled());
        // close() is the second way out beside Command2, and it too must enable the window again,
        // or the program would be left unusable.
        d.form.close();
        QVERIFY(!d.form.isVisible());
        QVERIFY(d.Window().isEnabled());
    }

    void pagesAndControls()
    {
        Dialog d;
        // The order is the tab order, so an index used elsewhere, such as setCurrentIndex(1),
        // means the page at that place here. The plain literals are read as UTF-8 when they become
        // QString, so the file must be saved in that encoding.
        const QStringList pages = {"起動設定",     "ｽﾗｲﾄﾞｼｮｰ",   "壁紙自動切替", "画像一覧ｳｨﾝﾄﾞｳ",
                                   "ﾃﾞｰﾀﾍﾞｰｽ関連", "ｻﾑﾈｲﾙ ｻｲｽﾞ", "画像情報表示"};
        for (int i = 0; i < pages.size(); ++i)
            QCOMPARE(d.form.SSTab1()->tabText(i), pages[i]);
        QCOMPARE(d.C<QAbstractButton>("SSOption5(0)")->text(), QStringLiteral("中 央"));
        QCOMPARE(d.C<QAbstractButton>("SSOption6(2)")->text(), QStringLiteral("3 ﾋﾟｸｾﾙ"));
        QCOMPARE(d.C<QAbstractButton>("SSCheck1(3)")->text(), QStringLiteral("画像サイズ"));
        QCOMPARE(d.C<QLabel>("Label24")->text(), QStringLiteral("画像一覧ｳｨﾝﾄﾞｳ     背景色の指定 ："));
        QCOMPARE(d.C<QLabel>("Label22")->text(), QStringLiteral(" 0 <=  横,縦  <= 100 ﾋﾟｸｾﾙ"));
        // isHidden is true only for a control that was hidden on purpose. The form is not open in
        // this test, so asking for !isVisible would succeed for every control and prove nothing.
        for (const char* hidden :
             {"Text3", "Text12", "Text13", "Text15(0)", "Text15(1)", "Text16(0)", "Text16(1)"})
            QVERIFY2(d.C(hidden)->isHidden(), hidden);
        // The defaults of the record are what the dialog shows.
        QCOMPARE(d.C("Text6")->text(), QStringLiteral("5"));
        QCOMPARE(d.C("Text9")->text(), QStringLiteral("100"));
        QCOMPARE(d.C("Text7")->text(), QStringLiteral("80"));
        // The number is a colour packed as red + 256 * green + 65536 * blue. With all three at 239
        // it is 239 * 65793 = 15724527, the grey 0xEFEFEF that colourButtons expects.
        QCOMPARE(d.C("Text15(0)")->text(), QStringLiteral("15724527"));
        QVERIFY(d.C<QAbstractButton>("SSOption1(2)")->isChecked());
        QVERIFY(d.C<QAbstractButton>("SSCheck1(0)")->isChecked());
        QCOMPARE(d.C("Text10")->text(), d.Window().State().Paths().appFolder);
    }

    // The seconds fields turn a number above 60 into 59, yet keep 60 itself and 0; an empty text
    // or a letter becomes 1. The minutes fields turn empty text or a letter into 0 and keep 90, so
    // the limit for seconds does not apply to them.
    void intervalFields_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("slide seconds 60 stays") << "Text6"
                                                << "60"
                                                << "60";
        QTest::newRow("slide seconds 75") << "Text6"
                                          << "75"
                                          << "59";
        QTest::newRow("slide seconds 61") << "Text6"
                                          << "61"
                                          << "59";
        QTest::newRow("slide seconds empty") << "Text6"
                                             << ""
                                             << "1";
        QTest::newRow("slide seconds 0") << "Text6"
                                         << "0"
                                         << "0";
        QTest::newRow("wall seconds 75") << "Text2"
                                         << "75"
                                         << "59";
        QTest::newRow("wall seconds letter") << "Text2"
                                             << "a"
                                             << "1";
        QTest::newRow("slide minutes empty") << "Text5"
                                             << ""
                                             << "0";
        QTest::newRow("wall minutes letter") << "Text1"
                                             << "x"
                                             << "0";
        QTest::newRow("wall minutes 90") << "Text1"
                                         << "90"
                                         << "90";
    }
    void intervalFields()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Dialog d;
        d.Open();
        d.TypeOver(field, typed);
        // The text is read straight after the last key, with the focus still in the field, so the
        // correction has to happen during typing and not on leaving.
        QCOMPARE(d.C(field)->text(), shown);
        // Whatever reads the option later sees the field.
        const Settings& s = d.Options();
        // Any field not named here falls through to wallMin, so a row for a further field needs
        // its own branch or it is compared with the wrong option.
        const QString option = field == "Text6"   ? s.slideSec
                               : field == "Text2" ? s.wallSec
                               : field == "Text5" ? s.slideMin
                                                  : s.wallMin;
        QCOMPARE(option, shown);
    }

    // Minutes and seconds step together as one time. Up from 0:59 gives 1:00, and so does up from
    // 0:60, since 60 is a value the field may hold. Down from 1:00 borrows and gives 0:59. The
    // lowest time reached by stepping is 0:01: down leaves it alone, and down from 0:00 goes to
    // 0:01.
    void intervalSpin_data()
    {
        QTest::addColumn<QString>("spin");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("minutesAfter");
        QTest::addColumn<QString>("secondsAfter");
        QTest::newRow("up carries") << "SpinButton2"
                                    << "0"
                                    << "59" << true << "1"
                                    << "0";
        QTest::newRow("up") << "SpinButton1"
                            << "2"
                            << "5" << true << "2"
                            << "6";
        QTest::newRow("up from 60") << "SpinButton1"
                                    << "0"
                                    << "60" << true << "1"
                                    << "0";
        QTest::newRow("down borrows") << "SpinButton2"
                                      << "1"
                                      << "0" << false << "0"
                                      << "59";
        QTest::newRow("down at 1 s stays") << "SpinButton1"
                                           << "0"
                                           << "1" << false << "0"
                                           << "1";
        QTest::newRow("down from 0 s") << "SpinButton2"
                                       << "0"
                                       << "0" << false << "0"
                                       << "1";
        QTest::newRow("down") << "SpinButton1"
                              << "3"
                              << "30" << false << "3"
                              << "29";
    }
    void intervalSpin()
    {
        QFETCH(QString, spin);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QFETCH(bool, up);
        QFETCH(QString, minutesAfter);
        QFETCH(QString, secondsAfter);
        Dialog d;
        d.Open();
        // SpinButton2 works on the slideshow pair, Text5 and Text6; SpinButton1 works on the
        // wallpaper pair, Text1 and Text2.
        const bool slide = spin == "SpinButton2";
        QLineEdit* m = d.C(slide ? "Text5" : "Text1");
        QLineEdit* s = d.C(slide ? "Text6" : "Text2");
        // Both fields are set before the click because the step reads the two together: the
        // seconds decide whether the minutes change.
        m->setText(minutes);
        s->setText(seconds);
        // The two halves of a spin button are separate tool buttons, named for instance
        // "SpinButton2.Up" and "SpinButton2.Down".
        d.C<QToolButton>(spin + (up ? ".Up" : ".Down"))->click();
        QCOMPARE(m->text(), minutesAfter);
        QCOMPARE(s->text(), secondsAfter);
        // The step must reach the record as well as the fields, since the record is what is used
        // later.
        QCOMPARE(slide ? d.Options().slideMin : d.Options().wallMin, minutesAfter);
        QCOMPARE(slide ? d.Options().slideSec : d.Options().wallSec, secondsAfter);
    }

    // The size moves by 1 and stays within 1 to 1000: 999 goes up to 1000 and then stops, 2 goes
    // down to 1 and then stops. A text that is no number is left untouched.
    void displaySizeSpin_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("up");
        QTest::addColumn<QString>("after");
        QTest::newRow("up") << "100" << true << "101";
        QTest::newRow("up at 1000") << "1000" << true << "1000";
        QTest::newRow("up at 999") << "999" << true << "1000";
        QTest::newRow("down at 1") << "1" << false << "1";
        QTest::newRow("down at 2") << "2" << false << "1";
        QTest::newRow("no number") << "abc" << true << "abc";
    }
    void displaySizeSpin()
    {
        QFETCH(QString, before);
        QFETCH(bool, up);
        QFETCH(QString, after);
        Dialog d;
        d.Open();
        d.C("Text9")->setText(before);
        d.C<QToolButton>(up ? "SpinButton3.Up" : "SpinButton3.Down")->click();
        QCOMPARE(d.C("Text9")->text(), after);
        // The record follows the field's text as it stands, even when that is "abc", so whoever
        // reads slideSize cannot take it to be a number.
        QCOMPARE(d.Options().slideSize, after);
    }

    // Each row has one bad side and one good one, to show that either side alone is enough for a
    // refusal. 49 is too small, 121 and 120.5 are too large, and a text that is no number is
    // refused with the same message.
    void thumbSizeRefused_data()
    {
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::newRow("width 49") << "49"
                                  << "80";
        QTest::newRow("height 121") << "100"
                                    << "121";
        QTest::newRow("width 120.5") << "120.5"
                                     << "60";
        QTest::newRow("no number") << "abc"
                                   << "60";
    }
    void thumbSizeRefused()
    {
        QFETCH(QString, width);
        QFETCH(QString, height);
        Dialog d;
        d.Open();
        // A copy, because Style() gives a reference and would otherwise be compared with itself.
        const GridStyle before = d.Style();
        d.TypeOver("Text7", width);
        d.TypeOver("Text8", height);
        d.Click("Command3");
        QCOMPARE(d.main.Prompts().Texts(), QStringList{QStringLiteral("範囲を越えてます。")});
        QCOMPARE(d.main.Prompts().shown.last().icon, Prompter::Icon::Exclamation);
        // Both fields go back, not just the wrong one: for 100 by 121 the good 100 is lost too.
        // The gap fields behave differently, see gaps.
        QCOMPARE(d.C("Text7")->text(), QStringLiteral("80"));
        QCOMPARE(d.C("Text8")->text(), QStringLiteral("80"));
        QCOMPARE(d.Style().frameWidth, before.frameWidth);
        QCOMPARE(d.Style().frameHeight, before.frameHeight);
        // A refused size must not cost a new layout and another load of the thumbnails.
        QCOMPARE(d.loads, 0);
    }

    void thumbSizeApplied()
    {
        Dialog d;
        d.Open();
        // Tpx and Tpy turn pixels into the units the style is kept in, one factor for each
        // direction.
        const double tpx = d.Window().Tpx(), tpy = d.Window().Tpy();
        d.TypeOver("Text7", "100");
        d.TypeOver("Text8", "59.6");
        d.Click("Command3");
        QVERIFY(d.main.Prompts().shown.isEmpty());
        QCOMPARE(d.Style().frameWidth, qRound(100 * tpx));
        // The height is rounded to whole pixels before it is converted: 59.6 becomes 60 and then
        // 60 * tpy, which differs from 59.6 * tpy. The field keeps the text as typed.
        QCOMPARE(d.Style().frameHeight, qRound(60 * tpy));
        QCOMPARE(d.Style().captionWidth, qRound(100 * tpx));
        // The hidden Text12 holds the width last applied.
        QCOMPARE(d.C("Text12")->text(), QStringLiteral("100"));
        QCOMPARE(d.C<QWidget>("SSPanel1")->size(), QSize(100, 60));
        // Laid out and filled from the catalog again.
        QCOMPARE(d.loads, 1);
        // FrameRect is in pixels, so the width comes back as the 100 that was typed, without the
        // factor.
        QCOMPARE(d.Window().Grid()->FrameRect(0).width(), 100);
        // A wrong size later goes back to this one.
        d.TypeOver("Text7", "130");
        // 130 is out of range. The fields return to the last applied texts, 100 and 59.6, and not
        // to the starting 80 or the rounded 60.
        d.Click("Command3");
        QCOMPARE(d.C("Text7")->text(), QStringLiteral("100"));
        QCOMPARE(d.C("Text8")->text(), QStringLiteral("59.6"));
    }

    // Typing writes the size to the record at once, while the grid still uses the applied one.
    // Closing with Command2 must bring the field and the record back to the applied size, so that
    // the two agree with the grid again.
    void closeDropsUnappliedSize()
    {
        Dialog d;
        d.Open();
        d.TypeOver("Text7", "100");
        d.Click("Command3");
        d.TypeOver("Text7", "80");
        d.TypeOver("Text17(0)", "33");
        QCOMPARE(d.Options().thumbWidth, QStringLiteral("80"));
        d.Click("Command2");
        QCOMPARE(d.C("Text7")->text(), QStringLiteral("100"));
        QCOMPARE(d.Options().thumbWidth, QStringLiteral("100"));
        // The gap fields are left as they are.
        QCOMPARE(d.C("Text17(0)")->text(), QStringLiteral("33"));
        QCOMPARE(d.Style().frameWidth, qRound(100 * d.Window().Tpx()));
    }

    // Each gap may be 0 to 100, both ends included, and may have a fraction. A refused field goes
    // back to 20, the value in use, while the other keeps its text. X is checked first and a
    // refusal stops there: with -1 and 101, X returns to 20 and the wrong 101 stays in Y.
    void gaps_data()
    {
        QTest::addColumn<QString>("x");
        QTest::addColumn<QString>("y");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QString>("shownX");
        QTest::addColumn<QString>("shownY");
        QTest::newRow("x 101") << "101"
                               << "50" << true << "20"
                               << "50";
        QTest::newRow("y 101") << "10"
                               << "101" << true << "10"
                               << "20";
        QTest::newRow("x negative") << "-1"
                                    << "101" << true << "20"
                                    << "101";
        QTest::newRow("both in range") << "0"
                                       << "100" << false << "0"
                                       << "100";
        QTest::newRow("x real") << "7.5"
                                << "3" << false << "7.5"
                                << "3";
    }
    void gaps()
    {
        QFETCH(QString, x);
        QFETCH(QString, y);
        QFETCH(bool, refused);
        QFETCH(QString, shownX);
        QFETCH(QString, shownY);
        Dialog d;
        d.Open();
        const GridStyle before = d.Style();
        d.TypeOver("Text17(0)", x);
        d.TypeOver("Text17(1)", y);
        d.Click("Command10");
        QCOMPARE(d.C("Text17(0)")->text(), shownX);
        QCOMPARE(d.C("Text17(1)")->text(), shownY);
        if (refused) {
            // One message only, even in the row where both values are out of range.
            QCOMPARE(d.main.Prompts().Texts(), QStringList{QStringLiteral("範囲を越えています。")});
            // Neither gap is applied when one is refused. With 10 and 101 the style keeps its old
            // X gap, although the field goes on showing 10.
            QCOMPARE(d.Style().cellGapX, before.cellGapX);
            QCOMPARE(d.Style().cellGapY, before.cellGapY);
            return;
        }
        QVERIFY(d.main.Prompts().shown.isEmpty());
        const double tpx = d.Window().Tpx(), tpy = d.Window().Tpy();
        // The X gap is kept as the unrounded product, so 7.5 gives 7.5 * tpx, while the Y gap is
        // rounded to a whole unit. The two checks must therefore differ.
        QCOMPARE(d.Style().cellGapX, x.toDouble() * tpx);
        QCOMPARE(d.Style().cellGapY, qRound(y.toDouble() * tpy));
        // The state keeps its own derived copy of the gap, which has to move together with the
        // style.
        QCOMPARE(d.Window().State().Derived().cellGapX, x.toDouble() * tpx);
        // Text16(0) is the hidden field for the applied X gap, as Text12 is for the width.
        QCOMPARE(d.C("Text16(0)")->text(), x);
        QCOMPARE(d.Options().gapX, x);
    }

    void captionPanelLimits()
    {
        Dialog d;
        d.Open();
        const int frame = d.Style().frameWidth;
        int last = d.Style().captionWidth;
        // More clicks than are needed, so that the width is surely at its limit. On the way it may
        // stay the same but must never shrink.
        for (int i = 0; i < 20; ++i) {
            d.Click("Command11(0)");
            QVERIFY(d.Style().captionWidth >= last);
            last = d.Style().captionWidth;
        }
        // The upper limit depends on the frame: a caption can be three times as wide as its frame
        // and no wider.
        QCOMPARE(d.Style().captionWidth, 3 * frame);
        QCOMPARE(d.Options().nameBoxWidth, double(3 * frame));
        d.Click("Command11(1)");
        // One step is a fifth of the frame's width. From three frame widths down to one takes ten
        // such steps, so the twenty clicks that follow are ample.
        QCOMPARE(d.Style().captionWidth, 3 * frame - qRound(0.2 * frame));
        for (int i = 0; i < 20; ++i)
            d.Click("Command11(1)");
        // The lower limit is the frame's own width; a caption is never narrower than that.
        QCOMPARE(d.Style().captionWidth, frame);
        for (int i = 0; i < 20; ++i)
            d.Click("Command12(0)");
        // The height runs between 270 and 1350 in the style's units. One click down from the top
        // takes off 135, which gives 1215.
        QCOMPARE(d.Style().captionHeight, 1350);
        d.Click("Command12(1)");
        QCOMPARE(d.Style().captionHeight, 1215);
        for (int i = 0; i < 20; ++i)
            d.Click("Command12(1)");
        QCOMPARE(d.Style().captionHeight, 270);
        QCOMPARE(d.Options().nameBoxHeight, 270.0);
        // Dividing by Tpy turns the style's units back into pixels, the reverse of what applying a
        // size does.
        QCOMPARE(d.Window().Grid()->CaptionRect(0).height(), qRound(270 / d.Window().Tpy()));
    }

    // The options take effect on the click itself, with no button to apply them. The record stores
    // the index of the button and not its meaning: SSOption6(2) stands for a bevel of 3 pixels but
    // is stored as 2.
    void frameOptionsApplyAtOnce()
    {
        Dialog d;
        d.Open();
        d.Click("SSOption6(2)");
        QCOMPARE(d.Style().bevelWidth, 3);
        QCOMPARE(d.Options().gazouWakuSize, 2);
        d.Click("SSOption1(1)");
        QCOMPARE(d.Style().frameBevel, Bevel::Inset);
        QCOMPARE(d.Options().gazouWakuBevel, 1);
        d.Click("SSOption7(2)");
        QCOMPARE(d.Style().captionBevel, Bevel::Raised);
        QCOMPARE(d.Options().gazouNameWakuBevel, 2);
        // Every cell is painted so: the bevel's shadow reaches three pixels in.
        ThumbnailGrid* grid = d.Window().Grid();
        const QImage shot = grid->VisibleArea()->grab().toImage();
        for (int i = 0; i < 3; ++i) {
            const QRect r = grid->FrameRect(i);
            // Rows top to top + 2 make up a bevel three pixels wide, so top + 2 is its last row
            // and top + 4 is past it. A cell still drawn with a thinner bevel would fail the first
            // check, one drawn with a much wider bevel the second.
            QVERIFY2(shot.pixelColor(r.center().x(), r.top() + 2) != d.Style().cellBackColor,
                     qPrintable(QString::number(i)));
            QCOMPARE(shot.pixelColor(r.center().x(), r.top() + 4), d.Style().cellBackColor);
        }
    }

    // Each row ties together a button, the hidden field that holds the chosen colour as a number,
    // and the panel that shows it as a sample.
    void colourButtons_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("sample");
        QTest::newRow("cell frames") << "Command6(0)"
                                     << "Text15(0)"
                                     << "SSPanel2(0)";
        QTest::newRow("list window") << "Command6(1)"
                                     << "Text15(1)"
                                     << "SSPanel2(1)";
        QTest::newRow("slideshow") << "Command1"
                                   << "Text3"
                                   << "SSPanel2(2)";
    }
    void colourButtons()
    {
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, sample);
        Dialog d;
        d.Open();
        const QString before = d.C(field)->text();
        const GridStyle styleBefore = d.Style();
        // Cancelled: nothing changes.
        d.main.Prompts().PlanColor(std::nullopt);
        d.Click(button);
        QCOMPARE(d.C(field)->text(), before);
        QCOMPARE(d.Style().cellBackColor, styleBefore.cellBackColor);
        QCOMPARE(d.Style().listBackColor, styleBefore.listBackColor);
        // Chosen: the field holds its number; the dialog started from the field's colour.
        const QColor chosen(200, 30, 10);
        d.main.Prompts().PlanColor(chosen);
        d.Click(button);
        // Two presets, because the chooser was asked both times, the cancelled one included.
        QCOMPARE(d.main.Prompts().colorPresets.size(), 2);
        if (field != "Text3")
            QCOMPARE(d.main.Prompts().colorPresets.last(), QColor(0xEF, 0xEF, 0xEF));
        // Red counts once, green 256 times and blue 65536 times: 200 + 7680 + 655360 = 663240.
        // Swapping red and blue would give another number, which is why the three parts differ.
        QCOMPARE(d.C(field)->text(), QString::number(200 + 256 * 30 + 65536 * 10));
        QCOMPARE(d.C<QWidget>(sample)->palette().color(QPalette::Window), chosen);
        const Settings& s = d.Options();
        if (field == "Text15(0)") {
            QCOMPARE(s.gazouBackColor, d.C(field)->text());
            QCOMPARE(d.Window().State().Derived().cellBackColor, 200 + 256 * 30 + 65536 * 10);
            // Pixels are read from all three cells, since a new colour must reach the cells
            // already on show.
            for (int i = 0; i < 3; ++i)
                QCOMPARE(d.FramePixel(i), chosen);
        } else if (field == "Text15(1)") {
            QCOMPARE(s.gazouIchiranBackColor, d.C(field)->text());
            for (int i = 0; i < 3; ++i)
                QCOMPARE(d.CaptionPixel(i), chosen);
            // The captions lie on the list's colour and the frames on their own, so changing the
            // list's colour must leave the frames grey.
            QCOMPARE(d.FramePixel(0), QColor(0xEF, 0xEF, 0xEF));
        } else {
            QCOMPARE(s.slideBackColor, d.C(field)->text());
            // The slideshow's colour has no part in the grid, whose style must stay as it was.
            QCOMPARE(d.Style().cellBackColor, styleBefore.cellBackColor);
        }
    }

    void captionItemsRecaption()
    {
        Dialog d;
        d.Open();
        ThumbnailGrid* grid = d.Window().Grid();
        QCOMPARE(grid->CaptionText(0), QStringLiteral("a.bmp"));
        // The first click turns the file name off, which was on by default; the second turns the
        // picture size on.
        d.Click("SSCheck1(0)");
        d.Click("SSCheck1(3)");
        QVERIFY(!d.Options().showFileName);
        QVERIFY(d.Options().showPicSize);
        QVERIFY(!grid->CaptionText(0).contains(QStringLiteral("a.bmp")));
        QVERIFY(!grid->CaptionText(2).contains(QStringLiteral("c.bmp")));
        // One load for each of the two clicks: every change of a caption item fills the grid
        // again.
        QCOMPARE(d.loads, 2);
    }

    void exitStoresWhatTheDialogShows()
    {
        Dialog d;
        d.Open();
        d.TypeOver("Text6", "30");
        d.TypeOver("Text7", "90");
        d.TypeOver("Text17(1)", "44");
        d.Click("SSOption6(1)");
        d.Click("SSOption2(2)");
        d.Click("SSCheck1(1)");
        // The size 90 was typed but never applied with Command3, and the form is left by close()
        // and not by Command2 as in closeDropsUnappliedSize. Here the typed size is kept and
        // stored.
        d.form.close();
        QVERIFY(d.Window().isEnabled());
        QVERIFY(!d.form.isVisible());
        d.Window().ExitCommand();
        // A store made after the exit reads back what was really written, and not what the window
        // still holds in memory.
        IniSettingsStore store;
        QCOMPARE(store.Read("Slidesec"), QStringLiteral("30"));
        QCOMPARE(store.Read("ThumbWidth"), QStringLiteral("90"));
        QCOMPARE(store.Read("GazouKankakuTate"), QStringLiteral("44"));
        // Everything is stored as text: an option group as the index of its button, a tick as
        // "True".
        QCOMPARE(store.Read("GazouWakuSize"), QStringLiteral("1"));
        QCOMPARE(store.Read("Startfunc"), QStringLiteral("2"));
        QCOMPARE(store.Read("Showfiledate"), QStringLiteral("True"));
        // Opened again, it shows the same.
        d.Open();
        QCOMPARE(d.C("Text7")->text(), QStringLiteral("90"));
        QCOMPARE(d.C("Text12")->text(), QStringLiteral("90"));
    }

    void databaseFolderButton()
    {
        Dialog d;
        d.Open();
        const QString folder = d.main.Env().Work(QStringLiteral("db"));
        QLineEdit* text10 = d.C("Text10");
        // The box remembers its text when it takes the focus, and that is what a refusal can give
        // back. Sending the event directly makes this independent of whether the test's window
        // really gets the focus.
        QFocusEvent in(QEvent::FocusIn);
        QCoreApplication::sendEvent(text10, &in);
        const QString before = text10->text();
        QCOMPARE(d.form.RememberedText(), before);
        text10->setText(folder);
        d.Click("Command9");
        // The folder was entered without a slash at the end; the button adds it, and the record
        // takes the completed form.
        QCOMPARE(text10->text(), folder + QLatin1Char('/'));
        QCOMPARE(d.Window().State().Paths().catalogPath, folder + QStringLiteral("/PicFile.mdb"));
        QVERIFY(QFile::exists(folder + QStringLiteral("/PicFile.mdb")));
        QCOMPARE(d.Options().dbPath, folder + QLatin1Char('/'));
        QVERIFY(d.C<QLabel>("Label10(0)")->text().startsWith(QStringLiteral("空き領域 ")));
        QVERIFY(d.C<QLabel>("Label9(0)")->text().endsWith(QStringLiteral(" ﾊﾞｲﾄ")));
        QCOMPARE(d.main.Prompts().shown.size(), 1);

        // Too little room: the box gets back what it held when it took the focus.
        const QString full = d.main.Env().Work(QStringLiteral("full"));
        // Replaces the question about the drive with fixed figures, so the refusal does not depend
        // on the disk of the machine running the test.
        d.catalog.figuresOf = [](const QString&) {
            DriveFigures f;
            f.freeBytes = 99999;
            f.totalBytes = 1000000;
            return f;
        };
        // Taking the focus again lets the box remember the folder just set, which is the one
        // expected back after the refusal.
        QCoreApplication::sendEvent(text10, &in);
        text10->setText(full);
        d.Click("Command9");
        QCOMPARE(text10->text(), folder + QLatin1Char('/'));
        QCOMPARE(d.Options().dbPath, folder + QLatin1Char('/'));
        QCOMPARE(d.Window().State().Paths().catalogPath, folder + QStringLiteral("/PicFile.mdb"));
        QVERIFY(d.main.Prompts().Texts().last().startsWith(QStringLiteral("空き領域が不足しています。")));
    }

    void compactFolderButton()
    {
        Dialog d;
        d.Open();
        const QString folder = d.main.Env().Work(QStringLiteral("tmp"));
        d.C("Text11")->setText(folder);
        d.Click("Command8");
        QCOMPARE(d.C("Text11")->text(), folder + QLatin1Char('/'));
        QCOMPARE(d.Window().State().Paths().compactTempPath, folder + QStringLiteral("/temp.mdb"));
        QCOMPARE(d.Options().dbTempPath, folder + QLatin1Char('/'));
        QVERIFY(d.C<QLabel>("Label10(1)")->text().contains(QStringLiteral("全 容 量 ")));
        // Success is silent here, whereas setting the database folder shows one message.
        QVERIFY(d.main.Prompts().shown.isEmpty());
    }

    // A folder chosen by "参照" (the box never had the focus) and refused by
    // "設定" for lack of room: the box and the setting the exit stores get
    // back the folder of the catalog in use, not an empty text.
    void refusedBrowsedFolderKeepsTheFolderInUse()
    {
        Dialog d;
        d.Open();
        // Built from the path of the open catalog, with the slash that the box and the record both
        // carry.
        const QString inUse = QFileInfo(d.Window().State().Paths().catalogPath).path() + QLatin1Char('/');
        QCOMPARE(d.C("Text10")->text(), inUse);
        const QString full = d.main.Env().Work(QStringLiteral("full"));
        d.catalog.figuresOf = [](const QString&) { return DriveFigures{99999, 1000000}; };
        // The answer is planned before the click, because the click returns only once the chooser
        // has been answered.
        AnswerChooserLater(full);
        d.Click("Command5");
        QCOMPARE(d.C("Text10")->text(), full + QLatin1Char('/'));
        d.Click("Command9");
        QCOMPARE(d.C("Text10")->text(), inUse);
        QCOMPARE(d.Options().dbPath, inUse);
        d.Window().ExitCommand();
        IniSettingsStore store;
        QCOMPARE(store.Read("DBPath"), inUse);
    }

    // Choosing a folder changes the box and the record, but the catalog in use stays open until
    // Command9 is clicked.
    void browseFillsTheBoxOnly()
    {
        Dialog d;
        d.Open();
        const QString folder = d.main.Env().Work(QStringLiteral("chosen"));
        const QString catalogBefore = d.Window().State().Paths().catalogPath;
        AnswerChooserLater(folder);
        d.Click("Command5");
        QCOMPARE(d.C("Text10")->text(), folder + QLatin1Char('/'));
        QCOMPARE(d.Options().dbPath, folder + QLatin1Char('/'));
        QCOMPARE(d.Window().State().Paths().catalogPath, catalogBefore);
        QVERIFY(d.form.isEnabled());
        // The chooser can still be asked for after it has closed, so its title and label are read
        // afterwards. Command7 uses it again under another title.
        QCOMPARE(TheSelectDir()->windowTitle(), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ"));
        QCOMPARE(TheSelectDir()->Label2()->text(), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ保存ﾌｫﾙﾀﾞ を入力して下さい。"));

        const QString before = d.C("Text11")->text();
        // A cancelled chooser must leave the box as it was and the form enabled.
        CancelChooserLater();
        d.Click("Command7");
        QCOMPARE(d.C("Text11")->text(), before);
        QCOMPARE(TheSelectDir()->windowTitle(), QStringLiteral("圧縮用ﾃﾝﾎﾟﾗﾘﾌｫﾙﾀﾞ"));
        QVERIFY(d.form.isEnabled());
    }

    // The other kinds are listed once ticked, and gone when unticked; the
    // choice is stored, and the current folder read again each time.
    void otherKindsChangeTheListing()
    {
        Dialog d;
        const QString folder = d.main.Env().Work(QStringLiteral("pics")) + QLatin1Char('/');
        QImage png(12, 8, QImage::Format_RGB32);
        png.fill(Qt::green);
        QVERIFY(png.save(folder + "d.png"));
        QVERIFY(png.save(folder + "e.JPEG", "jpeg"));
        // The content is no film at all, and the file is still listed: its name is what counts.
        QVERIFY(TestPictures::WriteFile(folder + "f.mp4", "not really a film"));
        d.Window().State().ListFolder(folder);
        d.Window().ShowListingInGrid();
        QCOMPARE(d.Window().State().Listing().Count(), 3);
        d.Open();
        QCheckBox* other = d.C<QCheckBox>("OtherKinds");
        QVERIFY(!other->isChecked());
        QVERIFY(d.C<QCheckBox>("ExifRotate")->isChecked());
        other->click();
        QVERIFY(d.Options().otherKinds);
        // Three bitmaps, one PNG, one JPEG and one MP4 make six.
        QCOMPARE(d.Window().State().Listing().Count(), 6);
        QCOMPARE(d.Window().Grid()->ShownCellCount(), 6);
        // The answer depends on the name's ending, in capitals too, and on the choice in force:
        // the same "e.JPEG" gives 1 while the box is ticked and 0 once it is not. No settings are
        // passed in, so the choice is kept for the whole program.
        QCOMPARE(PictureKindOf(QStringLiteral("e.JPEG")), 1);
        QCOMPARE(PictureKindOf(QStringLiteral("f.mp4")), 2);
        other->click();
        QVERIFY(!d.Options().otherKinds);
        QCOMPARE(d.Window().State().Listing().Count(), 3);
        QCOMPARE(PictureKindOf(QStringLiteral("e.JPEG")), 0);
    }

    // The colour profile choice sits beside the orientation's, on at first;
    // unticked it reaches the decoders and the record at once.
    void profileChoiceReachesTheDecoders()
    {
        Dialog d;
        // The switch belongs to the whole program and not to this Dialog. A failed check returns
        // from the test early, and the guard still turns the switch on again for the tests that
        // follow.
        const auto restore = qScopeGuard([] { SetColourManagement(true); });
        d.Open();
        QCheckBox* apply = d.C<QCheckBox>("ApplyProfile");
        QCOMPARE(apply->text(), QStringLiteral("カラープロファイルを適用する"));
        QCOMPARE(apply->parentWidget(), d.C<QCheckBox>("ExifRotate")->parentWidget());
        QVERIFY(apply->isChecked());
        QVERIFY(ColourManagement());
        apply->click();
        QVERIFY(!d.Options().applyProfile);
        QVERIFY(!ColourManagement());
        apply->click();
        QVERIFY(d.Options().applyProfile);
        QVERIFY(ColourManagement());
    }

    // Off by default; the box shows and sets the option the viewer reads.
    void fitOnOpenChoice()
    {
        Dialog d;
        d.Open();
        QCheckBox* fit = d.C<QCheckBox>("FitOnOpen");
        QCOMPARE(fit->text(), QStringLiteral("画像をウィンドウに合わせて開く"));
        QVERIFY(!fit->isChecked());
        fit->click();
        QVERIFY(d.Options().fitOnOpen);
        fit->click();
        QVERIFY(!d.Options().fitOnOpen);
    }

    // The date taken as a caption item, below the four it had, read from
    // the photographs only once it is ticked.
    void takenDateCaption()
    {
        Dialog d;
        const QString folder = d.main.Env().Work(QStringLiteral("photos")) + QLatin1Char('/');
        // Returns an error text, which is empty on success; it is shown if the picture could not
        // be written.
        const QString error = TestCameraRecord::WriteFullJpeg(folder + "a.jpg");
        QVERIFY2(error.isEmpty(), qPrintable(error));
        d.Window().State().ListFolder(folder);
        d.Window().ShowListingInGrid();
        // With the item unticked, listing the folder leaves the date marked as unread, which
        // spares opening each photograph.
        QCOMPARE(d.Window().State().Listing()[0].takenSecs, ListingEntry::kTakenUnread);
        d.Open();
        QCheckBox* taken = d.C<QCheckBox>("TakenDate");
        QCOMPARE(taken->text(), QStringLiteral("撮影日"));
        QVERIFY(!taken->isChecked());
        QVERIFY(taken->parentWidget() == d.C<QCheckBox>("SSCheck1(3)")->parentWidget());
        QLayout* items = taken->parentWidget()->layout();
        QCOMPARE(items->indexOf(d.C<QCheckBox>("SSCheck1(3)")), 3);
        QCOMPARE(items->indexOf(taken), 4);
        taken->click();
        QVERIFY(d.Options().showTakenDate);
        // The offset is given in seconds, so nine hours ahead of UTC is 9 * 3600 = 32400. The
        // expected text goes through the program's own formatting and so follows the locale.
        const QString date =
            FormatDateTime(QDateTime(QDate(2026, 5, 1), QTime(12, 34, 56), Qt::OffsetFromUTC, 9 * 3600));
        // The items of a caption are separated by a carriage return, not a line feed.
        QCOMPARE(d.Window().Grid()->CaptionText(0), QStringLiteral("a.jpg\r") + date);
        // A folder listed again keeps reading them while the item is ticked.
        d.Window().State().ListFolder(folder);
        d.Window().ShowListingInGrid();
        QCOMPARE(d.Window().Grid()->CaptionText(0), QStringLiteral("a.jpg\r") + date);
        taken->click();
        // Unticking takes the separator away together with the date.
        QCOMPARE(d.Window().Grid()->CaptionText(0), QStringLiteral("a.jpg"));
    }

    // The opening options: off at first, each ticked on its own.
    void openingOptions_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("thumbnails on opening") << "ThumbsOnOpen"
                                               << "フォルダを開いたらサムネイルを作成する";
        QTest::newRow("start in the last folder") << "StartInLastFolder"
                                                  << "前回のフォルダを開いて起動する";
    }
    void openingOptions()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        Dialog d;
        d.Open();
        QCheckBox* box = d.C<QCheckBox>(name);
        QCOMPARE(box->text(), text);
        QVERIFY(!box->isChecked());
        box->click();
        const Settings& s = d.Options();
        // Both options are compared in every row, so a box wired to the wrong option, or to both,
        // is caught.
        QCOMPARE(s.thumbsOnOpen, name == QLatin1String("ThumbsOnOpen"));
        QCOMPARE(s.startInLastFolder, name == QLatin1String("StartInLastFolder"));
        box->click();
        QVERIFY(!d.Options().thumbsOnOpen && !d.Options().startInLastFolder);
    }
};

// Makes a main function with a QApplication, which widgets need. The class with Q_OBJECT is
// defined in this source file, so the generated moc code has to be included below it.
QTEST_MAIN(TestSetteiForm)
#include "tst_setteiform.moc"
