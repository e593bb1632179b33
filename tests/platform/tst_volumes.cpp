/*
 * Feeds made-up mount tables to VolumesFromMountInfo and checks the order, paths and type codes of
 * the volumes it lists. The table is passed in as text, so the results do not depend on the mounts
 * of the machine running the test. Throughout, the home folder must appear exactly once, whether
 * or not it is a mount point itself.
 */
#include "platform/Volumes.h"

#include <QtTest>

namespace {

// One mountinfo line for an ext4 file system at mountPath (blanks written as \040).
QString Ext4(int id, const QString& mountPath, const QString& fsType = QStringLiteral("ext4"))
{
    QString escaped = mountPath;
    escaped.replace(QLatin1Char(' '), QLatin1String("\\040"));
    // The id also numbers the device, so mounts with different ids look like different disks: 21
    // gives 8:21. Path and type are filled in by one arg call, so a percent sign in the path
    // cannot be taken for a place marker.
    return QStringLiteral("%1 1 8:%1 / %2 rw,relatime - %3 /dev/tarnivo-none%1 rw\n")
        .arg(id)
        .arg(escaped, fsType);
}

} // namespace

class TestVolumes : public QObject
{
    Q_OBJECT

private slots:
    void homeFolderIsShownOnce_data();
    void homeFolderIsShownOnce();
};

// Expected lists start with the root, then home, then the other mounts, each path ending in a
// slash. Code 3 belongs to the ext4 entries and 6 to tmpfs.
void TestVolumes::homeFolderIsShownOnce_data()
{
    QTest::addColumn<QString>("mountInfo");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QList<int>>("types");

    const QString root = Ext4(20, "/");
    QTest::newRow("home is a plain folder")
        << root + Ext4(21, "/data") << "/home/me" << QStringList({"/", "/home/me/", "/data/"})
        << QList<int>({3, 3, 3});
    QTest::newRow("home is a mount point, another mount sorts before it")
        << root + Ext4(21, "/data") + Ext4(22, "/home/me") + Ext4(23, "/srv") << "/home/me"
        << QStringList({"/", "/home/me/", "/data/", "/srv/"}) << QList<int>({3, 3, 3, 3});
    QTest::newRow("home is a mount point that sorts first")
        << root + Ext4(22, "/home/me") + Ext4(23, "/srv") << "/home/me"
        << QStringList({"/", "/home/me/", "/srv/"}) << QList<int>({3, 3, 3});
    // Two mounts on the same path must merge into one entry, and a home given with a trailing
    // slash must still match them.
    QTest::newRow("home mounted twice, stacked")
        << root + Ext4(21, "/aaa") + Ext4(22, "/home/me") + Ext4(24, "/home/me") << "/home/me/"
        << QStringList({"/", "/home/me/", "/aaa/"}) << QList<int>({3, 3, 3});
    QTest::newRow("home on a RAM disk takes its type")
        << root + Ext4(21, "/data") + Ext4(22, "/home/me", "tmpfs") << "/home/me"
        << QStringList({"/", "/home/me/", "/data/"}) << QList<int>({3, 6, 3});
    QTest::newRow("home with a blank in its name")
        << root + Ext4(21, "/data") + Ext4(22, "/home/my name") << "/home/my name"
        << QStringList({"/", "/home/my name/", "/data/"}) << QList<int>({3, 3, 3});
    // Here root and home coincide, so a single entry stands for both.
    QTest::newRow("home is the root")
        << root + Ext4(21, "/data") << "/" << QStringList({"/", "/data/"}) << QList<int>({3, 3});
}

void TestVolumes::homeFolderIsShownOnce()
{
    QFETCH(QString, mountInfo);
    QFETCH(QString, home);
    QFETCH(QStringList, paths);
    QFETCH(QList<int>, types);
    QStringList gotPaths;
    QList<int> gotTypes;
    // Paths and types go into separate lists in the order returned, so a wrong order fails just as
    // a wrong value does.
    for (const Volume& v : VolumesFromMountInfo(mountInfo, home)) {
        gotPaths << v.mountPath;
        gotTypes << v.typeCode;
    }
    QCOMPARE(gotPaths, paths);
    QCOMPARE(gotTypes, types);
}

QTEST_GUILESS_MAIN(TestVolumes)
#include "tst_volumes.moc"
