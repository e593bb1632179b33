/*
 * Passes each grid call on to the function stored for it, with the same arguments. A call whose
 * function is not set does nothing, so a test sets only the ones it watches.
 */
#pragma once

#include "app/GridParts.h"

#include <functional>

// Grid parts whose answers a test sets as functions.
struct FunctionGridParts : GridParts
{
    std::function<void()> load;
    std::function<void(int)> open;
    std::function<void(const QString&, const QString&, bool)> drop;

    void LoadThumbnails() override
    {
        if (load)
            load();
    }
    void OpenPicture(int cell) override
    {
        if (open)
            open(cell);
    }
    void DropCells(const QString& source, const QString& destination, bool copy) override
    {
        if (drop)
            drop(source, destination, copy);
    }
};
