// The walks of the main window (continuous display, continuous thumbnail
// run) on a tree whose second root, the home folder, lies inside the first.
#include "StateAnswers.h"
#include "MainWindowFixture.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/ThumbnailCommands.h"
#include "browse/FolderTree.h"

#include <QAction>
#include <QDir>
#include <QtTest>

namespace {

// disk/A/A1, disk/B, disk/home/me/P: one picture in each; disk and
// disk/home/me are the tree's two roots.
QString MakeDisk(MainWindowFixture& app)
{
    const QString disk = app.Env().Work(QStringLiteral("disk"));
    for (const char* f : {"a.bmp", "A/a.bmp", "A/A1/a1.bmp", "B/b.bmp", "home/me/P/p.bmp"})
        WritePictureFile(disk + '/' + QString::fromUtf8(f));
    FolderTree* tree = app.Window().Tree();
    // The roots the window already has are replaced by two whose paths nest, and the first is made
    // current, as the commands start their walk there.
    tree->clear();
    tree->FillDrives({{disk + '/', QString(), 3}, {disk + QStringLiteral("/home/me/"), QString(), 3}});
    tree->setCurrentItem(tree->topLevelItem(0));
    return disk + '/';
}

} // namespace

class TestFolderWalk : public QObject
{
    Q_OBJECT

private slots:
    void continuousDisplayShowsTheHomeFolderNever();
    void continuousRunMakesNothingInTheHomeFolder();
};

void TestFolderWalk::continuousDisplayShowsTheHomeFolderNever()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    CatalogCommands commands(w.State(), w);
    const QString disk = MakeDisk(app);
    QStringList shown;
    StateAnswers parts;
    // Notes the current folder at each load, relative to disk. The hook has to be attached before
    // the action is triggered.
    parts.load = [&] { shown << w.State().CurrentFolder().mid(disk.size()); };
    parts.Attach(w.State());

    w.Menus().Action(QStringLiteral("RenzokuHyouji"))->trigger();

    // home/ is visited although it holds no picture, as it belongs to the first root; home/me/ and
    // home/me/P/ do not appear, being under the second.
    QCOMPARE(shown, QStringList({"", "A/", "A/A1/", "B/", "home/"}));
    QVERIFY(app.Prompts().shown.isEmpty());
    QVERIFY(!w.State().LongOps().Running());
}

void TestFolderWalk::continuousRunMakesNothingInTheHomeFolder()
{
    MainWindowFixture app;
    FileSelect& w = app.Window();
    ThumbnailCommands thumbnails(w.State(), w);
    const QString disk = MakeDisk(app);

    // The command has finished when trigger returns, so the catalog can be read at once.
    w.Menus().Action(QStringLiteral("ThumbSakuseiRenzoku"))->trigger();

    QStringList folders = CatalogFixture::AllFolders(app.CatalogPath());
    folders.sort();
    // home/ is missing here, unlike in the display test: it has no picture of its own, so nothing
    // is made for it. P does have one and is left out because of its root.
    QCOMPARE(folders, QStringList({disk, disk + "A/", disk + "A/A1/", disk + "B/"}));
    QVERIFY(!w.State().LongOps().Running());
}

QTEST_MAIN(TestFolderWalk)
#include "tst_folderwalk.moc"
