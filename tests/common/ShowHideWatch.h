#pragma once

#include <QEvent>
#include <QObject>
#include <functional>

// Runs a test's checks as a watched widget is shown and as it is hidden:
// both events are sent from inside the show() and hide() calls, so what the
// checks see is the program's state at that very step.
struct ShowHideWatch : QObject
{
    std::function<void()> shown;
    std::function<void()> hidden;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && shown)
            shown();
        else if (event->type() == QEvent::Hide && hidden)
            hidden();
        return QObject::eventFilter(watched, event);
    }
};
