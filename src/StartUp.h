#pragma once

#include "app/StartUpPaths.h"

#include <functional>

class FileSelect;
class SettingsStore;

// Everything between making the main window and showing it: the options,
// the registered list, the cell looks, the catalog, the window state and the
// start function. A step that fails is skipped silently, except a catalog
// that cannot be made: that is reported, and catalogPath then names the
// default catalog, or is empty when there is none. startFunction runs the
// stored start function (0 nothing, 1 wallpaper change, 2 slideshow); without
// it none runs.
StartUpPaths RunStartUp(FileSelect& window, SettingsStore& store,
                        const std::function<void(int startFunc)>& startFunction = {});

// The whole program: ends at once (status 0) when another instance runs.
int RunProgram(int argc, char** argv);
