/*
 * Runs the folder chooser as its callers do: ChooseFolder blocks until the dialog is answered, so
 * each answer is queued beforehand through the helpers of ChooserAnswers.h. One dialog is shared
 * through TheSelectDir() and keeps its folder between uses, which some tests rely on and cleanup()
 * undoes. Messages go to a scripted prompter, where they can be counted and read without stopping
 * the test.
 */
#include "ChooserAnswers.h"
#include "TestEnv.h"
#include "platform/Prompter.h"
#include "settings/SelectDir.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

namespace {

// Gives null when no entry has exactly this text, which the tests use to show that one is absent.
// The item belongs to the list and is gone once the list is filled anew.
QListWidgetItem* ItemNamed(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

QStringList Texts(QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class TestSelectDir : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each test and each data row. The prompter is replaced by a fresh one so that
    // messages of an earlier row are not counted; the folders stay from row to row, which mkpath()
    // accepts.
    void init()
    {
        prompter_ = ScriptedPrompter();
        SetPrompter(&prompter_);
        QDir().mkpath(env_.Work() + QStringLiteral("/dest/inner"));
        QFile f(env_.Work() + QStringLiteral("/file.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void cleanup()
    {
        // The global prompter pointer is cleared after use, and the shared dialog is deleted so
        // that its last folder does not become the start of the next test.
        SetPrompter(nullptr);
        delete TheSelectDir();
    }

    void answer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("folder") << QStringLiteral("WORK/dest") << true;
        QTest::newRow("folder with slash") << QStringLiteral("WORK/dest/") << true;
        QTest::newRow("root") << QStringLiteral("/") << true;
        QTest::newRow("file") << QStringLiteral("WORK/file.jpg") << false;
        // A wildcard is not expanded, although "de*" would match the existing folder "dest".
        QTest::newRow("pattern") << QStringLiteral("WORK/de*") << false;
        QTest::newRow("nothing there") << QStringLiteral("WORK/missing") << false;
        QTest::newRow("relative") << QStringLiteral("dest") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void answer()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        // The rows say WORK in place of the temporary folder, whose path is known only at run
        // time.
        typed.replace(QStringLiteral("WORK"), env_.Work());
        QWidget caller;
        caller.show();
        bool callerDisabledWhileWaiting = false;
        // Queued before the answer, this fires in the event loop that ChooseFolder runs, the only
        // time at which the caller can be seen disabled.
        QTimer::singleShot(0, [&] { callerDisabledWhileWaiting = !caller.isEnabled(); });
        AnswerChooserLater(typed);
        const std::optional<QString> answer =
            ChooseFolder({QStringLiteral("ファイルのコピー"),
                          QString(),
                          QStringLiteral("コピー先 ディレクトリ を入力して下さい。"),
                          {&caller}});
        QVERIFY(callerDisabledWhileWaiting);
        QVERIFY(caller.isEnabled());
        QCOMPARE(TheSelectDir()->windowTitle(), QStringLiteral("ファイルのコピー"));
        QCOMPARE(TheSelectDir()->Label2()->text(),
                 QStringLiteral("コピー先 ディレクトリ を入力して下さい。"));
        if (accepted) {
            // The text comes back as typed: a '/' at the end is neither added nor removed, so
            // callers must settle that themselves.
            QCOMPARE(answer, std::optional<QString>(typed));
            QCOMPARE(ChooserResult(), 2);
            QVERIFY(prompter_.shown.isEmpty());
        } else {
            // A refused text ends the dialog after one message instead of letting the user try
            // again, and the result is the same 1 as for a cancel.
            QVERIFY(!answer);
            QCOMPARE(ChooserResult(), 1);
            QCOMPARE(prompter_.Texts(), QStringList{QStringLiteral("ﾃﾞｨﾚｸﾄﾘが存在しません。")});
            QCOMPARE(prompter_.shown.first().title, QString());
            QCOMPARE(prompter_.shown.first().icon, Prompter::Icon::Exclamation);
        }
        QVERIFY(!TheSelectDir()->isVisible());
    }

    void cancelAndCloseBox()
    {
        CancelChooserLater();
        QVERIFY(!ChooseFolder({}));
        QCOMPARE(ChooserResult(), 1);
        SelectDir* before = TheSelectDir();
        QPointer<SelectDir> watched(before);
        CloseChooserLater();
        QVERIFY(!ChooseFolder({}));
        QCOMPARE(ChooserResult(), 1);
        // The close box destroys the dialog, but the deletion may wait for the event loop, so this
        // keeps processing events until the guarded pointer is null. The next TheSelectDir() then
        // has to make a new dialog.
        QTRY_VERIFY(!watched);
        QVERIFY(TheSelectDir() != nullptr);
    }

    void nextUseShowsLastFolder()
    {
        SelectDir* dialog = TheSelectDir();
        dialog->SetDirPath(env_.Work());
        QListWidgetItem* dest = ItemNamed(dialog->Dir1(), QStringLiteral("dest"));
        QVERIFY(dest);
        // Emitting the signal stands in for a double click on the entry.
        emit dialog->Dir1()->itemActivated(dest);
        const QString chosen = env_.Work() + QStringLiteral("/dest");
        QCOMPARE(dialog->Text1()->text(), chosen);
        // The whole list is compared, so the parent entry has to come first and nothing of the old
        // folder may remain.
        QCOMPARE(Texts(dialog->Dir1()), (QStringList{QStringLiteral(".."), QStringLiteral("inner")}));
        AnswerChooserLater(chosen);
        QCOMPARE(ChooseFolder({}), std::optional<QString>(chosen));
        // Hidden, not ended: the second use starts where the first one ended.
        QCOMPARE(TheSelectDir(), dialog);
        QCOMPARE(dialog->DirPath(), chosen);
        QCOMPARE(dialog->Text1()->text(), chosen);
    }

    void foldersAndFiles()
    {
        SelectDir* dialog = TheSelectDir();
        // A '/' at the end is dropped, so DirPath() has one spelling for a folder.
        dialog->SetDirPath(env_.Work() + QStringLiteral("/"));
        QCOMPARE(dialog->DirPath(), env_.Work());
        QVERIFY(ItemNamed(dialog->Dir1(), QStringLiteral("dest")));
        QVERIFY(!ItemNamed(dialog->Dir1(), QStringLiteral("file.jpg")));
        QCOMPARE(Texts(dialog->File1()), QStringList{QStringLiteral("file.jpg")});
        emit dialog->Dir1()->itemActivated(ItemNamed(dialog->Dir1(), QStringLiteral("..")));
        QCOMPARE(dialog->DirPath(), QFileInfo(env_.Work()).path());
        dialog->SetDirPath(QStringLiteral("/"));
        QCOMPARE(dialog->Text1()->text(), QStringLiteral("/"));
        // The root has no parent, so the entry that leads upwards must be missing there.
        QVERIFY(!ItemNamed(dialog->Dir1(), QStringLiteral("..")));
    }

private:
    TestEnv env_;
    ScriptedPrompter prompter_;
};

QTEST_MAIN(TestSelectDir)
#include "tst_selectdir.moc"
