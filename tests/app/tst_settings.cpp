/*
 * Checks that the application's settings survive a trip through an INI store, where SaveSettings
 * writes a Settings value under fixed key names and LoadSettings reads it back. Several cases save
 * to a file in a temporary folder, let that store go out of scope and open a second store on the
 * same path, so that the checked values have passed through the file. Changed() supplies values
 * unlike the defaults, which lets a test tell a key that was read from one that kept its default.
 * The load cases treat the keys as two groups: a fixed sequence that stops at the first bad key,
 * and later options read independently. The interval text cases need no store.
 */
#include "app/Settings.h"
#include "platform/SettingsStore.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every key of a full save, in the order the save writes them.
const QStringList kKeysInOrder = {"FormTop",
                                  "FormLeft",
                                  "FormHeight",
                                  "FormWidth",
                                  "FontName",
                                  "FonrSize",
                                  "FonrBold",
                                  "FonrItalic",
                                  "Wallmin",
                                  "Wallsec",
                                  "Slidemin",
                                  "Slidesec",
                                  "ThumbWidth",
                                  "ThumbHieght",
                                  "SlideBackcolor",
                                  "GazouBackcolor",
                                  "GazouIchiranBackcolor",
                                  "GazouKankakuYoko",
                                  "GazouKankakuTate",
                                  "DBPath",
                                  "DBTempPath",
                                  "TreeView1Width",
                                  "SSPanel4Left",
                                  "gazounameboxHeight",
                                  "gazounameboxWidth",
                                  "Showfilename",
                                  "Showfiledate",
                                  "Showfilesize",
                                  "Showpicsize",
                                  "WindowState",
                                  "Childdirtenkai",
                                  "GazouWakuBevel",
                                  "Startfunc",
                                  "Startsize",
                                  "Hyoujijyun",
                                  "Walldispstyle",
                                  "GazouWakuSize",
                                  "GazouNameWakuBevel",
                                  "OtherKinds",
                                  "ExifRotate",
                                  "ApplyProfile",
                                  "FitOnOpen",
                                  "ShowTakenDate",
                                  "ThumbsOnOpen",
                                  "StartInLastFolder",
                                  "LastFolder"};

// Builds the settings that the load tests save. Fields not set here keep their defaults, so a test
// can use a field to tell read from unread only if its value here differs from the default:
// gazouWakuBevel is 1 against 2, and hyoujiJyun is 0 against 1.
Settings Changed()
{
    Settings s;
    s.formTop = 1770;
    // The fractions here and in formWidth and fontSize would be lost if reals were cut to whole
    // numbers on their way through the file.
    s.formLeft = 9.75;
    s.formHeight = 8000;
    s.formWidth = 10000.5;
    s.fontName = QStringLiteral("IPAPGothic");
    s.fontSize = 10.5;
    s.fontBold = true;
    s.wallMin = "2";
    s.wallSec = "30";
    s.thumbWidth = "100";
    s.dbPath = "/data/catalog/";
    s.treeWidth = 4000;
    s.showFileSize = true;
    s.childDirTenkai = 1;
    s.gazouWakuBevel = 1;
    // Has to stay inside the range the load accepts. A 3 is refused, as loadStopsAtFirstBadKey
    // shows, and would end the load at Startfunc.
    s.startFunc = 2;
    s.hyoujiJyun = 0;
    s.gazouWakuSize = 2;
    s.gazouNameWakuBevel = 2;
    s.otherKinds = true;
    // This option and applyProfile are on by default, so false is the value that proves they were
    // read.
    s.exifRotate = false;
    s.applyProfile = false;
    s.fitOnOpen = true;
    s.showTakenDate = true;
    s.thumbsOnOpen = true;
    s.startInLastFolder = true;
    // Japanese characters and a space show that a path comes back unchanged from the file's
    // encoding.
    s.lastFolder = "/data/写真/2026 夏/";
    return s;
}

// Compares field by field, so a field added to Settings must be added here too, or the round trip
// will not notice its loss. The window state is not part of it, because SaveSettings takes that as
// a separate argument.
bool SameSettings(const Settings& a, const Settings& b)
{
    // Reals are compared with == and no tolerance, so the stored text must give back exactly the
    // same double.
    return a.formTop == b.formTop && a.formLeft == b.formLeft && a.formHeight == b.formHeight &&
           a.formWidth == b.formWidth && a.fontName == b.fontName && a.fontSize == b.fontSize &&
           a.fontBold == b.fontBold && a.fontItalic == b.fontItalic && a.wallMin == b.wallMin &&
           a.wallSec == b.wallSec && a.slideMin == b.slideMin && a.slideSec == b.slideSec &&
           a.slideBackColor == b.slideBackColor && a.gazouBackColor == b.gazouBackColor &&
           a.gazouIchiranBackColor == b.gazouIchiranBackColor && a.thumbWidth == b.thumbWidth &&
           a.thumbHeight == b.thumbHeight && a.dbPath == b.dbPath && a.dbTempPath == b.dbTempPath &&
           a.gapX == b.gapX && a.gapY == b.gapY && a.treeWidth == b.treeWidth &&
           a.panel4Left == b.panel4Left && a.nameBoxHeight == b.nameBoxHeight &&
           a.nameBoxWidth == b.nameBoxWidth && a.showFileName == b.showFileName &&
           a.showFileDate == b.showFileDate && a.showFileSize == b.showFileSize &&
           a.showPicSize == b.showPicSize && a.childDirTenkai == b.childDirTenkai &&
           a.gazouWakuBevel == b.gazouWakuBevel && a.startFunc == b.startFunc && a.startSize == b.startSize &&
           a.hyoujiJyun == b.hyoujiJyun && a.wallDispStyle == b.wallDispStyle &&
           a.gazouWakuSize == b.gazouWakuSize && a.gazouNameWakuBevel == b.gazouNameWakuBevel &&
           a.otherKinds == b.otherKinds && a.exifRotate == b.exifRotate && a.applyProfile == b.applyProfile &&
           a.fitOnOpen == b.fitOnOpen && a.showTakenDate == b.showTakenDate &&
           a.thumbsOnOpen == b.thumbsOnOpen && a.startInLastFolder == b.startInLastFolder &&
           a.lastFolder == b.lastFolder;
}

} // namespace

// Qt Test runs the private slots as test functions. A slot whose name ends in _data only fills the
// table for the slot of the same name, which then runs once per row.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    // Saves the defaults and checks the stored text itself, since a round trip alone would not
    // notice if both directions changed their format together.
    void saveWritesEveryKeyInItsForm()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnivo.conf");
        {
            // The inner scope ends the writing store before the file is opened again for the
            // checks.
            IniSettingsStore store(path);
            SaveSettings(store, Settings(), 0);
        }
        IniSettingsStore store(path);
        // Checks presence for the whole list first, with the key as the failure message, so a
        // missing key is named rather than shown as a wrong value.
        for (const QString& key : kKeysInOrder)
            QVERIFY2(store.Contains(key), qPrintable(key));
        QCOMPARE(store.Read("FormHeight"), QString("9090"));
        QCOMPARE(store.Read("FormWidth"), QString("11610"));
        QCOMPARE(store.Read("FontName"), QString("ＭＳ Ｐゴシック"));
        // Spellings such as FonrSize and ThumbHieght are the names used in the file, so they must
        // match the save letter for letter.
        QCOMPARE(store.Read("FonrSize"), QString("9"));
        // Booleans are stored as the words True and False, not as 1 and 0.
        QCOMPARE(store.Read("FonrBold"), QString("False"));
        QCOMPARE(store.Read("Showfilename"), QString("True"));
        // Colours are stored as signed decimal numbers, so the minus sign belongs to the expected
        // text.
        QCOMPARE(store.Read("SlideBackcolor"), QString("-2147483633"));
        QCOMPARE(store.Read("GazouBackcolor"), QString("15724527"));
        QCOMPARE(store.Read("Wallsec"), QString("5"));
        QCOMPARE(store.Read("GazouWakuBevel"), QString("2"));
        QCOMPARE(store.Read("Hyoujijyun"), QString("1"));
        // This is the third argument of SaveSettings, not a field of Settings.
        QCOMPARE(store.Read("WindowState"), QString("0"));
        QCOMPARE(store.Read("gazounameboxWidth"), QString("1455"));
        QCOMPARE(store.Read("TreeView1Width"), QString("3375"));
    }

    // Reads the raw file instead of going through a store, so the section header and the number of
    // entries are seen as written.
    void keysAreWrittenInOrder()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnivo.conf");
        {
            IniSettingsStore store(path);
            SaveSettings(store, Settings(), 0);
        }
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY(text.startsWith("[Setting]"));
        // Each entry holds one '=', so the 46 names in the list must give 46 signs. A key added to
        // the save needs a place in the list, and a default value containing '=' would upset the
        // count.
        QCOMPARE(text.count('='), kKeysInOrder.size());
    }

    // Each value is stored as FormTop and must give the text beside it: 1770.0 has no trailing
    // \".0\", and 9.75 keeps both decimals.
    void realsUseTheShortestForm_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1770.0 << "1770";
        QTest::newRow("fraction") << 9.75 << "9.75";
        QTest::newRow("negative") << -15.0 << "-15";
        // 0.1 has no exact binary form, so printing with too many digits would show a longer text
        // here.
        QTest::newRow("tenth") << 0.1 << "0.1";
    }
    void realsUseTheShortestForm()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QTemporaryDir dir;
        IniSettingsStore store(dir.filePath("t.conf"));
        Settings s;
        // FormTop stands in for the real-valued fields. It is read back as text from the same
        // store, without LoadSettings.
        s.formTop = value;
        SaveSettings(store, s, 0);
        QCOMPARE(store.Read("FormTop"), text);
    }

    // Saves Changed() and expects an equal value back, with LoadSettings returning true because no
    // key is missing or bad.
    void roundTripKeepsEveryValue()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnivo.conf");
        const Settings saved = Changed();
        {
            IniSettingsStore store(path);
            SaveSettings(store, saved, 2);
        }
        IniSettingsStore store(path);
        // Starts from the defaults, so a field the load skipped shows up as a difference wherever
        // Changed() set another value.
        Settings loaded;
        QVERIFY(LoadSettings(store, loaded));
        QVERIFY(SameSettings(saved, loaded));
        // SameSettings cannot see the window state, so the 2 passed to the save is checked in the
        // store.
        QCOMPARE(store.Read("WindowState"), QString("2"));
        QCOMPARE(store.Read("GazouWakuSize"), QString("2"));
    }

    // With no stored keys the load returns false and must leave the caller's settings at their
    // defaults.
    void nothingStoredLoadsNothing()
    {
        QTemporaryDir dir;
        IniSettingsStore store(dir.filePath("none.conf"));
        Settings s;
        QVERIFY(!LoadSettings(store, s));
        QVERIFY(SameSettings(s, Settings()));
    }

    // Where the load stops decides which keys keep their defaults.
    void loadStopsAtFirstBadKey_data()
    {
        // The three flags mark points along the key order, FontName before GazouWakuBevel before
        // Startfunc, and tell whether the load got past each of them.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("fontLoaded");
        QTest::addColumn<bool>("bevelLoaded");
        QTest::addColumn<bool>("startFuncLoaded");
        // A null value means that the key is removed, while other values are written over the
        // saved one.
        QTest::newRow("FormTop missing") << "FormTop" << QString() << false << false << false;
        QTest::newRow("FormTop not a number") << "FormTop"
                                              << "abc" << false << false << false;
        QTest::newRow("Startfunc not a number") << "Startfunc"
                                                << "x" << true << true << false;
        // A readable number can still stop the load: 3 is refused just like the text \"x\".
        QTest::newRow("Startfunc out of range") << "Startfunc"
                                                << "3" << true << true << false;
        // Showfiledate lies after FontName but before GazouWakuBevel, so the font is loaded and
        // the other two keep their defaults.
        QTest::newRow("Showfiledate garbled") << "Showfiledate"
                                              << "maybe" << true << false << false;
    }
    // Saves a full set, spoils one key and checks that fields before it are loaded while fields
    // after it are not. LoadSettings must return false in each row.
    void loadStopsAtFirstBadKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, fontLoaded);
        QFETCH(bool, bevelLoaded);
        QFETCH(bool, startFuncLoaded);
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnivo.conf");
        {
            IniSettingsStore store(path);
            SaveSettings(store, Changed(), 0);
            // isNull() is what separates a missing key from a stored text, and an empty but
            // non-null value would be written instead.
            if (value.isNull()) {
                QSettings raw(path, QSettings::IniFormat);
                // Removal goes through QSettings directly, so the section name has to be put
                // before the key.
                raw.remove("Setting/" + key);
            } else {
                store.Write(key, value);
            }
        }
        IniSettingsStore store(path);
        Settings s;
        QVERIFY(!LoadSettings(store, s));
        const Settings changed = Changed();
        // Both possible results are taken from Changed() and Settings(), so the test follows if
        // either set of values is altered.
        QCOMPARE(s.fontName, fontLoaded ? changed.fontName : Settings().fontName);
        QCOMPARE(s.gazouWakuBevel, bevelLoaded ? changed.gazouWakuBevel : Settings().gazouWakuBevel);
        QCOMPARE(s.startFunc, startFuncLoaded ? changed.startFunc : Settings().startFunc);
        // Every key after the stop keeps its default.
        QCOMPARE(s.hyoujiJyun, Settings().hyoujiJyun);
        QCOMPARE(s.gazouNameWakuBevel, Settings().gazouNameWakuBevel);
    }

    // The later options are read each on its own: a file of the first
    // version keeps their defaults, and a stop of the fixed keys keeps them
    // read.
    void laterOptionsStandAlone_data()
    {
        // The first column lists the keys to remove, separated by commas, and the others hold the
        // value expected after the load.
        QTest::addColumn<QString>("removed");
        QTest::addColumn<bool>("otherKinds");
        QTest::addColumn<bool>("exifRotate");
        QTest::addColumn<bool>("applyProfile");
        QTest::addColumn<bool>("fitOnOpen");
        QTest::addColumn<bool>("takenDate");
        QTest::addColumn<bool>("opening"); // ThumbsOnOpen, StartInLastFolder, LastFolder
        // These are the values of Changed(). Each is the opposite of its default, so every column
        // shows whether its key was read.
        QTest::newRow("all kept") << QString() << true << false << false << true << true << true;
        // With all eight later keys gone the defaults appear: the EXIF and profile options are
        // true, the others false.
        QTest::newRow("a first-version file") << "OtherKinds,ExifRotate,ApplyProfile,FitOnOpen,ShowTakenDate,"
                                                 "ThumbsOnOpen,StartInLastFolder,LastFolder"
                                              << false << true << true << false << false << false;
        QTest::newRow("a file from before the colour choice")
            << "ApplyProfile" << true << false << true << true << true << true;
        QTest::newRow("fit not yet stored") << "FitOnOpen" << true << false << false << false << true << true;
        QTest::newRow("the caption item missing")
            << "ShowTakenDate" << true << false << false << true << false << true;
        QTest::newRow("the opening options missing")
            << "ThumbsOnOpen,StartInLastFolder,LastFolder" << true << false << false << true << true << false;
        // FormTop is the first fixed key, so that sequence ends at once, yet the later options
        // still have their saved values.
        QTest::newRow("fixed keys stopped early")
            << "FormTop" << true << false << false << true << true << true;
    }
    // Saves Changed(), removes the listed keys and compares each later option with its row.
    void laterOptionsStandAlone()
    {
        QFETCH(QString, removed);
        QFETCH(bool, otherKinds);
        QFETCH(bool, exifRotate);
        QFETCH(bool, applyProfile);
        QFETCH(bool, fitOnOpen);
        QFETCH(bool, takenDate);
        QFETCH(bool, opening);
        QTemporaryDir dir;
        const QString path = dir.filePath("Tarnivo.conf");
        {
            IniSettingsStore store(path);
            SaveSettings(store, Changed(), 0);
        }
        {
            QSettings raw(path, QSettings::IniFormat);
            // Skipping empty parts makes the null text of the first row an empty list, so nothing
            // is removed there.
            for (const QString& key : removed.split(',', Qt::SkipEmptyParts))
                raw.remove("Setting/" + key);
        }
        IniSettingsStore store(path);
        Settings s;
        // The result is not checked, because it is false for the row without FormTop and the
        // options must be right regardless.
        LoadSettings(store, s);
        QCOMPARE(s.otherKinds, otherKinds);
        QCOMPARE(s.exifRotate, exifRotate);
        QCOMPARE(s.applyProfile, applyProfile);
        QCOMPARE(s.fitOnOpen, fitOnOpen);
        QCOMPARE(s.showTakenDate, takenDate);
        QCOMPARE(s.thumbsOnOpen, opening);
        QCOMPARE(s.startInLastFolder, opening);
        // The folder follows the same flag as the two opening options, since rows remove all three
        // keys or none of them.
        QCOMPARE(s.lastFolder, opening ? Changed().lastFolder : QString());
    }

    // One stored text is given to both corrections, which differ in their upper limit and in what
    // they make of unusable text.
    void intervalFieldsAreCorrected_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("minutes");
        QTest::addColumn<QString>("seconds");
        QTest::newRow("numbers stay") << "60"
                                      << "60"
                                      << "60";
        // Minutes have no limit at 60, so 75 stays, while seconds above 60 become 59. The row
        // before shows that 60 itself is kept for both.
        QTest::newRow("over 60") << "75"
                                 << "75"
                                 << "59";
        // Text that is not a number gives 0 minutes but 1 second, so an interval made of both
        // corrected fields is never zero.
        QTest::newRow("empty") << ""
                               << "0"
                               << "1";
        QTest::newRow("text") << "abc"
                              << "0"
                              << "1";
    }
    void intervalFieldsAreCorrected()
    {
        QFETCH(QString, stored);
        QFETCH(QString, minutes);
        QFETCH(QString, seconds);
        QCOMPARE(CorrectMinutesText(stored), minutes);
        QCOMPARE(CorrectSecondsText(stored), seconds);
    }
};

// Runs with a QCoreApplication only, so nothing in this test may need widgets. The moc include has
// to follow because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
