/*
 * Checks compacting, counting and clearing the catalog, and changing the folders for the catalog
 * and for the temporary copy. Most tests take a window, a catalog and a scripted prompter from
 * MainWindowFixture, build a CatalogCommands on the window's state, then trigger a menu action or
 * call an Apply method. Answers and free-space figures have to be set before that call, because
 * the prompts are answered while it runs. Afterwards the tests compare the recorded prompts, the
 * files on disk, and the paths and options in the shared window state. Where a command must change
 * nothing, the file's bytes are compared before and after.
 */
#include "MainWindowFixture.h"
#include "ShowHideWatch.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogMaintenance.h"
#include "catalog/CatalogRows.h"
#include "catalog/CompactNoticeWindow.h"
#include "platform/Error.h"
#include "platform/SqliteDb.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QStorageInfo>
#include <QtTest>

namespace {

// Many rows with sizeable pictures, half of them deleted again, so the file
// has free pages for a compaction to give back.
void FillAndThin(const QString& catalogPath, const QString& folder, int rows)
{
    // Rows get values that follow from i, so a mixed-up row shows in Snapshot: row 27 is
    // f00027.bmp with size 27, width 27, height 28 and a picture of 4000 times 'b'.
    auto db = CatalogDb::Open(catalogPath);
    DbTransaction tx(*db);
    const qint64 dir = CatalogRows::FindOrAddDir(*db, folder);
    for (int i = 0; i < rows; ++i) {
        CatalogRow row;
        row.dirId = dir;
        row.fileName = QStringLiteral("f%1.bmp").arg(i, 5, 10, QLatin1Char('0'));
        row.size = i;
        row.date = QDateTime(QDate(2021, 1, 1), QTime(0, 0, i % 60));
        row.picture = QByteArray(4000, char('a' + i % 26));
        row.width = i;
        row.height = i + 1;
        const qint64 id = CatalogRows::Insert(*db, row);
        // Odd rows go again: 400 rows leave 200, and 3 rows leave f00000.bmp and f00002.bmp.
        if (i % 2 == 1)
            CatalogRows::DeleteRow(*db, id);
    }
    tx.Commit();
}

// Every row with its values, pictures included, in FileID order.
QStringList Snapshot(const QString& catalogPath)
{
    QStringList out;
    auto db = CatalogDb::Open(catalogPath);
    // A picture is entered as its first 8 bytes in hex (16 digits) and its length, which keeps a
    // failed comparison readable. FillAndThin repeats one byte through a picture, so those 8 bytes
    // stand for the rest.
    for (const auto& d : CatalogRows::AllDirs(*db))
        for (const CatalogRow& r : CatalogRows::RowsOfDir(*db, d.dirId, true))
            out.append(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                           .arg(r.fileId)
                           .arg(d.dirName, r.fileName)
                           .arg(r.size)
                           .arg(CatalogDb::DateText(r.date))
                           .arg(QString::fromLatin1(r.picture.toHex().left(16)))
                           .arg(r.picture.size())
                           .arg(r.width));
    return out;
}

// A path that cannot be opened, a folder for instance, gives the same empty array as an empty
// file, so callers that must tell them apart check for existence as well. A link is followed to
// its target.
QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stands in for the query of the real drive: whatever path is asked about, the answer is freeBytes
// free of 5,000,000,000 in total. This lets a test set the limit to the byte.
CatalogMaintenance::FiguresSource FreeBytes(qint64 freeBytes)
{
    return [freeBytes](const QString&) { return DriveFigures{freeBytes, 5000000000LL}; };
}

// The state a command has to restore whether it succeeded, was refused or failed. A failed check
// here returns only from this helper; the test is marked as failed, but the caller goes on.
void ExpectWindowBack(FileSelect& w, CatalogCommands& commands)
{
    QVERIFY(w.isEnabled());
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(w.StatusBar1()->Text(2), QString());
    QVERIFY(!commands.Notice()->isVisible());
    QVERIFY(!w.State().LongOps().Running());
}

// The first prompt of a compaction started from the menu. It does not appear when the drive has
// too little room, since that is told before the question.
const QString kCompactQuestion =
    QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽを圧縮します。\r最適化(ｺﾝﾊﾟｸﾄ)が完了するまでﾌﾟﾛｸﾞﾗﾑを終了させないでください。");

} // namespace

class TestMaintenance : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase once before the others, and runs a test once for each row its
    // _data slot of the same name adds.
    void initTestCase();
    void compactKeepsRowsAndLeavesNoTemp_data();
    void compactKeepsRowsAndLeavesNoTemp();
    void compactAcrossFileSystems();
    void compactNeverRemovesAFileItDidNotMake_data();
    void compactNeverRemovesAFileItDidNotMake();
    void compactNeedsTheCatalogsSize_data();
    void compactNeedsTheCatalogsSize();
    void compactCancelledChangesNothing();
    void compactOfDamagedCatalogIsReported();
    void compactNotice();
    void count_data();
    void count();
    void countError();
    void clear_data();
    void clear();
    void figuresTexts_data();
    void figuresTexts();
    void databaseFolderButton_data();
    void databaseFolderButton();
    void existingCatalogIsTakenOnAFullDrive();
    void foreignCatalogIsRefused_data();
    void foreignCatalogIsRefused();
    void refusalWithoutFocusKeepsTheFolderInUse();
    void compactFolderButton_data();
    void compactFolderButton();
};

void TestMaintenance::initTestCase()
{
    // The expected texts group digits with commas, as in 1,000. Fixing the locale keeps them
    // independent of the machine's settings.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestMaintenance::compactKeepsRowsAndLeavesNoTemp_data()
{
    QTest::addColumn<bool>("staleTemp");
    QTest::addColumn<bool>("tempBesideCatalog");
    QTest::newRow("temp folder apart") << false << false;
    QTest::newRow("stale temp.mdb left by an earlier run") << true << false;
    QTest::newRow("temp folder is the catalog folder") << false << true;
}

// Runs the menu command from question to final message and checks that the rows are the same, the
// file is smaller and no helper file is left.
void TestMaintenance::compactKeepsRowsAndLeavesNoTemp()
{
    QFETCH(bool, staleTemp);
    QFETCH(bool, tempBesideCatalog);
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString cat = app.CatalogPath();
    // In the last data row temp.mdb lies right beside the catalog, so a mix-up of the two files or
    // a left-over would show there.
    const QString tempFolder = tempBesideCatalog ? QFileInfo(cat).absolutePath() : app.Env().Work("compact");
    w.State().Paths().compactTempPath = tempFolder + QStringLiteral("/temp.mdb");
    if (staleTemp) {
        // A copy of the program's own left over from a run that was killed.
        CatalogDb::CreateCatalog(w.State().Paths().compactTempPath);
        // Its rows belong to "/stale/". If the old copy were taken for the result, the snapshot
        // comparison below would show that folder.
        FillAndThin(w.State().Paths().compactTempPath, QStringLiteral("/stale/"), 3);
    }
    // Filled before the snapshot and the size are taken, so both describe the file exactly as the
    // command finds it.
    FillAndThin(cat, app.Env().Work("pics") + '/', 400);
    const QStringList before = Snapshot(cat);
    const qint64 sizeBefore = QFileInfo(cat).size();

    w.Menus().Action(QStringLiteral("DBCompress"))->trigger();

    // No answer was planned, so the scripted prompter's own default lets the compaction go ahead.
    // Exactly two prompts may appear, in this order.
    QCOMPARE(app.Prompts().Texts(), QStringList({kCompactQuestion, QStringLiteral("完了しました ！")}));
    QCOMPARE(Snapshot(cat), before);
    // Equal rows alone would also pass if nothing had been done; the smaller size shows that the
    // file was really rewritten.
    QVERIFY(QFileInfo(cat).size() < sizeBefore);
    QVERIFY(!QFileInfo::exists(w.State().Paths().compactTempPath));
    // Nothing but the catalog (and the program's own files) beside it.
    const QStringList beside = QDir(QFileInfo(cat).absolutePath()).entryList({"PicFile.mdb*"}, QDir::Files);
    // The pattern also matches names that continue the catalog's, such as SQLite's
    // PicFile.mdb-journal, so one left behind would fail here.
    QCOMPARE(beside, QStringList("PicFile.mdb"));
    ExpectWindowBack(w, commands);
}

// Calls CompactCatalog directly, without menu or prompts. The temporary copy is on another file
// system, from which it cannot simply be renamed over the catalog.
void TestMaintenance::compactAcrossFileSystems()
{
    MainWindowFixture app;
    const QString cat = app.CatalogPath();
    QTemporaryDir other(QStringLiteral("/dev/shm/tarnivo-XXXXXX"));
    // Skipped when no folder can be made there, or when it is on the catalog's own device and
    // nothing would be crossed.
    if (!other.isValid() || QStorageInfo(other.path()).device() == QStorageInfo(cat).device())
        QSKIP("no second file system to compact across");
    FillAndThin(cat, QStringLiteral("/pics/"), 200);
    const QStringList before = Snapshot(cat);
    const QString temp = other.path() + QStringLiteral("/temp.mdb");

    CatalogMaintenance::CompactCatalog(cat, temp);

    QCOMPARE(Snapshot(cat), before);
    QVERIFY(!QFileInfo::exists(temp));
    QCOMPARE(QDir(QFileInfo(cat).absolutePath()).entryList({"PicFile.mdb*"}, QDir::Files),
             QStringList("PicFile.mdb"));
}

void TestMaintenance::compactNeverRemovesAFileItDidNotMake_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("a text file") << "text";
    QTest::newRow("another program's database") << "foreign";
    QTest::newRow("an empty file") << "empty";
    QTest::newRow("a folder") << "folder";
    // The nastiest case: the temporary path leads back to the catalog, so writing through it would
    // destroy the data being compacted.
    QTest::newRow("a link to the catalog") << "link";
}

// Puts something of someone else's at the temporary path in one of five forms, runs the command,
// and expects an error naming that path with both files unchanged.
void TestMaintenance::compactNeverRemovesAFileItDidNotMake()
{
    QFETCH(QString, what);
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString cat = app.CatalogPath();
    const QString temp = app.Env().Work("compact") + QStringLiteral("/temp.mdb");
    w.State().Paths().compactTempPath = temp;
    // Filled before the link case is set up and before the bytes are read, so later differences
    // can only come from the command.
    FillAndThin(cat, app.Env().Work("pics") + '/', 50);
    // Both kinds come from opening for writing, which creates the file; "empty" just skips the
    // write. f closes at the end of the block, so the text is on disk before the command runs.
    if (what == QLatin1String("text") || what == QLatin1String("empty")) {
        QFile f(temp);
        QVERIFY(f.open(QIODevice::WriteOnly));
        if (what == QLatin1String("text"))
            f.write("the user's own notes");
    } else if (what == QLatin1String("foreign")) {
        // A sound SQLite file without the catalog's tables: being a readable database must not be
        // enough for it to be replaced. It is closed again at the end of the block.
        SqliteDb db(temp, SqliteDb::Mode::CreateNew);
        db.Exec("CREATE TABLE notes (t TEXT)");
    } else if (what == QLatin1String("folder")) {
        // mkpath makes temp.mdb itself a folder, with one more inside, so that the check below can
        // see whether its content survived.
        QVERIFY(QDir().mkpath(temp + QStringLiteral("/inside")));
    } else {
        QVERIFY(QFile::link(cat, temp));
    }
    // For the folder this is empty both times, and for the link it is the catalog's content. These
    // two cases therefore get checks of their own further down.
    const QByteArray tempBytes = Bytes(temp);
    const QByteArray catalogBytes = Bytes(cat);

    w.Menus().Action(QStringLiteral("DBCompress"))->trigger();

    const QStringList texts = app.Prompts().Texts();
    // The question still comes first; the refusal follows as a second prompt that begins with the
    // command's name and contains the path in the way.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], kCompactQuestion);
    QVERIFY2(texts[1].startsWith(QStringLiteral("DBCompress  ")) && texts[1].contains(temp),
             qPrintable(texts[1]));
    // Both files as they were.
    QVERIFY(QFileInfo(temp).exists() || QFileInfo(temp).isSymLink());
    QCOMPARE(Bytes(temp), tempBytes);
    QCOMPARE(Bytes(cat), catalogBytes);
    if (what == QLatin1String("folder"))
        QVERIFY(QFileInfo(temp + QStringLiteral("/inside")).isDir());
    // The bytes would also match if the link had been replaced by a copy of the catalog, so the
    // link itself is checked too.
    if (what == QLatin1String("link"))
        QVERIFY(QFileInfo(temp).isSymLink());
    ExpectWindowBack(w, commands);
}

void TestMaintenance::compactNeedsTheCatalogsSize_data()
{
    QTest::addColumn<int>("spare");
    QTest::addColumn<bool>("compacted");
    QTest::newRow("one byte short") << -1 << false;
    QTest::newRow("exactly the size") << 0 << true;
}

// The free space needed is the catalog's size, limit included: with a catalog of 1,000,000 bytes,
// 1,000,000 free will do and 999,999 will not.
void TestMaintenance::compactNeedsTheCatalogsSize()
{
    QFETCH(int, spare);
    QFETCH(bool, compacted);
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString cat = app.CatalogPath();
    FillAndThin(cat, QStringLiteral("/pics/"), 300);
    const qint64 size = QFileInfo(cat).size();
    const QByteArray bytes = Bytes(cat);
    // Set only after the fill, since the limit depends on the size the file has now.
    commands.figuresOf = FreeBytes(size + spare);

    w.Menus().Action(QStringLiteral("DBCompress"))->trigger();

    // On success there are two prompts, the question and the final message, and the bytes have
    // changed. When refused, the message about room is the only one and the file stays as it was.
    if (compacted) {
        QCOMPARE(app.Prompts().Texts().size(), 2);
        QVERIFY(Bytes(cat) != bytes);
    } else {
        QCOMPARE(app.Prompts().Texts(),
                 QStringList(QStringLiteral("最適化(ｺﾝﾊﾟｸﾄ)のためのディスクの空き領域が不足しています。\r"
                                            "不要なﾌｧｲﾙを削除して空き領域を増やして下さい。\r必要ｻｲｽﾞ > ") +
                             QLocale().toString(size) + QStringLiteral(" ﾊﾞｲﾄ")));
        // Makes sure the size has four digits or more, so that the message compared above really
        // tests the digit grouping.
        QVERIFY(QLocale().toString(size).contains(QLatin1Char(',')));
        QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::Exclamation);
        QCOMPARE(Bytes(cat), bytes);
    }
    ExpectWindowBack(w, commands);
}

void TestMaintenance::compactCancelledChangesNothing()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    FillAndThin(app.CatalogPath(), QStringLiteral("/pics/"), 100);
    const QByteArray bytes = Bytes(app.CatalogPath());
    // Planned beforehand, because trigger() returns only after the prompt has been answered.
    app.Prompts().PlanAnswer(Prompter::Answer::Cancel);

    w.Menus().Action(QStringLiteral("DBCompress"))->trigger();

    QCOMPARE(app.Prompts().Texts(), QStringList(kCompactQuestion));
    QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::Exclamation);
    QCOMPARE(Bytes(app.CatalogPath()), bytes);
    // Cancelling has to come before any work: no temporary file may have been made either.
    QVERIFY(!QFileInfo::exists(w.State().Paths().compactTempPath));
    ExpectWindowBack(w, commands);
}

// Replaces the catalog with bytes that are no database and expects the engine's error in the
// prompt, an offer of a new catalog, and an untouched file when that offer is declined.
void TestMaintenance::compactOfDamagedCatalogIsReported()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString cat = app.CatalogPath();
    QFile::remove(cat);
    QFile junk(cat);
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray(8192, 'j'));
    // Closed explicitly so that all 8192 bytes are on disk before the engine opens the file.
    junk.close();
    // Answers are used in the order planned: Ok for the compaction question, then No for the offer
    // of a new catalog.
    app.Prompts().PlanAnswer(Prompter::Answer::Ok);
    app.Prompts().PlanAnswer(Prompter::Answer::No);

    w.Menus().Action(QStringLiteral("DBCompress"))->trigger();

    const QStringList texts = app.Prompts().Texts();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts[0], kCompactQuestion);
    // Told in the engine's words, with the offer of a new catalog (not taken here).
    QVERIFY2(texts[1].startsWith(QStringLiteral("サムネイル データベースが壊れているため")) &&
                 texts[1].contains(QStringLiteral("file is not a database")),
             qPrintable(texts[1]));
    QVERIFY(app.Prompts().shown[1].question);
    // After No the damaged file has to stay byte for byte, so that the user can still try to
    // rescue it.
    QCOMPARE(Bytes(cat), QByteArray(8192, 'j'));
    QVERIFY(!QFileInfo::exists(w.State().Paths().compactTempPath));
    ExpectWindowBack(w, commands);
}

void TestMaintenance::compactNotice()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    // The window shows while the engine works, over a disabled main window:
    // checked as it is shown, before the file is compacted, and as it is
    // hidden, once the file is compacted.
    FillAndThin(app.CatalogPath(), QStringLiteral("/pics/"), 2000);
    const qint64 sizeBefore = QFileInfo(app.CatalogPath()).size();
    // Checked both when the notice appears and when it goes, so the main window may be enabled
    // again only after the notice is hidden. A failed check in here leaves just the lambda.
    const auto windowWaits = [&] {
        QVERIFY(!w.isEnabled());
        QCOMPARE(w.StatusBar1()->Text(2), QStringLiteral("DB最適化(ｺﾝﾊﾟｸﾄ)中．．．"));
    };
    int shown = 0;
    int hidden = 0;
    ShowHideWatch watch;
    watch.shown = [&] {
        // Counted before the checks, which return early when they fail; the count thus stays right
        // even then.
        ++shown;
        windowWaits();
        // Still the old size here and a smaller one in the hidden handler: together they pin the
        // order show, compact, hide.
        QCOMPARE(QFileInfo(app.CatalogPath()).size(), sizeBefore);
    };
    watch.hidden = [&] {
        ++hidden;
        windowWaits();
        QVERIFY(QFileInfo(app.CatalogPath()).size() < sizeBefore);
    };
    // Has to be installed before the trigger, since the whole compaction, with showing and hiding,
    // runs inside that call.
    commands.Notice()->installEventFilter(&watch);
    w.Menus().Action(QStringLiteral("DBCompress"))->trigger();
    // Taken off before the counts are compared, so a later show or hide of the notice cannot add
    // to them.
    commands.Notice()->removeEventFilter(&watch);
    QCOMPARE(shown, 1);
    QCOMPARE(hidden, 1);

    CompactNoticeWindow* notice = commands.Notice();
    QCOMPARE(notice->objectName(), QStringLiteral("MsgForm2"));
    QCOMPARE(notice->windowTitle(), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ最適化(ｺﾝﾊﾟｸﾄ)"));
    QCOMPARE(notice->Label1()->text(), QStringLiteral("ﾃﾞｰﾀﾍﾞｰｽ最適化(ｺﾝﾊﾟｸﾄ)中．．．"));
    QCOMPARE(notice->Label1()->font().pointSizeF(), 14.25);
    // The size is given in units that Tpx() and Tpy() convert to pixels. If both were 15, the
    // window would be 359 by 103 pixels.
    QCOMPARE(notice->width(), qRound(5385 / w.Tpx()));
    QCOMPARE(notice->height(), qRound(1545 / w.Tpy()));
    QVERIFY(!(notice->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
}

void TestMaintenance::count_data()
{
    QTest::addColumn<int>("rows");
    QTest::newRow("empty catalog") << 0;
    QTest::newRow("a few") << 3;
    // A signed 16-bit number ends at 32,767; 40,000 kept in one would come out as -25,536.
    QTest::newRow("more than a 16-bit count holds") << 40000;
}

void TestMaintenance::count()
{
    QFETCH(int, rows);
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    {
        // The block closes the transaction and the database before the command opens the same
        // file. One transaction for all rows also keeps the 40,000 inserts quick.
        auto db = CatalogDb::Open(app.CatalogPath());
        DbTransaction tx(*db);
        const qint64 dir = CatalogRows::FindOrAddDir(*db, QStringLiteral("/p/"));
        for (int i = 0; i < rows; ++i) {
            CatalogRow row;
            row.dirId = dir;
            row.fileName = QString::number(i);
            CatalogRows::Insert(*db, row);
        }
        tx.Commit();
    }
    app.Window().Menus().Action(QStringLiteral("DBCount"))->trigger();
    QCOMPARE(app.Prompts().Texts(), QStringList(QStringLiteral("登録ファイル数 = %1").arg(rows)));
    QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::Information);
}

// With the catalog file gone, the count has to end in a prompt that begins with the command's name
// and contains the missing path, not in a number.
void TestMaintenance::countError()
{
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    QVERIFY(QFile::remove(app.CatalogPath()));
    app.Window().Menus().Action(QStringLiteral("DBCount"))->trigger();
    QCOMPARE(app.Prompts().shown.size(), 1);
    QVERIFY(app.Prompts().shown[0].text.startsWith(QStringLiteral("DBCount  ")));
    QVERIFY(app.Prompts().shown[0].text.contains(app.CatalogPath()));
    QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::None);
}

void TestMaintenance::clear_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("cleared");
    // The enum goes through the table as int, which QFETCH can read without registering another
    // type; clear() casts it back.
    QTest::newRow("yes") << int(Prompter::Answer::Yes) << true;
    QTest::newRow("no") << int(Prompter::Answer::No) << false;
}

void TestMaintenance::clear()
{
    QFETCH(int, answer);
    QFETCH(bool, cleared);
    MainWindowFixture app;
    CatalogCommands commands(app.Window().State(), app.Window());
    const QString folder = app.Env().Work("pics") + '/';
    CatalogFixture::AddRow(app.CatalogPath(), folder, QStringLiteral("a.bmp"));
    app.Prompts().PlanAnswer(Prompter::Answer(answer));

    app.Window().Menus().Action(QStringLiteral("DBClear"))->trigger();

    QCOMPARE(app.Prompts().shown.size(), 1);
    QCOMPARE(app.Prompts().shown[0].text, QStringLiteral("DB をクリアしますか　？"));
    QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::Question);
    QVERIFY(app.Prompts().shown[0].question);
    // Opened anew after the command, so the check sees what is in the file now and not an earlier
    // state.
    auto db = CatalogDb::Open(app.CatalogPath());
    if (cleared) {
        // Clearing takes the folder's row along with the file's; checking only the count of files
        // would miss a folder left behind.
        QVERIFY(!CatalogRows::FindDir(*db, folder));
        QCOMPARE(CatalogRows::CountRows(*db), 0);
    } else {
        QCOMPARE(CatalogRows::CountRows(*db), 1);
    }
    // Either way no file with a longer name of the same beginning may stay beside the catalog.
    QCOMPARE(QDir(QFileInfo(app.CatalogPath()).absolutePath()).entryList({"PicFile.mdb*"}, QDir::Files),
             QStringList("PicFile.mdb"));
}

void TestMaintenance::figuresTexts_data()
{
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<qint64>("totalBytes");
    QTest::addColumn<QString>("values");
    // A free space of zero shows no digit, only the unit, while the other two figures are written
    // out.
    QTest::newRow("full drive") << qint64(0) << qint64(1000)
                                << QStringLiteral(" ﾊﾞｲﾄ\r\n1,000 ﾊﾞｲﾄ\r\n1,000 ﾊﾞｲﾄ");
    // The used space is the total less the free space: 500,000,000,000 - 123,456,789,012 =
    // 376,543,210,988.
    QTest::newRow("large drive")
        << qint64(123456789012) << qint64(500000000000)
        << QStringLiteral("123,456,789,012 ﾊﾞｲﾄ\r\n376,543,210,988 ﾊﾞｲﾄ\r\n500,000,000,000 ﾊﾞｲﾄ");
}

void TestMaintenance::figuresTexts()
{
    QFETCH(qint64, freeBytes);
    QFETCH(qint64, totalBytes);
    QFETCH(QString, values);
    const auto t = CatalogMaintenance::FiguresTextsOf(DriveFigures{freeBytes, totalBytes});
    QCOMPARE(t.values, values);
    // Three headings in the order of the three values: free, used, total. Both texts break their
    // lines with \r\n, so each heading stands level with its figure.
    QCOMPARE(t.heads, QStringLiteral("空き領域 \r\n使用領域 \r\n全 容 量 "));
}

void TestMaintenance::databaseFolderButton_data()
{
    QTest::addColumn<QString>("typed"); // "%W" stands for the test's work folder
    QTest::addColumn<qint64>("freeBytes");
    QTest::addColumn<QString>("message"); // "%F" the folder as taken
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("boxAfter");
    QTest::addColumn<bool>("switched");

    const QString created = QStringLiteral("ﾌｫﾙﾀﾞ   %F\rにﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙを新しく作成しました。");
    const QString full =
        QStringLiteral("空き領域が不足しています。\r"
                       "他のﾄﾞﾗｲﾌﾞを選択するか、不要なﾌｧｲﾙを削除して空き領域を増やして下さい。\r"
                       "必要ｻｲｽﾞ > 100KB");
    const QString title = Prompter::ProgramTitle();
    // The large free space in the first three rows rules out a refusal for lack of room, so only
    // the typed path decides. A path refused for its form stays in the box as typed, without a
    // slash added.
    QTest::newRow("relative path") << "pics/db" << qint64(1 << 30) << "正しいﾌｫﾙﾀﾞ名を入力して下さい。"
                                   << title << "pics/db" << false;
    QTest::newRow("empty") << "" << qint64(1 << 30) << "正しいﾌｫﾙﾀﾞ名を入力して下さい。" << title << ""
                           << false;
    // This message alone has an empty title, and the box text gets its final slash although the
    // folder does not exist.
    QTest::newRow("missing folder gets its slash")
        << "%W/nothing" << qint64(1 << 30) << "ﾌｫﾙﾀﾞが存在しません。"
        << ""
        << "%W/nothing/" << false;
    // The limit is 100,000 bytes and includes that number, as this row and the next show: 100,000
    // creates a catalog, 99,999 is refused.
    QTest::newRow("exactly 100000 free") << "%W/db" << qint64(100000) << created << title << "%W/db/" << true;
    // Refused: the box gets back the folder of the catalog in use ("%U").
    QTest::newRow("99999 free") << "%W/db/" << qint64(99999) << full << title << "%U" << false;
}

// Applies a typed folder to the catalog's path and checks message, box text, stored option and
// path in use. The data rows hold placeholders, because the work folder is known only once the
// fixture exists.
void TestMaintenance::databaseFolderButton()
{
    QFETCH(QString, typed);
    QFETCH(qint64, freeBytes);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, boxAfter);
    QFETCH(bool, switched);
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString work = app.Env().Work();
    // Only "db" is made; "nothing" from the data rows stays missing on purpose.
    QVERIFY(QDir().mkpath(work + "/db"));
    commands.figuresOf = FreeBytes(freeBytes);
    const QString before = w.State().Paths().catalogPath;
    typed.replace("%W", work);
    boxAfter.replace("%W", work);
    boxAfter.replace("%U", QFileInfo(before).path() + '/');
    boxAfter.replace("%U", QFileInfo(before).path() + '/');
    // The message names the folder with its final slash, even when it was typed without one.
    message.replace("%F", work + "/db/");

    // "/before/" is the text the box had earlier. It matches no real folder, so the row with
    // 99,999 bytes also shows that a refusal puts back the folder in use and not this text.
    const auto result = commands.ApplyDatabaseFolder(typed, QStringLiteral("/before/"));

    QCOMPARE(app.Prompts().Texts(), QStringList(message));
    QCOMPARE(app.Prompts().shown[0].title, title);
    QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::Exclamation);
    QCOMPARE(result.boxText, boxAfter);
    // The option follows the box in all rows, even when the typed folder is refused, while
    // catalogPath changes only on a switch.
    QCOMPARE(w.State().Options().dbPath, boxAfter);
    QCOMPARE(result.pathChanged, switched);
    if (switched) {
        QCOMPARE(w.State().Paths().catalogPath, work + "/db/PicFile.mdb");
        auto db = CatalogDb::Open(w.State().Paths().catalogPath);
        // A newly made catalog has to open as a valid one and be empty.
        QCOMPARE(CatalogRows::CountRows(*db), 0);
        QVERIFY(result.figuresShown);
        // section(..., 0, 0) takes the first line, the free space. Just one row switches, the one
        // with 100,000 bytes free, so the figure can be fixed here.
        QCOMPARE(result.figures.values.section(QStringLiteral("\r\n"), 0, 0), QStringLiteral("100,000 ﾊﾞｲﾄ"));
    } else {
        QCOMPARE(w.State().Paths().catalogPath, before);
        // A refusal may not leave a new catalog in the folder that was turned down.
        QVERIFY(!QFileInfo::exists(work + "/db/PicFile.mdb"));
    }
}

void TestMaintenance::existingCatalogIsTakenOnAFullDrive()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString folder = app.Env().Work("olddb") + '/';
    CatalogDb::CreateCatalog(folder + "PicFile.mdb");
    CatalogFixture::AddRow(folder + "PicFile.mdb", QStringLiteral("/pics/"), QStringLiteral("kept.bmp"));
    // Zero bytes free would rule out making a catalog, but this folder already has one, so the
    // room must not matter.
    commands.figuresOf = FreeBytes(0);

    // Passed without its final slash; the box text compared below has it back.
    const auto result = commands.ApplyDatabaseFolder(folder.chopped(1), QStringLiteral("/before/"));

    // One prompt, which says that a catalog was found, not that one was made.
    QCOMPARE(app.Prompts().Texts(), QStringList(QStringLiteral("ﾌｫﾙﾀﾞ   ") + folder +
                                                QStringLiteral("\rにﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙが見つかりました。\r")));
    QCOMPARE(w.State().Paths().catalogPath, folder + "PicFile.mdb");
    QCOMPARE(result.boxText, folder);
    QCOMPARE(result.figures.values.section(QStringLiteral("\r\n"), 0, 0), QStringLiteral(" ﾊﾞｲﾄ"));
    // The rows there are the ones used from now on.
    w.Menus().Action(QStringLiteral("DBCount"))->trigger();
    // The single row is kept.bmp from the folder just chosen, so the count really reads the new
    // catalog.
    QCOMPARE(app.Prompts().Texts().last(), QStringLiteral("登録ファイル数 = 1"));
}

void TestMaintenance::foreignCatalogIsRefused_data()
{
    QTest::addColumn<QByteArray>("kind");
    QTest::newRow("another program's database") << QByteArray("sqlite");
    QTest::newRow("not a database") << QByteArray("text");
}

// A PicFile.mdb that is not this program's catalog (an old database of
// another program, any other file) is opened first and refused with why:
// the catalog in use stays, and so does the setting.
void TestMaintenance::foreignCatalogIsRefused()
{
    QFETCH(QByteArray, kind);
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString folder = app.Env().Work("foreign") + '/';
    const QString foreign = folder + "PicFile.mdb";
    // Both kinds carry the catalog's own file name, so the name alone cannot tell them from a real
    // one; the content has to be looked at.
    if (kind == "sqlite") {
        SqliteDb db(foreign, SqliteDb::Mode::CreateNew);
        db.Exec("CREATE TABLE Customers (Id INTEGER PRIMARY KEY, Name TEXT)");
    } else {
        QFile f(foreign);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Standard Jet DB, not ours");
    }
    // Read inside a lambda so that the file is closed again before the command opens it.
    const QByteArray content = [&] {
        QFile f(foreign);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const QString before = w.State().Paths().catalogPath;
    const QString inUse = QFileInfo(before).path() + '/';
    // One row in the catalog in use, so that the count at the end can show which catalog is being
    // read.
    CatalogFixture::AddRow(before, "/pics/", "kept.bmp");
    commands.figuresOf = FreeBytes(1 << 30);

    const auto result = commands.ApplyDatabaseFolder(folder, inUse);

    const QStringList texts = app.Prompts().Texts();
    QCOMPARE(texts.size(), 1);
    // The message has three parts: the folder that cannot be used, the reason with the file's path
    // in quotes, and on the last line the catalog that stays in use.
    QVERIFY2(texts[0].startsWith(QStringLiteral("ﾌｫﾙﾀﾞ   ") + folder +
                                 QStringLiteral("\rのﾃﾞｰﾀﾍﾞｰｽﾌｧｲﾙは使えません。\r'") + foreign + "'"),
             qPrintable(texts[0]));
    QVERIFY2(texts[0].endsWith(QStringLiteral("\r") + before + QStringLiteral(" を使い続けます。")),
             qPrintable(texts[0]));
    // The text used when a usable catalog is found must not appear, or the user would believe the
    // switch had happened.
    QVERIFY(!texts[0].contains(QStringLiteral("見つかりました")));
    QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::Exclamation);
    QVERIFY(!result.pathChanged);
    QCOMPARE(w.State().Paths().catalogPath, before);
    QCOMPARE(result.boxText, inUse);
    QCOMPARE(w.State().Options().dbPath, inUse);
    // The other file is left as it was, and the rows in use are still there.
    QFile f(foreign);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Trying to open the file must not have changed it, neither by adding tables nor by writing a
    // new header.
    QCOMPARE(f.readAll(), content);
    w.Menus().Action(QStringLiteral("DBCount"))->trigger();
    QCOMPARE(app.Prompts().Texts().last(), QStringLiteral("登録ファイル数 = 1"));
}

// A refusal for lack of room when the box never had the focus (filled by
// "参照", so no text was kept at the focus): the box, and the setting the
// exit stores, get back the folder of the catalog in use, never "".
void TestMaintenance::refusalWithoutFocusKeepsTheFolderInUse()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString full = app.Env().Work("full") + '/';
    const QString before = w.State().Paths().catalogPath;
    // One byte below the limit, so the folder is refused although it exists and is empty.
    commands.figuresOf = FreeBytes(99999);
    // The empty second argument is the case tested: there is no earlier text to go back to, so the
    // folder has to be derived from the catalog's path.
    const auto result = commands.ApplyDatabaseFolder(full, QString());
    QVERIFY(!result.pathChanged);
    QCOMPARE(result.boxText, QFileInfo(before).path() + '/');
    QCOMPARE(w.State().Options().dbPath, QFileInfo(before).path() + '/');
    QCOMPARE(w.State().Paths().catalogPath, before);
    QVERIFY(!QFileInfo::exists(full + "PicFile.mdb"));
}

void TestMaintenance::compactFolderButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("boxAfter");
    QTest::newRow("relative path") << "tmp"
                                   << "正しいﾃﾞｨﾚｸﾄﾘ名を入力して下さい。" << Prompter::ProgramTitle()
                                   << "tmp";
    QTest::newRow("missing folder") << "%W/none"
                                    << "ﾃﾞｨﾚｸﾄﾘが存在しません。"
                                    << ""
                                    << "%W/none/";
    // Nothing is written when the folder is chosen, so a full drive is no reason to refuse it; the
    // room is checked when a compaction is started.
    QTest::newRow("existing folder, even on a full drive") << "%W/tmp"
                                                           << ""
                                                           << ""
                                                           << "%W/tmp/";
}

// Works like databaseFolderButton, but for the folder of the temporary copy: success gives no
// prompt, and a refusal leaves the path as it was.
void TestMaintenance::compactFolderButton()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QString, boxAfter);
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString work = app.Env().Work();
    QVERIFY(QDir().mkpath(work + "/tmp"));
    typed.replace("%W", work);
    boxAfter.replace("%W", work);
    commands.figuresOf = FreeBytes(0);
    const QString before = w.State().Paths().compactTempPath;

    const auto result = commands.ApplyCompactFolder(typed);

    QCOMPARE(result.boxText, boxAfter);
    // The option takes the box text even when the folder is refused; compactTempPath changes only
    // when it is accepted.
    QCOMPARE(w.State().Options().dbTempPath, boxAfter);
    if (message.isEmpty()) {
        QVERIFY(app.Prompts().shown.isEmpty());
        QCOMPARE(w.State().Paths().compactTempPath, work + "/tmp/temp.mdb");
        // Only the path is set. A temp.mdb made at this point would be in the way of the next
        // compaction.
        QVERIFY(!QFileInfo::exists(w.State().Paths().compactTempPath));
    } else {
        QCOMPARE(app.Prompts().Texts(), QStringList(message));
        QCOMPARE(app.Prompts().shown[0].title, title);
        QCOMPARE(w.State().Paths().compactTempPath, before);
    }
}

QTEST_MAIN(TestMaintenance)
#include "tst_maintenance.moc"
