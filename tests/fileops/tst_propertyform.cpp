/*
 * Opens the property window of a grid cell through its menu action, compares what it shows with
 * the facts on disk, and checks what its buttons write back. Each test gets a new window fixture
 * and a FolderCommands built on it. The usual order is to make the files, list them with
 * ShowFolderWithCell and then call Open, which returns null when no window came up. A closed
 * window may take a moment to go, so the tests poll Properties() until it is null before they open
 * another or look at the file.
 */
#include "MainWindowFixture.h"
#include "SmallWindow.h"
#include "TestCameraRecord.h"
#include "TestPictures.h"
#include "browse/ThumbnailGrid.h"
#include "fileops/FolderCommands.h"
#include "fileops/PropertyForm.h"
#include "platform/Error.h"
#include "platform/LocaleFormat.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

namespace {

// A fixed time, so that the date expected in the window does not depend on when the test runs.
const QDateTime kModified(QDate(2019, 11, 12), QTime(13, 14, 15));

void MakeFile(const QString& path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(size, 'x'));
    // The bytes must reach the file before its time is set: a buffered write at closing would
    // stamp it with the present time again.
    f.flush();
    QVERIFY(f.setFileTime(kModified, QFileDevice::FileModificationTime));
}

void SetModified(const QString& path)
{
    QFile f(path);
    // ReadWrite keeps the content; WriteOnly alone would truncate the picture to nothing.
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.setFileTime(kModified, QFileDevice::FileModificationTime));
}

// The permission bits without the file type. A failed stat gives 0, which equals none of the modes
// expected below, so a lost file fails the comparison.
mode_t ModeOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

} // namespace

class TestPropertyForm : public QObject
{
    Q_OBJECT

    std::unique_ptr<SmallWindowFixture> fixture;
    // Built on the fixture's window and state, so it has to go first. cleanup resets it before the
    // fixture, and the order of these two members does the same if cleanup is not reached.
    std::unique_ptr<FolderCommands> commands;
    QString folder;

    // Lists the folder and makes cell `cell` the current, selected one.
    void ShowFolderWithCell(int cell)
    {
        SmallWindow& w = fixture->Window();
        w.State().ListFolder(folder);
        w.ShowListingInGrid();
        // A negative cell lists the folder but selects nothing and leaves Label25 alone.
        if (cell >= 0) {
            w.Grid()->Cells().Select(cell, true);
            // Label25 counts from 1 and the cells from 0, so cell 1 is stored as 2.
            w.Grid()->SetLabel25(cell + 1);
        }
    }
    // Properties() is read straight after the trigger, so the command must have made its window,
    // or refused, by the time trigger returns.
    PropertyForm* Open()
    {
        fixture->Window().Menus().Action(QStringLiteral("FileProperty"))->trigger();
        return commands->Properties();
    }

private slots:
    // Fixes Qt's default locale for the whole run, whatever the machine uses; the expected sizes
    // are written with commas between groups of three digits.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void init()
    {
        fixture = std::make_unique<SmallWindowFixture>();
        commands = std::make_unique<FolderCommands>(fixture->Window().State(), fixture->Window());
        folder = fixture->Env().Work() + QLatin1Char('/');
    }
    void cleanup()
    {
        commands.reset();
        fixture.reset();
    }

    void sizeTexts_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("text");
        // Zero bytes give no digit at all, only the unit with its leading space.
        QTest::newRow("empty file") << qint64(0) << " ﾊﾞｲﾄ";
        QTest::newRow("one million") << qint64(1000000) << "1,000,000 ﾊﾞｲﾄ";
        // The qint64 comes first so that the whole product is worked out in 64 bits; 5,368,709,120
        // does not fit a 32-bit int.
        QTest::newRow("five gigabytes") << qint64(5) * 1024 * 1024 * 1024 << "5,368,709,120 ﾊﾞｲﾄ";
    }
    void sizeTexts()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        QCOMPARE(PropertyForm::SizeText(bytes), text);
    }

    // Every value of the window for a real file and its cell.
    void showsTheCurrentCell()
    {
        MakeFile(folder + QStringLiteral("a.jpg"), 10);
        WritePictureFile(folder + QStringLiteral("b.bmp"), 24);
        // Has to follow the writing of the picture, which sets the modification time itself.
        SetModified(folder + QStringLiteral("b.bmp"));
        ShowFolderWithCell(1);
        // The size is put into the listing and differs from that of the file, so Label8 proves
        // that the window takes it from the listing and does not measure the picture.
        fixture->Window().State().Listing()[1].picWidth = 640;
        fixture->Window().State().Listing()[1].picHeight = 480;
        PropertyForm* form = Open();
        QVERIFY(form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->windowTitle(), QStringLiteral("プロパティ"));
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        const QString path = folder + QStringLiteral("b.bmp");
        const QFileInfo info(path);
        QCOMPARE(form->Label("Label5")->text(), QStringLiteral("b.bmp"));
        QCOMPARE(form->Label("SSPanel1")->text(), folder);
        QCOMPARE(form->Label("Label6")->text(), FormatGrouped(info.size(), true) + QStringLiteral(" ﾊﾞｲﾄ"));
        QCOMPARE(form->Label("Label7")->text(), FormatDateTime(kModified));
        QCOMPARE(form->Label("Label8")->text(), QStringLiteral("640 w x 480 h ﾋﾟｸｾﾙ"));
        // Not every file system records a creation time. birthTime is then invalid, and the window
        // has to say that it is unknown.
        const QDateTime birth = info.birthTime();
        QCOMPARE(form->Label("Label13")->text(),
                 birth.isValid() ? FormatDateTime(birth.toLocalTime()) : QStringLiteral("不明"));
        QCOMPARE(form->Label("Label14")->text(), FormatDateTime(info.lastRead()));
        const QStringList headings = {form->Label("Label1")->text(), form->Label("Label11")->text(),
                                      form->Label("Label2")->text(), form->Label("Label10")->text(),
                                      form->Label("Label3")->text(), form->Label("Label12")->text(),
                                      form->Label("Label4")->text(), form->Label("Label9")->text()};
        QCOMPARE(headings, QStringList({"ファイル名 ： ", "場所 ： ", "ﾌｧｲﾙｻｲｽﾞ ： ", "作成日時 ： ",
                                        "更新日時 ： ", "ｱｸｾｽ日 ： ", "画像ｻｲｽﾞ ： ", "属性 ： "}));
        QCOMPARE(form->Check(1)->text(), QStringLiteral("読み取り専用"));
        QCOMPARE(form->Command2()->text(), QStringLiteral("キャンセル"));
        // Placed centred across, its top at a third of the free height.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // On a screen 900 pixels high, a window of 300 leaves 600 free and has its top at 200.
        QCOMPARE(form->pos(),
                 QPoint((screen.width() - form->width()) / 2, (screen.height() - form->height()) / 3));
        // The two constants become pixels only when divided by the window's Tpx and Tpy, then
        // rounded to the nearest whole one.
        QCOMPARE(form->size(), QSize(qRound(PropertyForm::kWidth / fixture->Window().Tpx()),
                                     qRound(PropertyForm::kHeight / fixture->Window().Tpy())));
        // A cell whose picture size is not known yet.
        form->close();
        QTRY_VERIFY(!commands->Properties());
        // Moves to a.jpg, whose picWidth and picHeight the test has not set; unknown sizes show as
        // zeros.
        fixture->Window().Grid()->SetLabel25(1);
        QCOMPARE(Open()->Label("Label8")->text(), QStringLiteral("0 w x 0 h ﾋﾟｸｾﾙ"));
    }

    // A photograph's record below the file facts, the window grown by it and
    // placed again; a picture without one keeps the window as it was.
    void cameraRecordPart()
    {
        // The helper returns an error text, empty when the file was written.
        const QString error = TestCameraRecord::WriteFullJpeg(folder + QStringLiteral("a.jpg"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        TestPictures::WriteFile(folder + QStringLiteral("b.jpg"),
                                TestPictures::EncodeJpeg(TestPictures::Pattern({16, 16})));
        ShowFolderWithCell(0);
        PropertyForm* form = Open();
        QVERIFY(form);
        QTableWidget* record = form->Record();
        QCOMPARE(record->accessibleDescription(), QStringLiteral("CameraRecord"));
        QVERIFY(record->isVisible());
        // Each row becomes one "heading=value" text, so a missing model name prints the whole
        // table with the failure.
        QStringList rows;
        for (int r = 0; r < record->rowCount(); ++r)
            rows << record->item(r, 0)->text() + QLatin1Char('=') + record->item(r, 1)->text();
        QVERIFY2(rows.contains(QStringLiteral("機種=EOS R5")), qPrintable(rows.join(QLatin1Char('\n'))));
        QVERIFY(rows.contains(QStringLiteral("絞り値=F5.6")));
        QVERIFY(rows.contains(QStringLiteral("カラープロファイル=Test RGB")));
        // Pins the number of rows, so a field added to the table or to the sample record has to be
        // counted here too.
        QCOMPARE(rows.size(), 18);
        const QSize base(qRound(PropertyForm::kWidth / fixture->Window().Tpx()),
                         qRound(PropertyForm::kHeight / fixture->Window().Tpy()));
        QCOMPARE(form->width(), base.width());
        QVERIFY(form->height() > base.height());
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        // The position must be worked out from the grown height: a window 300 pixels taller has
        // its top 100 higher than the plain one.
        QCOMPARE(form->pos(),
                 QPoint((screen.width() - form->width()) / 2, (screen.height() - form->height()) / 3));
        // The file facts keep their place above the part.
        QVERIFY(form->Check(1)->geometry().bottom() < record->geometry().top());
        form->close();
        QTRY_VERIFY(!commands->Properties());

        fixture->Window().Grid()->SetLabel25(2);
        form = Open();
        QVERIFY(form);
        // Record() exists for a picture without a record too, but hidden and without rows, so
        // callers need no null check.
        QVERIFY(!form->Record()->isVisible());
        QCOMPARE(form->Record()->rowCount(), 0);
        QCOMPARE(form->size(), base);
    }

    void nothingWithoutASelectedCell()
    {
        MakeFile(folder + QStringLiteral("a.jpg"), 10);
        ShowFolderWithCell(-1);
        // Sets a current cell while none is selected, which shows that Label25 alone is not enough
        // to open the window.
        fixture->Window().Grid()->SetLabel25(1);
        QVERIFY(!Open());
    }

    // The boxes as these file systems hold them; "OK" writes the read-only
    // box (only the owner's write bit changes), "キャンセル" writes nothing.
    void attributeBoxes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("readOnlyBefore");
        QTest::addColumn<bool>("tick"); // the box state the user leaves
        QTest::addColumn<bool>("pressOk");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("set read-only") << "a.jpg" << false << true << true << false;
        QTest::newRow("clear read-only") << "a.jpg" << true << false << true << false;
        QTest::newRow("cancel keeps it") << "a.jpg" << false << true << false << false;
        QTest::newRow("hidden file") << ".h.jpg" << false << false << true << true;
    }
    void attributeBoxes()
    {
        QFETCH(QString, name);
        QFETCH(bool, readOnlyBefore);
        QFETCH(bool, tick);
        QFETCH(bool, pressOk);
        QFETCH(bool, hidden);
        const QString path = folder + name;
        MakeFile(path, 3);
        const mode_t start = readOnlyBefore ? 0444 : 0664;
        // Set after MakeFile, which needs to write the file, and set outright so that the umask
        // has no say in the starting mode.
        QVERIFY(::chmod(QFile::encodeName(path).constData(), start) == 0);
        ShowFolderWithCell(0);
        PropertyForm* form = Open();
        QVERIFY(form);
        QCOMPARE(form->Check(1)->isChecked(), readOnlyBefore);
        QCOMPARE(form->Check(2)->isChecked(), hidden);
        QVERIFY(!form->Check(2)->isEnabled());
        // Boxes 3 and 4 stay clear and disabled in every row of the data.
        for (int n : {3, 4}) {
            QVERIFY(!form->Check(n)->isChecked());
            QVERIFY(!form->Check(n)->isEnabled());
        }
        form->Check(1)->setChecked(tick);
        (pressOk ? form->Command1() : form->Command2())->click();
        QTRY_VERIFY(!commands->Properties());
        // Ticking turns 0664 into 0464: the group's write bit stays. Clearing turns 0444 into
        // 0644, writable for the owner only. The hidden file already has the owner's bit, so "OK"
        // leaves it at 0664.
        const mode_t expected = pressOk ? (tick ? start & ~mode_t(0200) : start | 0200) : start;
        QCOMPARE(ModeOf(path), expected);
        QVERIFY(fixture->Prompts().shown.isEmpty());
    }

    // A file gone since the listing: a message, no window; gone before "OK":
    // a message, nothing written.
    void vanishedFile()
    {
        MakeFile(folder + QStringLiteral("a.jpg"), 3);
        ShowFolderWithCell(0);
        // Removed after the listing, so the cell is still there and only the file behind it is
        // gone.
        QFile::remove(folder + QStringLiteral("a.jpg"));
        QVERIFY(!Open());
        QCOMPARE(fixture->Prompts().Texts(),
                 QStringList(QStringLiteral("プロパティ  ") + SystemErrorText(ENOENT)));

        // The folder is not listed again; the cell from the first listing serves the new file of
        // the same name.
        MakeFile(folder + QStringLiteral("a.jpg"), 3);
        PropertyForm* form = Open();
        QVERIFY(form);
        QFile::remove(folder + QStringLiteral("a.jpg"));
        // Changes the box so that "OK" has something to write.
        form->Check(1)->setChecked(true);
        form->Command1()->click();
        // The first message is still counted, so 2 means exactly one more. It is checked without
        // polling, as it must come during the click.
        QCOMPARE(fixture->Prompts().Texts().size(), 2);
        QCOMPARE(fixture->Prompts().Texts().last(), QStringLiteral("プロパティ  ") + SystemErrorText(ENOENT));
        QVERIFY(!QFileInfo::exists(folder + QStringLiteral("a.jpg")));
    }
};

QTEST_MAIN(TestPropertyForm)
#include "tst_propertyform.moc"
