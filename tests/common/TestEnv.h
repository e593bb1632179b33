#pragma once

#include <QString>
#include <QTemporaryDir>

// Points HOME and the XDG folders at a fresh temporary folder for the life of
// the object, so no test reads or writes the real user's files.
class TestEnv
{
public:
    TestEnv();
    ~TestEnv();
    QString Root() const { return dir_.path(); }
    QString Home() const { return dir_.path() + QStringLiteral("/home"); }
    QString ConfigHome() const { return dir_.path() + QStringLiteral("/config"); }
    QString DataHome() const { return dir_.path() + QStringLiteral("/data"); }
    QString RuntimeDir() const { return dir_.path() + QStringLiteral("/runtime"); }
    // A folder for the test's own files (made on demand).
    QString Work(const QString& name = QStringLiteral("work")) const;

private:
    QTemporaryDir dir_;
    QByteArray saved_[4];
};
