#include "catalog/ExactNameIndex.h"

#include <QtTest>

// The index finds, for every asked name, what a search from the first entry
// would: the first entry of exactly that name, or none; whatever order the
// names are asked in.
class TestExactNameIndex : public QObject
{
    Q_OBJECT

private slots:
    void findsTheFirstEntryOfTheName_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("asked");
        const QStringList sorted{"A.jpg", "a.jpg", "b.jpg", "b.jpgx", "IMG_1.JPG", "img_10.jpg", "z.png"};
        QStringList reversed = sorted;
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("asked in the listing's order") << sorted << sorted;
        QTest::newRow("asked backwards") << sorted << reversed;
        QTest::newRow("absent names and near misses between")
            << sorted << QStringList{"A.jpg", "A.JPG", "a.jpg", "b.jp", "b.jpg", "b.jpgx", "b.jpgy", "IMG_1.JPG"};
        QTest::newRow("the same name twice running") << sorted << QStringList{"b.jpg", "b.jpg", "b.jpgx"};
        // Names that are not ASCII; two entries alike after decoding.
        const QStringList wide{"b\ufffd.jpg", "c.jpg", "写真.bmp", "b\ufffd.jpg", "d.jpg"};
        QTest::newRow("names that are not ASCII")
            << wide << QStringList{"b\ufffd.jpg", "c.jpg", "写真.bmp", "d.jpg", "写真.BMP", "c.jpg"};
        QTest::newRow("no names") << QStringList() << QStringList{"a.jpg"};
    }

    void findsTheFirstEntryOfTheName()
    {
        QFETCH(QStringList, names);
        QFETCH(QStringList, asked);
        for (const bool asUtf8 : {true, false}) {
            ExactNameIndex index(int(names.size()), [&names](int i) { return QStringView(names[i]); });
            for (const QString& name : asked) {
                const int got = asUtf8 ? index.FindUtf8(name.toUtf8()) : index.Find(name);
                QCOMPARE(got, int(names.indexOf(name)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestExactNameIndex)
#include "tst_exactnameindex.moc"
