#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

// What long work asks and tells while it runs, by the same names for every
// kind of work: whether it may go on, how far it is (done of total), and a
// status text. A long operation's scope hands out a set bound to its stop
// flag, its status bar and its progress window; every member may be empty.
struct WorkHooks
{
    std::function<bool()> keepGoing;
    std::function<void(qint64 done, qint64 total)> progress;
    std::function<void(const QString& text)> status;

    bool KeepGoing() const { return !keepGoing || keepGoing(); }
    void Progress(qint64 done, qint64 total) const
    {
        if (progress)
            progress(done, total);
    }
    void Status(const QString& text) const
    {
        if (status)
            status(text);
    }
};
