#include "FileOpsScene.h"
#include "app/PanelBar.h"
#include "platform/Error.h"

#include <QtTest>
#include <cerrno>

namespace {

void Trigger(FileSelect& w, const char* name)
{
    QAction* a = w.Menus().Action(QLatin1String(name));
    QVERIFY(a && a->isEnabled());
    a->trigger();
}

// Three pictures a, b, c in the source folder, shown with thumbnails.
void ThreePictures(FileOpsScene& s, bool thumbnails = true)
{
    for (const char* n : {"a.bmp", "b.bmp", "c.bmp"})
        FileOpsScene::Picture(s.source, n, 30 + int(n[0]));
    s.Open(thumbnails);
}

} // namespace

// Deleting and renaming the selected cells' files, with the grid and the
// catalog after it.
class TestFileDelete : public QObject
{
    Q_OBJECT

private slots:
    void nothingSelectedDoesNothing()
    {
        FileOpsScene s;
        ThreePictures(s, false);
        Trigger(s.w, "FileSakujyo");
        Trigger(s.w, "FileNameHenkou");
        QVERIFY(s.f.Prompts().shown.isEmpty());
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
    }

    // Cancel deletes nothing; OK deletes the selected files for good, the
    // grid shows the rest and their rows go with the orphan purge.
    void deleteAsksThenDeletes_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Cancel") << false;
        QTest::newRow("OK") << true;
    }
    void deleteAsksThenDeletes()
    {
        QFETCH(bool, ok);
        FileOpsScene s;
        ThreePictures(s);
        s.Select({"a.bmp", "c.bmp"});
        s.f.Prompts().PlanAnswer(ok ? Prompter::Answer::Ok : Prompter::Answer::Cancel);
        Trigger(s.w, "FileSakujyo");

        QCOMPARE(s.f.Prompts().shown.size(), 1);
        const auto& q = s.f.Prompts().shown[0];
        QCOMPARE(q.text, QStringLiteral("ファイルを削除しますか？ \r\r"));
        QCOMPARE(q.title, QStringLiteral("ファイル削除"));
        QCOMPARE(q.icon, Prompter::Icon::Question);
        QCOMPARE(s.w.StatusBar1()->Text(2), QString());
        const QStringList left = ok ? QStringList({"b.bmp"}) : QStringList({"a.bmp", "b.bmp", "c.bmp"});
        QCOMPARE(FileOpsScene::Entries(s.source), left);
        QCOMPARE(s.ShownNames(), left);
        QCOMPARE(s.RowNames(s.source), left);
        QVERIFY(FileOpsScene::Entries(s.f.Env().Home() + "/.local/share/Trash/files").isEmpty());
        if (ok)
            QVERIFY(s.w.Grid()->Cells().HasPicture(0));
    }

    // A delete that fails ends the command: the files after it stay, and the
    // grid is not refreshed.
    void deleteFailureEndsCommand()
    {
        FileOpsScene s;
        ThreePictures(s);
        s.Select({"a.bmp", "c.bmp"});
        QVERIFY(QFile::remove(s.source + "a.bmp"));
        s.f.Prompts().PlanAnswer(Prompter::Answer::Ok);
        Trigger(s.w, "FileSakujyo");
        QCOMPARE(s.f.Prompts().Texts().last(), QStringLiteral("ﾌｧｲﾙ削除  ") + SystemErrorText(ENOENT));
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"b.bmp", "c.bmp"}));
        QCOMPARE(s.w.Grid()->ShownCellCount(), 3);
        QCOMPARE(s.w.StatusBar1()->Text(2), QString());
    }

    // Three selected cells give three prompts in cell order, each naming its
    // file; an empty answer keeps the name; the others are renamed with their
    // entry, caption and catalog row (same FileID), and every cell asked is
    // deselected. The renamed cell keeps its thumbnail, also when shown again.
    void renameAsksEachCellInOrder()
    {
        FileOpsScene s;
        ThreePictures(s);
        const qint64 aId = s.Row(s.source, "a.bmp")->fileId;
        const qint64 cId = s.Row(s.source, "c.bmp")->fileId;
        s.Select({"a.bmp", "b.bmp", "c.bmp"});
        s.f.Prompts().PlanInput(QStringLiteral("x.bmp"));
        s.f.Prompts().PlanInput(std::nullopt);
        s.f.Prompts().PlanInput(QStringLiteral("C.bmp"));
        Trigger(s.w, "FileNameHenkou");

        QCOMPARE(s.f.Prompts().shown.size(), 3);
        const char* asked[] = {"a.bmp", "b.bmp", "c.bmp"};
        for (int k = 0; k < 3; ++k) {
            QCOMPARE(s.f.Prompts().shown[k].title, QStringLiteral("ファイル名変更"));
            QCOMPARE(s.f.Prompts().shown[k].text.section(QLatin1Char('\r'), 0, 0),
                     QString::fromLatin1(asked[k]));
        }
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"C.bmp", "b.bmp", "x.bmp"}));
        const FolderListing& listing = s.w.State().Listing();
        QCOMPARE(listing[0].fileName, QStringLiteral("x.bmp"));
        QCOMPARE(listing.FullPath(0), s.source + "x.bmp");
        QCOMPARE(listing[2].fileName, QStringLiteral("C.bmp"));
        QVERIFY(s.w.Grid()->CaptionText(0).contains("x.bmp"));
        for (int i = 0; i < 3; ++i)
            QVERIFY(!s.w.Grid()->Cells().IsSelected(i));
        QCOMPARE(s.Row(s.source, "x.bmp")->fileId, aId);
        QCOMPARE(s.Row(s.source, "C.bmp")->fileId, cId);
        QCOMPARE(s.RowNames(s.source), QStringList({"C.bmp", "b.bmp", "x.bmp"}));
        QVERIFY(!s.w.Grid()->ShownPicture(0).isNull());

        s.w.State().ListFolder(s.source);
        s.w.ShowListingInGrid();
        const int x = s.CellOf("x.bmp");
        QVERIFY(s.w.Grid()->Cells().HasPicture(x));
        QVERIFY(!s.w.Grid()->Cells().IsStale(x));
    }

    // A refused character brings "名前が不正です。" and the prompt again,
    // preset with the old name (taken as it is here: no change).
    void refusedCharacterAsksAgain()
    {
        FileOpsScene s;
        ThreePictures(s, false);
        s.Select({"a.bmp"});
        s.f.Prompts().PlanInput(QStringLiteral("a:b.bmp"));
        Trigger(s.w, "FileNameHenkou");
        const QStringList texts = s.f.Prompts().Texts();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[1], QStringLiteral("名前が不正です。"));
        QCOMPARE(texts[2], texts[0]);
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        QVERIFY(!s.w.Grid()->Cells().IsSelected(0));
    }

    // A rename the file system refuses (a name too long, a name that is
    // taken) ends the command with "Rename  "; nothing is replaced, and the
    // cells not reached keep their selection.
    void refusedRenameEndsCommand_data()
    {
        QTest::addColumn<QString>("newName");
        QTest::addColumn<int>("error");
        QTest::newRow("300 characters") << QString(296, QLatin1Char('n')) + ".bmp" << ENAMETOOLONG;
        QTest::newRow("another file's name") << QStringLiteral("b.bmp") << EEXIST;
    }
    void refusedRenameEndsCommand()
    {
        QFETCH(QString, newName);
        QFETCH(int, error);
        FileOpsScene s;
        ThreePictures(s);
        const QByteArray b = FileOpsScene::Bytes(s.source + "b.bmp");
        s.Select({"a.bmp", "c.bmp"});
        s.f.Prompts().PlanInput(newName);
        Trigger(s.w, "FileNameHenkou");
        QCOMPARE(s.f.Prompts().Texts().last(), QStringLiteral("Rename  ") + SystemErrorText(error));
        QCOMPARE(s.f.Prompts().shown.size(), 2);
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        QCOMPARE(FileOpsScene::Bytes(s.source + "b.bmp"), b);
        QCOMPARE(s.RowNames(s.source), QStringList({"a.bmp", "b.bmp", "c.bmp"}));
        QVERIFY(s.w.Grid()->Cells().IsSelected(s.CellOf("c.bmp")));
        QCOMPARE(s.w.State().Listing()[s.CellOf("a.bmp")].fileName, QStringLiteral("a.bmp"));
    }

    // A file without a catalog row: only the file and the grid change.
    void renameWithoutCatalogRow()
    {
        FileOpsScene s;
        ThreePictures(s, false);
        s.Select({"b.bmp"});
        s.f.Prompts().PlanInput(QStringLiteral("y.bmp"));
        Trigger(s.w, "FileNameHenkou");
        QCOMPARE(FileOpsScene::Entries(s.source), QStringList({"a.bmp", "c.bmp", "y.bmp"}));
        QCOMPARE(s.w.State().Listing()[1].fileName, QStringLiteral("y.bmp"));
        QCOMPARE(CatalogFixture::AllRows(s.f.CatalogPath()), QStringList());
    }
};

QTEST_MAIN(TestFileDelete)
#include "tst_filedelete.moc"
