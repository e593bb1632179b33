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

    // Names whose plain order the collations follow, the order being proven
    // as they come; with, late, one whose place the plain order gets wrong
    // (a collation puts "_" before the digits).
    static QStringList PlainNames(int count, int awkwardAt = -1)
    {
        QStringList names;
        for (int i = 0; i < count; ++i) {
            const QChar letter = QChar(u'a' + (i * 7) % 26);
            names
                << (i == awkwardAt
                        ? QStringLiteral("aphoto_1.jpg")
                        : QStringLiteral("%1photo%2.%3").arg(letter).arg(i % 977).arg(i % 2 ? "jpg" : "JPG"));
        }
        return names;
    }

    // Plain names and a few whose characters lie beyond U+FFFF (two UTF-16
    // units from U+D800) or from U+E000 up (full-width letters), at the
    // same place.
    static QStringList WideNames(int count)
    {
        QStringList names = PlainNames(count);
        const QStringList odd = {QString::fromUtf8("m\U0002000B1.jpg"), QString::fromUtf8("m\uFF211.jpg"),
                                 QString::fromUtf8("m\U0001F4F71.jpg"), QString::fromUtf8("m\uE0001.jpg"),
                                 QString::fromUtf8("m\uD7FF1.jpg")};
        for (int i = 0; i < odd.size(); ++i)
            names[(i * 997 + 11) % count] = odd[i];
        return names;
    }

    // The first count names in the list's order, stable, worked out on a
    // thread of its own so that its collation follows the locale set now.
    static QStringList Expected(const QStringList& names, int count)
    {
        QStringList out;
        std::thread([&] {
            std::vector<int> order(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i)
                order[size_t(i)] = i;
            // By the keys, as the list ordered before it had a worker.
            std::vector<NameKey> keys;
            for (int i = 0; i < count; ++i)
                keys.push_back(MakeNameKey(names[i]));
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                return CompareNameKeys(keys[size_t(a)], keys[size_t(b)]) < 0;
            });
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
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<int>("flushEvery"); // 0: once at the end
        QTest::newRow("en_US, at the end") << "en_US" << AwkwardNames(6000) << 0;
        QTest::newRow("en_US, every 700") << "en_US" << AwkwardNames(6000) << 700;
        QTest::newRow("ja_JP, every 1500") << "ja_JP" << AwkwardNames(6000) << 1500;
        QTest::newRow("sv_SE, at the end") << "sv_SE" << AwkwardNames(5000) << 0;
        QTest::newRow("de_DE, every 1024") << "de_DE" << AwkwardNames(5000) << 1024;
        QTest::newRow("C, every 999") << "C" << AwkwardNames(5000) << 999;
        QTest::newRow("ja_JP, every one, few") << "ja_JP" << AwkwardNames(40) << 1;
        QTest::newRow("ja_JP, plain") << "ja_JP" << PlainNames(8000) << 0;
        QTest::newRow("en_US, plain, every 900") << "en_US" << PlainNames(8000) << 900;
        QTest::newRow("ja_JP, plain, one awkward late") << "ja_JP" << PlainNames(8000, 7000) << 0;
        QTest::newRow("de_DE, plain, one awkward late, every 2000")
            << "de_DE" << PlainNames(8000, 6500) << 2000;
        QTest::newRow("C, plain") << "C" << PlainNames(5000) << 0;
        QTest::newRow("C, beyond U+FFFF and full-width") << "C" << WideNames(5000) << 0;
        QTest::newRow("ja_JP, beyond U+FFFF and full-width") << "ja_JP" << WideNames(5000) << 1300;
    }
    void orderAsFindsArrive()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, names);
        QFETCH(int, flushEvery);
        QLocale::setDefault(QLocale(locale));
        const int count = int(names.size());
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
