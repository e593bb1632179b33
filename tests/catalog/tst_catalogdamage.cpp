// Damage inside the catalog is noticed: the start-up's quick check and the
// full check before a compaction tell it once, in the engine's words, and
// offer a new catalog, keeping the damaged one beside it.
#include "MainWindowFixture.h"
#include "app/BrowserState.h"
#include "app/CatalogCommands.h"
#include "app/FileSelect.h"
#include "app/LongOperation.h"
#include "app/MainMenus.h"
#include "catalog/CatalogDb.h"
#include "catalog/CatalogMaintenance.h"
#include "catalog/CatalogRows.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

namespace {

QByteArray Bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Fill(const QString& catalogPath, int rows)
{
    for (int i = 0; i < rows; ++i)
        CatalogFixture::AddRow(catalogPath, QStringLiteral("/pics/"), QStringLiteral("p%1.bmp").arg(i));
}

// Random bytes over the b-tree page of a table or an index (as a failing
// disk or a bad copy leaves them): a page the engine's check reads.
bool Damage(const QString& catalogPath, const QString& object)
{
    qint64 page = 0, pageSize = 0;
    {
        auto db = CatalogDb::Open(catalogPath);
        auto st = db->Prepare("SELECT rootpage FROM sqlite_master WHERE name = ?1");
        st.Bind(1, object);
        if (!st.Step())
            return false;
        page = st.Int(0);
        auto size = db->Prepare("PRAGMA page_size");
        size.Step();
        pageSize = size.Int(0);
    }
    QFile f(catalogPath);
    if (page < 2 || !f.open(QIODevice::ReadWrite) || !f.seek((page - 1) * pageSize))
        return false;
    QByteArray noise(256, '\0');
    QRandomGenerator rng(11);
    for (char& c : noise)
        c = char(rng.bounded(256));
    return f.write(noise) == noise.size();
}

QStringList DamagedKept(const QString& catalogPath)
{
    return QDir(QFileInfo(catalogPath).absolutePath()).entryList({"PicFile-damaged-*"}, QDir::Files);
}

} // namespace

class TestCatalogDamage : public QObject
{
    Q_OBJECT

private slots:
    void startUpCheck_data()
    {
        QTest::addColumn<QString>("damaged"); // the table or index, or none
        QTest::addColumn<bool>("answerYes");
        QTest::newRow("whole catalog") << "" << true;
        QTest::newRow("index page damaged, new catalog taken") << "aaaaa" << true;
        QTest::newRow("index page damaged, declined") << "aaaaa" << false;
        QTest::newRow("table page damaged, new catalog taken") << "画像TBL" << true;
        QTest::newRow("folder table damaged, declined") << "DirTBL" << false;
    }
    void startUpCheck()
    {
        QFETCH(QString, damaged);
        QFETCH(bool, answerYes);
        MainWindowFixture app;
        FileSelect& w = app.Window();
        CatalogCommands commands(w.State(), w);
        const QString cat = app.CatalogPath();
        Fill(cat, 30);
        if (!damaged.isEmpty())
            QVERIFY(Damage(cat, damaged));
        const QByteArray before = Bytes(cat);
        app.Prompts().PlanAnswer(answerYes ? Prompter::Answer::Yes : Prompter::Answer::No);

        QSignalSpy checked(&commands, &CatalogCommands::checked);
        commands.CheckCatalogInBackground();
        QVERIFY(checked.wait(30000));

        if (damaged.isEmpty()) {
            QVERIFY(app.Prompts().shown.isEmpty());
            QCOMPARE(Bytes(cat), before);
            return;
        }
        // Once, in the engine's words, as a question.
        QCOMPARE(app.Prompts().shown.size(), 1);
        const ScriptedPrompter::Shown& told = app.Prompts().shown[0];
        QVERIFY(told.question);
        const QStringList lines = told.text.split('\r');
        QCOMPARE(lines[0], QStringLiteral("サムネイル データベースが壊れています。"));
        QVERIFY2(lines.size() > 3 && !lines[1].isEmpty(), qPrintable(told.text));
        QVERIFY(told.text.contains(QStringLiteral("新しいデータベースを作りますか？")));
        if (answerYes) {
            // The damaged file is kept whole under the name the question gave.
            const QStringList kept = DamagedKept(cat);
            QCOMPARE(kept.size(), 1);
            QVERIFY(told.text.contains(kept[0]));
            QCOMPARE(Bytes(QFileInfo(cat).absolutePath() + '/' + kept[0]), before);
            QCOMPARE(CatalogMaintenance::CatalogDamage(cat, CatalogMaintenance::CheckDepth::Full), QString());
            QCOMPARE(CatalogMaintenance::CountThumbnails(cat), 0);
        } else {
            QCOMPARE(Bytes(cat), before);
            QVERIFY(DamagedKept(cat).isEmpty());
            // Told once: a second check says nothing more.
            commands.CheckCatalogInBackground();
            QVERIFY(checked.wait(30000));
            QCOMPARE(app.Prompts().shown.size(), 1);
        }
    }

    // Found while a thumbnail run (any long operation) writes into the
    // catalog, the damage is told when the operation has ended.
    void startUpCheckWaitsForALongOperation()
    {
        MainWindowFixture app;
        FileSelect& w = app.Window();
        CatalogCommands commands(w.State(), w);
        const QString cat = app.CatalogPath();
        Fill(cat, 30);
        QVERIFY(Damage(cat, "aaaaa"));
        app.Prompts().PlanAnswer(Prompter::Answer::No);
        QSignalSpy checked(&commands, &CatalogCommands::checked);
        {
            LongOperation op(w.State().LongOps(), {});
            QVERIFY(op.Started());
            QFuture<QString> check = commands.CheckCatalogInBackground();
            check.waitForFinished();
            QVERIFY(!check.result().isEmpty());
            QCoreApplication::processEvents();
            QVERIFY(app.Prompts().shown.isEmpty());
        }
        QVERIFY(checked.count() == 1 || checked.wait(30000));
        QCOMPARE(app.Prompts().shown.size(), 1);
        QVERIFY(app.Prompts().shown[0].text.startsWith(
            QStringLiteral("サムネイル データベースが壊れています。")));
    }

    // The full check before a compaction: a damaged catalog is never
    // compacted into a new one; the offer sets it aside.
    void compactionRefusesADamagedCatalog()
    {
        MainWindowFixture app;
        FileSelect& w = app.Window();
        CatalogCommands commands(w.State(), w);
        const QString cat = app.CatalogPath();
        const QString temp = app.Env().Work("compact") + QStringLiteral("/temp.mdb");
        w.State().Paths().compactTempPath = temp;
        Fill(cat, 30);
        QVERIFY(Damage(cat, "画像TBL"));
        const QByteArray before = Bytes(cat);
        app.Prompts().PlanAnswer(Prompter::Answer::Ok);  // compact
        app.Prompts().PlanAnswer(Prompter::Answer::Yes); // a new catalog

        w.Menus().Action(QStringLiteral("DBCompress"))->trigger();

        const QStringList texts = app.Prompts().Texts();
        QCOMPARE(texts.size(), 2);
        QVERIFY2(texts[1].startsWith(QStringLiteral(
                     "サムネイル データベースが壊れているため、最適化(ｺﾝﾊﾟｸﾄ)を中止しました。\r")),
                 qPrintable(texts[1]));
        QVERIFY(!QFileInfo::exists(temp));
        QVERIFY(QDir(QFileInfo(temp).absolutePath()).isEmpty());
        const QStringList kept = DamagedKept(cat);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(Bytes(QFileInfo(cat).absolutePath() + '/' + kept[0]), before);
        QCOMPARE(CatalogMaintenance::CountThumbnails(cat), 0);
        QVERIFY(w.isEnabled());
    }
};

QTEST_MAIN(TestCatalogDamage)
#include "tst_catalogdamage.moc"
