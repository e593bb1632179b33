// A closed viewer gives back its picture's pixels and keeps everything else;
// whatever shows the picture again, or uses it while the viewer is closed,
// gets the pixels it showed.
#include "ProcessMemory.h"
#include "app/RegisteredList.h"
#include "common/SmallViewer.h"
#include "common/TestPictures.h"
#include "platform/Error.h"
#include "platform/HeapMemory.h"
#include "viewer/PictureForm.h"
#include "viewer/PictureLoad.h"
#include "viewer/ViewerCommands.h"

#include <QAction>
#include <QFile>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <QTransform>

using namespace TestPictures;

namespace {

struct Viewer : SmallViewer
{
    using SmallViewer::SmallViewer;
    // Opened at 150 %, mirrored, turned right, scrolled, then closed.
    void OpenWorkOnAndClose(const QString& name)
    {
        commands->OpenPicture(Cell(name));
        Trigger(QStringLiteral("ScaleChange(5)"));
        Trigger(QStringLiteral("MirrorLeftRight"));
        Trigger(QStringLiteral("Kaiten90(1)"));
        if (F().HScroll1()->isVisible())
            F().HScroll1()->setValue(F().HScroll1()->maximum());
        if (F().VScroll1()->isVisible())
            F().VScroll1()->setValue(1);
        Trigger(QStringLiteral("Close_Form"));
    }
    // The viewer's registered entry that names no picture: showing it shows
    // what the box held.
    void ShowRegisteredNotPicture()
    {
        RegisteredList* list = fx.State().Registered();
        list->Add(folder + QStringLiteral("notes.txt"));
        commands->ShowRegistered(int(list->Entries().indexOf(folder + QStringLiteral("notes.txt"))));
    }
};

// What the viewer keeps besides its pixels.
struct Kept
{
    QString caption;
    int step;
    QSize box;
    QPoint boxAt;
    int h;
    int v;
    bool operator==(const Kept&) const = default;
};

Kept KeptBy(Viewer& v)
{
    return {v.F().windowTitle(),    v.commands->ZoomStep(),    v.F().PicDest()->size(),
            v.F().PicDest()->pos(), v.F().HScroll1()->value(), v.F().VScroll1()->value()};
}

// Counts the hide events a widget gets.
struct HideCount : QObject
{
    int count = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            ++count;
        return false;
    }
};

QImage TurnedRight(const QImage& picture)
{
    return picture.transformed(QTransform().rotate(90));
}

} // namespace

class TestClosedViewer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { KeepHeapThresholds(); }

    void closedViewerKeepsItsStateNotItsPixels()
    {
        Viewer v({{"a.bmp", Pattern({90, 70}, 3)}});
        v.commands->OpenPicture(0);
        v.Trigger(QStringLiteral("ScaleChange(5)"));
        v.Trigger(QStringLiteral("MirrorUpDown"));
        const Kept before = KeptBy(v);
        v.Trigger(QStringLiteral("Close_Form"));
        QVERIFY(v.F().isHidden());
        QVERIFY(v.Box().Decoded().isNull());
        QVERIFY(v.commands->Pictures().KeptCount() == 0);
        QVERIFY(KeptBy(v) == before);
    }

    // A minimised viewer is not closed: it keeps its picture and those read
    // ahead. Only a window manager minimises (wm/minimisedviewer runs this).
    void minimisedViewerKeepsItsPixels()
    {
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            QSKIP("needs a window manager: run under openbox as wm/minimisedviewer");
        Viewer v({{"a.bmp", Pattern({90, 70}, 3)}, {"b.bmp", Pattern({90, 70}, 4)}});
        v.commands->OpenPicture(0);
        QVERIFY(QTest::qWaitForWindowExposed(&v.F()));
        HideCount hides;
        v.F().installEventFilter(&hides);
        v.F().showMinimized();
        // The window system's hide, once the window manager took it away.
        QTRY_VERIFY_WITH_TIMEOUT(hides.count > 0, 20000);
        QVERIFY(!v.F().isHidden());
        QVERIFY(!v.Box().Decoded().isNull());
        QVERIFY(v.commands->Pictures().IsKept(v.folder + "b.bmp"));
    }

    // Closed after a zoom, a mirror and a turn, then shown again (or its
    // picture used) by each way there is: the pixels are those it showed.
    void everyWayBackGivesThePixelsShown_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("shown");
        for (const char* name : {"a.bmp", "a.jpg", "a.gif"}) {
            QTest::addRow("%s shown again by the window system", name) << name << "show" << true;
            QTest::addRow("%s registered entry that is no picture", name) << name << "registered" << true;
            QTest::addRow("%s wallpaper as displayed", name) << name << "wallpaper" << false;
        }
        QTest::newRow("failed open, then shown") << "a.bmp"
                                                 << "failed open" << true;
        QTest::newRow("mirrored while closed, then shown") << "a.bmp"
                                                           << "mirror" << true;
        QTest::newRow("half turn while closed, then shown") << "a.jpg"
                                                            << "half turn" << true;
        QTest::newRow("turned left while closed, then shown") << "a.gif"
                                                              << "left turn" << true;
    }

    void everyWayBackGivesThePixelsShown()
    {
        QFETCH(QString, name);
        QFETCH(QString, way);
        QFETCH(bool, shown);
        Viewer v({{name, Pattern({300, 200}, 5)}, {"gone.bmp", Pattern({20, 20}, 6)}});
        v.commands->OpenPicture(v.Cell(name));
        v.Trigger(QStringLiteral("ScaleChange(5)"));
        v.Trigger(QStringLiteral("MirrorLeftRight"));
        v.Trigger(QStringLiteral("Kaiten90(1)"));
        QImage expected = v.commands->DisplayedPicture().picture;
        QVERIFY(!expected.isNull());
        Kept kept = KeptBy(v);
        v.Trigger(QStringLiteral("Close_Form"));
        QVERIFY(v.Box().Decoded().isNull());

        QImage got;
        if (way == "show") {
            v.F().show();
        } else if (way == "registered") {
            v.ShowRegisteredNotPicture();
            kept.caption = v.F().windowTitle();
        } else if (way == "wallpaper") {
            got = v.commands->DisplayedPicture().picture;
        } else if (way == "failed open") {
            QVERIFY(QFile::remove(v.folder + "gone.bmp"));
            v.commands->OpenPicture(v.Cell("gone.bmp"));
            QCOMPARE(v.fx.Prompts().Texts().size(), 1);
            QVERIFY(v.F().isHidden());
            // The caption names the file that failed; the box still holds the
            // picture before it.
            kept.caption = v.F().windowTitle();
            v.F().show();
        } else {
            if (way == "mirror") {
                v.Trigger(QStringLiteral("MirrorUpDown"));
                expected = expected.mirrored(false, true);
            } else if (way == "half turn") {
                v.Trigger(QStringLiteral("Kaiten180"));
                expected = expected.mirrored(true, true);
            } else {
                v.Trigger(QStringLiteral("Kaiten90(0)"));
                expected = expected.transformed(QTransform().rotate(-90));
            }
            QVERIFY(v.F().isHidden());
            QVERIFY(v.Box().Decoded().isNull());
            v.F().show();
        }
        QCOMPARE(v.F().isVisible(), shown);
        if (shown)
            got = v.Box().Whole();
        else
            QVERIFY(v.Box().Decoded().isNull());
        QCOMPARE(got.size(), expected.size());
        QVERIFY(got.convertToFormat(QImage::Format_RGB32) == expected.convertToFormat(QImage::Format_RGB32));
        if (way != "left turn" && way != "registered" && way != "failed open")
            QVERIFY(KeptBy(v) == kept);
        else
            QCOMPARE(v.F().windowTitle(), kept.caption);
        if (way != "failed open")
            QVERIFY(v.fx.Prompts().Texts().isEmpty());
    }

    // A file changed while the viewer was closed shows as it is now, with the
    // viewer's zoom, mirror and turn; one that went away is reported as an
    // open that failed, and the closed viewer stays as it was.
    void closedViewerWhoseFileChanged()
    {
        Viewer v({{"a.bmp", Pattern({60, 40}, 5)}});
        v.OpenWorkOnAndClose("a.bmp");
        const QString path = v.folder + "a.bmp";
        QVERIFY(QFile::remove(path));
        WritePicture(Pattern({50, 70}, 8), path);
        v.F().show();
        const QImage expected = TurnedRight(LoadPictureScaled(path, 1.5).mirrored(true, false));
        QCOMPARE(v.Box().Whole().convertToFormat(QImage::Format_RGB32),
                 expected.convertToFormat(QImage::Format_RGB32));
        QCOMPARE(v.F().PicDest()->size(), v.F().PicDest()->LogicalSizeOf(expected.size()));
    }

    void closedViewerWhoseFileWentAway()
    {
        Viewer v({{"a.bmp", Pattern({60, 40}, 5)}});
        v.OpenWorkOnAndClose("a.bmp");
        const Kept kept = KeptBy(v);
        QVERIFY(QFile::remove(v.folder + "a.bmp"));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, v.commands->DisplayedPicture());
        v.ShowRegisteredNotPicture();
        QVERIFY(v.F().isHidden());
        QCOMPARE(v.fx.Prompts().Texts().size(), 1);
        QVERIFY2(v.fx.Prompts().Texts().at(0).startsWith(QStringLiteral("原寸表示  ")),
                 qPrintable(v.fx.Prompts().Texts().at(0)));
        QVERIFY(v.Box().Decoded().isNull());
        QCOMPARE(v.F().PicDest()->size(), kept.box);
    }

    // On a 12-megapixel photograph the closed viewer's resident memory comes
    // back to within 15 MB of what it was before it opened it.
    void closedViewerGivesBackItsMemory()
    {
        Viewer v({{"photo.jpg", PhotoLike(QSize(4000, 3000), 11)}});
        const long before = ProcessStatusKb("VmRSS:");
        QVERIFY(before > 0);
        v.OpenWorkOnAndClose("photo.jpg");
        const long after = ProcessStatusKb("VmRSS:");
        QVERIFY2(
            after - before <= 15 * 1024,
            qPrintable(
                QStringLiteral("%1 kB before the viewer opened, %2 kB once closed").arg(before).arg(after)));
        // And it shows the same again.
        v.F().show();
        QCOMPARE(v.Box().Size(), QSize(4500, 6000));
    }
};

QTEST_MAIN(TestClosedViewer)
#include "tst_closedviewer.moc"
