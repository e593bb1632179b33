/*
 * Reads four environment variables and saves their values, then points them at folders made under
 * a temporary directory, and writes the saved values back on destruction.
 */
#include "TestEnv.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace {
const char* const kVars[4] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
}

TestEnv::TestEnv()
{
    for (int i = 0; i < 4; ++i)
        saved_[i] = qgetenv(kVars[i]);
    const QString paths[4] = {Home(), ConfigHome(), DataHome(), RuntimeDir()};
    for (int i = 0; i < 4; ++i) {
        QDir().mkpath(paths[i]);
        qputenv(kVars[i], QFile::encodeName(paths[i]));
    }
    // Qt expects the XDG runtime directory to be open to its owner alone (mode 0700).
    QFile::setPermissions(RuntimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStandardPaths::setTestModeEnabled(false);
}

TestEnv::~TestEnv()
{
    for (int i = 0; i < 4; ++i)
        qputenv(kVars[i], saved_[i]);
}

QString TestEnv::Work(const QString& name) const
{
    const QString p = dir_.path() + QLatin1Char('/') + name;
    QDir().mkpath(p);
    return p;
}
