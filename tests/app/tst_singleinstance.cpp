#include "TestEnv.h"

#include <QProcess>
#include <QtTest>
#include <signal.h>

// Two real processes of the program: the second ends at once with status 0.
class TestSingleInstance : public QObject
{
    Q_OBJECT

    static QProcessEnvironment Environment(const TestEnv& env)
    {
        // The inherited environment stays as the base, and the entries below replace the folders,
        // so the child works in the test's own folders.
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert("HOME", env.Home());
        e.insert("XDG_CONFIG_HOME", env.ConfigHome());
        e.insert("XDG_DATA_HOME", env.DataHome());
        e.insert("XDG_RUNTIME_DIR", env.RuntimeDir());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        return e;
    }

    static QString Program() { return QString::fromLocal8Bit(qgetenv("TARNIVO_BIN")); }

    static void StartAndWaitForLock(QProcess& p, const TestEnv& env)
    {
        p.setProcessEnvironment(Environment(env));
        p.start(Program(), {});
        QVERIFY(p.waitForStarted(10000));
        // The lock appears once the program passed its start; the catalog shortly after.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(env.RuntimeDir() + "/Tarnivo.lock"), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(env.DataHome() + "/Tarnivo/PicFile.mdb"), 15000);
    }

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions too; an unset variable reads as an empty
        // string and ends here.
        if (Program().isEmpty() || !QFile::exists(Program()))
            QSKIP("TARNIVO_BIN does not name the program");
    }

    void secondInstanceEndsAtOnce()
    {
        TestEnv env;
        QProcess first;
        StartAndWaitForLock(first, env);
        QProcess second;
        second.setProcessEnvironment(Environment(env));
        second.start(Program(), {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        // The first process must survive the second one's attempt.
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(5000);
    }

    void lockOfACrashedRunDoesNotBlock()
    {
        TestEnv env;
        QProcess crashed;
        StartAndWaitForLock(crashed, env);
        ::kill(pid_t(crashed.processId()), SIGKILL);
        QVERIFY(crashed.waitForFinished(5000));
        QVERIFY(QFile::exists(env.RuntimeDir() + "/Tarnivo.lock"));

        QProcess next;
        next.setProcessEnvironment(Environment(env));
        next.start(Program(), {});
        QVERIFY(next.waitForStarted(10000));
        // A stale lock is taken over, not obeyed: the lock comes to name the
        // new process, which keeps running. Waited for, not given a fixed
        // time that a slow start would outlast either way.
        const auto lockHolder = [&env] {
            QFile lock(env.RuntimeDir() + "/Tarnivo.lock");
            return lock.open(QIODevice::ReadOnly) ? lock.readLine().trimmed().toLongLong() : 0;
        };
        QTRY_COMPARE_WITH_TIMEOUT(lockHolder(), next.processId(), 15000);
        QCOMPARE(next.state(), QProcess::Running);
        next.kill();
        next.waitForFinished(5000);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
