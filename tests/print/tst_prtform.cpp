/*
 * Drives the print layout dialog against real QPrinter objects that write PDF files. Some tests
 * use the Form bundle, an opened dialog with its picture and printer, and check its fields,
 * preview geometry and printed page. Others go through PrintCommands and a main window, to see
 * when the dialog opens and what it shows. Messages land in a scripted prompter, so an empty list
 * there means the user was told nothing. Printed pages are read back through PdfReadBack and
 * skipped where its tools are missing.
 */
#include "MainWindowFixture.h"
#include "PdfReadBack.h"
#include "SmallWindow.h"
#include "TestEnv.h"
#include "TestPictures.h"
#include "app/FileSelect.h"
#include "browse/ThumbnailGrid.h"
#include "platform/Prompter.h"
#include "print/PrintCommands.h"
#include "print/PrtForm.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPrinter>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

namespace {

// A picture of one dark colour, so its printed place is the ink on the page.
QString WritePicture(const QString& path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    // Each channel is below 200, the limit under which ReadPage counts a pixel as ink.
    image.fill(QColor(20, 40, 160));
    if (!image.save(path, "BMP"))
        return QString();
    return path;
}

// A real printer writing a PDF: A4 portrait with 10 mm margins all round.
std::unique_ptr<QPrinter> PdfPrinter(const QString& file)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    // The margins leave 190 x 277 mm of the 210 x 297 mm sheet printable; the expected values
    // below are built on these four numbers.
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
    return printer;
}

// Answers the next modal dialog (the printer set-up) once it is shown.
void AnswerNextDialog(bool accept)
{
    // Must be called before the click that opens the dialog, since that click does not return
    // until the dialog is closed. The timer then fires inside the dialog's own event loop. If no
    // dialog is up yet, it arms itself again.
    QTimer::singleShot(0, [accept] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = qobject_cast<QDialog*>(modal))
            accept ? d->accept() : d->reject();
        else
            AnswerNextDialog(accept);
    });
}

} // namespace

class TestPrtForm : public QObject
{
    Q_OBJECT

    ScriptedPrompter prompter;

    // An opened dialog with all it needs. The members are initialised in the order they stand,
    // each from those above it, and destroyed in reverse, so the form goes before the printer it
    // refers to. Reordering them breaks this.
    struct Form
    {
        TestEnv env;
        QString picture = WritePicture(env.Work() + "/photo.bmp", {400, 300});
        QString pdf = env.Work() + "/out.pdf";
        std::unique_ptr<QPrinter> printer = PdfPrinter(pdf);
        PrtForm form{*printer, 15, 15};
        Form()
        {
            QString error;
            // QVERIFY would only return from this constructor and let the test go on with a
            // half-built form; qFatal ends the program.
            if (!form.LoadPicture(picture, &error))
                qFatal("picture: %s", qPrintable(error));
            form.Open();
        }
    };

private slots:
    // Runs before every test and every data row, so messages of one never count in the next.
    void init()
    {
        prompter.shown.clear();
        SetPrompter(&prompter);
    }
    // The prompter is a member of this object, so the program's pointer to it is taken back after
    // each test.
    void cleanup() { SetPrompter(nullptr); }

    void showsPrinterAndPicture()
    {
        Form f;
        QCOMPARE(f.form.windowTitle(), f.picture);
        QCOMPARE(f.form.size(), QSize(483, 375));
        // A pixel counts as 15 twips of 1/1440 inch: 400 x 15 / 1440 x 25.4 = 105.8 mm, shown as
        // 106, and 300 pixels give 79.4, shown as 79.
        QCOMPARE(f.form.Label9()->text(), QStringLiteral("106 x 79 mm"));
        QCOMPARE(f.form.Label7()->text(), QStringLiteral("A4、210 x 297 mm"));
        QCOMPARE(f.form.Label10()->text(), QStringLiteral("縦"));
        QCOMPARE(f.form.Text3()->text(), QStringLiteral("210"));
        QCOMPARE(f.form.Text4()->text(), QStringLiteral("297"));
        QCOMPARE(f.form.Text5()->text(), QStringLiteral("190"));
        QCOMPARE(f.form.Text6()->text(), QStringLiteral("277"));
        QVERIFY(!f.form.Text5()->isEnabled());
        QVERIFY(!f.form.Text6()->isEnabled());
        QCOMPARE(f.form.Text1()->text(), QStringLiteral("0"));
        QCOMPARE(f.form.Text2()->text(), QStringLiteral("0"));
        // Paper 210 x 297 mm at 1/8: 99 x 140 pixels; its shadow 150 twips off.
        QCOMPARE(f.form.Picture1()->size(), QSize(99, 140));
        QCOMPARE(f.form.Shape1()->geometry(), f.form.Picture1()->geometry().translated(10, 10));
        // The printable area inside the paper: at 96 pixels per inch and 1/8, the 10 mm margin is
        // 4.7 pixels, made 5, and 190 x 277 mm is 89.8 x 130.9, made 90 x 131.
        QCOMPARE(f.form.Picture2()->geometry(), QRect(5, 5, 90, 131));
        // 400 / 8 = 50 and 300 / 8 = 37.5, rounded to 38. The place is relative to the printable
        // area, not the paper.
        QCOMPARE(f.form.Image1()->geometry(), QRect(0, 0, 50, 38));
        QVERIFY(!f.form.Image1()->pixmap().isNull());
    }

    void previewGrowsAndShrinks()
    {
        Form f;
        for (int i = 0; i < 8; ++i)
            f.form.Command4()->click();
        // The preview opens at 1/8. Eight clicks end at 1 and not at 0, which could not serve as a
        // divisor.
        QCOMPARE(f.form.PreviewDivisor(), 1);
        QCOMPARE(f.form.Picture1()->size(), QSize(794, 1123));
        QCOMPARE(f.form.Image1()->size(), QSize(400, 300));
        f.form.Command6()->click();
        f.form.Command6()->click();
        QCOMPARE(f.form.PreviewDivisor(), 3);
        // The full-size paper of 793.7 x 1122.5 pixels divided by 3 gives 264.6 x 374.2.
        QCOMPARE(f.form.Picture1()->size(), QSize(265, 374));
    }

    void centringGreysTheMargins()
    {
        Form f;
        f.form.Text1()->setText("7");
        f.form.Check1()->setChecked(true);
        QVERIFY(!f.form.Text1()->isEnabled());
        QVERIFY(!f.form.Text2()->isEnabled());
        QCOMPARE(f.form.Text1()->palette().color(QPalette::Base), QColor(0xC0, 0xC0, 0xC0));
        // Half of what the picture leaves free: (190 - 106) / 2 = 42 and (277 - 79) / 2 = 99. They
        // replace the 7 typed before.
        QCOMPARE(f.form.Text1()->text(), QStringLiteral("42"));
        QCOMPARE(f.form.Text2()->text(), QStringLiteral("99"));
        QCOMPARE(f.form.Image1()->pos(), QPoint(20, 47)); // 42 and 99 mm at 1/8
        // Fitted and centred: the picture takes the printable width.
        f.form.Check2()->setChecked(true);
        QCOMPARE(f.form.Text1()->text(), QStringLiteral("0"));
        QCOMPARE(f.form.Image1()->width(), 90);
        f.form.Check1()->setChecked(false);
        QVERIFY(f.form.Text1()->isEnabled());
        QCOMPARE(f.form.Text1()->palette().color(QPalette::Base), QColor(Qt::white));
        // Switching centring off unlocks the field but keeps the last computed margin; the 7 typed
        // earlier does not come back.
        QCOMPARE(f.form.Text1()->text(), QStringLiteral("0"));
    }

    // The paper size belongs to the printer, so an edit of these fields is undone at once, even
    // when the field is cleared.
    void typedPaperSizeIsReplaced()
    {
        Form f;
        f.form.Text3()->setText("500");
        QCOMPARE(f.form.Text3()->text(), QStringLiteral("210"));
        f.form.Text4()->clear();
        QCOMPARE(f.form.Text4()->text(), QStringLiteral("297"));
    }

    void marginsMoveThePreview()
    {
        Form f;
        f.form.Text1()->setText("10");
        f.form.Text2()->setText("20.5"); // halves to even: 20 mm
        // 20.5 lies halfway and goes to the even 20; rounding half up would give 21.
        QCOMPARE(f.form.Values().topMargin, 20);
        QCOMPARE(f.form.Image1()->pos(), QPoint(5, 9)); // 10 and 20 mm at 1/8
    }

    // The dialog is hidden and opened again, not rebuilt: zoom, fitting and margins stay while the
    // picture and its size are replaced.
    void stateLastsWhileHidden()
    {
        Form f;
        f.form.Command6()->click();
        f.form.Check2()->setChecked(true);
        f.form.Text2()->setText("12");
        f.form.Command2()->click();
        QVERIFY(!f.form.isVisible());
        const QString other = WritePicture(f.env.Work() + "/wide.bmp", {800, 100});
        QString error;
        QVERIFY(f.form.LoadPicture(other, &error));
        f.form.Open();
        QCOMPARE(f.form.windowTitle(), other);
        // One step on from the opening divisor of 8.
        QCOMPARE(f.form.PreviewDivisor(), 9);
        QVERIFY(f.form.Check2()->isChecked());
        QCOMPARE(f.form.Text2()->text(), QStringLiteral("12"));
        // 800 pixels are 211.7 mm and 100 pixels are 26.5 mm.
        QCOMPARE(f.form.Label9()->text(), QStringLiteral("212 x 26 mm"));
    }

    // A failed load gives a reason and leaves the earlier picture in place, as the unchanged title
    // shows.
    void brokenPictureKeepsTheForm()
    {
        Form f;
        const QString bad = f.env.Work() + "/bad.jpg";
        QVERIFY(TestPictures::WriteFile(bad, "not a picture"));
        QString error;
        QVERIFY(!f.form.LoadPicture(bad, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(f.form.windowTitle(), f.picture);
    }

    void printsAtTheMargins_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<bool>("fit");
        QTest::addColumn<bool>("centre");
        QTest::addColumn<QRectF>("onPageMm"); // from the paper's corner
        // 400 x 300 pixels at 15 twips each: 105.8 mm wide, 79.4 mm made 79 high.
        QTest::newRow("margins 10, 20") << "10"
                                        << "20" << false << false << QRectF(20, 30, 105.8, 79);
        // The centring margins of 42 and 99 mm plus the paper's own 10 mm: 52 and 109.
        QTest::newRow("centred") << "0"
                                 << "0" << false << true << QRectF(52, 109, 105.8, 79);
        // The expected size follows from a scale of 190 / 106, about 1.792, on the unfitted 105.8
        // x 79 mm: 189.7 x 141.6. The scale comes from the rounded width, so the picture ends just
        // short of 190.
        QTest::newRow("fitted") << "0"
                                << "0" << true << false << QRectF(10, 10, 189.7, 141.6);
    }

    void printsAtTheMargins()
    {
        // Asked before anything is built or printed, since without the tools there is no page to
        // judge.
        if (const QString tool = PdfReadBack::MissingTool(); !tool.isEmpty())
            QSKIP(
                qPrintable(tool + " is not installed (package poppler-utils): the page cannot be read back"));
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(bool, fit);
        QFETCH(bool, centre);
        QFETCH(QRectF, onPageMm);
        Form f;
        f.form.Text1()->setText(left);
        f.form.Text2()->setText(top);
        f.form.Check2()->setChecked(fit);
        // Set after the margins are typed, because centring overwrites both fields.
        f.form.Check1()->setChecked(centre);
        QVERIFY(f.form.PrintPage());
        QVERIFY(prompter.shown.isEmpty());
        // The dialog stays open for another page.
        QVERIFY(f.form.isVisible());
        const auto page = PdfReadBack::ReadPage(f.pdf);
        QVERIFY(page);
        QVERIFY(qAbs(page->sizeMm.width() - 210) < 1 && qAbs(page->sizeMm.height() - 297) < 1);
        // The picture is the only dark thing expected, so the ink box is its box; any other dark
        // mark on the page would widen it and fail the check.
        const QRectF ink = page->inkMm;
        QVERIFY2(qAbs(ink.x() - onPageMm.x()) < 1 && qAbs(ink.y() - onPageMm.y()) < 1 &&
                     qAbs(ink.width() - onPageMm.width()) < 1 && qAbs(ink.height() - onPageMm.height()) < 1,
                 qPrintable(QStringLiteral("ink at %1, %2 size %3 x %4 mm")
                                .arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())));
        const QList<PdfReadBack::Image> images = PdfReadBack::ListImages(f.pdf);
        QCOMPARE(images.size(), 1);
        // The PDF holds the picture's own pixels. Fitting changes the size on the page, not the
        // pixel count.
        QCOMPARE(QSize(images[0].width, images[0].height), QSize(400, 300));
        // pdfimages gives whole pixels per inch.
        QVERIFY(qAbs(images[0].xPpi - 400 / (onPageMm.width() / 25.4)) <= 1);
        // The height is checked apart from the width because it was made a whole 79 mm: 300 / (79
        // / 25.4) is 96.5 per inch, where the width gives 96.0.
        QVERIFY(qAbs(images[0].yPpi - 300 / (onPageMm.height() / 25.4)) <= 1);
    }

    void noPrinterIsSaid()
    {
        TestEnv env;
        QPrinter none;
        none.setOutputFormat(QPrinter::PdfFormat); // and no file: it prints nowhere
        PrtForm form(none, 15, 15);
        QString error;
        QVERIFY(form.LoadPicture(WritePicture(env.Work() + "/p.bmp", {40, 30}), &error));
        form.Open();
        QVERIFY(!form.PrintPage());
        QCOMPARE(prompter.Texts(), QStringList{QStringLiteral("印刷　既定のプリンタがありません。")});
        // No answer is armed for a dialog here: the set-up button must give the message and
        // return, as an opened dialog would wait for ever.
        form.Command1()->click();
        QCOMPARE(prompter.Texts().size(), 2);
        QCOMPARE(prompter.Texts().last(), QStringLiteral("印刷　既定のプリンタがありません。"));
    }

    // The set-up dialog from the layout dialog: a cancel says nothing; an
    // accept reads the paper-size name again and redoes the layout.
    void printerSetupCancelIsSilent()
    {
        Form f;
        AnswerNextDialog(false);
        f.form.Command1()->click();
        QVERIFY(prompter.shown.isEmpty());
        AnswerNextDialog(true);
        f.form.Command1()->click();
        QVERIFY(prompter.shown.isEmpty());
        QCOMPARE(f.form.Label7()->text(), QStringLiteral("A4、210 x 297 mm"));
        QCOMPARE(f.form.Text3()->text(), QStringLiteral("210"));
        QCOMPARE(f.form.Text5()->text(), QStringLiteral("190"));
    }

    // Three files make cells 1 to 3, the middle one no picture. Opening needs a selection as well
    // as a current cell that holds a picture, and then it is the current cell that counts.
    void opensOnTheCurrentCell()
    {
        MainWindowFixture fixture;
        FileSelect& w = fixture.Window();
        TestEnv& env = fixture.Env();
        const QString folder = env.Work("pics");
        WritePicture(folder + "/a.bmp", {400, 300});
        QVERIFY(TestPictures::WriteFile(folder + "/b.wav", "RIFF"));
        WritePicture(folder + "/c.bmp", {120, 60});
        w.State().ListFolder(folder + "/");
        w.ShowListingInGrid();
        QCOMPARE(w.State().Listing().Count(), 3);
        // Declared after the fixture, so it is destroyed before the window it refers to.
        PrintCommands print(w.State(), w);
        print.UsePrinter(PdfPrinter(env.Work() + "/cell.pdf"));
        QAction* menu = w.Menus().Action("PrtStyleSet");
        QAction* button = w.Menus().Button("btnPrint");
        QVERIFY(menu->isEnabled());
        QVERIFY(button->isEnabled());

        // Nothing selected: nothing opens, even with a current cell.
        w.Grid()->SetLabel25(1);
        menu->trigger();
        QVERIFY(!print.HasForm());
        // The current cell is the media file: nothing.
        w.Grid()->Cells().Select(1, true);
        w.Grid()->SetLabel25(2);
        menu->trigger();
        QVERIFY(!print.HasForm());
        // The current cell's picture, not the selected one's.
        w.Grid()->SetLabel25(3);
        menu->trigger();
        QVERIFY(print.HasForm());
        // Cells count from 1 and the listing from 0, so cell 3 is entry 2. The size of 120 x 60
        // below tells c.bmp from the 400 x 300 a.bmp.
        QCOMPARE(print.Form()->windowTitle(), w.State().Listing().FullPath(2));
        QCOMPARE(print.Form()->Picture3().size(), QSize(120, 60));
        QVERIFY(print.Form()->isVisible());
        // Hides the dialog, so that seeing it below proves the toolbar button opened it again.
        print.Form()->Command2()->click();
        // The toolbar button does the same.
        w.Grid()->SetLabel25(1);
        w.ToolbarClick("btnPrint");
        QVERIFY(print.Form()->isVisible());
        QCOMPARE(print.Form()->windowTitle(), w.State().Listing().FullPath(0));
        QVERIFY(fixture.Prompts().shown.isEmpty());
    }

    // The dialog is a top-level window of its own: it stays usable while the
    // main window is disabled (the settings dialog or a chooser is open), and
    // it goes when the main window is closed.
    void staysUsableWhileTheMainWindowIsDisabled()
    {
        SmallWindowFixture fixture;
        SmallWindow& w = fixture.Window();
        PrintCommands print(w.State(), w);
        print.UsePrinter(PdfPrinter(fixture.Env().Work() + "/usable.pdf"));
        w.show();
        PrtForm* form = print.Form();
        form->Open();
        QVERIFY(form->isVisible());
        // Qt passes the disabled state on to child widgets but not to child windows, so the checks
        // below hold only while the dialog is a window.
        w.setEnabled(false);
        QVERIFY(form->isEnabled());
        QVERIFY(form->Command2()->isEnabled());
        QVERIFY(form->Text1()->isEnabled());
        w.setEnabled(true);
        w.close();
        QVERIFY(!form->isVisible());
    }

    // Without anything to print on, the menu's set-up does nothing and says nothing, unlike the
    // dialog's own button, which gives a message.
    void printerSetupFromTheMenuIsSilent()
    {
        SmallWindowFixture fixture;
        SmallWindow& w = fixture.Window();
        PrintCommands print(w.State(), w);
        auto none = std::make_unique<QPrinter>();
        none->setOutputFormat(QPrinter::PdfFormat); // and no file: nothing to print on
        print.UsePrinter(std::move(none));
        QAction* setup = w.Menus().Action("PrtSettei");
        QVERIFY(setup->isEnabled());
        setup->trigger();
        QVERIFY(fixture.Prompts().shown.isEmpty());
        // The same printer now has a file to write to. The armed answer cancels the set-up dialog,
        // and that must be silent too.
        print.Printer().setOutputFileName(fixture.Env().Work() + "/x.pdf");
        AnswerNextDialog(false);
        setup->trigger();
        QVERIFY(fixture.Prompts().shown.isEmpty());
    }
};

// Creates a full QApplication, which the widgets here need.
QTEST_MAIN(TestPrtForm)
#include "tst_prtform.moc"
