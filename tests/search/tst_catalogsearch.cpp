/*
 * Drives the search dialog, and SearchCatalog itself, against SQLite catalogs built on the spot.
 * initTestCase writes six rows into one shared catalog; tests that need other contents make a file
 * of their own, so the expected lists of the rest stay valid. A dialog test makes a new form,
 * enters its inputs, calls Command1Click and then reads the list, the panels and the recorded
 * prompts, which works because the search has ended when that call returns. Tests that need the
 * stored seconds or the go-on callback hand a SearchSink to SearchCatalog instead. init clears the
 * prompts between tests and data rows.
 */
#include "SearchTestKit.h"
#include "TestEnv.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogRows.h"
#include "platform/Prompter.h"
#include "search/Searches.h"

#include <QtTest>

// The catalog search on a real catalog file: every condition, the list it
// fills and the failures it reports.
class TestCatalogSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env_;
    ScriptedPrompter prompter_;
    QString catalog_;

    // The date is ISO text with a T, such as 1998-05-01T23:59:59. The folder comes first because
    // the row stores its directory id, not its path.
    void AddRow(SqliteDb& db, const QString& folder, const QString& name, qint64 size, const QString& date)
    {
        CatalogRow row;
        row.dirId = CatalogRows::FindOrAddDir(db, folder);
        row.fileName = name;
        row.size = size;
        row.date = QDateTime::fromString(date, Qt::ISODate);
        row.picture = QByteArray("png");
        row.width = 8;
        row.height = 8;
        CatalogRows::Insert(db, row);
    }

private slots:
    void initTestCase()
    {
        // columnsShowSizeAndDate compares formatted text such as 20,480 and 5/2/98, so the locale
        // must not depend on the machine.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env_ = std::make_unique<TestEnv>();
        SetPrompter(&prompter_);
        catalog_ = env_->Work() + QStringLiteral("/PicFile.mdb");
        CatalogDb::CreateCatalog(catalog_);
        auto db = CatalogDb::Open(catalog_);
        // The values sit on the edges the cases probe. 10240 and 20480 bytes are exactly 10 and 20
        // KB, and 10239 is one byte short; 1536 is 1.5 KB and 1535 one byte short. Three dates lie
        // on midnight of 2 May 1998 or one second to either side. Changing one row shifts several
        // expected lists.
        AddRow(*db, "/p/", "abc.jpg", 10240, "1998-05-01T23:59:59");
        AddRow(*db, "/p/", "ABC.BMP", 20480, "1998-05-02T00:00:00");
        AddRow(*db, "/q/", "abd.gif", 10239, "1998-05-02T00:00:01");
        AddRow(*db, "/q/", "x'y.jpg", 1536, "1998-04-30T12:00:00");
        AddRow(*db, "/q/", "big.avi", 3221225472LL, "2027-03-30T10:00:00");
        AddRow(*db, "/r/", "a1c.jpg", 1535, "1998-05-01T00:00:00");
    }
    void cleanupTestCase() { SetPrompter(nullptr); }
    void init() { prompter_.shown.clear(); }

    void conditions_data()
    {
        QTest::addColumn<FindCase>("input");
        QTest::addColumn<QStringList>("expected");
        const QString abc = "abc.jpg|/p/", ABC = "ABC.BMP|/p/", abd = "abd.gif|/q/", xy = "x'y.jpg|/q/",
                      big = "big.avi|/q/", a1c = "a1c.jpg|/r/";
        // The expected order is by name without regard to case: a1c comes before ABC.BMP, though a
        // capital A sorts first by character code.
        QTest::newRow("empty name, nothing ticked: every file")
            << FindCase{"", false} << QStringList{a1c, ABC, abc, abd, big, xy};
        // The pattern may match anywhere in the name: a?c finds abc.jpg without a trailing star.
        QTest::newRow("a?c, case blind") << FindCase{"a?c"} << QStringList{a1c, ABC, abc};
        QTest::newRow("digit sign") << FindCase{"a#c"} << QStringList{a1c};
        QTest::newRow("a quote is a character") << FindCase{"'"} << QStringList{xy};
        QTest::newRow("list sign inside the text") << FindCase{"[x]'"} << QStringList{xy};
        // The list needs one character after the a that is no b. a1c.jpg has a1 and big.avi has av
        // in its ending, while abc and abd offer only ab.
        QTest::newRow("negated list") << FindCase{"a[!b]"} << QStringList{a1c, big};
        QTest::newRow("a name not ticked is no condition")
            << FindCase{"zzz", false, true, "10", "20"} << QStringList{ABC, abc};
        QTest::newRow("a ticked name alone") << FindCase{"zzz"} << QStringList{};
        QTest::newRow("size 10 to 20 takes both bounds")
            << FindCase{"", true, true, "10", "20"} << QStringList{ABC, abc};
        // 1.5 KB is 1536 bytes, which takes x'y.jpg and leaves out a1c.jpg at 1535. An upper bound
        // of 0 sets no limit, so the 3 GB file is listed too.
        QTest::newRow("size 1.5 to 0: from 1536 bytes up")
            << FindCase{"", true, true, "1.5", "0"} << QStringList{ABC, abc, abd, big, xy};
        QTest::newRow("above 2 GB") << FindCase{"", true, true, "2097152", ""} << QStringList{big};
        QTest::newRow("upper bound beyond 32 bits")
            << FindCase{"", true, true, "3000000", "3200000"} << QStringList{big};
        // The end is the typed date plus one day, inclusive: 2 May 00:00:00 takes ABC.BMP, and
        // abd.gif one second later is out.
        QTest::newRow("one day includes the next midnight")
            << FindCase{"", true, false, "", "", 0, "1998/5/1", "1998/5/1"} << QStringList{a1c, ABC, abc};
        // Noon as the start drops a1c.jpg, stored at midnight of the same day.
        QTest::newRow("a typed start time counts")
            << FindCase{"", true, false, "", "", 0, "1998/5/1 12:00", "1998/5/1"} << QStringList{ABC, abc};
        // One day after 30 April 23:59:59 is 1 May 23:59:59, the very second of abc.jpg, so
        // ABC.BMP at the next midnight is out.
        QTest::newRow("a typed end time counts")
            << FindCase{"", true, false, "", "", 0, "1998/4/30", "1998/4/30 23:59:59"}
            << QStringList{a1c, abc, xy};
        // The form's today is fixed at 31 March 2027 and big.avi is dated the day before; the
        // other rows are from 1998.
        QTest::newRow("days back") << FindCase{"", true, false, "", "", 2} << QStringList{big};
        QTest::newRow("all three conditions")
            << FindCase{"b", true, true, "10", "20", 0, "1998/5/1", "1998/5/1"} << QStringList{ABC, abc};
    }
    void conditions()
    {
        QFETCH(FindCase, input);
        QFETCH(QStringList, expected);
        auto form = MakeFindForm(catalog_);
        Enter(*form, input);
        form->Command1Click();
        QCOMPARE(Listed(*form), expected);
        QCOMPARE(Panel(*form, 2), QString::number(expected.size()));
        QCOMPARE(Panel(*form, 3), QStringLiteral("完了！"));
        QVERIFY(prompter_.shown.isEmpty());
        QVERIFY(!form->SearchRunning());
    }

    void columnsShowSizeAndDate()
    {
        auto form = MakeFindForm(catalog_);
        Enter(*form, FindCase{"b"});
        form->Command1Click();
        const SearchResults* r = form->Results();
        QCOMPARE(r->rowCount(), 4);
        QStringList rows;
        for (int i = 0; i < r->rowCount(); ++i)
            rows << QStringList{r->data(r->index(i, 0)).toString(), r->data(r->index(i, 2)).toString(),
                                r->data(r->index(i, 3)).toString()}
                        .join(u'|');
        // A time of exactly midnight shows as the date alone, as ABC.BMP does; the others show
        // seconds. Column 1, the folder, is left out here.
        QCOMPARE(rows, (QStringList{"ABC.BMP|20,480|5/2/98", "abc.jpg|10,240|5/1/98 11:59:59 PM",
                                    "abd.gif|10,239|5/2/98 12:00:01 AM",
                                    "big.avi|3,221,225,472|3/30/27 10:00:00 AM"}));
        QCOMPARE(r->data(r->index(0, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight,
                 Qt::AlignRight);
        QCOMPARE(r->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ﾌｧｲﾙ名"));
        QCOMPARE(r->headerData(1, Qt::Horizontal).toString(), QStringLiteral("ﾌｫﾙﾀﾞ名"));
        QCOMPARE(r->headerData(2, Qt::Horizontal).toString(), QStringLiteral("ｻｲｽﾞ"));
        QCOMPARE(r->headerData(3, Qt::Horizontal).toString(), QStringLiteral("更新日時"));
    }

    void searchingTwiceListsTwice()
    {
        auto form = MakeFindForm(catalog_);
        Enter(*form, FindCase{"a?c"});
        form->Command1Click();
        form->Command1Click();
        // The second search adds its finds to the list instead of replacing it, and sorting puts
        // each pair side by side.
        QCOMPARE(Listed(*form), (QStringList{"a1c.jpg|/r/", "a1c.jpg|/r/", "ABC.BMP|/p/", "ABC.BMP|/p/",
                                             "abc.jpg|/p/", "abc.jpg|/p/"}));
        // The panel counts the whole list, 3 + 3, and not the finds of the last search.
        QCOMPARE(Panel(*form, 2), QStringLiteral("6"));
        form->Command4Click();
        QCOMPARE(form->Results()->rowCount(), 0);
        QCOMPARE(Panel(*form, 2), QString());
        QCOMPARE(Panel(*form, 3), QString());
    }

    void enterInNameBoxSearches()
    {
        auto form = MakeFindForm(catalog_);
        form->Text1()->setText(QStringLiteral("x'"));
        QTest::keyClick(form->Text1(), Qt::Key_Return);
        QCOMPARE(Listed(*form), QStringList{"x'y.jpg|/q/"});
    }

    void aDateThatIsNoDate_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("from") << "1998/5/32"
                              << "1998/5/1";
        QTest::newRow("to") << "1998/5/1"
                            << "soon";
    }
    void aDateThatIsNoDate()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        auto form = MakeFindForm(catalog_);
        Enter(*form, FindCase{"", true, false, "", "", 0, from, to});
        // A leftover text gives the later check its meaning: the rejected search must blank the
        // panel and not merely leave it alone.
        form->StatusBar1()->SetText(3, QStringLiteral("old"));
        form->Command1Click();
        QCOMPARE(prompter_.Texts(), QStringList{"正しい日付形式を入力して下さい。"});
        QCOMPARE(prompter_.shown.first().icon, Prompter::Icon::Exclamation);
        QCOMPARE(form->Results()->rowCount(), 0);
        QCOMPARE(Panel(*form, 3), QString());
        QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
        // The disk search says the same and walks nothing.
        prompter_.shown.clear();
        form->Text11()->setText(env_->Work());
        form->Command5Click();
        QCOMPARE(prompter_.Texts(), QStringList{"正しい日付形式を入力して下さい。"});
        QCOMPARE(form->Results()->rowCount(), 0);
    }

    // Each row's File日付 text is read field by field as QDate and QTime
    // would read it: leap days, the ends of the calendar, and texts that
    // name no date or time (read as 0).
    void storedDatesAreReadAsTheCalendarHasThem()
    {
        // Each text's index becomes its file name, which ties a result to its text. 1600 and 2000
        // are leap years, divisible by 400, while 1900 is not.
        const QStringList texts = {
            "1970-01-01 00:00:00", "1969-12-31 23:59:59", "0001-01-01 00:00:00", "9999-12-31 23:59:59",
            "2000-02-29 12:34:56", "2024-02-29 00:00:01", "1900-03-01 00:00:00", "1600-02-29 08:00:00",
            "2027-03-01 23:00:00", "1900-02-29 00:00:00", "2023-02-29 00:00:00", "2024-13-01 00:00:00",
            "2024-04-31 00:00:00", "2024-01-01 24:00:00", "2024-01-01 23:60:00", "2024-01-01 23:59:60",
            "0000-01-01 00:00:00", "2024-00-10 00:00:00", "2024-01-00 00:00:00", "2024-01-0x 00:00:00"};
        const QString path = env_->Work(QStringLiteral("dates")) + QStringLiteral("/PicFile.mdb");
        CatalogDb::CreateCatalog(path);
        {
            auto db = CatalogDb::Open(path);
            // AddRow goes through QDateTime, which cannot hold a text such as 2024-13-01. Each row
            // is therefore inserted with a valid date first and its column overwritten with the
            // raw text.
            auto set = db->Prepare(R"(UPDATE "画像TBL" SET "File日付" = ?1 WHERE "File名" = ?2)");
            for (int i = 0; i < texts.size(); ++i) {
                const QString name = QString::number(i);
                AddRow(*db, "/p/", name, 1, "2000-01-01T00:00:00");
                set.Bind(1, texts[i]).Bind(2, name).Run();
                set.Reset();
            }
        }
        QMap<QString, WallSeconds> read;
        SearchCriteria all;
        all.byName = true;
        all.pattern = QStringLiteral("*");
        SearchCatalog(path, all, SearchSink{[&read](FoundFile&& f) { read[f.name] = f.modified; }, {}});
        QCOMPARE(read.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i) {
            const QString& t = texts[i];
            const QDate date(t.left(4).toInt(), t.mid(5, 2).toInt(), t.mid(8, 2).toInt());
            const QTime time(t.mid(11, 2).toInt(), t.mid(14, 2).toInt(), t.mid(17, 2).toInt());
            const bool digits = !t.contains(u'x');
            // An invalid part makes the whole value 0: 2024-01-01 24:00:00 has a good date but an
            // hour QTime rejects, so the date does not survive either.
            const WallSeconds expected =
                digits && date.isValid() && time.isValid() ? ToWallSeconds(QDateTime(date, time)) : 0;
            QVERIFY2(read.value(QString::number(i)) == expected, qPrintable(t));
        }
    }

    void aCatalogThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("content"); // empty: no file at all
        QTest::newRow("missing") << "";
        QTest::newRow("not a catalog") << "this is no database, only text that is long enough to be one";
    }
    void aCatalogThatCannotBeOpened()
    {
        QFETCH(QString, content);
        const QString path = env_->Work(QStringLiteral("bad")) + QStringLiteral("/PicFile.mdb");
        // The path is the same for both data rows, so a file left by one must not reach the other.
        QFile::remove(path);
        if (!content.isEmpty()) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content.toUtf8());
        }
        auto form = MakeFindForm(path);
        form->Command1Click();
        QCOMPARE(prompter_.shown.size(), 1);
        QVERIFY2(prompter_.shown.first().text.startsWith(QStringLiteral("検索  ")),
                 qPrintable(prompter_.shown.first().text));
        // The prefix with its two spaces is 4 characters long, so a longer text shows that a
        // reason follows it.
        QVERIFY(prompter_.shown.first().text.size() > 4);
        QVERIFY(!form->SearchRunning());
        QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
        // The dialog works on: the next search runs.
        prompter_.shown.clear();
        form->Command1Click();
        QCOMPARE(prompter_.shown.size(), 1);
    }

    void stopTakesEffectBetweenRows()
    {
        auto form = MakeFindForm(catalog_);
        Enter(*form, FindCase{"", false});
        bool busyPointer = false;
        // The slot runs inside the search, at each find, so the click on the second find arrives
        // while the catalog is still being read.
        connect(form.get(), &FindForm::found, form.get(), [&](qsizetype n) {
            busyPointer = form->cursor().shape() == Qt::BusyCursor && form->SearchRunning();
            if (n == 2)
                form->Command(2)->click(); // "終了"
        });
        form->Command1Click();
        QVERIFY(busyPointer);
        QCOMPARE(form->cursor().shape(), Qt::ArrowCursor);
        QCOMPARE(form->Results()->rowCount(), 2);
        QCOMPARE(Panel(*form, 2), QStringLiteral("2"));
    }

    // A pattern that matches nothing in a large catalog: no row comes back to
    // yield on, yet the dialog is asked to go on (so it paints) and a stop
    // ends the scan quietly.
    void aLongScanWithoutFindsYieldsAndStops()
    {
        const QString path = env_->Work() + QStringLiteral("/Large.mdb");
        CatalogDb::CreateCatalog(path);
        {
            auto db = CatalogDb::Open(path);
            // One transaction holds all 20000 inserts; without it SQLite would commit each one
            // separately, which is far slower.
            db->Begin();
            for (int i = 0; i < 20000; ++i)
                AddRow(*db, QStringLiteral("/big/%1/").arg(i / 100), QStringLiteral("p%1.jpg").arg(i), 100,
                       "2000-01-01T00:00:00");
            db->Commit();
        }
        SearchCriteria c;
        c.byName = true;
        c.pattern = QStringLiteral("zzz*");
        int asked = 0, finds = 0;
        // The second callback answers whether to go on. It counts and says yes, so this run scans
        // the whole catalog.
        SearchCatalog(path, c, {[&](FoundFile&&) { ++finds; }, [&] { return ++asked > 0; }});
        QCOMPARE(finds, 0);
        QVERIFY(asked > 0);

        asked = 0;
        SearchCatalog(path, c,
                      {[&](FoundFile&&) { ++finds; },
                       [&] {
                           ++asked;
                           return false;
                       }});
        // One refusal ends the scan: the callback is not asked a second time, and SearchCatalog
        // returns normally instead of throwing.
        QCOMPARE(asked, 1);
        QCOMPARE(finds, 0);
    }
};

QTEST_MAIN(TestCatalogSearch)
#include "tst_catalogsearch.moc"
