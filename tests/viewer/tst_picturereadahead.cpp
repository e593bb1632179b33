/*
 * Checks the viewer's store of decoded pictures: what Load returns must equal a plain load of the
 * same file, whether it was read ahead first or not. The tests write files into one temporary
 * folder, hand them to ReadAhead, poll IsReady and then take the picture with Load. Further cases
 * cover the limit of three kept pictures, files that change after they were read, and files that
 * vanish or hold no picture. Each test makes its own PictureReadAhead, but the folder is shared,
 * so the tests use different file names.
 */
#include "common/TestPictures.h"
#include "platform/Error.h"
#include "viewer/PictureLoad.h"
#include "viewer/PictureReadAhead.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace TestPictures;

class TestPictureReadAhead : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void givesWhatLoadingGives_data()
    {
        QTest::addColumn<bool>("readAhead");
        QTest::addColumn<double>("factor");
        QTest::newRow("loaded now") << false << 1.0;
        QTest::newRow("loaded now, 50 %") << false << 0.5;
        QTest::newRow("read ahead, 100 %") << true << 1.0;
        QTest::newRow("read ahead, 175 %") << true << 1.75;
    }

    void givesWhatLoadingGives()
    {
        QFETCH(bool, readAhead);
        QFETCH(double, factor);
        const QString path = Path("g.jpg");
        QVERIFY(WritePicture(Gradient({90, 70}), path));
        PictureReadAhead pictures;
        if (readAhead) {
            pictures.ReadAhead(path);
            QVERIFY(pictures.IsKept(path));
            // The picture counts as kept at once but is ready only later, so this polls while
            // events are processed.
            QTRY_VERIFY(pictures.IsReady(path));
        }
        QVERIFY(SamePixels(pictures.Load(path, factor).Whole(), LoadPictureScaled(path, factor)));
        // One entry either way: loading a picture that was read ahead does not store it a second
        // time.
        QCOMPARE(pictures.KeptCount(), 1);
    }

    void keepsAtMostThree()
    {
        PictureReadAhead pictures;
        QStringList paths;
        for (int i = 0; i < 5; ++i) {
            paths << Path(QStringLiteral("k%1.bmp").arg(i));
            // The widths 20 to 24 tell the five files apart when they are loaded back below.
            QVERIFY(WritePicture(Pattern({20 + i, 10}), paths.last()));
        }
        pictures.Load(paths[0], 1.0);
        for (int i = 1; i < 5; ++i) {
            pictures.ReadAhead(paths[i]);
            QVERIFY(pictures.KeptCount() <= 3);
        }
        // The picture shown stays; the oldest read-aheads went.
        QVERIFY(pictures.IsKept(paths[0]));
        QVERIFY(pictures.IsKept(paths[4]));
        // Three places, one held by the picture shown and one by the newest, leave a single place
        // for 1, 2 and 3, so 1 must be gone.
        QVERIFY(!pictures.IsKept(paths[1]));
        for (int i = 0; i < 5; ++i)
            QCOMPARE(pictures.Load(paths[i], 1.0).Size(), QSize(20 + i, 10));
        QCOMPARE(pictures.KeptCount(), 3);
    }

    void changedFileIsReadAgain_data()
    {
        QTest::addColumn<bool>("sameSize");
        QTest::newRow("other size") << false;
        QTest::newRow("same size, later time") << true;
    }

    void changedFileIsReadAgain()
    {
        QFETCH(bool, sameSize);
        const QString path = Path("c.bmp");
        QVERIFY(WritePicture(Pattern({40, 30}, 4), path));
        PictureReadAhead pictures;
        pictures.ReadAhead(path);
        QTRY_VERIFY(pictures.IsReady(path));
        const QImage changed = sameSize ? Gradient({40, 30}) : Gradient({41, 30});
        QFile::remove(path);
        QVERIFY(WritePicture(changed, path));
        if (sameSize) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // A quick rewrite could leave the same time stamp; 60 seconds ahead makes the time
            // differ even on a coarse clock.
            QVERIFY(
                f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
        }
        QVERIFY(SamePixels(pictures.Load(path, 1.0).Whole(), changed));
    }

    void goneOrNoPicture()
    {
        const QString path = Path("gone.bmp");
        QVERIFY(WritePicture(Pattern({10, 10}), path));
        PictureReadAhead pictures;
        pictures.ReadAhead(path);
        QTRY_VERIFY(pictures.IsReady(path));
        QVERIFY(QFile::remove(path));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, pictures.Load(path, 1.0));
        // The failed load also drops the entry, so the old pixels cannot be handed out later.
        QVERIFY(!pictures.IsKept(path));

        const QString sound = Path("s.wav");
        QVERIFY(WriteFile(sound, "RIFF"));
        pictures.ReadAhead(sound);
        QVERIFY(!pictures.IsKept(sound));
        // A file that is no picture by its name gives a null result, not an exception, and is
        // never queued.
        QVERIFY(pictures.Load(sound, 1.0).isNull());

        // A file that failed when read ahead is asked again when shown.
        const QString late = Path("late.bmp");
        QVERIFY(WriteFile(late, "not yet a bitmap"));
        pictures.ReadAhead(late);
        // Ready means that the attempt is over, also when it failed.
        QTRY_VERIFY(pictures.IsReady(late));
        QVERIFY_THROWS_EXCEPTION(TarnivoError, pictures.Load(late, 1.0));
    }

private:
    QTemporaryDir dir_;
    QString Path(const QString& name) const { return dir_.filePath(name); }
};

// No widgets are used here, so an application object without a GUI is enough.
QTEST_GUILESS_MAIN(TestPictureReadAhead)
#include "tst_picturereadahead.moc"
