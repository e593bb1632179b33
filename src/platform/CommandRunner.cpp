/*
 * Runs one process to its end and collects its output; a run that is cut short returns early with
 * exitCode still -1.
 */
#include "platform/CommandRunner.h"

#include <QProcess>

CommandRunner::Result ProcessRunner::Run(const QString& program, const QStringList& arguments)
{
    Result r;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, arguments, QIODevice::ReadOnly);
    if (!p.waitForStarted(timeoutMs_))
        return r;
    r.started = true;
    if (!p.waitForFinished(timeoutMs_)) {
        p.kill();
        p.waitForFinished(1000);
        return r;
    }
    r.output = p.readAllStandardOutput();
    // exitCode() means nothing after a crash, so that gives -1 too.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}
