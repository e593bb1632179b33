#include "TestEnv.h"
#include "show/RegisteredList.h"
#include "show/RegisteredPanel.h"

#include <QFile>
#include <QListWidget>
#include <QSignalSpy>
#include <QtTest>

class TestRegisteredList : public QObject
{
    Q_OBJECT

private slots:
    // A long File.txt is taken in one go: one change, the list box filled
    // once, in the order adding the lines one by one gives.
    void readFileTellsOnce()
    {
        TestEnv env;
        const QString path = env.Root() + "/File.txt";
        QStringList lines;
        for (int i = 0; i < 20000; ++i)
            lines << QStringLiteral("/p/%1/%2.jpg").arg((i * 7919) % 20011).arg(i % 3 ? "A" : "a");
        lines << QStringLiteral("/p/Same.jpg") << QStringLiteral("/p/same.jpg")
              << QStringLiteral("/p/SAME.jpg");
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n");
        f.close();

        RegisteredList list;
        list.Add(QStringLiteral("/p/5000/a.jpg"));
        RegisteredPanel panel(&list, 15);
        QSignalSpy changes(&list, &RegisteredList::changed);
        QVERIFY(list.ReadFile(path));
        QCOMPARE(changes.count(), 1);

        RegisteredList oneByOne;
        oneByOne.Add(QStringLiteral("/p/5000/a.jpg"));
        for (const QString& l : lines)
            oneByOne.Add(l);
        QCOMPARE(list.Entries(), oneByOne.Entries());
        QCOMPARE(panel.List1()->count(), lines.size() + 1);
        QCOMPARE(panel.List1()->item(0)->text(), list.Entries().first());
    }

    void missingFileAddsNothing()
    {
        TestEnv env;
        RegisteredList list;
        QSignalSpy changes(&list, &RegisteredList::changed);
        QVERIFY(!list.ReadFile(env.Root() + "/none.txt"));
        QCOMPARE(list.Count(), 0);
        QCOMPARE(changes.count(), 0);
    }
};

QTEST_MAIN(TestRegisteredList)
#include "tst_registeredlist.moc"
