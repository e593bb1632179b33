/*
 * Tests how a missing folder is told apart from one whose volume is not mounted. OnAbsentVolume
 * gets its mount and fstab lists as arguments, so its table needs no real devices; PresenceOf is
 * run on real paths and answers Present, Gone or Unavailable.
 */
#include "platform/FolderPresence.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestFolderPresence : public QObject
{
    Q_OBJECT

private slots:
    void absentVolume_data();
    void absentVolume();
    void presenceOfRealFolders();
};

void TestFolderPresence::absentVolume_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("mounts");
    QTest::addColumn<QStringList>("fstab");
    QTest::addColumn<bool>("absent");

    // Mount points end in a slash like the folders. "/" is a prefix of every folder here, so being
    // under the root mount cannot count as proof that the volume is there.
    const QStringList base = {"/", "/home/", "/proc/"};
    QTest::newRow("deleted folder on the root file system")
        << "/data/pics/" << base << QStringList() << false;
    QTest::newRow("deleted folder in home")
        << "/home/u/pics/old/" << base << QStringList({"/home/"}) << false;
    QTest::newRow("unplugged stick, mount folder gone")
        << "/media/u/STICK/pics/" << base << QStringList() << true;
    QTest::newRow("unplugged stick under /run/media")
        << "/run/media/u/CARD/DCIM/" << base << QStringList() << true;
    QTest::newRow("share not mounted under /mnt") << "/mnt/nas/photos/" << base << QStringList() << true;
    // Same folder as the unplugged stick, but its mount point is listed, so the folder itself is
    // what is missing.
    QTest::newRow("mounted stick, folder deleted")
        << "/media/u/STICK/pics/" << (base + QStringList("/media/u/STICK/")) << QStringList() << false;
    // /srv is no usual place for removable media; the volume counts as absent because fstab names
    // /srv/photos/ and the mounts do not.
    QTest::newRow("fstab disk not mounted")
        << "/srv/photos/2020/" << base << QStringList({"/", "/srv/photos/"}) << true;
    QTest::newRow("fstab disk mounted") << "/srv/photos/2020/" << (base + QStringList("/srv/photos/"))
                                        << QStringList({"/", "/srv/photos/"}) << false;
    QTest::newRow("fstab root only") << "/data/x/" << base << QStringList("/") << false;
    // /mntdata/ shares its first letters with /mnt/ but is another folder, so a match has to
    // include the slash.
    QTest::newRow("name only begins like the area") << "/mntdata/x/" << base << QStringList() << false;
}

void TestFolderPresence::absentVolume()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, mounts);
    QFETCH(QStringList, fstab);
    QFETCH(bool, absent);
    QCOMPARE(OnAbsentVolume(folder, mounts, fstab), absent);
}

void TestFolderPresence::presenceOfRealFolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString here = dir.path() + QStringLiteral("/here/");
    QVERIFY(QDir().mkpath(here));
    QCOMPARE(PresenceOf(here), FolderPresence::Present);
    QCOMPARE(PresenceOf(dir.path() + QStringLiteral("/gone/")), FolderPresence::Gone);
    QFile file(dir.path() + QStringLiteral("/file"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    // A plain file at the path is not a folder and counts as Gone.
    QCOMPARE(PresenceOf(dir.path() + QStringLiteral("/file/")), FolderPresence::Gone);
    // Nothing is mounted at this made-up name, so the answer is Unavailable, not Gone.
    QCOMPARE(PresenceOf(QStringLiteral("/media/tarnivo-no-such-medium/x/")), FolderPresence::Unavailable);
}

QTEST_MAIN(TestFolderPresence)
#include "tst_folderpresence.moc"
