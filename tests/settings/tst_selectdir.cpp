/*
 * Checks the folder chooser, mostly through ChooseFolder, which shows the single dialog behind
 * TheSelectDir and waits for it to be answered. Since that call blocks, each answer or look at the
 * open dialog is set up beforehand and runs from a timer in the event loop. The remaining cases
 * work on the dialog directly, by SetDirPath and its controls. Around each case a scripted
 * prompter takes the messages and the dialog is deleted, so that no folder or listing carries
 * over, while the test folder stays for the whole run.
 */
#include "ChooserAnswers.h"
#include "TestEnv.h"
#include "platform/Prompter.h"
#include "settings/SelectDir.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <sys/mount.h>

namespace {

// Matches the whole text and gives null when nothing does, which the cases use to show that an
// entry is absent.
QListWidgetItem* ItemNamed(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found.first();
}

// Runs step once, the first time the chooser is seen visible.
void WhenShown(std::function<void(SelectDir*)> step)
{
    // Without a parent and on the heap, because this function returns before the chooser is shown.
    // The timer removes itself after its one use.
    auto* timer = new QTimer;
    timer->setInterval(1);
    // Timer and step are captured by value, since the locals are gone when this runs. What step
    // itself refers to must live until the chooser is closed.
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        SelectDir* d = TheSelectDir();
        if (!d->isVisible())
            return;
        // Stopped before step runs, because step may click buttons or enter an event loop, and
        // another tick would then run it twice.
        timer->stop();
        timer->deleteLater();
        step(d);
    });
    timer->start();
}

// The texts in row order, so a comparison covers the sorting and the place of ".." too.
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
    // Runs before each data row as well as each case. The folders and the file may exist from the
    // row before; making them again does no harm.
    void init()
    {
        // A fresh prompter, so that messages of an earlier row are not counted in this one.
        prompter_ = ScriptedPrompter();
        SetPrompter(&prompter_);
        QDir().mkpath(env_.Work() + QStringLiteral("/dest/inner"));
        QFile f(env_.Work() + QStringLiteral("/file.jpg"));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    void cleanup()
    {
        // Taken back before the dialog is deleted and before the member it points to ends.
        SetPrompter(nullptr);
        delete TheSelectDir();
    }

    // The answer is the folder's path cleaned: one '/' between parts, no "."
    // or ".." parts, the trailing '/' kept when typed.
    void answer_data()
    {
        // WORK stands for the test folder and is filled in by answer(); a row without it is used
        // as it is.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("cleaned"); // empty: as typed
        QTest::newRow("folder") << QStringLiteral("WORK/dest") << true << QString();
        QTest::newRow("folder with slash") << QStringLiteral("WORK/dest/") << true << QString();
        QTest::newRow("root") << QStringLiteral("/") << true << QString();
        QTest::newRow("doubled slashes")
            << QStringLiteral("WORK//dest//") << true << QStringLiteral("WORK/dest/");
        QTest::newRow("dot parts") << QStringLiteral("WORK/./dest/./") << true
                                   << QStringLiteral("WORK/dest/");
        QTest::newRow("dot-dot part")
            << QStringLiteral("WORK/dest/inner/..") << true << QStringLiteral("WORK/dest");
        QTest::newRow("root, doubled") << QStringLiteral("//") << true << QStringLiteral("/");
        QTest::newRow("file") << QStringLiteral("WORK/file.jpg") << false << QString();
        QTest::newRow("pattern") << QStringLiteral("WORK/de*") << false << QString();
        QTest::newRow("nothing there") << QStringLiteral("WORK/missing") << false << QString();
        // Cleaned first, this would become WORK/dest, which exists. It must still be refused, so
        // looking at the cleaned path alone is not enough.
        QTest::newRow("nothing there, then ..")
            << QStringLiteral("WORK/missing/../dest") << false << QString();
        QTest::newRow("relative") << QStringLiteral("dest") << false << QString();
        QTest::newRow("empty") << QString() << false << QString();
    }
    void answer()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accepted);
        QFETCH(QString, cleaned);
        typed.replace(QStringLiteral("WORK"), env_.Work());
        // typed has to be filled in first, because a row with nothing in cleaned expects exactly
        // that text back.
        cleaned = cleaned.isEmpty() ? typed : cleaned.replace(QStringLiteral("WORK"), env_.Work());
        QWidget caller;
        caller.show();
        bool callerDisabledWhileWaiting = false;
        // Runs only once ChooseFolder waits in its event loop. It is queued ahead of the answer,
        // so that it looks while the caller is still disabled.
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
            QCOMPARE(answer, std::optional<QString>(cleaned));
            // 2 stands for an accepted folder. A refused one leaves 1, the same as a cancelled
            // chooser, and differs from it only by the message.
            QCOMPARE(ChooserResult(), 2);
            QVERIFY(prompter_.shown.isEmpty());
        } else {
            QVERIFY(!answer);
            QCOMPARE(ChooserResult(), 1);
            QCOMPARE(prompter_.Texts(), QStringList{QStringLiteral("ﾃﾞｨﾚｸﾄﾘが存在しません。")});
            QCOMPARE(prompter_.shown.first().title, QString());
            QCOMPARE(prompter_.shown.first().icon, Prompter::Icon::Exclamation);
        }
        QVERIFY(!TheSelectDir()->isVisible());
    }

    // While it waits the chooser is a dialog of its caller's window (for the
    // window system: no task bar entry of its own), and usable although the
    // caller is disabled; afterwards it belongs to no window.
    void dialogOfItsCaller()
    {
        QWidget caller;
        caller.show();
        // The window handle exists only once the widget has its native window, so it is read after
        // the window is up.
        QVERIFY(QTest::qWaitForWindowExposed(&caller));
        QWindow* callerWindow = caller.windowHandle();
        QWindow* seen = nullptr;
        bool enabled = false;
        // Looked at once it shows, then answered.
        WhenShown([&](SelectDir* d) {
            // Has to be read while the chooser is open, since the link to the caller's window is
            // gone when ChooseFolder returns.
            seen = d->windowHandle() ? d->windowHandle()->transientParent() : nullptr;
            enabled = d->isEnabled() && d->Command1()->isEnabled();
            d->Text1()->setText(env_.Work());
            d->Command1()->click();
        });
        const std::optional<QString> answer =
            ChooseFolder({QStringLiteral("開始ﾌｫﾙﾀﾞ"), QString(), QString(), {&caller}});
        QCOMPARE(answer, std::optional<QString>(env_.Work()));
        QCOMPARE(seen, callerWindow);
        QVERIFY(enabled);
        QVERIFY(!TheSelectDir()->isVisible());
        // The hidden chooser is kept for the next use and outlives this caller, so it must not
        // stay tied to the caller's window.
        QVERIFY(TheSelectDir()->windowHandle()->transientParent() == nullptr);
    }

    // The answer line keeps its selection, shown, while the focus is on the
    // folder list or a button of the chooser.
    void answerKeepsItsSelection()
    {
        SelectDir* dialog = TheSelectDir();
        dialog->SetDirPath(env_.Work());
        dialog->show();
        dialog->activateWindow();
        // A widget gets the keyboard focus only in the active window, so the focus steps below
        // would mean nothing before this.
        QVERIFY(QTest::qWaitForWindowActive(dialog));
        dialog->Text1()->setFocus(Qt::OtherFocusReason);
        dialog->Text1()->selectAll();
        QCOMPARE(dialog->Text1()->selectedText(), env_.Work());
        // A plain QLineEdit drops its selection when the focus leaves by Tab or by mouse; both
        // ways out are tried.
        dialog->Dir1()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(dialog->Dir1()->hasFocus());
        QCOMPARE(dialog->Text1()->selectedText(), env_.Work());
        dialog->Command2()->setFocus(Qt::MouseFocusReason);
        QCOMPARE(dialog->Text1()->selectedText(), env_.Work());
        // Typing over it when the focus is back replaces the whole line.
        dialog->Text1()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(dialog->Text1(), QStringLiteral("/"));
        QCOMPARE(dialog->Text1()->text(), QStringLiteral("/"));
        dialog->hide();
    }

    // A volume mounted while the program runs is in the volume list the next
    // time the chooser is shown.
    void volumeMountedLaterIsListed()
    {
        // The dialog is made before the mount, so its list starts without the new volume.
        SelectDir* dialog = TheSelectDir();
        const QString at = env_.Work() + QStringLiteral("/stick");
        QVERIFY(QDir().mkpath(at));
        QStringList before;
        for (int i = 0; i < dialog->Drive1()->count(); ++i)
            before << dialog->Drive1()->itemText(i);
        QVERIFY(!before.contains(at + QLatin1Char('/')));
        // Mounting needs rights that the user running the test may lack; the case is then skipped,
        // not failed.
        if (::mount("tmpfs", QFile::encodeName(at).constData(), "tmpfs", 0, "size=1m") != 0)
            QSKIP("no tmpfs can be mounted here");
        QStringList listed;
        // The list is copied while the chooser is open, to catch what the user would see at that
        // moment.
        WhenShown([&](SelectDir* d) {
            for (int i = 0; i < d->Drive1()->count(); ++i)
                listed << d->Drive1()->itemText(i);
        });
        AnswerChooserLater(at);
        const std::optional<QString> answer = ChooseFolder({});
        ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
        // Compared only after the unmount: a failed check returns at once and would leave the
        // volume mounted.
        QCOMPARE(answer, std::optional<QString>(at));
        // The volume list writes its folders with a closing '/', while the answer comes back as
        // typed, without one.
        QVERIFY2(listed.contains(at + QLatin1Char('/')), qPrintable(listed.join(QLatin1Char(','))));
        // Still the same dialog, so the volume was added to an existing list and not found by a
        // new chooser.
        QCOMPARE(TheSelectDir(), dialog);
    }

    void cancelAndCloseBox()
    {
        CancelChooserLater();
        QVERIFY(!ChooseFolder({}));
        QCOMPARE(ChooserResult(), 1);
        SelectDir* before = TheSelectDir();
        // Becomes null when the dialog is destroyed. Comparing plain pointers could mislead, as a
        // new dialog may get the old address.
        QPointer<SelectDir> watched(before);
        CloseChooserLater();
        QVERIFY(!ChooseFolder({}));
        QCOMPARE(ChooserResult(), 1);
        // The close box ends the dialog, which Cancel only hides. The deletion may wait for the
        // event loop, hence the retry.
        QTRY_VERIFY(!watched);
        // Asking again after that gives a new chooser.
        QVERIFY(TheSelectDir() != nullptr);
    }

    void nextUseShowsLastFolder()
    {
        SelectDir* dialog = TheSelectDir();
        dialog->SetDirPath(env_.Work());
        QListWidgetItem* dest = ItemNamed(dialog->Dir1(), QStringLiteral("dest"));
        QVERIFY(dest);
        // The signal is emitted directly, so the case does not depend on whether the desktop opens
        // items by one click or two. The list is refilled by it, and dest is not used afterwards.
        emit dialog->Dir1()->itemActivated(dest);
        const QString chosen = env_.Work() + QStringLiteral("/dest");
        QCOMPARE(dialog->Text1()->text(), chosen);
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
        dialog->SetDirPath(env_.Work() + QStringLiteral("/"));
        // SetDirPath drops the closing '/', although a typed answer keeps it.
        QCOMPARE(dialog->DirPath(), env_.Work());
        QVERIFY(ItemNamed(dialog->Dir1(), QStringLiteral("dest")));
        QVERIFY(!ItemNamed(dialog->Dir1(), QStringLiteral("file.jpg")));
        QCOMPARE(Texts(dialog->File1()), QStringList{QStringLiteral("file.jpg")});
        emit dialog->Dir1()->itemActivated(ItemNamed(dialog->Dir1(), QStringLiteral("..")));
        // Opening ".." leads to the parent folder itself, not to a path with ".." at its end.
        QCOMPARE(dialog->DirPath(), QFileInfo(env_.Work()).path());
        dialog->SetDirPath(QStringLiteral("/"));
        QCOMPARE(dialog->Text1()->text(), QStringLiteral("/"));
        // The root has no parent, so ".." must not be offered there.
        QVERIFY(!ItemNamed(dialog->Dir1(), QStringLiteral("..")));
    }

private:
    // One test folder for all cases, so each must leave dest, inner and file.jpg as init() makes
    // them.
    TestEnv env_;
    ScriptedPrompter prompter_;
};

QTEST_MAIN(TestSelectDir)
#include "tst_selectdir.moc"
