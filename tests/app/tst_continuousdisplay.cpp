/*
 * Runs the menu command RenzokuHyouji, which shows one folder after another, on a small folder
 * tree made on disk. The tests build a main window, make the tree its single volume, set the
 * current node and trigger the action; the walk is over when trigger() returns, so the checks
 * follow directly. The load callback of StateAnswers is the view into the walk: it notes the
 * folders shown, or queues a zero timer that acts while the walk is still going. Callbacks are
 * attached after the tree is prepared, so that clicks made on the way are not counted.
 */
#include "StateAnswers.h"
#include "MainWindowFixture.h"
#include "app/CatalogCommands.h"
#include "app/ContinuousDisplay.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/PanelBar.h"
#include "app/RegisteredPanel.h"
#include "browse/FolderTree.h"
#include "browse/ThumbnailGrid.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

namespace {

// root/A/A1, root/A/A2, root/B, root/C/C1, one picture in each.
QString MakeTree(TestEnv& env)
{
    const QString root = env.Work(QStringLiteral("tree"));
    for (const char* f : {"A/A1", "A/A2", "B", "C/C1"})
        if (!QDir().mkpath(root + '/' + QString::fromUtf8(f)))
            return {};
    // C itself gets no picture, only the folder C1, so the walk also meets a folder without files
    // of its own.
    for (const char* f : {"A/a.bmp", "A/A1/a1.bmp", "B/b.bmp", "C/C1/c1.bmp"})
        WritePictureFile(root + '/' + QString::fromUtf8(f));
    return root;
}

// The node of a path below the single volume ("" is the volume itself),
// clicking every node on the way so that children exist.
QTreeWidgetItem* NodeOf(FileSelect& w, const QString& relative, bool clickAncestors)
{
    QTreeWidgetItem* node = w.Tree()->topLevelItem(0);
    if (relative.isEmpty())
        return node;
    for (const QString& part : relative.split('/')) {
        // For "A/A1" this clicks the volume, then A, before looking for the next part among the
        // children. The node returned is not clicked, so a caller can still start from one that
        // was never opened. A part that is not found gives nullptr.
        if (clickAncestors)
            w.NodeClick(node);
        QTreeWidgetItem* next = nullptr;
        for (int i = 0; i < node->childCount(); ++i)
            if (node->child(i)->text(0) == part)
                next = node->child(i);
        if (!next)
            return nullptr;
        node = next;
    }
    return node;
}

// Notes the folders loaded, as paths below root. root must be set before the first load, and the
// callback holds this and w, so a Recorder must neither move nor outlive the window's use while
// attached.
struct Recorder
{
    QStringList shown;
    QString root;
    StateAnswers parts;
    void Attach(FileSelect& w)
    {
        parts.Attach(w.State());
        parts.load = [this, &w] {
            QString f = w.State().CurrentFolder();
            // With root "/t/tree", "/t/tree/A/A1/" becomes "A/A1/" and then "A/A1"; the volume's
            // own "/t/tree/" becomes "".
            f = f.mid(root.size() + 1);
            if (f.endsWith('/'))
                f.chop(1);
            shown.append(f);
        };
    }
};

// What must hold again however the walk ended: at its end, by the stop button or with an error. A
// failing check leaves only this function, so the tests call it last.
void ExpectIdle(FileSelect& w)
{
    QCOMPARE(w.cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(w.StatusBar1()->Text(2), QString());
    QVERIFY(!w.State().LongOps().StopButtonRunning());
    QVERIFY(!w.State().LongOps().RunFlag());
    QVERIFY(!w.State().LongOps().Running());
}

} // namespace

class TestContinuousDisplay : public QObject
{
    Q_OBJECT

private slots:
    void walk_data();
    void walk();
    void runningState();
    void stopButtonEndsAfterTheFolderShown();
    void folderLinkIsShownNotEntered();
    void withoutSelectedNode();
};

void TestContinuousDisplay::walk_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<bool>("clickFirst");
    QTest::addColumn<QStringList>("expected");

    // A parent comes before its children, and a whole branch before the next sibling.
    const QStringList all = {"", "A", "A/A1", "A/A2", "B", "C", "C/C1"};
    QTest::newRow("from the volume, never clicked") << "" << false << all;
    QTest::newRow("from the volume, already expanded") << "" << true << all;
    // The start only sets where the walk begins; it does not confine it to that branch. From A/A1
    // it goes on to A/A2, then climbs past A to B.
    QTest::newRow("leaf that is not the last: next sibling")
        << "A/A1" << false << QStringList({"A/A1", "A/A2", "B", "C", "C/C1"});
    QTest::newRow("last child climbs to the parent's sibling")
        << "A/A2" << false << QStringList({"A/A2", "B", "C", "C/C1"});
    QTest::newRow("the very last folder of the tree") << "C/C1" << false << QStringList("C/C1");
}

void TestContinuousDisplay::walk()
{
    QFETCH(QString, start);
    QFETCH(bool, clickFirst);
    QFETCH(QStringList, expected);
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    Recorder rec;
    rec.root = MakeTree(app.Env());
    QVERIFY(!rec.root.isEmpty());
    app.UseSingleVolume(rec.root);
    QTreeWidgetItem* node = NodeOf(w, start, true);
    QVERIFY(node);
    if (clickFirst)
        w.NodeClick(node);
    const bool wasExpanded = node->isExpanded();
    w.Tree()->setCurrentItem(node);
    rec.Attach(w);

    w.Menus().Action(QStringLiteral("RenzokuHyouji"))->trigger();

    QCOMPARE(rec.shown, expected);
    // CurrentFolder ends in a slash: root + "/" for the volume, root + "/C/C1/" for the last
    // folder.
    QCOMPARE(w.State().CurrentFolder(),
             rec.root + '/' + (expected.last().isEmpty() ? QString() : expected.last() + '/'));
    QCOMPARE(w.Tree()->currentItem()->text(0), NodeOf(w, expected.last(), false)->text(0));
    // Showing never collapses: every folder shown stays open.
    for (const QString& f : expected)
        QVERIFY2(NodeOf(w, f, false)->isExpanded(), qPrintable(f));
    QVERIFY(!wasExpanded || node->isExpanded());
    QVERIFY(app.Prompts().shown.isEmpty());
    ExpectIdle(w);
}

void TestContinuousDisplay::runningState()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString root = MakeTree(app.Env());
    QVERIFY(!root.isEmpty());
    app.UseSingleVolume(root);
    w.ShowRegisteredPanel();
    w.Tree()->setCurrentItem(w.Tree()->topLevelItem(0));
    // Raised first in the timer's lambda, where a failing check returns from the lambda alone. A
    // count of 1 after trigger() shows that the checks ran, and ran before the walk returned.
    int checks = 0;
    StateAnswers parts;
    parts.Attach(w.State());
    parts.load = [&] {
        // Seen from inside the walk, after the first folder.
        if (w.State().CurrentFolder() == root + "/A/") {
            // Queued rather than checked in the callback, so it runs when the walk next lets
            // events through, with A already loaded.
            QTimer::singleShot(0, &w, [&] {
                ++checks;
                QCOMPARE(w.cursor().shape(), Qt::BusyCursor);
                QCOMPARE(w.StatusBar1()->Text(2), QStringLiteral("連続表示中．．．"));
                QVERIFY(w.State().LongOps().StopButtonRunning());
                QVERIFY(w.State().LongOps().RunFlag());
                QVERIFY(w.Grid()->isVisibleTo(&w));
                QVERIFY(!w.Panel3()->isVisibleTo(&w));
                // Commands that would change the grid wait meanwhile.
                QVERIFY(!w.Menus().Action(QStringLiteral("ThumbDeleteRenzoku"))->isEnabled());
            });
        }
    };
    w.Menus().Action(QStringLiteral("RenzokuHyouji"))->trigger();
    QCOMPARE(checks, 1);
    QVERIFY(w.Menus().Action(QStringLiteral("ThumbDeleteRenzoku"))->isEnabled());
    ExpectIdle(w);
}

void TestContinuousDisplay::stopButtonEndsAfterTheFolderShown()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    Recorder rec;
    rec.root = MakeTree(app.Env());
    QVERIFY(!rec.root.isEmpty());
    app.UseSingleVolume(rec.root);
    w.Tree()->setCurrentItem(w.Tree()->topLevelItem(0));
    rec.Attach(w);
    // The copy is needed because load is replaced next; calling rec.parts.load from the new
    // callback would call itself without end.
    const auto record = rec.parts.load;
    rec.parts.load = [&] {
        record();
        if (rec.shown.last() == QLatin1String("A/A1"))
            QTimer::singleShot(0, &w,
                               [&] { w.Menus().Button(QStringLiteral("btnStopProgress"))->trigger(); });
    };

    w.Menus().Action(QStringLiteral("RenzokuHyouji"))->trigger();

    // The button is pressed after A/A1 was loaded, so that folder stays shown with its one picture
    // and A/A2 is never reached.
    QCOMPARE(rec.shown, QStringList({"", "A", "A/A1"}));
    QCOMPARE(w.State().CurrentFolder(), rec.root + "/A/A1/");
    QCOMPARE(w.State().Listing().Count(), 1);
    ExpectIdle(w);
}

void TestContinuousDisplay::folderLinkIsShownNotEntered()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    Recorder rec;
    rec.root = MakeTree(app.Env());
    QVERIFY(!rec.root.isEmpty());
    // A link back to the top would make an endless walk if it were entered.
    QVERIFY(QFile::link(rec.root, rec.root + "/L"));
    app.UseSingleVolume(rec.root);
    w.Tree()->setCurrentItem(w.Tree()->topLevelItem(0));
    rec.Attach(w);

    w.Menus().Action(QStringLiteral("RenzokuHyouji"))->trigger();

    // L is shown once, as the last folder. Had it been entered, "L/A" and the rest of the tree
    // would follow it.
    QCOMPARE(rec.shown, QStringList({"", "A", "A/A1", "A/A2", "B", "C", "C/C1", "L"}));
    ExpectIdle(w);
}

void TestContinuousDisplay::withoutSelectedNode()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    app.UseSingleVolume(MakeTree(app.Env()));
    // No current node means no place to start: one message is expected, the command's name
    // followed by some description, without an icon.
    w.Tree()->setCurrentItem(nullptr);

    w.Menus().Action(QStringLiteral("RenzokuHyouji"))->trigger();

    QCOMPARE(app.Prompts().shown.size(), 1);
    QVERIFY(app.Prompts().shown[0].text.startsWith(QStringLiteral("RenzokuHyouji")));
    QVERIFY(app.Prompts().shown[0].text.size() > QStringLiteral("RenzokuHyouji").size());
    QCOMPARE(app.Prompts().shown[0].icon, Prompter::Icon::None);
    ExpectIdle(w);
}

// Supplies main(), which runs the private slots. The class is declared in this .cpp, so its moc
// output has to be included here.
QTEST_MAIN(TestContinuousDisplay)
#include "tst_continuousdisplay.moc"
