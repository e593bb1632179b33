#pragma once

#include "app/BrowserState.h"

#include <QObject>
#include <functional>

// Answers to the state's announcements that a test sets as functions: the
// grid rebuilt (where the catalog load follows), a picture opened, cells
// dropped.
struct StateAnswers
{
    std::function<void()> load;
    std::function<void(int)> open;
    std::function<void(const QString&, const QString&, bool)> drop;

    void Attach(BrowserState& state)
    {
        QObject::connect(&state, &BrowserState::listingRebuilt, &context, [this] {
            if (load)
                load();
        });
        QObject::connect(&state, &BrowserState::pictureActivated, &context, [this](int cell, PictureFormat) {
            if (open)
                open(cell);
        });
        QObject::connect(&state, &BrowserState::cellsDropped, &context,
                         [this](const QString& source, const QString& destination, bool copy) {
                             if (drop)
                                 drop(source, destination, copy);
                         });
    }
    // Stops hearing the state.
    void Detach(BrowserState& state) { QObject::disconnect(&state, nullptr, &context, nullptr); }

    QObject context;
};
