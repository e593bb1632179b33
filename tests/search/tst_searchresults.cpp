#include "platform/TextCompare.h"
#include "search/SearchResults.h"

#include <QtTest>
#include <algorithm>
#include <thread>

// The result list's order while finds arrive: the names are put in order on
// a worker thread as they come, and what the list shows after each flush
// must be every name taken so far in CompareNames' order, ties in the order
// they came, in whatever locale the collation follows.
class TestSearchResults : public QObject
{
    Q_OBJECT

    // Names that collations take apart in different ways: case, width, kana,
    // digits, punctuation, accents, the Kelvin sign, ß; many come twice.
    static QStringList AwkwardNames(int count)
    {
        const QStringList heads = {"Photo", "photo", "PHOTO", "ｱ", "ア", "あ", "Ａ", "a", "写真",
                                   "é",     "e",     "É",     "ë", "K",  "k",  "K",  "ß", "ss",
                                   "SS",    "_",     "-",     " ", "(",  "'",  "Ö",  "z", "å"};
        const QStringList tails = {"1", "10", "2", "01", ".", "_a", "B", "b", "", "ｶﾞ", "ガ", "-x", "9"};
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const int h = int((i * 7919L) % heads.size());
            const int t = int((i * 104729L / 3) % tails.size());
            names << heads[h] + tails[t] + heads[(h + i / 97) % heads.size()] + (i % 3 ? ".jpg" : ".JPG");
        }
        return names;
    }

    // The first count names in CompareNames' order, stable, worked out on a
    // thread of its own so that its collation follows the locale set now.
    static QStringList Expected(const QStringList& names, int count)
    {
        QStringList out;
        std::thread([&] {
            std::vector<int> order(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                order[size_t(i)] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](int a, int b) { return CompareNames(names[a], names[b]) < 0; });
            for (int i : order)
                out << names[i];
        }).join();
        return out;
    }

    static QStringList Shown(const SearchResults& r)
    {
        QStringList out;
        for (int row = 0; row < r.rowCount(); ++row)
            out << r.data(r.index(row, 0)).toString();
        return out;
    }

    static FoundFile Find(const QString& name, int i)
    {
        FoundFile f;
        f.name = name;
        f.folder = QStringLiteral("/f%1/").arg(i / 500);
        f.size = i;
        return f;
    }

private slots:
    void cleanup() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void orderAsFindsArrive_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("flushEvery"); // 0: once at the end
        QTest::newRow("en_US, at the end") << "en_US" << 6000 << 0;
        QTest::newRow("en_US, every 700") << "en_US" << 6000 << 700;
        QTest::newRow("ja_JP, every 1500") << "ja_JP" << 6000 << 1500;
        QTest::newRow("sv_SE, at the end") << "sv_SE" << 5000 << 0;
        QTest::newRow("de_DE, every 1024") << "de_DE" << 5000 << 1024;
        QTest::newRow("C, every 999") << "C" << 5000 << 999;
        QTest::newRow("ja_JP, every one, few") << "ja_JP" << 40 << 1;
    }
    void orderAsFindsArrive()
    {
        QFETCH(QString, locale);
        QFETCH(int, count);
        QFETCH(int, flushEvery);
        QLocale::setDefault(QLocale(locale));
        const QStringList names = AwkwardNames(count);
        SearchResults results;
        for (int i = 0; i < count; ++i) {
            results.Add(Find(names[i], i));
            if (flushEvery > 0 && (i + 1) % flushEvery == 0) {
                results.Flush();
                QCOMPARE(Shown(results), Expected(names, i + 1));
            }
        }
        QCOMPARE(results.Count(), count);
        results.Flush();
        QCOMPARE(Shown(results), Expected(names, count));
        // Each row shows its own find, not another's size or folder.
        for (int row = 0; row < results.rowCount(); ++row) {
            const FoundFile& f = results.At(row);
            QCOMPARE(f.name, names[int(f.size)]);
            QCOMPARE(f.folder, QStringLiteral("/f%1/").arg(f.size / 500));
        }
    }

    // "クリア" while finds are still being put in order: none of them stays.
    void clearWhileOrdering()
    {
        const QStringList names = AwkwardNames(5000);
        SearchResults results;
        for (int i = 0; i < 4500; ++i)
            results.Add(Find(names[i], i));
        results.Clear();
        QCOMPARE(results.Count(), 0);
        for (int i = 0; i < 3000; ++i)
            results.Add(Find(names[i], i));
        results.Flush();
        QCOMPARE(results.rowCount(), 3000);
        QCOMPARE(Shown(results), Expected(names, 3000));
    }
};

QTEST_GUILESS_MAIN(TestSearchResults)
#include "tst_searchresults.moc"
