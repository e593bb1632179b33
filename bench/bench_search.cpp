// The search dialog's two searches at size, with the process's memory.
//
//   cmake --build build --target bench_search
//   QT_QPA_PLATFORM=offscreen build/bench/bench_search [rounds]
//   taskset -c 0,1 ... (two cores); LANG=ja_JP.UTF-8 ... (a locale's collation
//   orders the list, not the C locale's plain one)
//
// Catalog: 1,000,000 rows in 10,000 folders (small picture blobs), a name
// pattern matching 100,000 of them and one matching none; the time until
// every find is in the list, and how often the list was painted meanwhile,
// beside the engine's own LIKE scan of the same join (in this process, and
// by the sqlite3 command line with its output thrown away), and the search's
// query alone, without the list; at the end the range of each over the rounds.
// Disk: a tree of 200,000 files in 5,000 folders, searched by the dialog and
// by `find START -iname PATTERN` in the same run, each warm.
// Memory: the list with 100,000 finds.
// The catalog and the tree are kept in /tmp/tarnivo-bench-search for the
// next run.

#include "TestEnv.h"
#include "catalog/CatalogDb.h"
#include "common/ProcessMemory.h"
#include "platform/Prompter.h"
#include "search/FindForm.h"
#include "search/SearchCriteria.h"
#include "search/SearchResults.h"
#include "search/Searches.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QMap>
#include <QProcess>
#include <QRadioButton>
#include <QTextStream>
#include <QTreeView>
#include <algorithm>
#include <array>
#include <tuple>

namespace {

const QString kBase = QStringLiteral("/tmp/tarnivo-bench-search/");

// Every tenth name holds "hit".
QString FileName(int i)
{
    return i % 10 == 3 ? QStringLiteral("pic_hit%1.jpg").arg(i)
                       : QStringLiteral("IMG_%1.JPG").arg(i, 7, 10, QLatin1Char('0'));
}

QString MakeCatalog()
{
    const QString path = kBase + QStringLiteral("PicFile.mdb");
    if (QFile::exists(path))
        return path;
    QDir().mkpath(kBase);
    CatalogDb::CreateCatalog(path);
    auto db = CatalogDb::Open(path);
    DbTransaction tx(*db);
    auto dir = db->Prepare(R"(INSERT INTO "DirTBL" ("Dir名") VALUES (?1))");
    auto row = db->Prepare(
        R"(INSERT INTO "画像TBL" ("DirID","File名","Fileサイズ","File日付","画像","画像Width","画像Height")
                              VALUES (?1, ?2, ?3, ?4, ?5, 160, 120))");
    const QByteArray picture(64, 'p');
    int n = 0;
    for (int d = 0; d < 10000; ++d) {
        dir.Bind(1, QStringLiteral("/home/user/photos/%1/album%2/").arg(d / 100).arg(d)).Run();
        dir.Reset();
        const qint64 dirId = db->LastInsertId();
        for (int i = 0; i < 100; ++i, ++n) {
            row.Bind(1, dirId)
                .Bind(2, FileName(n))
                .Bind(3, qint64(100000 + n))
                .Bind(4, QStringLiteral("2024-05-06 07:08:09"));
            row.BindBlob(5, picture).Run();
            row.Reset();
        }
    }
    tx.Commit();
    return path;
}

QString MakeTree()
{
    const QString root = kBase + QStringLiteral("tree/");
    if (QFile::exists(kBase + QStringLiteral("tree.done")))
        return root;
    QDir(root).removeRecursively();
    int n = 0;
    for (int d = 0; d < 5000; ++d) {
        const QString folder = root + QStringLiteral("%1/%2/").arg(d / 50).arg(d);
        QDir().mkpath(folder);
        for (int i = 0; i < 40; ++i, ++n) {
            QFile f(folder + FileName(n));
            f.open(QIODevice::WriteOnly);
        }
    }
    QFile(kBase + QStringLiteral("tree.done")).open(QIODevice::WriteOnly);
    return root;
}

// Counts the list's paints while a search runs.
class PaintCounter : public QObject
{
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? QString(argv[1]).toInt() : 3;
    TestEnv env;
    ScriptedPrompter prompter;
    SetPrompter(&prompter);
    QTextStream out(stdout);

    QElapsedTimer made;
    made.start();
    const QString catalog = MakeCatalog();
    const QString tree = MakeTree();
    out << "catalog " << QFileInfo(catalog).size() / (1024 * 1024) << " MB, tree ready in " << made.elapsed()
        << " ms\n";
    out.flush();

    FindContext context;
    context.catalogPath = [catalog] { return catalog; };
    FindForm form(context);
    form.resize(1000, 700);
    form.show();
    PaintCounter counter;
    form.ListView1()->viewport()->installEventFilter(&counter);
    QApplication::processEvents();

    // Memory of the list holding 100,000 finds.
    // First, while nothing was searched yet: what the list adds.
    const long before = ProcessStatusKb("VmRSS:");
    form.Text1()->setText(QStringLiteral("hit"));
    form.Command1Click();
    form.ListView1()->scrollToBottom();
    QApplication::processEvents();
    const long after = ProcessStatusKb("VmRSS:");
    out << "memory: " << form.Results()->rowCount() << " finds listed take " << (after - before) / 1024
        << " MB (" << before / 1024 << " MB before, " << after / 1024 << " MB after)\n";

    qint64 lastSearchMs = 0;
    const auto catalogSearch = [&](const QString& name) {
        form.Command4Click();
        form.Text1()->setText(name);
        counter.paints = 0;
        QElapsedTimer t;
        t.start();
        form.Command1Click();
        const qint64 ms = t.elapsed();
        lastSearchMs = ms;
        out << "catalog search '" << name << "': " << form.Results()->rowCount() << " finds listed in " << ms
            << " ms, list painted " << counter.paints << " times meanwhile\n";
        out.flush();
    };
    // The engine's own scan of the same join with LIKE, each row's four texts
    // read as the sqlite3 command line reads them to print them.
    const auto likeScan = [&catalog](const QString& name) {
        auto db = CatalogDb::Open(catalog);
        QElapsedTimer t;
        t.start();
        auto q = db->Prepare(R"(SELECT d."Dir名", f."File名", f."Fileサイズ", f."File日付"
            FROM "DirTBL" AS d JOIN "画像TBL" AS f ON d."DirID" = f."DirID" WHERE f."File名" LIKE ?1)");
        q.Bind(1, QLatin1Char('%') + name + QLatin1Char('%'));
        qint64 rows = 0;
        qsizetype bytes = 0;
        while (q.Step()) {
            ++rows;
            for (int c = 0; c < 4; ++c)
                bytes += q.Utf8(c).size();
        }
        return std::make_tuple(t.elapsed(), rows, bytes);
    };
    // The sqlite3 command line itself, its output thrown away.
    const auto cliScan = [&catalog](const QString& name) -> qint64 {
        QProcess p;
        QElapsedTimer t;
        t.start();
        p.setStandardOutputFile(QProcess::nullDevice());
        p.start(QStringLiteral("sqlite3"), {catalog});
        if (!p.waitForStarted())
            return -1;
        p.write(QStringLiteral(".parameter set @p '%%1%'\n"
                               "SELECT d.\"Dir名\", f.\"File名\", f.\"Fileサイズ\", f.\"File日付\" "
                               "FROM \"DirTBL\" AS d JOIN \"画像TBL\" AS f ON d.\"DirID\" = f.\"DirID\" "
                               "WHERE f.\"File名\" LIKE @p;\n")
                    .arg(name)
                    .toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
        return t.elapsed();
    };
    // The catalog search alone, its finds kept as the dialog gets them but
    // not listed (the list's sort keys are the dialog's own cost).
    const auto querySearch = [&catalog](const QString& name) {
        SearchCriteria c;
        c.byName = true;
        c.pattern = QLatin1Char('*') + name + QLatin1Char('*');
        std::vector<FoundFile> found;
        QElapsedTimer t;
        t.start();
        SearchCatalog(catalog, c, SearchSink{[&found](FoundFile&& f) { found.push_back(std::move(f)); }, {}});
        return std::make_pair(t.elapsed(), found.size());
    };
    // Each round's times by name: the dialog, the query alone, the LIKE scan.
    QMap<QString, std::vector<std::array<qint64, 3>>> times;
    likeScan(QStringLiteral("hit"));
    for (int r = 0; r < rounds; ++r) {
        for (const QString& name : {QStringLiteral("hit"), QStringLiteral("nothing")}) {
            catalogSearch(name);
            const qint64 searchMs = lastSearchMs;
            const auto query = querySearch(name);
            const auto like = likeScan(name);
            const auto [likeMs, likeRows, likeBytes] = like;
            times[name].push_back({searchMs, query.first, likeMs});
            out << "  LIKE scan of the same join: " << likeMs << " ms (" << likeRows << " rows, " << likeBytes
                << " bytes of text), sqlite3 command line " << cliScan(name) << " ms; search / LIKE scan "
                << double(searchMs) / double(qMax<qint64>(1, likeMs))
                << "\n  the query alone: " << query.first << " ms (" << query.second
                << " finds); query / LIKE scan " << double(query.first) / double(qMax<qint64>(1, likeMs))
                << "\n";
            out.flush();
        }
    }

    // The ranges over the rounds, as the goals read them.
    out << "collation of the list: " << QLocale().name() << "\n";
    for (auto it = times.cbegin(); it != times.cend(); ++it) {
        const auto range = [&](auto value) {
            double low = 1e18, high = -1e18;
            for (const auto& t : it.value()) {
                low = std::min(low, value(t));
                high = std::max(high, value(t));
            }
            return QStringLiteral("%1-%2").arg(low, 0, 'g', 3).arg(high, 0, 'g', 3);
        };
        const auto ms = [](int k) { return [k](const std::array<qint64, 3>& t) { return double(t[k]); }; };
        const auto ratio = [](int k) {
            return
                [k](const std::array<qint64, 3>& t) { return double(t[k]) / double(qMax<qint64>(1, t[2])); };
        };
        out << "catalog search '" << it.key() << "' over " << it.value().size() << " rounds: dialog "
            << range(ms(0)) << " ms, query " << range(ms(1)) << " ms, LIKE scan " << range(ms(2))
            << " ms; dialog / LIKE " << range(ratio(0)) << ", query / LIKE " << range(ratio(1)) << "\n";
    }
    out.flush();

    // Disk: warm both once, then alternate.
    const auto findTime = [&](const QString& pattern) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        p.start(QStringLiteral("find"), {tree, QStringLiteral("-iname"), pattern});
        p.waitForFinished(-1);
        const qint64 ms = t.elapsed();
        return std::make_pair(ms, p.readAllStandardOutput().count('\n'));
    };
    const auto diskTime = [&](const QString& name) {
        form.Command4Click();
        form.Text1()->setText(name);
        form.Text11()->setText(tree);
        QElapsedTimer t;
        t.start();
        form.Command5Click();
        return std::make_pair(t.elapsed(), qsizetype(form.Results()->rowCount()));
    };
    findTime(QStringLiteral("*hit*"));
    diskTime(QStringLiteral("hit"));
    for (int r = 0; r < rounds; ++r) {
        for (const QString& name : {QStringLiteral("hit"), QStringLiteral("nothing")}) {
            const auto f = findTime(QLatin1Char('*') + name + QLatin1Char('*'));
            const auto d = diskTime(name);
            out << "disk search '" << name << "': dialog " << d.first << " ms (" << d.second
                << " finds), find -iname " << f.first << " ms (" << f.second << " finds), ratio "
                << double(d.first) / double(qMax<qint64>(1, f.first)) << "\n";
            out.flush();
        }
    }
    out << "peak memory " << ProcessStatusKb("VmHWM:") / 1024 << " MB\n";
    SetPrompter(nullptr);
    return 0;
}
