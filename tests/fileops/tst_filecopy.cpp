#include "ChooserAnswers.h"
#include "FileOpsScene.h"
#include "fileops/MsgForm.h"
#include "platform/FileCopy.h"
#include "settings/SelectDir.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

QStringList Lines(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

const QDateTime kOldDate(QDate(2019, 3, 4), QTime(5, 6, 7, 250));

} // namespace

// Copying and moving the selected cells' files: the files, the report window,
// the question before a file is replaced, the catalog and the grid after it.
class TestFileCopy : public QObject
{
    Q_OBJECT

private slots:
    // A copy has the original's bytes, permissions and modification time, its
    // catalog row the source row's date and size, and in the destination its
    // cell shows the thumbnail, not stale. The source grid stays as it was.
    void copyKeepsFileAndCatalogsIt()
    {
        FileOpsScene s;
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            FileOpsScene::Picture(s.source, n, 30 + int(n[0]));
        QFile a(s.source + "a.bmp");
        QVERIFY(a.open(QIODevice::ReadWrite));
        QVERIFY(a.setFileTime(kOldDate, QFileDevice::FileModificationTime));
        a.close();
        QVERIFY(QFile::setPermissions(s.source + "a.bmp", QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                              QFileDevice::ReadGroup));
        s.Open();
        s.Select({"a.bmp", "c.bmp"});

        QVERIFY(s.files.Transfer().CopyFiles(s.source, s.destination));

        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"a.bmp", "c.bmp"}));
        for (const char* n : {"a.bmp", "c.bmp"}) {
            const QFileInfo from(s.source + n), to(s.destination + n);
            QCOMPARE(FileOpsScene::Bytes(to.filePath()), FileOpsScene::Bytes(from.filePath()));
            QCOMPARE(to.lastModified(), from.lastModified());
            QCOMPARE(to.permissions(), from.permissions());
            const auto fromRow = s.Row(s.source, n), toRow = s.Row(s.destination, n);
            QVERIFY(fromRow && toRow);
            QCOMPARE(toRow->dateText, fromRow->dateText);
            QCOMPARE(toRow->size, fromRow->size);
            QCOMPARE(toRow->width, fromRow->width);
            QVERIFY(!toRow->picture.isEmpty());
        }
        QCOMPARE(QFileInfo(s.destination + "a.bmp").lastModified(), kOldDate);
        QCOMPARE(s.RowNames(s.source), QStringList({"a.bmp", "b.bmp", "c.bmp"}));

        MsgForm* report = s.files.Transfer().Report();
        QVERIFY(report && report->isVisible());
        QCOMPARE(report->windowTitle(), QStringLiteral("ファイルのコピー"));
        QCOMPARE(report->Label4()->text(), s.source);
        QCOMPARE(report->Label5()->text(), s.destination);
        QCOMPARE(Lines(report->List1()), QStringList({"a.bmp", "c.bmp"}));
        QCOMPARE(Lines(report->List2()), QStringList({"a.bmp", "c.bmp"}));
        QVERIFY(report->Label2()->isVisible());
        QCOMPARE(report->Label2()->text(), QStringLiteral("完了！"));
        QVERIFY(!s.w.isEnabled());
        QVERIFY(s.f.Prompts().shown.isEmpty());
        // The grid still shows the source with its selection.
        QCOMPARE(s.w.State().CurrentFolder(), s.source);
        QCOMPARE(s.w.Grid()->ShownCellCount(), 3);
        QVERIFY(s.w.Grid()->Cells().IsSelected(s.CellOf("a.bmp")));

        // "閉じる" closes the report and gives the window back.
        QPointer<MsgForm> guard(report);
        report->Command1()->click();
        QTRY_VERIFY(guard.isNull());
        QVERIFY(s.w.isEnabled());

        s.w.State().ListFolder(s.destination);
        s.w.ShowListingInGrid();
        for (int i = 0; i < 2; ++i) {
            QVERIFY(s.w.Grid()->Cells().HasPicture(i));
            QVERIFY(!s.w.Grid()->Cells().IsStale(i));
        }
    }

    // A stale cell (its file changed since the thumbnail was made) is copied
    // with its row as it is: the old date, size, picture and picture size,
    // so the copy shows stale in the destination and a run makes it again.
    void copyOfStaleCellStaysStale()
    {
        FileOpsScene s;
        TestPictures::WritePicture(TestPictures::Pattern(QSize(64, 48), 4), s.source + "b.bmp");
        FileOpsScene::Picture(s.source, "c.bmp", 30);
        s.Open();
        const auto old = s.Row(s.source, "b.bmp");
        QVERIFY(old);
        QCOMPARE(old->width, 64);
        // Changed outside the program: another size, a later date.
        TestPictures::WritePicture(TestPictures::Pattern(QSize(80, 60), 4), s.source + "b.bmp");
        QFile b(s.source + "b.bmp");
        QVERIFY(b.open(QIODevice::ReadWrite));
        QVERIFY(b.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        b.close();
        s.Open(false);
        const int cell = s.CellOf("b.bmp");
        QVERIFY(s.w.Grid()->Cells().HasPicture(cell));
        QVERIFY(s.w.Grid()->Cells().IsStale(cell));
        s.Select({"b.bmp", "c.bmp"});

        QVERIFY(s.files.Transfer().CopyFiles(s.source, s.destination));

        QVERIFY(s.f.Prompts().shown.isEmpty());
        const auto copy = s.Row(s.destination, "b.bmp");
        QVERIFY(copy);
        QCOMPARE(copy->dateText, old->dateText);
        QCOMPARE(copy->size, old->size);
        QCOMPARE(copy->width, 64);
        QCOMPARE(copy->height, 48);
        QCOMPARE(copy->picture, old->picture);
        QCOMPARE(s.RowNames(s.destination), QStringList({"b.bmp", "c.bmp"}));
        s.w.State().ListFolder(s.destination);
        s.w.ShowListingInGrid();
        QVERIFY(s.w.Grid()->Cells().HasPicture(s.CellOf("b.bmp")));
        QVERIFY(s.w.Grid()->Cells().IsStale(s.CellOf("b.bmp")));
        QVERIFY(!s.w.Grid()->Cells().IsStale(s.CellOf("c.bmp")));
    }

    // A move takes the files and their rows (same FileID) to the destination,
    // marks the moved lines " ", and the grid shows the source without them.
    void moveRelinksRowsAndRebuildsGrid()
    {
        FileOpsScene s;
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            FileOpsScene::Picture(s.source, n, 30 + int(n[0]));
        s.Open();
        const QByteArray bBytes = FileOpsScene::Bytes(s.source + "b.bmp");
        const qint64 aId = s.Row(s.source, "a.bmp")->fileId;
        const qint64 bId = s.Row(s.source, "b.bmp")->fileId;
        s.Select({"a.bmp", "b.bmp"});

        QVERIFY(s.files.Transfer().MoveFiles(s.source, s.destination));

        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"c.bmp"}));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"a.bmp", "b.bmp"}));
        QCOMPARE(FileOpsScene::Bytes(s.destination + "b.bmp"), bBytes);
        QCOMPARE(s.Row(s.destination, "a.bmp")->fileId, aId);
        QCOMPARE(s.Row(s.destination, "b.bmp")->fileId, bId);
        QCOMPARE(s.RowNames(s.source), QStringList({"c.bmp"}));
        MsgForm* report = s.files.Transfer().Report();
        QCOMPARE(report->windowTitle(), QStringLiteral("ファイルの移動"));
        QCOMPARE(Lines(report->List1()), QStringList({" ", " "}));
        QCOMPARE(Lines(report->List2()), QStringList({"a.bmp", "b.bmp"}));
        QVERIFY(report->Label2()->isVisible());
        QCOMPARE(s.ShownNames(), QStringList({"c.bmp"}));
        QCOMPARE(s.w.Grid()->ShownCellCount(), 1);
        QVERIFY(s.w.Grid()->Cells().HasPicture(0));
    }

    // A file at the target path brings the question; No leaves it (and, in a
    // move, its line and its source) while the others go on; Yes replaces it.
    void clashAsksBeforeReplacing_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("yes");
        QTest::newRow("copy, No") << false << false;
        QTest::newRow("copy, Yes") << false << true;
        QTest::newRow("move, No") << true << false;
        QTest::newRow("move, Yes") << true << true;
    }
    void clashAsksBeforeReplacing()
    {
        QFETCH(bool, move);
        QFETCH(bool, yes);
        FileOpsScene s;
        for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
            FileOpsScene::Picture(s.source, n, 30 + int(n[0]));
        FileOpsScene::Picture(s.destination, "b.bmp", 12);
        // The old b.bmp is catalogued in the destination too.
        s.w.State().ListFolder(s.destination);
        s.w.ShowListingInGrid();
        s.w.Menus().Action("ThumbSakusei")->trigger();
        const QByteArray oldB = FileOpsScene::Bytes(s.destination + "b.bmp");
        const QByteArray newB = FileOpsScene::Bytes(s.source + "b.bmp");
        s.Open();
        const qint64 bId = s.Row(s.source, "b.bmp")->fileId;
        s.Select({"a.bmp", "b.bmp", "c.bmp"});
        s.f.Prompts().PlanAnswer(yes ? Prompter::Answer::Yes : Prompter::Answer::No);

        QVERIFY(s.files.Transfer().Run(move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy, s.source,
                                       s.destination));

        QCOMPARE(s.f.Prompts().shown.size(), 1);
        const auto& q = s.f.Prompts().shown[0];
        QVERIFY(q.question);
        QCOMPARE(q.icon, Prompter::Icon::Exclamation);
        QCOMPARE(q.text, QStringLiteral("b.bmp\r") +
                             (move ? QStringLiteral("が移動先ディレクトリに存在します。")
                                   : QStringLiteral("がコピー先ディレクトリに存在します。")) +
                             QStringLiteral("\r上書きしますか？"));
        QCOMPARE(FileOpsScene::Bytes(s.destination + "b.bmp"), yes ? newB : oldB);
        MsgForm* report = s.files.Transfer().Report();
        QCOMPARE(Lines(report->List2()),
                 yes ? QStringList({"a.bmp", "b.bmp", "c.bmp"}) : QStringList({"a.bmp", "c.bmp"}));
        QVERIFY(report->Label2()->isVisible());
        // One row per file name in the destination, and it describes the file there.
        QCOMPARE(s.RowNames(s.destination), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        QCOMPARE(s.Row(s.destination, "b.bmp")->size, QFileInfo(s.destination + "b.bmp").size());
        if (move) {
            QCOMPARE(Lines(report->List1()),
                     yes ? QStringList({" ", " ", " "}) : QStringList({" ", "b.bmp", " "}));
            QCOMPARE(FileOpsScene::Entries(s.source), yes ? QStringList() : QStringList({"b.bmp"}));
            QCOMPARE(s.ShownNames(), yes ? QStringList() : QStringList({"b.bmp"}));
            if (yes)
                QCOMPARE(s.Row(s.destination, "b.bmp")->fileId, bId);
            else
                QCOMPARE(s.Row(s.source, "b.bmp")->fileId, bId);
        } else {
            QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        }
    }

    // On a file system that tells letter cases apart a name in another case
    // is another file: no question, two files.
    void otherLetterCaseIsAnotherFile()
    {
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp", 30);
        FileOpsScene::Picture(s.destination, "A.bmp", 20);
        s.Open(false);
        s.Select({"a.bmp"});
        QVERIFY(s.files.Transfer().CopyFiles(s.source, s.destination));
        QVERIFY(s.f.Prompts().shown.isEmpty());
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"A.bmp", "a.bmp"}));
    }

    // A cell without a thumbnail: the file is copied or moved, the catalog is
    // not touched for it.
    void cellWithoutThumbnailLeavesCatalog_data()
    {
        QTest::addColumn<bool>("move");
        QTest::newRow("copy") << false;
        QTest::newRow("move") << true;
    }
    void cellWithoutThumbnailLeavesCatalog()
    {
        QFETCH(bool, move);
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        s.Open(false);
        s.Select({"a.bmp"});
        QVERIFY(s.files.Transfer().Run(move ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy, s.source,
                                       s.destination));
        QVERIFY(QFile::exists(s.destination + "a.bmp"));
        QCOMPARE(QFile::exists(s.source + "a.bmp"), !move);
        QCOMPARE(CatalogFixture::AllRows(s.f.CatalogPath()), QStringList());
        QVERIFY(!CatalogFixture::AllFolders(s.f.CatalogPath()).contains(s.destination));
    }

    // Nothing selected: the run lists nothing and copies nothing.
    void noSelectionCopiesNothing()
    {
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        s.Open(false);
        QVERIFY(s.files.Transfer().CopyFiles(s.source, s.destination));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList());
    }

    // The menu commands take the destination from the chooser, typed with or
    // without the trailing '/', and give the window back when the run returns.
    // A destination typed with a doubled '/' or "." and ".." parts is used
    // cleaned: the rows are filed under the folder's one path.
    void menuCommandsAskTheChooser_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("ending"); // typed after the destination without its '/'
        QTest::newRow("copy, no slash") << "FileCopyTo"
                                        << "";
        QTest::newRow("copy, slash") << "FileCopyTo"
                                     << "/";
        QTest::newRow("move, no slash") << "FileMoveTo"
                                        << "";
        QTest::newRow("copy, doubled slash") << "FileCopyTo"
                                             << "//";
        QTest::newRow("move, dot part") << "FileMoveTo"
                                        << "/./";
        QTest::newRow("copy, dot-dot part") << "FileCopyTo"
                                            << "/../dst";
    }
    void menuCommandsAskTheChooser()
    {
        QFETCH(QString, command);
        QFETCH(QString, ending);
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        FileOpsScene::Picture(s.source, "b.bmp", 50);
        s.Open();
        s.Select({"b.bmp"});
        QString typed = s.destination;
        typed.chop(1);
        typed += ending;
        AnswerChooserLater(typed);
        s.w.Menus().Action(command)->trigger();
        const bool move = command == "FileMoveTo";
        QCOMPARE(TheSelectDir()->windowTitle(),
                 move ? QStringLiteral("ファイルの移動") : QStringLiteral("ファイルのコピー"));
        QCOMPARE(TheSelectDir()->Label2()->text(),
                 move ? QStringLiteral("移動先 ディレクトリ を入力して下さい。")
                      : QStringLiteral("コピー先 ディレクトリ を入力して下さい。"));
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"b.bmp"}));
        QCOMPARE(s.RowNames(s.destination), QStringList({"b.bmp"}));
        for (const QString& folder : CatalogFixture::AllFolders(s.f.CatalogPath()))
            QVERIFY2(folder == s.source || folder == s.destination, qPrintable(folder));
        QCOMPARE(s.files.Transfer().Report()->Label5()->text(), s.destination);
        QVERIFY(s.files.Transfer().Report()->Label2()->isVisible());
        QVERIFY(s.w.isEnabled());
        QVERIFY(s.f.Prompts().shown.isEmpty());
    }

    // A cancelled (or closed) chooser: nothing copied, no report window. No
    // selection: the chooser does not even open.
    void cancelledChooserOrNoSelectionDoesNothing_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("ｷｬﾝｾﾙ") << 0;
        QTest::newRow("close box") << 1;
        QTest::newRow("no selection") << 2;
    }
    void cancelledChooserOrNoSelectionDoesNothing()
    {
        QFETCH(int, how);
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        s.Open(false);
        if (how == 0)
            CancelChooserLater();
        else if (how == 1)
            CloseChooserLater();
        else
            AnswerChooserLater(s.destination);
        if (how != 2)
            s.Select({"a.bmp"});
        s.w.Menus().Action("FileCopyTo")->trigger();
        QVERIFY(s.files.Transfer().Report() == nullptr);
        QCOMPARE(FileOpsScene::Entries(s.destination), QStringList());
        QVERIFY(s.w.isEnabled());
        if (how == 2) {
            QVERIFY(!TheSelectDir()->isVisible());
            // The answer waiting for a chooser is not used up.
            s.Select({"a.bmp"});
            s.w.Menus().Action("FileCopyTo")->trigger();
            QCOMPARE(FileOpsScene::Entries(s.destination), QStringList({"a.bmp"}));
        }
    }

    // Cells dropped on a tree folder: the run happens, and the window stays
    // disabled until the report window is closed (by its close box too).
    void dropKeepsWindowDisabledUntilReportCloses()
    {
        FileOpsScene s;
        FileOpsScene::Picture(s.source, "a.bmp");
        s.Open(false);
        s.Select({"a.bmp"});
        s.files.DropCells(s.source, s.destination, true);
        QVERIFY(QFile::exists(s.destination + "a.bmp"));
        QVERIFY(!s.w.isEnabled());
        QPointer<MsgForm> report(s.files.Transfer().Report());
        QVERIFY(report && report->isVisible());
        report->close();
        QTRY_VERIFY(report.isNull());
        QVERIFY(s.w.isEnabled());
    }
};

QTEST_MAIN(TestFileCopy)
#include "tst_filecopy.moc"
