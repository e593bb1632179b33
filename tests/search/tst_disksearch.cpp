/*
 * Runs the folder walk on trees it creates under the work folder and checks both the raw finds and
 * the dialog's list. WalkOrder calls SearchFolder directly and keeps the order of the walk; the
 * dialog tests set Text11 and call Command5Click, whose list is sorted by name. Trees are rebuilt
 * through Fresh and Write, so a data row never sees the files of the one before. The helpers join
 * folder and name without adding a '/', so the roots they get end in one. initTestCase must have
 * set env_ before any tree is made.
 */
#include "SearchTestKit.h"
#include "TestEnv.h"
#include "platform/FolderReader.h"
#include "platform/Prompter.h"
#include "search/Searches.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

// The disk search on real folder trees: what it lists, in which order, what
// it never enters, and how it stops.
class TestDiskSearch : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env_;
    ScriptedPrompter prompter_;

    // Creates missing parent folders too. QVERIFY leaves the function it stands in with a plain
    // return, so this helper must return nothing, and a failure here is recorded while the caller
    // runs on.
    static void Write(const QString& path, qint64 size, const QDateTime& modified = QDateTime())
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.resize(size)); // sparse: no blocks written
        // The time goes on last because resizing the file would set it again.
        if (modified.isValid())
            QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
    }

    // A fresh folder of the test's own.
    QString Fresh(const QString& name)
    {
        // Data rows and tests use the same names again, so leftovers of an earlier run are removed
        // before the empty folder is made.
        const QString root = env_->Work(name);
        QDir(root).removeRecursively();
        QDir().mkpath(root);
        return root;
    }

    // The finds of the real walk in the order they come, as folder + name.
    static QStringList WalkOrder(const QString& start, const SearchCriteria& criteria = {})
    {
        QStringList out;
        SearchSink sink{[&out](FoundFile&& f) { out << f.folder + f.name; }, {}};
        SearchFolder(start, criteria, sink);
        return out;
    }

    // The order the walk must give, worked out from the folder reader: a
    // folder's files as the file system gives them, then its subfolders'.
    static void ExpectedOrder(const QString& folder, QStringList& out)
    {
        // The folder must end in '/'. Subfolders are collected and entered only after the loop, so
        // the files of a folder precede whatever lies deeper, and one subfolder is finished before
        // the next begins. Links to files and broken links count as files; links to folders are
        // neither listed nor entered.
        QStringList subfolders;
        for (const FolderEntry& e : ReadFolder(folder)) {
            if (e.kind == EntryKind::Folder)
                subfolders << folder + e.name + u'/';
            else if (e.kind != EntryKind::LinkToFolder)
                out << folder + e.name;
        }
        for (const QString& s : subfolders)
            ExpectedOrder(s, out);
    }

    QString MakeTree()
    {
        const QString r = Fresh(QStringLiteral("tree")) + u'/';
        Write(r + "a.jpg", 100);
        Write(r + ".hidden.txt", 5);
        Write(r + "z.txt", 7);
        Write(r + "sub1/b.jpg", 10);
        Write(r + "sub1/deep/c.jpg", 10);
        Write(r + "sub1/deep/c2.jpg", 10);
        Write(r + "sub2/d.JPG", 10);
        Write(r + "sub2/.dotfolder/e.jpg", 10);
        QDir().mkpath(r + "empty");
        // Following this link would lead the walk back to its own start again and again.
        QFile::link(r, r + "up");                 // a link to the start folder
        QFile::link(r + "sub1", r + "sub2/side"); // a link to a folder elsewhere
        QFile::link(r + "a.jpg", r + "sub2/lnk.jpg");
        QFile::link(r + "gone.jpg", r + "sub2/broken.jpg");
        return r;
    }

private slots:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        env_ = std::make_unique<TestEnv>();
        SetPrompter(&prompter_);
    }
    void cleanupTestCase() { SetPrompter(nullptr); }
    void init() { prompter_.shown.clear(); }

    void filesBeforeSubfoldersAndNoLinkToAFolder()
    {
        const QString r = MakeTree();
        QStringList expected;
        // The expected order is read from the same file system, whose order within a folder is not
        // fixed; the literal lists below are therefore compared sorted or as a set.
        ExpectedOrder(r, expected);
        const QStringList walked = WalkOrder(r);
        QCOMPARE(walked, expected);
        // What the order holds, said plainly: every file, hidden ones too, the
        // start's files first, nothing through a link to a folder.
        QStringList sorted = walked;
        sorted.sort();
        QCOMPARE(sorted,
                 (QStringList{r + ".hidden.txt", r + "a.jpg", r + "sub1/b.jpg", r + "sub1/deep/c.jpg",
                              r + "sub1/deep/c2.jpg", r + "sub2/.dotfolder/e.jpg", r + "sub2/broken.jpg",
                              r + "sub2/d.JPG", r + "sub2/lnk.jpg", r + "z.txt"}));
        QCOMPARE(QSet<QString>(walked.begin(), walked.begin() + 3),
                 (QSet<QString>{r + ".hidden.txt", r + "a.jpg", r + "z.txt"}));
        QVERIFY(walked.indexOf(r + "sub1/b.jpg") < walked.indexOf(r + "sub1/deep/c.jpg"));
    }

    void dialogListsEveryFileWithFolderAndSize_data()
    {
        QTest::addColumn<bool>("trailingSlash");
        QTest::newRow("start with '/'") << true;
        QTest::newRow("start without '/'") << false;
    }
    void dialogListsEveryFileWithFolderAndSize()
    {
        QFETCH(bool, trailingSlash);
        const QString r = MakeTree();
        auto form = MakeFindForm(QString());
        Enter(*form, FindCase{"", false});
        // Either spelling must give folder texts that end in '/': the expected rows are the same
        // for both.
        form->Text11()->setText(trailingSlash ? r : r.chopped(1));
        QStringList panel3;
        // Panel 3 is sampled at each find because the closing text replaces the folder name once
        // the walk ends.
        connect(form.get(), &FindForm::found, form.get(), [&] { panel3 << Panel(*form, 3); });
        form->Command5Click();
        QCOMPARE(Listed(*form),
                 (QStringList{".hidden.txt|" + r, "a.jpg|" + r, "b.jpg|" + r + "sub1/",
                              "broken.jpg|" + r + "sub2/", "c.jpg|" + r + "sub1/deep/",
                              "c2.jpg|" + r + "sub1/deep/", "d.JPG|" + r + "sub2/",
                              "e.jpg|" + r + "sub2/.dotfolder/", "lnk.jpg|" + r + "sub2/", "z.txt|" + r}));
        const SearchResults* res = form->Results();
        // Rows are sorted by name: row 1 is a.jpg and row 8 lnk.jpg, whose size must be the 100
        // bytes of a.jpg and not that of the link.
        QCOMPARE(res->data(res->index(1, 2)).toString(), QStringLiteral("100"));
        // A link to a file is that file.
        QCOMPARE(res->data(res->index(8, 2)).toString(), QStringLiteral("100"));
        QCOMPARE(Panel(*form, 3), QStringLiteral("完了！"));
        QCOMPARE(Panel(*form, 2), QStringLiteral("10"));
        // While it walked, panel 3 named the folder in work.
        QVERIFY(panel3.contains(QStringLiteral("検索中 -> ") + r));
        QVERIFY(panel3.contains(QStringLiteral("検索中 -> ") + r + "sub1/deep/"));
        QVERIFY(!form->SearchRunning());
    }

    void conditions_data()
    {
        QTest::addColumn<FindCase>("input");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("a?c, case blind") << FindCase{"a?c"} << QStringList{"ABC.BMP", "aBc.gif", "abc.jpg"};
        QTest::newRow("size 10 to 20 takes both bounds")
            << FindCase{"", true, true, "10", "20"} << QStringList{"k10240.bin", "k20480.bin"};
        QTest::newRow("size 1.5 to 0")
            << FindCase{"", true, true, "1.5", "0"}
            << QStringList{"big.iso", "k10239.bin", "k10240.bin", "k20480.bin", "k20481.bin"};
        QTest::newRow("3 GB sparse file above 2 GB")
            << FindCase{"", true, true, "2097152", ""} << QStringList{"big.iso"};
        QTest::newRow("upper bound beyond 32 bits")
            << FindCase{"", true, true, "3000000", "3200000"} << QStringList{"big.iso"};
        QTest::newRow("one day, to the next midnight")
            << FindCase{"", true, false, "", "", 0, "1998/5/1", "1998/5/1"}
            << QStringList{"d0501-0000.txt", "d0501-2359.txt", "d0502-0000.txt"};
        // Unlike the catalog search, the walk counts the start from midnight: d0501-0000.txt is
        // listed although noon was typed.
        QTest::newRow("the start's time is dropped")
            << FindCase{"", true, false, "", "", 0, "1998/5/1 12:00", "1998/5/1"}
            << QStringList{"d0501-0000.txt", "d0501-2359.txt", "d0502-0000.txt"};
        // The end looks earlier than the start, but one day is added to it: 30 April 23:59:59
        // becomes 1 May 23:59:59. That second is included, and the midnight after it is not.
        QTest::newRow("the end's time is kept")
            << FindCase{"", true, false, "", "", 0, "1998/5/1", "1998/4/30 23:59:59"}
            << QStringList{"d0501-0000.txt", "d0501-2359.txt"};
        // d0430-2359.txt matches the name as well; only the date keeps it out.
        QTest::newRow("name and date") << FindCase{"2359", true, false, "", "", 0, "1998/5/1", "1998/5/1"}
                                       << QStringList{"d0501-2359.txt"};
    }
    void conditions()
    {
        QFETCH(FindCase, input);
        QFETCH(QStringList, expected);
        const QString r = Fresh(QStringLiteral("cond")) + u'/';
        const QDateTime recent(QDate(2027, 3, 1), QTime(12, 0));
        Write(r + "abc.jpg", 1, recent);
        Write(r + "sub/ABC.BMP", 1, recent);
        Write(r + "sub/aBc.gif", 1, recent);
        Write(r + "abd.jpg", 1, recent);
        for (qint64 size : {10239, 10240, 20480, 20481})
            Write(r + "sizes/k" + QString::number(size) + ".bin", size, recent);
        Write(r + "sizes/big.iso", 3221225472LL, recent);
        Write(r + "dates/d0430-2359.txt", 1, QDateTime(QDate(1998, 4, 30), QTime(23, 59, 59)));
        Write(r + "dates/d0501-0000.txt", 1, QDateTime(QDate(1998, 5, 1), QTime(0, 0)));
        Write(r + "dates/d0501-2359.txt", 1, QDateTime(QDate(1998, 5, 1), QTime(23, 59, 59)));
        Write(r + "dates/d0502-0000.txt", 1, QDateTime(QDate(1998, 5, 2), QTime(0, 0)));
        Write(r + "dates/d0502-0001.txt", 1, QDateTime(QDate(1998, 5, 2), QTime(0, 0, 1)));
        auto form = MakeFindForm(QString());
        Enter(*form, input);
        form->Text11()->setText(r);
        form->Command5Click();
        QStringList names;
        for (const QString& row : Listed(*form))
            names << row.section(u'|', 0, 0);
        QCOMPARE(names, expected);
        QVERIFY(prompter_.shown.isEmpty());
        if (expected == QStringList{"big.iso"})
            QCOMPARE(form->Results()->data(form->Results()->index(0, 2)).toString(),
                     QStringLiteral("3,221,225,472"));
    }

    void missingStartEndsAtOnce()
    {
        auto form = MakeFindForm(QString());
        Enter(*form, FindCase{"", false});
        // A count planted here must survive: without a find nothing rewrites panel 2, while panel
        // 3 still gets the closing text.
        form->StatusBar1()->SetText(2, QStringLiteral("7"));
        form->Text11()->setText(env_->Work() + QStringLiteral("/no such folder/"));
        form->Command5Click();
        QCOMPARE(Panel(*form, 3), QStringLiteral("完了！"));
        QCOMPARE(Panel(*form, 2), QStringLiteral("7"));
        QCOMPARE(form->Results()->rowCount(), 0);
        QVERIFY(!form->SearchRunning());
    }

    void stopEndsWithinOneEntry()
    {
        const QString r = Fresh(QStringLiteral("many")) + u'/';
        for (int d = 0; d < 5; ++d)
            for (int i = 0; i < 20; ++i)
                Write(r + QStringLiteral("f%1/x%2.jpg").arg(d).arg(i), 1);
        auto form = MakeFindForm(QString());
        Enter(*form, FindCase{"", false});
        form->Text11()->setText(r);
        // Each folder has 20 files, so the 25th find falls inside the second folder with three
        // more to come. n counts the whole list: in the second run it starts at 26, so the click
        // does not happen again.
        connect(form.get(), &FindForm::found, form.get(), [&form](qsizetype n) {
            if (n == 25)
                form->Command(2)->click(); // "終了"
        });
        form->Command5Click();
        // The entry in work was the last one: no further entry, no further folder.
        QCOMPARE(form->Results()->rowCount(), 25);
        QCOMPARE(form->Results()->Count(), 25);
        QVERIFY(!form->SearchRunning());
        // The finds so far stay, and the next search adds to them.
        form->Command5Click();
        // 25 kept plus all 100 of the new walk; files found before are listed again.
        QCOMPARE(form->Results()->rowCount(), 125);
    }

    void unreadableFolderIsPassedOver()
    {
        const QString r = Fresh(QStringLiteral("locked")) + u'/';
        Write(r + "a/one.jpg", 1);
        Write(r + "b/two.jpg", 1);
        Write(r + "c/three.jpg", 1);
        // The child that runs as nobody must pass through the folders above the files, so others
        // get read and enter rights from the root folder down; only b loses all rights.
        QFile::setPermissions(env_->Root(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        for (const QString& p : {env_->Work(), r, r + "a", r + "c"})
            QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                         QFileDevice::ExeOther);
        QFile::setPermissions(r + "b", QFileDevice::Permissions());
        QStringList walked;
        if (geteuid() != 0) {
            walked = WalkOrder(r);
        } else {
            // Root reads every folder: the walk runs as nobody in a child.
            int fds[2];
            QVERIFY(pipe(fds) == 0);
            const pid_t child = fork();
            if (child == 0) {
                close(fds[0]);
                // Stays 1 unless the rights were dropped and the whole list written, so a child
                // that failed at either cannot pass for an empty walk.
                int rc = 1;
                // The group goes first: once the user is no longer root, the process may not
                // change its group.
                if (setgid(65534) == 0 && setuid(65534) == 0) {
                    const QByteArray out = WalkOrder(r).join(u'\n').toUtf8();
                    rc = write(fds[1], out.constData(), size_t(out.size())) == out.size() ? 0 : 1;
                }
                // _exit skips the cleanup the child copied from the parent, such as exit handlers
                // and buffered output.
                _exit(rc);
            }
            // A read reports the end only when no write end is open, so the parent must close its
            // own copy.
            close(fds[1]);
            QByteArray all;
            char buf[4096];
            // The pipe is emptied before waitpid, so a child with more output than the pipe holds
            // is not left blocked.
            for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
                all.append(buf, n);
            close(fds[0]);
            int status = 0;
            waitpid(child, &status, 0);
            QVERIFY(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            walked = QString::fromUtf8(all).split(u'\n', Qt::SkipEmptyParts);
        }
        // Rights are given back so that b can be removed later, and before the comparison, since a
        // failed one leaves the method.
        QFile::setPermissions(r + "b",
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        walked.sort();
        QCOMPARE(walked, (QStringList{r + "a/one.jpg", r + "c/three.jpg"}));
    }
};

QTEST_MAIN(TestDiskSearch)
#include "tst_disksearch.moc"
