#pragma once

#include "platform/CommandRunner.h"

#include <QList>
#include <functional>

// Records every command instead of running it; answers with exit code 0 and
// what answer gives for the command (empty output when unset).
class RecordingRunner : public CommandRunner
{
public:
    struct Call
    {
        QString program;
        QStringList arguments;
    };
    Result Run(const QString& program, const QStringList& arguments) override
    {
        calls.append({program, arguments});
        Result r;
        r.started = true;
        r.exitCode = 0;
        if (answer)
            r.output = answer(program, arguments);
        return r;
    }
    // Each call as one line: the program and its arguments joined by '|'.
    QStringList Lines() const
    {
        QStringList out;
        for (const Call& c : calls)
            out.append((QStringList{c.program} + c.arguments).join(QLatin1Char('|')));
        return out;
    }
    QList<Call> calls;
    std::function<QByteArray(const QString&, const QStringList&)> answer;
};
