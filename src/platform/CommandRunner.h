#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs an outside program with an argument list, never through a shell, and
// waits for it. The program uses the real one; tests put a recording one in
// its place to check what would run.
class CommandRunner
{
public:
    struct Result
    {
        bool started = false; // false when the program could not be started
        int exitCode = -1;
        QByteArray output; // what it wrote to its standard output
    };

    virtual ~CommandRunner() = default;
    virtual Result Run(const QString& program, const QStringList& arguments) = 0;
};

// Starts the program with QProcess and waits up to timeoutMs for it to end;
// one that does not end by then is killed and counts as failed.
class ProcessRunner : public CommandRunner
{
public:
    explicit ProcessRunner(int timeoutMs = 10000) : timeoutMs_(timeoutMs) {}
    Result Run(const QString& program, const QStringList& arguments) override;

private:
    int timeoutMs_;
};
