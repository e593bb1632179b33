#include "app/FileSelect.h"
#include "app/RegisteredList.h"
#include "app/RegisteredPanel.h"
#include "common/MainWindowFixture.h"
#include "common/TestPictures.h"
#include "show/RecordingRunner.h"
#include "show/ShowCommands.h"
#include "show/WallpaperSetter.h"
#include "viewer/PictureForm.h"
#include "viewer/ViewerCommands.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QTest>
#include <QTransform>

using namespace TestPictures;

namespace {

// The main window with the viewer made first and the show's commands after
// it, as the start-up makes them, on a folder of bmp pictures.
struct ShowAndViewer
{
    MainWindowFixture fx;
    QString folder;
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::unique_ptr<ViewerCommands> viewer;
    std::unique_ptr<ShowCommands> show;

    explicit ShowAndViewer(const QList<QPair<QString, QImage>>& files)
    {
        folder = fx.Env().Work(QStringLiteral("pictures")) + QLatin1Char('/');
        for (const auto& [name, picture] : files)
            WritePicture(picture, folder + name);
        viewer = std::make_unique<ViewerCommands>(fx.Window().State(), fx.Window());
        show = std::make_unique<ShowCommands>(fx.Window().State(), fx.Window(), runner, Desktop::Gnome);
        show->AttachViewer(*viewer);
        fx.Window().State().ListFolder(folder);
        fx.Window().ShowListingInGrid();
    }
    ~ShowAndViewer()
    {
        show.reset();
        viewer.reset();
    }

    FileSelect& W() { return fx.Window(); }
    PictureForm& F() { return *viewer->Form(); }
    RegisteredPanel& Panel() { return *W().Panel3(); }
    void Open(const QString& name)
    {
        for (int i = 0; i < W().State().Listing().Count(); ++i)
            if (W().State().Listing()[i].fileName == name)
                W().OpenCell(i);
    }
    void Trigger(const QString& item)
    {
        QAction* a = F().MenuAction(item);
        QVERIFY(a && a->isEnabled());
        a->trigger();
    }
    // The name of the file the viewer holds, when its caption shows it.
    QString Shown()
    {
        if (F().windowTitle() != viewer->ShownPath())
            return "caption " + F().windowTitle() + " for " + viewer->ShownPath();
        return QFileInfo(viewer->ShownPath()).fileName();
    }
};

// A double-click as a window system delivers it: a click, then a press
// followed by the double-click event and the release. QTest's own double
// click leaves out the second press, which item views wait for.
void DoubleClick(QWidget* widget, QPoint at)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, at);
    QTest::mousePress(widget, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(widget, &dbl);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, at);
}

} // namespace

class TestShowViewer : public QObject
{
    Q_OBJECT

private slots:
    // Without the show's commands the viewer's wallpaper and Touroku items
    // stay off; attached to the viewer, they turn them on.
    void itemsOnlyWithTheShow()
    {
        MainWindowFixture fx;
        ViewerCommands viewer(fx.Window().State(), fx.Window());
        const QStringList items = {"SetWallPaperCenter", "SetWallPaperTile", "Touroku"};
        for (const QString& item : items)
            QVERIFY(!viewer.Form()->MenuAction(item)->isEnabled());
        ShowCommands show(fx.Window().State(), fx.Window(), std::make_shared<RecordingRunner>(),
                          Desktop::Gnome);
        show.AttachViewer(viewer);
        for (const QString& item : items)
            QVERIFY2(viewer.Form()->MenuAction(item)->isEnabled(), qPrintable(item));
    }

    // The picture as the viewer shows it: at 50 % after a left rotation the
    // bitmap is the halved picture turned a quarter to the left, and the
    // desktop gets the item's style.
    void wallpaperAsDisplayed_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("options");
        QTest::newRow("centred") << "SetWallPaperCenter"
                                 << "centered";
        QTest::newRow("tiled") << "SetWallPaperTile"
                               << "wallpaper";
    }
    void wallpaperAsDisplayed()
    {
        QFETCH(QString, item);
        QFETCH(QString, options);
        // Blocks of 8 halve into blocks of 4 without any mixing of colours.
        ShowAndViewer s({{"a.bmp", Pattern({64, 32}, 8)}});
        s.Open("a.bmp");
        QCOMPARE(s.Shown(), QStringLiteral("a.bmp"));
        s.Trigger("ScaleChange(1)");
        s.Trigger("Kaiten90(0)");
        s.Trigger(item);

        const QImage saved = QImage(s.show->Setter().BitmapPath()).convertToFormat(QImage::Format_RGB32);
        const QImage halved = Pattern({32, 16}, 4);
        // A left turn: the top-right corner comes to the top-left.
        const QImage expected = halved.transformed(QTransform().rotate(-90));
        QCOMPARE(saved.size(), QSize(16, 32));
        QCOMPARE(saved.pixel(0, 0), halved.pixel(31, 0));
        QCOMPARE(saved.pixel(15, 31), halved.pixel(0, 15));
        QCOMPARE(saved, expected.convertToFormat(QImage::Format_RGB32));
        QVERIFY(s.runner->Lines().contains("gsettings|set|org.gnome.desktop.background|picture-options|" +
                                           options));
        QVERIFY(s.fx.Prompts().shown.isEmpty());
    }

    // Touroku adds the shown path without asking, once per use, and the
    // count follows.
    void tourokuAddsTheShownPath()
    {
        ShowAndViewer s({{"a.bmp", Pattern({20, 20})}, {"b.bmp", Pattern({30, 20})}});
        s.Open("b.bmp");
        s.Trigger("Touroku");
        QCOMPARE(s.W().State().Registered()->Entries(), QStringList{s.folder + "b.bmp"});
        QCOMPARE(s.Panel().Label21()->text(), QStringLiteral("1"));
        s.Trigger("PrevPicture");
        s.Trigger("Touroku");
        s.Trigger("Touroku");
        QCOMPARE(s.W().State().Registered()->Entries(),
                 QStringList({s.folder + "a.bmp", s.folder + "a.bmp", s.folder + "b.bmp"}));
        QCOMPARE(s.Panel().Label21()->text(), QStringLiteral("3"));
        QVERIFY(s.fx.Prompts().shown.isEmpty());
    }

    // A double-click on an entry opens the viewer on it from the list;
    // stepping goes through the list with wrap-around and the position field
    // follows.
    void doubleClickOpensTheList()
    {
        ShowAndViewer s({{"a.bmp", Pattern({20, 20})},
                         {"b.bmp", Pattern({30, 20})},
                         {"c.bmp", Pattern({40, 20})},
                         {"d.bmp", Pattern({50, 20})}});
        for (const char* name : {"d.bmp", "a.bmp", "c.bmp"})
            s.W().State().Registered()->Add(s.folder + name);
        s.W().show();
        s.W().ShowRegisteredPanel();
        QListWidget* list = s.Panel().List1();
        QVERIFY(QTest::qWaitForWindowExposed(&s.W()));
        QVERIFY(list->isVisible());
        QCOMPARE(list->count(), 3);
        QVERIFY(s.Panel().Label22()->text().isEmpty());

        const QRect second = list->visualItemRect(list->item(1));
        QVERIFY(!second.isEmpty());
        DoubleClick(list->viewport(), second.center());
        QCOMPARE(s.viewer->ViewerSource(), 2);
        QCOMPARE(s.Shown(), QStringLiteral("c.bmp"));
        QVERIFY(s.F().isVisible());
        QCOMPARE(s.F().PicDest()->size(), QSize(40, 20));
        QCOMPARE(s.Panel().Label22()->text(), QStringLiteral("2"));

        s.Trigger("NextPicture");
        QCOMPARE(s.Shown(), QStringLiteral("d.bmp"));
        QCOMPARE(s.Panel().Label22()->text(), QStringLiteral("3"));
        s.Trigger("NextPicture");
        QCOMPARE(s.Shown(), QStringLiteral("a.bmp"));
        QCOMPARE(s.Panel().Label22()->text(), QStringLiteral("1"));
        s.Trigger("PrevPicture");
        QCOMPARE(s.Shown(), QStringLiteral("d.bmp"));
        QCOMPARE(s.Panel().Label22()->text(), QStringLiteral("3"));
        // b.bmp is in the folder, not in the list: never stepped onto.
        QCOMPARE(s.viewer->ViewerSource(), 2);
    }
};

QTEST_MAIN(TestShowViewer)
#include "tst_showviewer.moc"
